#pragma once
// Plain routines for everything that draws: conversions between class-library
// pictures, 32-bit bitmaps and IBitmap32; stretching into a target size;
// bitmaps from resources; pixel routines (saturation, alpha, checkerboard);
// alpha-blended text; image-list helpers; buffered painting. The colour
// arithmetic (Color32Tools.h), the geometry (GeometryTools.h) and the
// resampler index (SetBitmap32Resampler, GetResamplerIndex) come with it.
//
// None keeps state: they may run in any thread on bitmaps that thread owns.
// Routines given nil bitmaps do nothing; conversions of nil give nil.
// Callers holding an IBitmap32 reach the TBitmap32 routines through
// Bitmap32Of.

#include "framework/Bitmap32Int.h"
#include "framework/ModuleInstance.h"
#include "framework/vcl/Bitmap.h"
#include "framework/vcl/ImgList.h"
#include "framework/vcl/Picture.h"
#include "pictures/Bitmap32.h"
#include "pictures/Bitmap32Imp.h"
#include "pictures/Color32Tools.h"
#include "pictures/GeometryTools.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>

// --- conversions ---

// A new class-library bitmap of BitmapClass (TBitmap or a descendant; nil
// for TBitmap): a bitmap source is copied whole; any other picture converts
// itself into it and is then flattened to 24 bits, as drawing it onto a
// 24-bit bitmap would. A picture that cannot convert itself raises
// EConvertError.
std::unique_ptr<TBitmap> GraphicToBitmap(TGraphic* Graphic, const TClass* BitmapClass = nullptr);
// The same for the picture's graphic (nil when it holds none).
std::unique_ptr<TBitmap> PictureToBitmap(TPicture* Picture, const TClass* BitmapClass = nullptr);
// A new 32-bit bitmap assigned from the picture.
std::unique_ptr<TBitmap32> GraphicToBitmap32(TGraphic* Graphic);
// A new 32-bit class-library bitmap of the same size and pixels (the fourth
// byte holds alpha).
std::unique_ptr<TBitmap> Bitmap32ToBitmap(const TBitmap32* Bitmap32);
// A new 32-bit bitmap with the source's size, pixels, draw mode and combine
// mode; its resampler is taken over only for the indexes 0 to 2 (nearest
// otherwise).
std::unique_ptr<TBitmap32> CopyToBitmap32(IBitmap32* Source);
// As Bitmap32ToBitmap, for an interface.
std::unique_ptr<TBitmap> IBitmap32ToBitmap(IBitmap32* Source);
// The painter on the bitmap's pixels (owned by the bitmap, kept until its
// size changes or DeleteCanvas); nil for nil or an empty bitmap.
HDC CanvasForBitmap32(TBitmap32* Bitmap32);

// --- resources ---

// A new IBitmap32 from the interface factory loaded from the module's
// raw-data resource ResName in the format of Ext (for example "PNG"), with
// DrawMode; nil when nothing was loaded or no bitmap can be made.
void LoadBitmap32FromResource(TModuleHandle Instance, const std::string& ResName, const std::string& Ext,
                              IPtr<IBitmap32>& Bitmap, TDrawMode DrawMode);
// The same from the module's bitmap resource ResName.
void LoadBitmap32FromBitmapResource(TModuleHandle Instance, const std::string& ResName, IPtr<IBitmap32>& Bitmap);

// --- resampling ---

// Stretches Source into Target, which gets the size asked for:
// - Width 0: Height high and as wide as keeps the source's aspect ratio
//   (at least 1); Height 0 (Width given): likewise Width wide;
// - both given with KeepAspect: the source's rectangle fitted into
//   Width × Height; with Centre the target is Width × Height and the picture
//   centred in it, without it the target is the fitted size;
// - both given without KeepAspect: Width × Height.
// A source that is not drawn opaque is drawn over a target cleared to
// BackColor; an opaque one centred in a larger target gets BackColor in the
// bands around it. The source is drawn with its own draw mode and resampler.
void StretchBitmap32Into(IBitmap32* Source, IBitmap32* Target, TColor32 BackColor, std::int32_t Width,
                         std::int32_t Height, bool KeepAspect, bool Centre);
