/*
 * Keeps the texts of the current language in one table and looks them up by lower-case key.
 * SwitchLanguage builds a fresh table from the language files, adds the libraries of the modules
 * that TranslateModule has registered, and swaps it in; TranslateModule merges a single library
 * into the live table. Translate falls back to the caller's German text. FLock guards only the
 * table and the current language: the folders, the module list and the notifier are used outside
 * it, so calls that change them must not overlap with others using them.
 */
#include "framework/Localizer.h"

#include "framework/ChangeNotifierImp.h"
#include "framework/FilenameTools.h"
#include "framework/LanguageCodes.h"
#include "framework/LanguageTextFile.h"
#include "platform/StringConv.h"

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <system_error>

namespace {

constexpr std::string_view languageFileExtension = ".lng";

constexpr TResourceString SLanguageNotInstalled{"Localizer.SLanguageNotInstalled",
                                                "Die Sprache %s ist nicht installiert."};

std::string_view trimBlanks(std::string_view text) {
  const auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

std::string unescape(std::string_view value) {
  std::string result;
  result.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '\\' && i + 1 < value.size()) {
      const char next = value[i + 1];
      if (next == 'n' || next == 't' || next == '\\') {
        result += next == 'n' ? '\n' : next == 't' ? '\t' : '\\';
        ++i;
        continue;
      }
    }
    result += value[i];
  }
  return result;
}

void parseLine(std::string_view line, std::string& section, std::unordered_map<std::string, std::string>& table) {
  const std::string_view trimmed = trimBlanks(line);
  if (trimmed.empty() || trimmed.front() == ';' || trimmed.front() == '#') return;
  // A lone "[" fails this test, so size() - 2 cannot wrap. "[]" empties the section, and the keys
  // after it get no prefix.
  if (trimmed.front() == '[' && trimmed.back() == ']') {
    section = LowerCase(trimBlanks(trimmed.substr(1, trimmed.size() - 2)));
    return;
  }
  const std::size_t equals = line.find('=');
  if (equals == std::string_view::npos) return;
  const std::string_view key = trimBlanks(line.substr(0, equals));
  if (key.empty()) return;
  // Folded the same way as in Translate, or the lookup would miss: "SLanguageNotInstalled" under
  // [Localizer] becomes "localizer.slanguagenotinstalled".
  std::string fullKey = section.empty() ? LowerCase(key) : section + "." + LowerCase(key);
  // The value is everything after the first "=", taken untrimmed, so blanks and further "=" belong
  // to the text. A repeated key replaces the earlier value.
  table[std::move(fullKey)] = unescape(line.substr(equals + 1));
}

// The language code of a language file's name ("Brisvue.ENU.lng" → "ENU"),
// "" for any other name.
std::string languageFileCode(const std::string& name) {
  if (!SameText(ExtractFileExt(name), languageFileExtension)) return {};
  // With ".lng" gone, the next extension is the code. "Texte.lng" has none and gives "", which
  // LanguageIdFromCode turns into 0.
  const std::string ext = ExtractFileExt(StripFileExt(name));
  return ext.size() > 1 ? ext.substr(1) : std::string();
}

struct TLanguageFile {
  std::string Name;
  std::int32_t LanguageId;
};

// The language files of a folder with their languages, in name order. Only
// regular files (or links to them) count.
std::vector<TLanguageFile> listLanguageFiles(const std::string& folder) {
  std::vector<TLanguageFile> files;
  if (folder.empty()) return files;
  std::error_code error;
  for (auto it = std::filesystem::directory_iterator(folder, error);
       !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
    const std::string name = it->path().filename().string();
    const std::int32_t id = LanguageIdFromCode(languageFileCode(name));
    if (id != 0 && FileExistsNoDir(folder + name)) files.push_back({name, id});
  }
  // SwitchLanguage reads the files in this order and later ones overwrite equal keys, so the name
  // order decides which text wins.
  std::sort(files.begin(), files.end(), [](const TLanguageFile& a, const TLanguageFile& b) { return a.Name < b.Name; });
  return files;
}

// Merges into table, replacing keys it already has; a file that cannot be read raises.
void readInto(const std::string& fileName, std::unordered_map<std::string, std::string>& table) {
  TLocalizer::ParseLanguageText(ReadLanguageTextFile(fileName), table);
}

}  // namespace

void TLocalizer::ParseLanguageText(std::string_view text, std::unordered_map<std::string, std::string>& table) {
  // ReadLanguageTextFile has already dropped the mark; text passed in directly may still carry it.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  std::string section;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    parseLine(text.substr(start, end - start), section, table);
    if (end == text.size()) break;
    // CR LF counts as one line end, a lone CR or LF as well.
    start = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
  }
}

void TLocalizer::SetLanguageFolder(const std::string& folder) { FLanguageFolder = IncludeTrailingBackslash(folder); }

void TLocalizer::SetLibraryFolder(const std::string& folder) { FLibraryFolder = IncludeTrailingBackslash(folder); }

std::int32_t TLocalizer::GetCurrentLanguage() const {
  std::shared_lock lock(FLock);
  return FCurrentLanguage;
}

