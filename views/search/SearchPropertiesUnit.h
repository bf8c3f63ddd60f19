#pragma once
// The search settings: which fields of an object are searched, how the input
// is split and matched, where the search looks, and the inputs used before.
// One program-wide instance lives in the program-wide settings list.

#include "framework/Properties.h"

#include <cstdint>
#include <string>
#include <vector>

// Bits of SearchFields.
enum : std::uint8_t {
  sfKeywords = 1,
  sfText = 2,
  sfFileName = 4,
  sfFilePath = 8,
  sfFurtherData = 16,
};

// Bits of SearchOptions.
enum : std::uint8_t {
  soCaseSensitive = 1,
  // The whole input is one term, blanks included.
  soContiguous = 2,
  // Every term must be found; otherwise one found term is enough.
  soAllTerms = 4,
};

// Values of SearchScope.
enum : std::uint8_t {
  ssSlideShow = 0,  // the slideshow the caller gives
  ssFolder = 1,     // slideshow files below SearchFolder
  ssFileList = 2,   // the slideshow files listed in SearchFileList
};

// How many earlier inputs the history keeps.
inline constexpr int MaxSearchHistory = 100;

class TSearchProperties : public TProperties {
  BV_CLASS(TSearchProperties, TProperties)
public:
  // The search folder starts as the user's documents folder.
  TSearchProperties();

  // One sub-chunk: the three bytes, then folder, file list, text and history
  // as strings. Reading empties the strings first; any error fails the read.
  bool SaveToOrvStream(TOrvStream* stream) override;
  bool LoadFromOrvStream(TOrvStream* stream) override;

  // The history as lines, newest first.
  std::vector<std::string> GetHistoryLines() const;
  // Puts input at the top of the history: an equal entry (compared exactly)
  // moves there, and entries beyond the limit drop off the end.
  void AddToHistory(const std::string& input);

  std::uint8_t SearchFields = sfKeywords | sfText | sfFileName | sfFilePath | sfFurtherData;
  std::uint8_t SearchOptions = soCaseSensitive | soContiguous | soAllTerms;
  std::uint8_t SearchScope = ssSlideShow;
  // With a trailing "/".
  std::string SearchFolder;
  // File names, one a line (CR LF).
  std::string SearchFileList;
  std::string SearchText;
  // Earlier inputs, one a line (CR LF), newest first.
  std::string SearchHistory;
};

// The instance in the program-wide settings list; nil when there is none.
TSearchProperties* GetSearchProperties();

// Registers the class and adds the program-wide instance to the list (with
// no category) when it is missing.
void InitializeSearchProperties();
void FinalizeSearchProperties();
