#pragma once
// The font files a show brings along in the "Fonts" folder beside its file.

#include <string>
#include <vector>

// Every readable file of the "Fonts" folder beside showFileName, by name
// (whether it is a font is the font database's decision). A show opened
// through a symbolic link, or a chain of them, finds its fonts as it finds
// its pictures, file by file: the folder beside the link first, then the
// folder beside the file the chain ends in for the names the first lacks.
// Nothing for an empty name: it would read the working folder.
std::vector<std::string> ListShowFontFiles(const std::string& showFileName);

// Font files that take part in the font lookup of FontTools (the family
// match, the file of a family) for the object's lifetime, as a playing
// show's own fonts do; those it cannot read as fonts are left out there.
class TRegisteredShowFonts {
public:
  explicit TRegisteredShowFonts(std::vector<std::string> files);
  ~TRegisteredShowFonts();
  TRegisteredShowFonts(const TRegisteredShowFonts&) = delete;
  TRegisteredShowFonts& operator=(const TRegisteredShowFonts&) = delete;

private:
  std::vector<std::string> FFiles;
};