std::vector<std::int32_t> TLocalizer::GetInstalledLanguages() const {
  std::vector<std::int32_t> ids;
  for (const TLanguageFile& file : listLanguageFiles(FLanguageFolder)) ids.push_back(file.LanguageId);
  const bool hasGerman = std::any_of(ids.begin(), ids.end(),
                                     [](std::int32_t id) { return PrimaryLanguageId(id) == GermanLanguageId; });
  // German needs no file, as its texts come with the program. A "DEU" file already stands for it,
  // and then 7 is not added beside 1031.
  if (!hasGerman) ids.push_back(GermanLanguageId);
  std::sort(ids.begin(), ids.end());
  // Several files may share a language; unique removes only neighbours, hence the sort before it.
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  return ids;
}

bool TLocalizer::FindLanguageFiles(std::int32_t languageId, std::vector<std::string>& files) const {
  const std::vector<TLanguageFile> all = listLanguageFiles(FLanguageFolder);
  const std::int32_t primary = PrimaryLanguageId(languageId);
  auto select = [&](std::int32_t id) {
    for (const TLanguageFile& file : all)
      if (file.LanguageId == id) files.push_back(FLanguageFolder + file.Name);
    // Success is read from files itself, so the caller must pass it in empty.
    return !files.empty();
  };
  // The exact language comes first, then the bare primary language, then the lowest region. For
  // 2055 with only "DEU" and "DEA" files, 2055 and 7 find nothing and 1031 wins over 3079.
  if (select(languageId) || select(primary)) return true;
  std::int32_t lowest = 0;
  for (const TLanguageFile& file : all)
    if (PrimaryLanguageId(file.LanguageId) == primary && (lowest == 0 || file.LanguageId < lowest))
      lowest = file.LanguageId;
  return lowest != 0 && select(lowest);
}

void TLocalizer::AddModuleLibraries(std::int32_t languageId, TTextTable& table) const {
  const std::string code = LanguageCodeOf(languageId);
  if (FLibraryFolder.empty() || code.empty()) return;
  for (const std::string& module : FModules) {
    const std::string library = FindFileIgnoringSuffixCase(FLibraryFolder + module + "." + code, code.size());
    if (!library.empty()) readInto(library, table);
  }
}

void TLocalizer::SwitchLanguage(std::int32_t languageId) {
  std::vector<std::string> files;
  // German passes without any file: Translate then returns the defaults for whatever the libraries
  // do not supply.
  if (!FindLanguageFiles(languageId, files) && PrimaryLanguageId(languageId) != GermanLanguageId) {
    const std::string code = LanguageCodeOf(languageId);
    throw ELocalizerError(LoadResString(SLanguageNotInstalled, code.empty() ? std::to_string(languageId) : code));
  }
  // Filled apart from FTable, so an exception while reading leaves the old texts and language in
  // force. The libraries come last and override equal keys of the language files.
  TTextTable table;
  for (const std::string& file : files) readInto(file, table);
  AddModuleLibraries(languageId, table);
  {
    std::unique_lock lock(FLock);
    FTable.swap(table);
    FCurrentLanguage = languageId;
  }
  // The old table is freed outside the lock; the notifier is called outside it too.
  table.clear();
  // Comes after the swap, so a listener calling Translate gets the new texts. The notifier is null
  // until GetChangeNotifier has been called.
  if (FChangeNotifier) FChangeNotifier->Notify(languageId, nullptr);
}

bool TLocalizer::TranslateModule(const std::string& moduleFileName) {
  const std::string module = StripFileExt(ExtractFileName(moduleFileName));
  if (module.empty()) return false;
  // Registered before the library is looked for: a module without one in this language is still
  // picked up by a later SwitchLanguage.
  if (std::find(FModules.begin(), FModules.end(), module) == FModules.end()) FModules.push_back(module);

  const std::int32_t languageId = GetCurrentLanguage();
  const std::string code = LanguageCodeOf(languageId);
  if (FLibraryFolder.empty() || code.empty()) return false;
  const std::string library = FindFileIgnoringSuffixCase(FLibraryFolder + module + "." + code, code.size());
  if (library.empty()) return false;
  TTextTable texts;
  readInto(library, texts);
  std::unique_lock lock(FLock);
  // Library texts replace equal keys and the other texts stay. The lock is taken only now, after
  // the file has been read.
  for (auto& [key, value] : texts) FTable[key] = std::move(value);
  return true;
}

std::string TLocalizer::Translate(std::string_view key, std::string_view germanDefault) const {
  const std::string folded = LowerCase(key);
  std::shared_lock lock(FLock);
  auto it = FTable.find(folded);
  // An empty translation counts as missing, so a key left blank in a file shows the German text.
  if (it == FTable.end() || it->second.empty()) return std::string(germanDefault);
  // Returned as a copy, because a switch may replace the table once the lock is released.
  return it->second;
}

IPtr<IChangeNotifier> TLocalizer::GetChangeNotifier() {
  if (!FChangeNotifier) FChangeNotifier = NewChangeNotifier();
  return FChangeNotifier;
}

TLocalizer& GetLocalizer() {
  // Constructed on first use, so texts can be fetched even while other static objects are being
  // initialized.
  static TLocalizer localizer;
  return localizer;
}

std::string ResourceString(std::string_view key, std::string_view germanDefault) {
  return GetLocalizer().Translate(key, germanDefault);
}

std::string LoadResString(const TResourceString& text) { return ResourceString(text.Key, text.Default); }

std::string LoadResString(const TResourceString& text, std::string_view argument) {
  std::string result = LoadResString(text);
  // Only the first "%s" is filled, and a translation without it simply drops the argument. Plain
  // replacement leaves other percent signs in the text alone.
  if (const std::size_t at = result.find("%s"); at != std::string::npos) result.replace(at, 2, argument);
  return result;
}
