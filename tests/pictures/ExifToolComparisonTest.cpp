// The metadata reader against exiftool over the real camera files: the raw
// values of the main, EXIF, GPS and interoperability tags must agree with
// exiftool's values without print conversion (-n), and files that exiftool
// cannot read, or that are known to be broken, must give an error text or no
// tags.
//
// exiftool runs once for all files, with -j (one flat JSON object per file,
// read by the small parser below) and -D (tag numbers, so names need not
// match). Our display texts and maker-note tables are our own and are not
// compared.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "ExifCorpus.h"
#include "ToolRun.h"
#include "pictures/ExifFormat.h"
#include "pictures/ExifImageInfo.h"
#include "pictures/ExifImgData.h"
#include "pictures/ExifTags.h"
#include "platform/StringConv.h"

namespace {

// --- exiftool's JSON ---

struct TJson {
  enum TKind { jNull, jBool, jNumber, jString, jArray, jObject };
  TKind Kind = jNull;
  std::string Text;                                    // a string's contents; a number or literal as written
  std::vector<TJson> Items;                            // an array's items
  std::vector<std::pair<std::string, TJson>> Members;  // an object's members in order (keys may repeat)

  const TJson* Member(std::string_view key) const {
    for (const auto& [name, value] : Members)
      if (name == key) return &value;
    return nullptr;
  }
};

class TJsonParser {
 public:
  explicit TJsonParser(std::string_view text) : FText(text) {}

  TJson ParseDocument() {
    TJson value = ParseValue(0);
    SkipBlanks();
    if (FPos != FText.size()) Fail("text after the value");
    return value;
  }

 private:
  [[noreturn]] void Fail(const std::string& what) const {
    throw std::runtime_error("JSON: " + what + " at byte " + std::to_string(FPos));
  }

  void SkipBlanks() {
    while (FPos < FText.size() && std::string_view(" \t\r\n").find(FText[FPos]) != std::string_view::npos) ++FPos;
  }

  bool Take(char c) {
    SkipBlanks();
    if (FPos < FText.size() && FText[FPos] == c) {
      ++FPos;
      return true;
    }
    return false;
  }

  void Expect(char c) {
    if (!Take(c)) Fail(std::string("'") + c + "' expected");
  }

  TJson ParseValue(int depth) {
    if (depth > 32) Fail("nesting too deep");
    SkipBlanks();
    if (FPos >= FText.size()) Fail("value expected");
    TJson value;
    const char c = FText[FPos];
    if (c == '{') {
      ++FPos;
      value.Kind = TJson::jObject;
      if (Take('}')) return value;
      do {
        SkipBlanks();
        std::string key = ParseString();
        Expect(':');
        value.Members.emplace_back(std::move(key), ParseValue(depth + 1));
      } while (Take(','));
      Expect('}');
    } else if (c == '[') {
      ++FPos;
      value.Kind = TJson::jArray;
      if (Take(']')) return value;
      do value.Items.push_back(ParseValue(depth + 1));
      while (Take(','));
      Expect(']');
    } else if (c == '"') {
      value.Kind = TJson::jString;
      value.Text = ParseString();
    } else {
      const std::size_t start = FPos;
      while (FPos < FText.size() && std::string_view(",]} \t\r\n").find(FText[FPos]) == std::string_view::npos) ++FPos;
      value.Text = std::string(FText.substr(start, FPos - start));
      if (value.Text == "true" || value.Text == "false")
        value.Kind = TJson::jBool;
      else if (value.Text == "null")
        value.Kind = TJson::jNull;
      else if (!value.Text.empty() && std::string_view("-0123456789").find(value.Text[0]) != std::string_view::npos)
        value.Kind = TJson::jNumber;
      else
        Fail("unknown literal");
    }
    return value;
  }

