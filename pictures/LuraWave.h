#pragma once
// LuraWave pictures. No free LuraWave codec exists, so the class keeps the
// format registered (its files are listed and shown as unreadable, not
// hidden) and every load and save raises ELWFException before a byte is read
// or written. The regions of interest and the codec's error names are kept.

#include "framework/Localizer.h"
#include "framework/vcl/Bitmap.h"
#include "framework/vcl/ObjectList.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class ELWFException : public Exception {
public:
  using Exception::Exception;
};

// A region accessor without the owner's width or height.
class EROIException : public Exception {
public:
  using Exception::Exception;
};

inline constexpr TResourceString SLuraWaveImages{"LuraWave.SLuraWaveImages", "LuraWave"};
inline constexpr TResourceString SLWFNotAvailable{"LuraWave.SLWFNotAvailable",
                                                  "Das LuraWave-Format ist nicht verfügbar."};

// The name of a LuraWave error code ("LWF_INVALID_HEADER" for 9 and -9); a
// code without a name gives "Unbekannter Fehler:" and the code with its sign.
std::string LWFErrorText(int code);

// The owner's width or height, asked whenever a region converts.
using TLWFSizeCallback = std::function<int()>;

// A region kept as fractions of the owner's width and height, so it follows
// the picture when its size changes. The integer accessors convert with the
// owner's size of the moment (rounding half to even); without either size
// callback, or with a size of 0 where a setter divides by it, they raise
// EROIException "ROI_Error".
class TLWFROI : public TObject {
  BV_CLASS(TLWFROI, TObject)
public:
  TLWFROI() = default;
  TLWFROI(TLWFSizeCallback width, TLWFSizeCallback height) : FWidthOf(std::move(width)), FHeightOf(std::move(height)) {}

  // Left moves the whole region (the right edge by the same amount); width
  // moves the right edge. Top and height likewise.
  int GetLeft() const;
  void SetLeft(int left);
  int GetTop() const;
  void SetTop(int top);
  // 0 while the owner's width is 0.
  int GetWidth() const;
  void SetWidth(int width);
  int GetHeight() const;
  void SetHeight(int height);

  double LeftFraction = 0;
  double TopFraction = 0;
  double RightFraction = 0;
  double BottomFraction = 0;

private:
  // The owner's size, checked.
  int OwnerWidth() const;
  int OwnerHeight() const;

  TLWFSizeCallback FWidthOf;
  TLWFSizeCallback FHeightOf;
};

// At most kMaxROICount regions (owned), the enhancement they get, and the
// size callbacks handed to each region the list makes.
class TLWFROIList : public TObjectList {
  BV_CLASS(TLWFROIList, TObjectList)
public:
  static constexpr int kMaxROICount = 16;

  TLWFROIList() = default;
  TLWFROIList(TLWFSizeCallback width, TLWFSizeCallback height)
      : FWidthOf(std::move(width)), FHeightOf(std::move(height)) {}

  // A 17th region raises Exception "Only 16 Regions of Interest allowed!"
  // and the list stays as it was.
  // An empty region.
  int Add();
  // A region set through its accessors (left, top, width, height).
  int Add(int left, int top, int width, int height);
  void Insert(int index);
  // Copies the regions' fractions and the enhancement.
  void Assign(TLWFROIList* source);

  TLWFROI* Items(int index) { return static_cast<TLWFROI*>(Get(index)); }

  std::uint8_t Enhancement = 2;

private:
  TLWFSizeCallback FWidthOf;
  TLWFSizeCallback FHeightOf;
};

class TLWFImage : public TBitmap {
  BV_CLASS(TLWFImage, TBitmap)
public:
  TLWFImage();
  ~TLWFImage() override;

  // Both raise ELWFException "Das LuraWave-Format ist nicht verfügbar."
  // without touching the stream.
  void LoadFromStream(TStream* stream) override;
  void SaveToStream(TStream* stream) override;

  // Regions in fractions of this picture's size.
  TLWFROIList* ROIList() { return FROIList.get(); }

private:
  std::unique_ptr<TLWFROIList> FROIList;
};

// Registers "lwf" with the picture-format lists, after InitializeJPEG2000;
// FinalizeLuraWave takes it out again.
void InitializeLuraWave();
void FinalizeLuraWave();
