#pragma once
// The class library's picture: a holder of one graphic of any registered
// picture class, and the module's list of picture formats (extension →
// picture class) that loading by file name and the file-dialog filters use.
//
// The list starts with "bmp" for TBitmap. A registration appends; the same
// extension may be registered several times, and lookups search from the
// most recent registration backwards, so a later registration wins.
// Extensions compare without regard to ASCII case. The list has a lock: it
// is written at start-up and shut-down and read from any thread.

#include "framework/vcl/Bitmap.h"
#include "framework/vcl/Graphic.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

// One entry of the picture-format list.
struct TPictureFileFormat {
  std::string Extension;  // without the dot, as registered
  std::string Description;
  TGraphicClass GraphicClass = nullptr;
};

class TPicture : public TPersistent {
  BV_CLASS(TPicture, TPersistent)
public:
  TPicture() = default;
  ~TPicture() override;

  // nullptr when the picture is empty.
  TGraphic* GetGraphic() const { return FGraphic.get(); }
  // Holds a copy of the graphic (a new instance of its class assigned from
  // it); nullptr empties the picture.
  void SetGraphic(TGraphic* graphic);
  // The graphic as a bitmap; a picture holding anything else (or nothing)
  // first gets an empty bitmap in its place.
  TBitmap* GetBitmap();

  int GetWidth() const { return FGraphic ? FGraphic->Width() : 0; }
  int GetHeight() const { return FGraphic ? FGraphic->Height() : 0; }

  // Loads through the class registered for the file's extension; an unknown
  // extension raises EInvalidGraphic. On failure the picture keeps what it held.
  void LoadFromFile(const std::string& fileName);
  // Saves the graphic through its own class (nothing to save: nothing happens).
  void SaveToFile(const std::string& fileName);

  // A picture is copied with its graphic; a graphic becomes the picture's
  // graphic; nullptr empties the picture.
  void Assign(TPersistent* source) override;

  TNotifyEvent OnChange;

  // The list of picture formats. The class must derive from TGraphic
  // (EInvalidGraphic otherwise); a leading dot of the extension is dropped.
  static void RegisterFileFormat(std::string_view extension, const std::string& description,
                                 TGraphicClass graphicClass);
  // Removes every entry of the class and of the classes derived from it.
  static void UnregisterGraphicClass(TGraphicClass graphicClass);
  // The class of the most recent registration of the extension (with or
  // without its dot), nullptr when none.
  static TGraphicClass FindGraphicClass(std::string_view extension);
  // The entries in registration order.
  static std::vector<TPictureFileFormat> FileFormats();

protected:
  // Copies the graphic into a graphic of its class or an ancestor class.
  void AssignTo(TPersistent* dest) override;
  void Changed(TObject* sender);

private:
  void TakeGraphic(std::unique_ptr<TGraphic> graphic);

  std::unique_ptr<TGraphic> FGraphic;
};

// File-dialog filters from the list of picture formats, for the classes
// derived from graphicClass (each extension once, as its latest
// registration describes it): "Alle (*.bmp;*.rle)|*.bmp;*.rle|Windows
// bitmaps (*.bmp)|*.bmp|...".
std::string GraphicFilter(TGraphicClass graphicClass);
// The masks alone: "*.bmp;*.rle".
std::string GraphicFileMask(TGraphicClass graphicClass);
// The first extension registered for the class (without the dot), "" when none.
std::string GraphicExtension(TGraphicClass graphicClass);