  std::string ParseString() {
    if (FPos >= FText.size() || FText[FPos] != '"') Fail("string expected");
    ++FPos;
    std::string out;
    while (true) {
      if (FPos >= FText.size()) Fail("unterminated string");
      const char c = FText[FPos++];
      if (c == '"') return out;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (FPos >= FText.size()) Fail("unterminated escape");
      const char e = FText[FPos++];
      switch (e) {
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case 'u': {
          char32_t cp = ParseHex4();
          if (cp >= 0xD800 && cp < 0xDC00 && FText.substr(FPos, 2) == "\\u") {
            FPos += 2;
            const char32_t low = ParseHex4();
            if (low >= 0xDC00 && low < 0xE000) cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
          }
          AppendUtf8(out, cp);
          break;
        }
        default:
          out += e;  // \" \\ \/
          break;
      }
    }
  }

  char32_t ParseHex4() {
    if (FText.size() - FPos < 4) Fail("short \\u escape");
    char32_t cp = 0;
    for (int i = 0; i < 4; ++i) {
      const char h = FText[FPos++];
      const int digit = h >= '0' && h <= '9'   ? h - '0'
                        : h >= 'a' && h <= 'f' ? h - 'a' + 10
                        : h >= 'A' && h <= 'F' ? h - 'A' + 10
                                               : -1;
      if (digit < 0) Fail("bad \\u escape");
      cp = cp * 16 + static_cast<char32_t>(digit);
    }
    return cp;
  }