// Resamples the bitmap in place to Width × Height (0 for one of them: see
// StretchBitmap32Into) when its size differs.
void ResizeBitmap32(IBitmap32* Bitmap, std::int32_t Width, std::int32_t Height);
// Target becomes Source drawn over BackColor and is drawn opaque from then
// on; an opaque source is copied as it is.
void FlattenBitmap32(IBitmap32* Source, IBitmap32* Target, TColor32 BackColor);

// --- pixels ---

// Every pixel through HSV: the saturation set to Value (Absolute) or moved
// by Value, clamped to 0..255; alpha kept. Grey pixels have no hue and stay
// grey.
void ChangeBitmap32Saturation(TBitmap32* Bitmap, std::int32_t Value, bool Absolute);
// The same on pixels of any bitmap (one another module made included).
void ChangeColor32Saturation(std::span<TColor32> Pixels, std::int32_t Value, bool Absolute);
// Target's pixels take AlphaSource's alpha, pixel by pixel in memory order,
// as far as both reach; their colour stays.
void CopyAlphaChannel(const TBitmap32* AlphaSource, TBitmap32* Target);
// Turns a white-on-black coverage mask into colour: every pixel other than 0
// becomes Color's red, green and blue with the pixel's blue byte as alpha.
void ColorMaskToAlpha(TBitmap32* Bitmap, TColor32 Color);
// Fills the whole bitmap with a checkerboard of CellSize square cells laid
// so that the cell with its top-left corner at (X, Y) has Color1 and its
// neighbours Color2. The program's board: cells of 8 pixels, $00FFFFFF
// (transparent white) and $FFBFBFBF. A CellSize below 1 draws nothing.
void DrawCheckerboard(TBitmap32* Bitmap, std::int32_t X, std::int32_t Y, std::int32_t CellSize, TColor32 Color1,
                      TColor32 Color2);

// --- text and image lists ---

// Text (UTF-8) in Color's red, green and blue with its antialiasing as
// alpha, formatted by the DT_ flags from R's top-left and merged onto the
// bitmap with Color's alpha as master alpha. Nothing for an empty bitmap.
void DrawAlphaText(TBitmap32* Bitmap, const TRect& R, const std::string& Text, TColor32 Color,
                   std::uint32_t Flags);
// Adds the bitmap to the list as one image over MaskColor (a system colour
// is resolved), whose pixels become transparent: centred at its own size,
// or with Fit fitted into the list's size keeping its aspect ratio. The
// bitmap is switched to blend drawing and resampler 6 (Mitchell). Answers
// the new index, -1 for nil.
std::int32_t AddBitmap32ToImageList(TBitmap32* Bitmap, TCustomImageList* ImageList, bool Fit, TColor MaskColor);
// Assigns the bitmap; when it is transparent, the pixels of its transparent
// colour (the bottom-left pixel's in automatic mode, else the colour set)
// get alpha 0, compared by red, green and blue.
void ImageListBitmapToBitmap32(TBitmap* Bitmap, TBitmap32* Bitmap32);
// The list's image in grey tinted with Color (alpha 140 of 255) and drawn
// over a bitmap of the list's size cleared to Color; nil when the index is
// outside the list. Color may be a system colour.
std::unique_ptr<TBitmap32> GetTintedImageListBitmap32(TCustomImageList* ImageList, std::int32_t Index,
                                                      TColor Color);
// A copy of Bitmap with the list's image blended over it at (0, 0) with
// master alpha 75, then its grey version likewise; nil when the index is
// outside the list.
std::unique_ptr<TBitmap32> OverlayImageListBitmap32(TCustomImageList* ImageList, std::int32_t Index,
                                                    const TBitmap32* Bitmap);

// --- painting ---

// Draws Source stretched into R of the painter through a bitmap of R's size
// made by the interface factory: the painter's pixels of R first (when it
// paints on an image), then Source with its draw mode, then the whole back.
void PaintBuffered(HDC DC, const TRect& R, IBitmap32* Source);
