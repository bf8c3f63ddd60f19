#pragma once
// File-dialog filter texts: building the filter the open dialogs show from
// the filters the media formats contribute, and splitting a filter into its
// file extensions.
//
// A filter is a run of pairs "description|masks" joined by "|", the masks
// separated by ";", as in "MIDI-Dateien (*.mid;*.rmi)|*.mid;*.rmi".
// Text order is the fixed case-folding order of AnsiCompareText throughout.

#include "framework/vcl/StringList.h"

#include <memory>
#include <string>

// The pairs of filter sorted, those whose masks repeat (ignoring case) left
// out but for the one that sorts last, and pairs whose descriptions agree up
// to their last "(" merged into one that names all their masks (descriptions
// without "(" are never merged). Every pair ends with "|". A non-empty
// allSupportedDescription puts a pair of it with every mask of the filter in
// front (those masks folded by CompactMasks when compact); a non-empty
// allFilesDescription adds allFilesDescription + " (*.*)|*.*" behind.
// CR LF pairs are removed from the result.
void NormalizeFileFilter(const std::string& filter, const std::string& allSupportedDescription,
                         const std::string& allFilesDescription, std::string& result, bool compact);

// The first pair of the normalized filter with its closing "|": the pair of
// every supported mask when description is not empty.
void GetAllSupportedFilter(const std::string& filter, const std::string& description, bool compact,
                           std::string& result);

// A new list of the extensions the masks of filter name: without the dot,
// upper-cased, each once, sorted (so callers may look one up by bisection;
// the list's Sorted flag stays off). "*.jpg" gives "JPG", "*.*" gives "*".
std::unique_ptr<TStringList> GetFilterExtensions(const std::string& filter);

// Folds a sorted list of masks: consecutive masks whose third and fourth
// characters agree (ignoring case) become one mask "*." + those characters
// + "*" ("*.jpe", "*.jpeg", "*.jpg" give "*.jp*"); a mask alone in its run,
// and every mask shorter than three characters, stays as it is.
void CompactMasks(TStringList& masks);

// The key by which NormalizeFileFilter merges pairs: text with characters
// taken off its end up to and including the last "("; empty when text has
// no "(".
std::string CutAtLastParenthesis(const std::string& text);