  std::string_view FText;
  std::size_t FPos = 0;
};

// One tag as exiftool reports it (-G1 -D -n).
struct TToolTag {
  std::string Group;  // "IFD0", "ExifIFD", "GPS", "InteropIFD", "IFD1", "Canon" ...
  std::string Name;   // exiftool's name, for messages
  long Id = -1;       // the tag number; -1 when exiftool gives none
  std::string Value;  // as text; list items joined by blanks
};

struct TToolFile {
  std::vector<TToolTag> Tags;
  std::vector<std::string> Errors;
};

std::string JsonValueText(const TJson& value) {
  if (value.Kind != TJson::jArray) return value.Text;
  std::string text;
  for (const TJson& item : value.Items) {
    if (!text.empty()) text += ' ';
    text += JsonValueText(item);
  }
  return text;
}

// exiftool's files by SourceFile.
std::map<std::string, TToolFile> ToolFiles(const TJson& document) {
  std::map<std::string, TToolFile> files;
  for (const TJson& file : document.Items) {
    const TJson* source = file.Member("SourceFile");
    if (!source) continue;
    TToolFile& out = files[source->Text];
    for (const auto& [key, entry] : file.Members) {
      const std::size_t colon = key.find(':');
      if (colon == std::string::npos) continue;
      TToolTag tag;
      tag.Group = key.substr(0, colon);
      tag.Name = key.substr(colon + 1);
      const TJson* id = entry.Member("id");
      const TJson* value = entry.Member("val");
      if (id && id->Kind == TJson::jNumber) tag.Id = std::strtol(id->Text.c_str(), nullptr, 10);
      tag.Value = value ? JsonValueText(*value) : JsonValueText(entry);
      if (key == "ExifTool:Error") out.Errors.push_back(tag.Value);
      out.Tags.push_back(std::move(tag));
    }
  }
  return files;
}

// --- what is compared ---

// The exiftool groups of the directories we read, and the table each uses.
std::optional<TTagTableId> TableOfGroup(const std::string& group) {
  if (group == "IFD0" || group == "ExifIFD" || group == "InteropIFD" || group.rfind("SubIFD", 0) == 0) return ttMain;
  if (group == "GPS") return ttGPS;
  return std::nullopt;
}

// Tags that exiftool opens as directories of its own and never shows as
// values: only the tags inside them are compared (those of the directories
// we read too), and these are not missed on exiftool's side.
bool IsDirectoryTag(std::uint16_t tag) {
  switch (tag) {
    case 0x014A:  // SubIFDs
    case 0x02BC:  // XMP packet, shown in the XMP groups
    case 0x83BB:  // IPTC block, shown in the IPTC group
    case 0x8649:  // Photoshop resources
    case 0x8769:  // EXIF directory
    case 0x8773:  // ICC profile
    case 0x8825:  // GPS directory
    case 0x927C:  // maker note, shown in the maker's group by exiftool's own tables
    case 0xA005:  // interoperability directory
      return true;
    default:
      return false;
  }
}

// exiftool's own conversions that even -n keeps: our raw numbers are turned
// the same way before comparing, so the stored values are still checked.
struct TToolConversion {
  TTagTableId Table;
  std::uint16_t Tag;
  std::vector<double> (*Convert)(const std::vector<double>& ours, bool motorola);
  const char* Reason;
};

std::vector<double> ApexToSeconds(const std::vector<double>& v, bool) {
  return v.empty() ? v : std::vector<double>{std::pow(2.0, -v[0])};
}

std::vector<double> ApexToFNumber(const std::vector<double>& v, bool) {
  return v.empty() ? v : std::vector<double>{std::pow(2.0, v[0] / 2)};
}

std::vector<double> DegreesMinutesSeconds(const std::vector<double>& v, bool) {
  if (v.size() < 3) return v;
  return {v[0] + v[1] / 60 + v[2] / 3600};
}

// The pattern's bytes begin with two 16-bit repeat counts in the block's
// order; exiftool takes the other order when those do not fit the pattern.
std::vector<double> CfaPatternCounts(const std::vector<double>& bytes, bool motorola) {
  if (bytes.size() < 4) return bytes;
  auto counts = [&](bool bigEndian) {
    return std::vector<double>{bigEndian ? bytes[0] * 256 + bytes[1] : bytes[1] * 256 + bytes[0],
                               bigEndian ? bytes[2] * 256 + bytes[3] : bytes[3] * 256 + bytes[2]};
  };
  std::vector<double> v = counts(motorola);
  if (v[0] * v[1] > static_cast<double>(bytes.size() - 4)) v = counts(!motorola);
  v.insert(v.end(), bytes.begin() + 4, bytes.end());
  return v;
}

std::vector<double> Unchanged(const std::vector<double>& v, bool) { return v; }

const TToolConversion* FindConversion(TTagTableId table, std::uint16_t tag) {
  static const TToolConversion conversions[] = {
      {ttMain, 0x9201, ApexToSeconds, "ShutterSpeedValue: exiftool gives seconds, 2^-APEX"},
      {ttMain, 0x9202, ApexToFNumber, "ApertureValue: exiftool gives the f-number, 2^(APEX/2)"},
      {ttMain, 0x9205, ApexToFNumber, "MaxApertureValue: as ApertureValue"},
      {ttGPS, 0x0002, DegreesMinutesSeconds, "GPSLatitude: exiftool gives decimal degrees"},
      {ttGPS, 0x0004, DegreesMinutesSeconds, "GPSLongitude: as GPSLatitude"},
      {ttGPS, 0x0014, DegreesMinutesSeconds, "GPSDestLatitude: as GPSLatitude"},
      {ttGPS, 0x0016, DegreesMinutesSeconds, "GPSDestLongitude: as GPSLatitude"},
      {ttGPS, 0x0007, Unchanged, "GPSTimeStamp: exiftool writes h:m:s"},
      {ttMain, 0xA302, CfaPatternCounts, "CFAPattern: exiftool reads the repeat counts as 16-bit numbers"},
  };
  for (const TToolConversion& c : conversions)
    if (c.Table == table && c.Tag == tag) return &c;
  return nullptr;
}

// Where we and exiftool differ on purpose, or for a reason already reported.
// Besides these: entries without bytes are skipped on purpose (exiftool shows
// them as empty values), and exiftool's "(Binary data ...)" is not compared.
struct TKnownDifference {
  const char* File;  // a sample's path in the corpus; nullptr for every file
  TTagTableId Table;
  std::uint16_t Tag;
  const char* Reason;
};

const std::vector<TKnownDifference>& KnownDifferences() {
  static const std::vector<TKnownDifference> known = {
      {nullptr, ttGPS, 0x0000, "GPSVersionID is row 0 of the GPS table, which is decoded but never listed"},
  };
  return known;
}

// --- comparing one value ---

std::uint16_t NumberFormat(std::uint16_t format) {
  if (format == 7) return 1;   // undefined: bytes
  if (format == 13) return 4;  // IFD: a LONG
  return format;
}

std::vector<double> OurNumbers(const TTagEntry& tag, bool motorola) {
  std::vector<double> numbers;
  const std::uint16_t format = NumberFormat(tag.ValueFormat);
  const std::uint32_t size = ExifFormatSize(format);
  for (std::size_t pos = 0; size > 0 && pos + size <= tag.Raw.size(); pos += size)
    numbers.push_back(FirstComponentValue(std::string_view(tag.Raw).substr(pos), format, motorola).value_or(NAN));
  return numbers;
}

// exiftool's numbers: separated by blanks (and colons in times); "inf" and
// "undef" stand for rationals with a zero denominator.
std::optional<std::vector<double>> ToolNumbers(std::string text, bool colons) {
  if (colons) std::replace(text.begin(), text.end(), ':', ' ');
  std::vector<double> numbers;
  std::istringstream in(text);
  std::string item;
  while (in >> item) {
    if (item == "inf" || item == "-inf" || item == "undef") {
      numbers.push_back(NAN);
      continue;
    }
    char* end = nullptr;
    const double value = std::strtod(item.c_str(), &end);
    if (end != item.c_str() + item.size()) return std::nullopt;
    numbers.push_back(value);
  }
  if (numbers.empty()) return std::nullopt;
  return numbers;
}

bool SameNumbers(const std::vector<double>& ours, const std::vector<double>& theirs) {
  if (ours.size() != theirs.size()) return false;
  for (std::size_t i = 0; i < ours.size(); ++i) {
    const double a = ours[i], b = theirs[i];
    if (std::isnan(a) || std::isnan(b)) {
      if (std::isnan(a) != std::isnan(b)) return false;
      continue;
    }
    if (std::abs(a - b) > 1e-6 * std::max(std::abs(a), std::abs(b)) + 1e-12) return false;
  }
  return true;
}

std::string Unquoted(const std::string& text) {
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') return text.substr(1, text.size() - 2);
  return text;
}

// An ASCII value as we read it: up to its zero byte, trimmed.
std::string OurText(const TTagEntry& tag) { return TrimText(AnsiToUtf8(UpToZero(tag.Raw))); }

enum class TVerdict { Same, Different, NotComparable };

TVerdict CompareValue(const TTagEntry& ours, bool motorola, const std::string& theirs) {
  if (theirs.rfind("(Binary data ", 0) == 0) return TVerdict::NotComparable;
  const std::string theirText = TrimText(theirs);
  if (ours.ValueFormat == 2) return OurText(ours) == theirText ? TVerdict::Same : TVerdict::Different;

  const std::vector<double> numbers = OurNumbers(ours, motorola);
  if (const TToolConversion* conversion = FindConversion(static_cast<TTagTableId>(ours.TableId), ours.Tag)) {
    const auto converted = ToolNumbers(theirs, true);
    const bool same = converted && SameNumbers(conversion->Convert(numbers, motorola), *converted);
    return same ? TVerdict::Same : TVerdict::Different;
  }
  if (const auto theirNumbers = ToolNumbers(theirs, false); theirNumbers && SameNumbers(numbers, *theirNumbers))
    return TVerdict::Same;
  // Bytes that exiftool shows as text: versions ("0221"), and texts with a
  // character code (UserComment, the Windows XP tags), which our display
  // value decodes too.
  if (ours.ValueFormat == 1 || ours.ValueFormat == 7)
    if (OurText(ours) == theirText || TrimText(Unquoted(ours.Data)) == theirText) return TVerdict::Same;
  return TVerdict::Different;
}

std::string OurValueText(const TTagEntry& tag, bool motorola) {
  if (tag.ValueFormat == 2) return '"' + OurText(tag) + '"';
  std::string text;
  const std::vector<double> numbers = OurNumbers(tag, motorola);
  for (std::size_t i = 0; i < std::min<std::size_t>(numbers.size(), 16); ++i) {
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.10g", numbers[i]);
    if (i) text += ' ';
    text += buffer;
  }
  if (numbers.size() > 16) text += " ...";
  text += " (format " + std::to_string(tag.ValueFormat) + ", shown \"" + tag.Data + "\")";
  if (const TToolConversion* conversion = FindConversion(static_cast<TTagTableId>(tag.TableId), tag.Tag))
    text += std::string(" [compared after: ") + conversion->Reason + "]";
  return text;
}

std::string TagLabel(TTagTableId table, long id, const std::string& name) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%s 0x%04lX ", table == ttGPS ? "GPS" : "main", id);
  return buffer + name;
}

