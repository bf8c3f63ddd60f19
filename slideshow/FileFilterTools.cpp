/*
 * Rewrites file dialog filters of the form "description|masks|..." and extracts masks and
 * extensions from them. NormalizeFileFilter splits the text into pairs, sorts them, drops and
 * merges pairs, then writes them back, optionally led by a pair with all masks and followed by one
 * for all files. The sort comes first because the merging looks only at neighbours.
 * GetAllSupportedFilter runs the same path and keeps just the leading pair, while
 * GetFilterExtensions splits the filter by itself.
 */
#include "slideshow/FileFilterTools.h"

#include "platform/StringConv.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace {

// One part of a filter from pos on: the text up to and including the next
// "|", or the rest with a "|" appended. pos moves past what was taken.
std::string TakePart(std::string_view text, std::size_t& pos) {
  const std::size_t bar = text.find('|', pos);
  std::string part;
  if (bar == std::string_view::npos) {
    // At the end of the text this yields a lone "|", so a description without masks still becomes
    // a full pair: "Images" turns into "Images||".
    part = std::string(text.substr(pos)) + '|';
    pos = text.size();
  } else {
    part = std::string(text.substr(pos, bar + 1 - pos));
    pos = bar + 1;
  }
  return part;
}

// The filter's pairs, each "description|masks|".
std::vector<std::string> SplitEntries(std::string_view filter) {
  std::vector<std::string> entries;
  std::size_t pos = 0;
  while (pos < filter.size()) {
    std::string entry = TakePart(filter, pos);
    entry += TakePart(filter, pos);
    entries.push_back(std::move(entry));
  }
  return entries;
}

// The text after the entry's first "|" without its closing "|".
std::string MasksOf(const std::string& entry) {
  const std::size_t bar = entry.find('|');
  if (bar == std::string::npos) return std::string();
  std::string masks = entry.substr(bar + 1);
  if (!masks.empty() && masks.back() == '|') masks.pop_back();
  return masks;
}

std::string KeyOf(const std::string& entry) {
  const std::size_t bar = entry.find('|');
  // "Images (*.bmp)|*.bmp|" has the key "Images ", with its trailing space; a description without
  // "(" has an empty key.
  return CutAtLastParenthesis(bar == std::string::npos ? entry : entry.substr(0, bar + 1));
}

std::vector<std::string> SplitMasks(std::string_view masks) {
  std::vector<std::string> items;
  std::size_t pos = 0;
  while (true) {
    const std::size_t semicolon = masks.find(';', pos);
    if (semicolon == std::string_view::npos) {
      // Empty items are kept, so an empty text gives one empty mask; both callers skip those.
      items.emplace_back(masks.substr(pos));
      return items;
    }
    items.emplace_back(masks.substr(pos, semicolon - pos));
    pos = semicolon + 1;
  }
}

void SortText(std::vector<std::string>& items) {
  std::stable_sort(items.begin(), items.end(),
                   [](const std::string& a, const std::string& b) { return AnsiCompareText(a, b) < 0; });
}

std::string Join(const std::vector<std::string>& items, char separator) {
  std::string text;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) text += separator;
    text += items[i];
  }
  return text;
}

void RemoveLineBreaks(std::string& text) {
  // The search restarts at the front after each removal, so a pair that only forms through a
  // removal goes too.
  std::size_t pos;
  while ((pos = text.find("\r\n")) != std::string::npos) text.erase(pos, 2);
}

// The extension a mask names: the text after its last "." (empty when a
// folder separator or drive colon follows that dot, or there is no dot).
std::string ExtensionOfMask(const std::string& mask) {
  const std::size_t dot = mask.rfind('.');
  if (dot == std::string::npos) return std::string();
  if (mask.find_first_of("\\:/", dot) != std::string::npos) return std::string();
  return mask.substr(dot + 1);
}

}  // namespace

std::string CutAtLastParenthesis(const std::string& text) {
  const std::size_t open = text.rfind('(');
  if (open == std::string::npos) return std::string();
  return text.substr(0, open);
}

// Folds runs of neighbours whose two characters after the leading "*." agree, ignoring case:
// "*.jpe", "*.jpeg" and "*.jpg" become "*.jp*". Only adjacent masks are compared, so the list
// should arrive sorted. A folded mask can match more extensions than the ones it replaces.
void CompactMasks(TStringList& masks) {
  std::vector<std::string> folded;
  const int count = masks.GetCount();
  int i = 0;
  while (i < count) {
    const std::string first = masks.Get(i);
    // A mask too short to have a key forms no run with its neighbours.
    if (first.size() < 3) {
      folded.push_back(first);
      ++i;
      continue;
    }
    const std::string key = first.substr(2, 2);
    int last = i;
    while (last + 1 < count) {
      const std::string next = masks.Get(last + 1);
      if (next.size() < 3 || AnsiCompareText(next.substr(2, 2), key) != 0) break;
      ++last;
    }
    if (last == i)
      folded.push_back(first);
    else
      folded.push_back("*." + masks.Get(last).substr(2, 2) + "*");
    i = last + 1;
  }
  // The list is rewritten only now, since the loop above reads from it by index.
  masks.BeginUpdate();
  masks.Clear();
  for (const std::string& mask : folded) masks.Add(mask);
  masks.EndUpdate();
}

