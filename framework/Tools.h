#pragma once
// The general tools: the routines of FilenameTools, WinAPITools and
// StringTools under the other names callers also use, the char-only file-name
// test, and two small number lists.

#include "framework/FilenameTools.h"
#include "framework/StringTools.h"
#include "framework/WinAPITools.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

inline std::string AppendBackslash(std::string_view text) { return IncludeTrailingBackslash(text); }
inline std::string RemoveFileExt(std::string_view name) { return StripFileExt(name); }
inline std::string InvalidFileNameCharList() { return GetInvalidFileNameChars(); }
inline std::string GetTempPathStr() { return GetTempFolder(); }
inline std::string GetPersonalFolder() { return GetMyDocumentsFolder(); }
inline std::int32_t LineCount(std::string_view text) { return CountLines(text); }
inline std::string ExtractLine(std::string_view text, std::int32_t index) { return GetLine(text, index); }
inline std::int32_t TokenCount(std::string_view text, std::string_view separator) {
  return CountTokens(text, separator);
}
inline std::string ExtractToken(std::string_view text, std::string_view separator, std::int32_t index) {
  return GetToken(text, separator, index);
}

// Unlike IsValidFileName: no trimming, and "." passes; False only for ""
// or a name holding a character HasInvalidFileNameChar rejects.
inline bool IsValidFileNameChars(std::string_view name) { return !name.empty() && !HasInvalidFileNameChar(name); }

// 32-bit integers in a list; an index out of range raises EListError.
class TIntegerList {
public:
  std::int32_t Count() const { return static_cast<std::int32_t>(FItems.size()); }
  // Answers the new item's index.
  std::int32_t Add(std::int32_t value);
  void Insert(std::int32_t index, std::int32_t value);
  void Delete(std::int32_t index);
  void Clear() { FItems.clear(); }
  // Clears, then appends every item of source.
  void CopyFrom(const TIntegerList& source);
  std::int32_t GetItem(std::int32_t index) const;
  void SetItem(std::int32_t index, std::int32_t value);
  // -1 when absent.
  std::int32_t IndexOf(std::int32_t value) const;
  // Ascending.
  void Sort();

private:
  std::vector<std::int32_t> FItems;
};

// Extended-precision numbers in a list; an index out of range raises EListError.
class TExtendedList {
public:
  std::int32_t Count() const { return static_cast<std::int32_t>(FItems.size()); }
  std::int32_t Add(long double value);
  // Appends every item of source.
  void AddList(const TExtendedList& source);
  void Delete(std::int32_t index);
  void Clear() { FItems.clear(); }
  long double GetItem(std::int32_t index) const;
  // Ascending; NaN values sort last.
  void Sort();
  // Sorts, then keeps each value once.
  void SortUnique();

private:
  std::vector<long double> FItems;
};