// --- the samples ---

struct TSample {
  std::string Relative;  // path in the corpus, "jpg/Canon_40D.jpg"
  std::string Path;      // as handed to exiftool and to our reader
};

std::vector<TSample> Samples() {
  std::vector<TSample> samples;
  for (const std::string& relative : ExifSampleFiles()) samples.push_back({relative, ExifSample(relative)});
  return samples;
}

// The folder of files known to be broken.
bool InBrokenFolder(const std::string& relative) { return relative.rfind("jpg/invalid/", 0) == 0; }

class TDifferences {
 public:
  void Add(const std::string& file, TTagTableId table, std::uint16_t tag, const std::string& text) {
    const auto& known = KnownDifferences();
    for (std::size_t i = 0; i < known.size(); ++i)
      if (known[i].Table == table && known[i].Tag == tag && (!known[i].File || file == known[i].File)) {
        FUsed.insert(i);
        return;
      }
    FList.push_back(file + ": " + text);
  }
  void AddUnconditional(const std::string& text) { FList.push_back(text); }

  // File-specific entries that no longer occur: the table must stay true.
  void AddStaleKnownEntries() {
    const auto& known = KnownDifferences();
    for (std::size_t i = 0; i < known.size(); ++i)
      if (known[i].File && !FUsed.count(i))
        FList.push_back(std::string(known[i].File) + ": known difference no longer occurs: " + known[i].Reason);
  }