void NormalizeFileFilter(const std::string& filter, const std::string& allSupportedDescription,
                         const std::string& allFilesDescription, std::string& result, bool compact) {
  std::vector<std::string> entries = SplitEntries(filter);
  SortText(entries);

  // Pairs naming the same masks: the one that sorts last stays.
  for (int i = int(entries.size()) - 1; i >= 0; --i) {
    if (i >= int(entries.size())) continue;
    const std::string masks = AnsiUpperCase(MasksOf(entries[i]));
    for (int j = int(entries.size()) - 1; j >= 0; --j) {
      if (j == i || AnsiUpperCase(MasksOf(entries[j])) != masks) continue;
      entries.erase(entries.begin() + j);
      // Removing an earlier pair shifts the kept one down, and i follows it.
      if (j < i) --i;
    }
  }

  // Neighbours with the same description before their "(" become one pair.
  // Descriptions without "(" have no key and stay apart.
  for (int i = int(entries.size()) - 1; i >= 1; --i) {
    // Walking backwards lets a merged pair meet the one before it, so three or more with the same
    // key end up as one. The keys are compared with case.
    const std::string key = KeyOf(entries[i - 1]);
    if (key.empty() || key != KeyOf(entries[i])) continue;
    const std::string masks = MasksOf(entries[i - 1]) + ";" + MasksOf(entries[i]);
    // "Images (*.bmp)|*.bmp|" and "Images (*.jpg)|*.jpg|" become "Images
    // (*.bmp;*.jpg)|*.bmp;*.jpg|".
    entries[i - 1] = key + "(" + masks + ")|" + masks + "|";
    entries.erase(entries.begin() + i);
  }

  result.clear();
  if (!allSupportedDescription.empty()) {
    std::vector<std::string> all;
    for (const std::string& entry : entries)
      for (std::string& mask : SplitMasks(MasksOf(entry))) all.push_back(std::move(mask));
    // Sorting puts equal masks side by side, so comparing with the last one kept finds the
    // duplicates.
    SortText(all);
    // Empty masks go wherever they are: a leading one would put a stray ";"
    // in front of the masks.
    std::vector<std::string> unique;
    for (std::string& mask : all) {
      if (mask.empty()) continue;
      if (!unique.empty() && AnsiSameText(unique.back(), mask)) continue;
      unique.push_back(std::move(mask));
    }
    if (compact) {
      TStringList list;
      for (const std::string& mask : unique) list.Add(mask);
      CompactMasks(list);
      unique.clear();
      for (int i = 0; i < list.GetCount(); ++i) unique.push_back(list.Get(i));
    }
    result = allSupportedDescription + "|" + Join(unique, ';') + "|";
  }
  for (const std::string& entry : entries) result += entry;
  // This last pair has no closing "|", unlike those before it.
  if (!allFilesDescription.empty()) result += allFilesDescription + " (*.*)|*.*";
  RemoveLineBreaks(result);
}

void GetAllSupportedFilter(const std::string& filter, const std::string& description, bool compact,
                           std::string& result) {
  NormalizeFileFilter(filter, description, std::string(), result, compact);
  const std::size_t first = result.find('|');
  if (first == std::string::npos) return;
  const std::size_t second = result.find('|', first + 1);
  if (second == std::string::npos) return;
  // Keeps "description|masks|". With an empty description no collected pair was written, so the
  // first pair of the sorted filter remains.
  result.resize(second + 1);
}

std::unique_ptr<TStringList> GetFilterExtensions(const std::string& filter) {
  std::vector<std::string> extensions;
  std::size_t pos = 0;
  while (pos < filter.size()) {
    // The description is not used, but taking it moves pos on to the masks.
    TakePart(filter, pos);
    std::string masks = TakePart(filter, pos);
    // TakePart's result ends in "|", so there is a character to remove.
    masks.pop_back();
    for (const std::string& mask : SplitMasks(masks)) {
      std::string extension = ExtensionOfMask(mask);
      if (extension.empty()) continue;
      extensions.push_back(AnsiUpperCase(extension));
    }
  }
  SortText(extensions);
  auto list = std::make_unique<TStringList>();
  // The extensions were upper-cased before sorting, so an exact comparison with the previous one
  // is enough: "*.jpg;*.JPG" gives a single "JPG".
  for (std::size_t i = 0; i < extensions.size(); ++i)
    if (i == 0 || extensions[i] != extensions[i - 1]) list->Add(extensions[i]);
  return list;
}
