#pragma once
// The list of picture formats the program reads: file extensions mapped to
// the picture classes that read them, each class with a common description
// and each extension with its own description and format kinds.
//
// Every registration is mirrored into the class library's picture-format
// list (TPicture), so loading a file through TPicture and the dialog filters
// built from that list see the same formats. Extensions compare without
// regard to the case of the letters A to Z. The list has no lock: it is
// written only while the units start and stop, and only read in between.

#include "framework/vcl/Graphic.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// What kind of pictures a format holds; stored for clients, not selected by.
using TFormatKinds = std::uint8_t;
inline constexpr TFormatKinds fkAnimation = 1;
inline constexpr TFormatKinds fkLayered = 2;
inline constexpr TFormatKinds fkMultiImage = 4;
inline constexpr TFormatKinds fkRaster = 8;
inline constexpr TFormatKinds fkVector = 16;

struct TClassEntry {
  TGraphicClass GraphicClass = nullptr;
  std::string Description;  // common to all extensions of the class
  std::uint32_t ExtensionCount = 0;
};

struct TExtensionEntry {
  std::string Extension;    // as registered, without the dot
  std::string Description;  // this extension's own; may be empty
  TFormatKinds FormatKinds = 0;
  TClassEntry* ClassEntry = nullptr;  // owned by the list's class list
};

class TFileFormatList : public TObject {
  BV_CLASS(TFileFormatList, TObject)
public:
  TFileFormatList() = default;
  ~TFileFormatList() override;

  // Registers one extension for the class (an empty extension does nothing).
  // A new class is appended; a non-empty common description replaces the
  // class's. An extension already listed raises EInvalidGraphic "Das Format
  // %s ist schon registriert." unless replace is set, which moves it to the
  // new class (keeping its description and kinds). The extension is then
  // registered with TPicture under its own description, else its class's.
  // A class that is not a TGraphic raises EInvalidGraphic.
  void AddFormat(const std::string& extension, const std::string& commonDescription,
                 const std::string& individualDescription, TFormatKinds formatKinds, bool replace,
                 TGraphicClass graphicClass);

  // With an extension: removes it whatever class it is listed for (the class
  // is not consulted; an extension not listed is left alone); the class's
  // last extension takes the class with it, also out of TPicture's list.
  // With an empty extension: removes the class and all its extensions; a
  // class that is not listed raises EListError and nothing changes.
  void RemoveFormat(const std::string& extension, TGraphicClass graphicClass);

  // The class for a file name (by the part after the last dot of the name
  // proper), a ".ext" text or a bare extension; nullptr when none is listed.
  TGraphicClass GraphicClassFromExtension(std::string_view text) const;

  // Positions in the lists; -1 for none (and for an empty extension).
  int IndexOfExtension(std::string_view extension) const;
  int IndexOfClass(TGraphicClass graphicClass) const;

  // Unregisters every class from TPicture's list and empties both lists.
  void ClearAll();

  int ClassCount() const { return static_cast<int>(FClasses.size()); }
  const TClassEntry& ClassAt(int index) const { return *FClasses.at(index); }
  int ExtensionCount() const { return static_cast<int>(FExtensions.size()); }
  const TExtensionEntry& ExtensionAt(int index) const { return *FExtensions.at(index); }

private:
  TClassEntry* ClassEntryFor(TGraphicClass graphicClass, const std::string& commonDescription);
  // Drops one extension from its class; a class left without extensions
  // leaves the class list (and, with unregister, TPicture's list).
  void Release(TClassEntry* entry, bool unregister);

  std::vector<std::unique_ptr<TClassEntry>> FClasses;
  std::vector<std::unique_ptr<TExtensionEntry>> FExtensions;
};