  const std::vector<std::string>& List() const { return FList; }

 private:
  std::vector<std::string> FList;
  std::set<std::size_t> FUsed;
};

// exiftool's view of every sample, from one run; fails the test when it cannot be had.
void RunExiftool(const std::string& exiftool, const std::vector<TSample>& samples,
                 std::map<std::string, TToolFile>& toolFiles) {
  // -config "" keeps a user's exiftool configuration out of it.
  std::vector<std::string> args = {"-config", "", "-j", "-n", "-G1", "-a", "-u", "-D", "-q", "-q"};
  for (const TSample& sample : samples) args.push_back(sample.Path);
  const TRunResult run = RunProgram(exiftool, args);
  ASSERT_TRUE(run.Started) << "cannot start " << exiftool;
  // 1: some file could not be read; its error is in the output.
  ASSERT_TRUE(run.ExitCode == 0 || run.ExitCode == 1) << "exiftool failed with exit code " << run.ExitCode;
  try {
    toolFiles = ToolFiles(TJsonParser(run.Output).ParseDocument());
  } catch (const std::exception& e) {
    FAIL() << "exiftool's output: " << e.what();
  }
}

// exiftool's values of the directories we read against ours, and the other
// way round. Counts the values compared.
void CompareFile(const std::string& file, const TToolFile& tool, const TImageInfo* info, TDifferences& differences,
                 int& compared) {
  std::map<std::pair<int, long>, int> toolCount, rankOf;
  for (const TToolTag& tag : tool.Tags)
    if (const std::optional<TTagTableId> table = TableOfGroup(tag.Group); table && tag.Id >= 0)
      ++toolCount[{*table, tag.Id}];

  for (const TToolTag& tag : tool.Tags) {
    const std::optional<TTagTableId> table = TableOfGroup(tag.Group);
    if (!table || tag.Id < 0 || tag.Id > 0xFFFF) continue;
    const auto id = static_cast<std::uint16_t>(tag.Id);
    const TTagEntry* row = FindTagRow(*table == ttGPS ? GPSTagTable() : MainTagTable(), id);
    if (!row || (*table == ttMain && id == 0)) continue;  // a tag our tables do not know
    const std::string label = tag.Group + " " + TagLabel(*table, tag.Id, tag.Name);

    std::vector<const TTagEntry*> candidates;
    if (info)
      for (const TTagEntry& ours : info->Tags())
        if (ours.TableId == *table && ours.Tag == id && ours.RawPos >= 0) candidates.push_back(&ours);
    if (candidates.empty()) {
      if (TrimText(tag.Value).empty()) continue;  // an entry without bytes
      differences.Add(file, *table, id, label + " missing (exiftool \"" + tag.Value + "\")");
      continue;
    }
    // A tag in more than one directory (IFD0 and the EXIF IFD): both sides
    // read depth-first in the same order, so exiftool's n-th is our n-th.
    const int rank = rankOf[{*table, id}]++;
    if (candidates.size() == static_cast<std::size_t>(toolCount[{*table, id}]))
      candidates = {candidates[static_cast<std::size_t>(rank)]};
    TVerdict verdict = TVerdict::Different;
    for (const TTagEntry* ours : candidates) {
      const TVerdict v = CompareValue(*ours, info->MotorolaOrder, tag.Value);
      if (v != TVerdict::Different) verdict = v;
      if (v == TVerdict::Same) break;
    }
    if (verdict == TVerdict::NotComparable) continue;
    ++compared;
    if (verdict == TVerdict::Different)
      differences.Add(file, *table, id,
                      label + ": ours " + OurValueText(*candidates.front(), info->MotorolaOrder) + ", exiftool \"" +
                          tag.Value + "\"");
  }

  // Tags that exiftool does not see at all come from bytes that are no
  // directory entry.
  if (!info) return;
  for (const TTagEntry& ours : info->Tags()) {
    if ((ours.TableId != ttMain && ours.TableId != ttGPS) || ours.RawPos < 0) continue;
    if (ours.TableId == ttMain && IsDirectoryTag(ours.Tag)) continue;
    const auto table = static_cast<TTagTableId>(ours.TableId);
    if (toolCount.count({table, ours.Tag})) continue;
    differences.Add(file, table, ours.Tag,
                    TagLabel(table, ours.Tag, ours.Name) + " only ours: " + OurValueText(ours, info->MotorolaOrder));
  }
}

