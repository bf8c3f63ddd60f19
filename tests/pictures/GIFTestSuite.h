#pragma once
// The public GIF test suite of ../shared/corpora/gif-test-suite, used in
// place: its cases in the order of its TESTS file and each case's .conf
// (what the file holds and the frames a player shows).

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace GifTestSuite {

inline std::filesystem::path Folder() {
  return std::filesystem::path(BRISVUE_CORPORA_DIR) / "gif-test-suite" / "test-suite";
}

#define SKIP_WITHOUT_GIF_TEST_SUITE()                           \
  if (!std::filesystem::is_directory(GifTestSuite::Folder()))   \
  GTEST_SKIP() << "the GIF test suite is not present at " << GifTestSuite::Folder().string()

inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

struct TFrame {
  std::string Pixels;  // the .rgba file of the frame as shown
  int Delay = -1;      // 1/100 s; -1 when the .conf gives none
};

struct TCase {
  std::string Name;
  std::string Input;
  std::string Version;
  int Width = 0;
  int Height = 0;
  std::string Background;  // "#rrggbb", "" when not given
  std::string LoopCount;   // "0", "infinite" or a number
  std::string BufferSize;  // "" when not given
  std::string Comment;     // as in the .conf: quoted, \xNN escapes
  bool HasComment = false;
  bool ForceAnimation = false;
  std::vector<TFrame> Frames;
};

inline std::string Trim(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos)
    return "";
  const auto last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

// The .conf of a case: [config] and one section per frame.
inline TCase ReadCase(const std::string& name) {
  TCase result;
  result.Name = name;
  std::map<std::string, std::map<std::string, std::string>> sections;
  std::istringstream in(ReadFile(Folder() / (name + ".conf")));
  std::string line, section;
  while (std::getline(in, line)) {
    line = Trim(line);
    if (line.empty() || line[0] == '#')
      continue;
    if (line[0] == '[') {
      section = line.substr(1, line.find(']') - 1);
      continue;
    }
    const auto equals = line.find('=');
    if (equals != std::string::npos)
      sections[section][Trim(line.substr(0, equals))] = Trim(line.substr(equals + 1));
  }
  auto& config = sections["config"];
  result.Input = config["input"];
  result.Version = config["version"];
  result.Width = std::stoi(config["width"]);
  result.Height = std::stoi(config["height"]);
  result.Background = config["background"];
  result.LoopCount = config["loop-count"];
  result.BufferSize = config["buffer-size"];
  result.HasComment = config.count("comment") != 0;
  if (result.HasComment) {
    std::string comment = config["comment"];
    if (comment.size() >= 2 && comment.front() == '\'' && comment.back() == '\'')
      comment = comment.substr(1, comment.size() - 2);
    result.Comment = comment;
  }
  result.ForceAnimation = config["force-animation"] == "yes";
  std::istringstream frames(config["frames"]);
  std::string frame;
  while (std::getline(frames, frame, ',')) {
    frame = Trim(frame);
    if (frame.empty())
      continue;
    TFrame f;
    f.Pixels = sections[frame]["pixels"];
    if (sections[frame].count("delay"))
      f.Delay = std::stoi(sections[frame]["delay"]);
    result.Frames.push_back(f);
  }
  return result;
}

// The expected R,G,B,A bytes of a frame, row by row.
inline std::string FramePixels(const TFrame& frame) {
  return ReadFile(Folder() / frame.Pixels);
}

// The case names in the order of the suite's TESTS file.
inline std::vector<std::string> CaseNames() {
  std::vector<std::string> names;
  std::istringstream in(ReadFile(Folder() / "TESTS"));
  std::string line;
  while (std::getline(in, line)) {
    line = Trim(line);
    if (!line.empty())
      names.push_back(line);
  }
  return names;
}

// Bytes as the .conf writes texts: control characters as \xNN, the rest as
// they are.
inline std::string ConfText(const std::string& bytes) {
  std::string text;
  for (unsigned char c : bytes) {
    if (c < 0x20 || c == 0x7F) {
      static const char* digits = "0123456789abcdef";
      text += "\\x";
      text += digits[c >> 4];
      text += digits[c & 15];
    } else {
      text += char(c);
    }
  }
  return text;
}

}  // namespace GifTestSuite
