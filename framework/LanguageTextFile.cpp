/*
 * Loads language texts as UTF-8 and finds files whose code or extension is written in another
 * case. The search tries the exact path first and lists the folder only when that fails.
 */
#include "framework/LanguageTextFile.h"

#include "framework/FilenameTools.h"
#include "framework/vcl/WholeFile.h"
#include "platform/StringConv.h"

#include <algorithm>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

std::string ReadLanguageTextFile(const std::string& fileName) {
  std::string bytes = ReadWholeFile(fileName, MaxLanguageTextFileSize);
  // Removed before the conversion, or the mark would stick to the first line's text.
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.erase(0, 3);
  return AnsiToUtf8(bytes);
}

std::string FindFileIgnoringSuffixCase(const std::string& fileName, std::size_t suffixLength) {
  if (FileExistsNoDir(fileName)) return fileName;
  const std::string folder = ExtractFilePath(fileName);
  const std::string name = ExtractFileName(fileName);
  if (name.empty()) return {};
  // Keeps the subtractions below from wrapping when the suffix is longer than the name.
  suffixLength = std::min(suffixLength, name.size());
  const std::string_view stem = std::string_view(name).substr(0, name.size() - suffixLength);
  const std::string_view suffix = std::string_view(name).substr(name.size() - suffixLength);

  std::vector<std::string> matches;
  std::error_code error;
  // A bare file name is searched in the current directory, and the result stays a bare name.
  for (auto it = std::filesystem::directory_iterator(folder.empty() ? "." : folder, error);
       !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
    const std::string candidate = it->path().filename().string();
    if (candidate.size() != name.size() || !candidate.starts_with(stem)) continue;
    if (!SameText(std::string_view(candidate).substr(stem.size()), suffix)) continue;
    if (FileExistsNoDir(folder + candidate)) matches.push_back(candidate);
  }
  if (matches.empty()) return {};
  // Directory order is arbitrary; taking the smallest name makes the choice repeatable.
  return folder + *std::min_element(matches.begin(), matches.end());
}