TEST(ExifToolComparison, RawValuesAgreeWithExiftoolAndBrokenFilesFail) {
  SKIP_WITHOUT_EXIF_SAMPLES();
  const std::string exiftool = FindInPath("exiftool");
  if (exiftool.empty()) GTEST_SKIP() << "exiftool is not installed (Debian package libimage-exiftool-perl)";
  const std::vector<TSample> samples = Samples();
  ASSERT_GT(samples.size(), 90u);
  std::map<std::string, TToolFile> toolFiles;
  ASSERT_NO_FATAL_FAILURE(RunExiftool(exiftool, samples, toolFiles));

  TDifferences differences;
  int compared = 0, broken = 0;
  for (const TSample& sample : samples) {
    const auto found = toolFiles.find(sample.Path);
    if (found == toolFiles.end()) {
      differences.AddUnconditional(sample.Relative + ": not in exiftool's output");
      continue;
    }
    TimgData data;
    data.ReadMetadataFile(sample.Path);
    const TImageInfo* info = data.ExifObj();
    const std::vector<std::string>& errors = found->second.Errors;
    if (errors.empty() && !InBrokenFolder(sample.Relative)) {
      CompareFile(sample.Relative, found->second, info, differences, compared);
      continue;
    }
    // A broken file gives an error text or no tags.
    ++broken;
    if (data.ErrStr == "<none>" && info && info->Count() > 0)
      differences.AddUnconditional(sample.Relative + ": broken (" + (errors.empty() ? "known" : errors.front()) +
                                   ") yet read without an error, " + std::to_string(info->Count()) + " tags");
  }
  differences.AddStaleKnownEntries();

  EXPECT_GT(compared, 2000);
  EXPECT_GE(broken, 7);
  std::ostringstream list;
  for (const std::string& d : differences.List()) list << "  " << d << "\n";
  EXPECT_TRUE(differences.List().empty()) << differences.List().size() << " differences:\n" << list.str();
}

}  // namespace
