/*
 * Declares the class that lets one bitmap be used both as a TBitmap32 object and through
 * reference-counted interfaces. Most interface methods are one-line forwards to the TBitmap32
 * method that does the work, so both views share the same pixels, pen, stipple, clipping and
 * modes. Methods that need a conversion first, such as those taking another IBitmap32 or UTF-8
 * text, are defined out of line. A class reference with its own virtual constructor lets clones
 * keep their actual class. Free functions hand out the interface and map resamplers to indexes,
 * and a creator class serves the interface factory.
 */
#pragma once
// The bitmap object behind IBitmap32: a TBitmap32 with its own reference
// count, a font interface and a tag.
//
// Life: owned (freed by its owner with Free; interface references others
// take and drop never free it) or reference-counted (freed at the last
// Release). The count is 1 from allocation; after construction a
// reference-counted object drops to 0, an owned one keeps the owner's 1.
// GetBitmap32Interface turns an owned object reference-counted, once and for
// good. Freeing a reference-counted object that is still referenced raises
// "Interface wird noch referenziert! <count> <class>" and leaves it alive.

#include "framework/Bitmap32Int.h"
#include "framework/InterfaceFactoryInt.h"
#include "framework/InterfaceImp.h"
#include "pictures/Bitmap32.h"

#include <cstdint>
#include <string>

class TBitmap32Imp;
// A forward declaration is enough, because the class holds only a pointer to it; users of this
// header need not see the font implementation.
class TFontImp;

// The class reference of bitmap objects: the virtual constructor with the life flag.
struct TBitmap32ImpClass : TClass {
  using TClass::TClass;
  // CloneObject calls this through the class reference of the object being cloned, which is how it
  // creates a derived class without naming it.
  virtual TBitmap32Imp* CreateBitmap(bool referenceCounted) const = 0;
};

// TBitmap32 and IBitmap32 share many method names, and the overrides here hide the base's
// overloads. Calls meant for the base therefore need the TBitmap32:: prefix; without it a forward
// of the same signature would call itself without end.
class TBitmap32Imp : public TBitmap32,
                     public ISwitchableReference,
                     public IBitmap32Handles,
                     public IBitmap32Object,
                     public IBitmap32 {
 public:
  using MetaIntf = TBitmap32ImpClass;
  template <class T, class M>
  struct MetaImpl : TBitmap32::MetaImpl<T, M> {
    // T is the concrete class, so a derived bitmap class needs a constructor that accepts the life
    // flag.
    TBitmap32Imp* CreateBitmap(bool referenceCounted) const override { return NewObject<T>(referenceCounted); }
  };
  BV_CLASS(TBitmap32Imp, TBitmap32)
 public:
  // The default makes an owned object, which its creator must free or turn over to
  // GetBitmap32Interface.
  explicit TBitmap32Imp(bool referenceCounted = false);
  ~TBitmap32Imp() override;

  using TBitmap32::Assign;

  // --- life ---
  HRESULT QueryInterface(const TGUID& iid, void** obj) override;
  // Counts for owned objects too, on top of the owner's 1: two interface references on an owned
  // bitmap make 3, and dropping both returns it to 1.
  std::int32_t AddRef() override;
  std::int32_t Release() override;
  // Ends the protection that the initial count gives during construction. An override must call
  // this version, or a reference-counted object keeps one reference that nobody releases.
  void AfterConstruction() override;
  // Runs the reference check before the base prepares for destruction, so that a refusal comes
  // before any of the base's work.
  void BeforeDestruction() override;
  // A snapshot: other threads may change the count right after it is read, so it does not suit
  // decisions about freeing. Release uses the result of its own decrement for that.
  std::int32_t GetRefCount() const;
  // The flag is set by the constructor and afterwards changes only from false to true, in
  // GetBitmap32Interface.
  bool IsReferenceCounted() const { return FReferenceCounted; }

  // A new object of this class with the same life flag, size, pixels, modes,
  // master alpha, outer colour, font and resampler index (a kernel resampler
  // is made anew with its defaults); events and the tag are not copied.
  virtual TBitmap32Imp* CloneObject();
  // CloneObject handed out as an interface: always reference-counted.
  virtual IPtr<IBitmap32> CloneInterface();

  // --- ISwitchableReference, IBitmap32Handles, IBitmap32Object ---
  TModuleHandle GetModuleInstance() override { return HInstance(); }
  // Gives the same canvas as GetHandle; the two methods serve different interfaces.
  HDC GetCanvasHandle() override { return Canvas(); }
  // There is no separate bitmap handle to give, so the answer is 0. Code that needs the pixels
  // gets them through GetBits or ScanLine.
  HBITMAP GetBitmapHandle() override { return 0; }
  // The pointer carries no reference. The caller must keep an interface reference, or the owner's
  // hold, for as long as it uses the object.
  TBitmap32* GetObject() override { return this; }

  // --- IBitmap32 ---
  void SetPixelFS(TFloat X, TFloat Y, TColor32 Value) override { TBitmap32::SetPixelFS(X, Y, Value); }
  // Takes the source as an interface. The using declaration above keeps the base's Assign
  // overloads visible beside it, which the loaders and other callers with a plain object can use.
  void Assign(IBitmap32* Source) override;
  TRect BoundsRect() override { return TBitmap32::BoundsRect(); }
  bool Empty() override { return TBitmap32::Empty(); }
  void Clear() override { TBitmap32::Clear(); }
  void Clear(TColor32 FillColor) override { TBitmap32::Clear(FillColor); }
  void Delete() override { TBitmap32::Delete(); }
  // Goes through the virtual CloneInterface, so a derived class has one place to override. The
  // result is reference-counted even when this bitmap is owned.
  IPtr<IBitmap32> Clone() override { return CloneInterface(); }
  // Failures are reported in two ways: the void load and save methods let exceptions through,
  // while the bool loaders answer false. The one mix is LoadFromStreamByExtension, which throws
  // for an unknown extension.
  void LoadFromStream(IStream* Stream) override;
  bool LoadFromStreamByExtension(IStream* Stream, const std::string& Ext) override;
  void SaveToStream(IStream* Stream) override;
  void LoadFromFile(const std::string& FileName) override;
  void SaveToFile(const std::string& FileName) override;
  // The resource loaders catch all exceptions, so a missing resource and one that cannot be
  // decoded both come back as false.
  bool LoadFromResourceID(TModuleHandle Instance, std::int32_t ResID) override;
  bool LoadFromResourceName(TModuleHandle Instance, const std::string& ResName) override;
  bool LoadFromResource(TModuleHandle Instance, const std::string& ResName, const std::string& Ext) override;
  void SetWidth(std::int32_t Value) override { TBitmap32::SetWidth(Value); }
  std::int32_t GetWidth() override { return Width(); }
  void SetHeight(std::int32_t Value) override { TBitmap32::SetHeight(Value); }
  std::int32_t GetHeight() override { return Height(); }
  bool SetSize(std::int32_t NewWidth, std::int32_t NewHeight) override {
    return TBitmap32::SetSize(NewWidth, NewHeight);
  }
  void ResetAlpha() override { TBitmap32::ResetAlpha(); }
  void ResetAlpha(std::uint8_t AlphaValue) override { TBitmap32::ResetAlpha(AlphaValue); }
  void Draw(std::int32_t DstX, std::int32_t DstY, IBitmap32* Src) override;
  void Draw(std::int32_t DstX, std::int32_t DstY, const TRect& SrcRect, IBitmap32* Src) override;
  void Draw(const TRect& DstRect, const TRect& SrcRect, IBitmap32* Src) override;
  // The source is a canvas handle here, not a bitmap, and it comes last as in the overloads with
  // an interface source.
  void Draw(const TRect& DstRect, const TRect& SrcRect, HDC hSrc) override;
  void SetPixelT(std::int32_t X, std::int32_t Y, TColor32 Value) override { TBitmap32::SetPixelT(X, Y, Value); }
  // Ptr is a reference all the way down, so a change the base makes to the pointer reaches the
  // caller; a copy here would lose it.
  void SetPixelT(PColor32& Ptr, TColor32 Value) override { TBitmap32::SetPixelT(Ptr, Value); }
  void SetPixelTS(std::int32_t X, std::int32_t Y, TColor32 Value) override { TBitmap32::SetPixelTS(X, Y, Value); }
  void DrawTo(IBitmap32* Dst) override;
  void DrawTo(IBitmap32* Dst, std::int32_t DstX, std::int32_t DstY, const TRect& SrcRect) override;
  void DrawTo(IBitmap32* Dst, std::int32_t DstX, std::int32_t DstY) override;
  void DrawTo(IBitmap32* Dst, const TRect& DstRect) override;
  void DrawTo(IBitmap32* Dst, const TRect& DstRect, const TRect& SrcRect) override;
  // The handle overloads accept null and then do nothing.
  void DrawTo(HDC hDst, std::int32_t DstX, std::int32_t DstY) override;
  void DrawTo(HDC hDst, const TRect& DstRect, const TRect& SrcRect) override;
  // Has the same effect as the DrawTo overload with a handle and two rectangles.
  void TileTo(HDC hDst, const TRect& DstRect, const TRect& SrcRect) override;
  void SetStipple(const TArrayOfColor32& NewStipple) override { TBitmap32::SetStipple(NewStipple); }
  void SetStipple(std::span<const TColor32> NewStipple) override { TBitmap32::SetStipple(NewStipple); }
  // Pattern, counter and step are state of the TBitmap32 part. Calls through the interface and
  // calls on the object move the same counter, so interleaved stippled drawing affects both.
  void AdvanceStippleCounter(TFloat LengthPixels) override { TBitmap32::AdvanceStippleCounter(LengthPixels); }
  TColor32 GetStippleColor() override { return TBitmap32::GetStippleColor(); }
  // Y stands between the two X values: HorzLine(2, 5, 9, c) concerns row 5 and columns 2 and 9.
  // Swapped arguments still compile, since all three are integers.
  void HorzLine(std::int32_t X1, std::int32_t Y, std::int32_t X2, TColor32 Value) override {
    TBitmap32::HorzLine(X1, Y, X2, Value);
  }
  void HorzLineS(std::int32_t X1, std::int32_t Y, std::int32_t X2, TColor32 Value) override {
    TBitmap32::HorzLineS(X1, Y, X2, Value);
  }
  void HorzLineT(std::int32_t X1, std::int32_t Y, std::int32_t X2, TColor32 Value) override {
    TBitmap32::HorzLineT(X1, Y, X2, Value);
  }
  void HorzLineTS(std::int32_t X1, std::int32_t Y, std::int32_t X2, TColor32 Value) override {
    TBitmap32::HorzLineTS(X1, Y, X2, Value);
  }
  // Has no colour parameter, unlike the other horizontal lines; the same holds for VertLineTSP,
  // FrameRectTSP and the line methods whose names end in P.
  void HorzLineTSP(std::int32_t X1, std::int32_t Y, std::int32_t X2) override { TBitmap32::HorzLineTSP(X1, Y, X2); }
  // Here X comes first and the two Y values follow: VertLine(5, 2, 9, c) concerns column 5 and
  // rows 2 and 9.
  void VertLine(std::int32_t X, std::int32_t Y1, std::int32_t Y2, TColor32 Value) override {
    TBitmap32::VertLine(X, Y1, Y2, Value);
  }
  void VertLineS(std::int32_t X, std::int32_t Y1, std::int32_t Y2, TColor32 Value) override {
    TBitmap32::VertLineS(X, Y1, Y2, Value);
  }
  void VertLineT(std::int32_t X, std::int32_t Y1, std::int32_t Y2, TColor32 Value) override {
    TBitmap32::VertLineT(X, Y1, Y2, Value);
  }
  void VertLineTS(std::int32_t X, std::int32_t Y1, std::int32_t Y2, TColor32 Value) override {
    TBitmap32::VertLineTS(X, Y1, Y2, Value);
  }
  void VertLineTSP(std::int32_t X, std::int32_t Y1, std::int32_t Y2) override { TBitmap32::VertLineTSP(X, Y1, Y2); }
  void Line(std::int32_t X1, std::int32_t Y1, std::int32_t X2, std::int32_t Y2, TColor32 Value, bool L) override {
    TBitmap32::Line(X1, Y1, X2, Y2, Value, L);
  }
  void LineS(std::int32_t X1, std::int32_t Y1, std::int32_t X2, std::int32_t Y2, TColor32 Value, bool L) override {
    TBitmap32::LineS(X1, Y1, X2, Y2, Value, L);
  }
  void LineT(std::int32_t X1, std::int32_t Y1, std::int32_t X2, std::int32_t Y2, TColor32 Value, bool L) override {
    TBitmap32::LineT(X1, Y1, X2, Y2, Value, L);
  }
  void LineTS(std::int32_t X1, std::int32_t Y1, std::int32_t X2, std::int32_t Y2, TColor32 Value, bool L) override {
    TBitmap32::LineTS(X1, Y1, X2, Y2, Value, L);
  }
  void LineA(std::int32_t X1, std::int32_t Y1, std::int32_t X2, std::int32_t Y2, TColor32 Value, bool L) override {
    TBitmap32::LineA(X1, Y1, X2, Y2, Value, L);
  }
  void LineAS(std::int32_t X1, std::int32_t Y1, std::int32_t X2, std::int32_t Y2, TColor32 Value, bool L) override {
    TBitmap32::LineAS(X1, Y1, X2, Y2, Value, L);
  }
  // The coordinate format is chosen by the method name, not by overloading: LineX and its
  // relatives take TFixed, LineF and its relatives take TFloat.
  void LineX(TFixed X1, TFixed Y1, TFixed X2, TFixed Y2, TColor32 Value, bool L) override {
    TBitmap32::LineX(X1, Y1, X2, Y2, Value, L);
  }
  void LineF(TFloat X1, TFloat Y1, TFloat X2, TFloat Y2, TColor32 Value, bool L) override {
    TBitmap32::LineF(X1, Y1, X2, Y2, Value, L);
  }
  void LineXS(TFixed X1, TFixed Y1, TFixed X2, TFixed Y2, TColor32 Value, bool L) override {
    TBitmap32::LineXS(X1, Y1, X2, Y2, Value, L);
  }
  void LineFS(TFloat X1, TFloat Y1, TFloat X2, TFloat Y2, TColor32 Value, bool L) override {
    TBitmap32::LineFS(X1, Y1, X2, Y2, Value, L);
  }
  void LineXP(TFixed X1, TFixed Y1, TFixed X2, TFixed Y2, bool L) override { TBitmap32::LineXP(X1, Y1, X2, Y2, L); }
  void LineFP(TFloat X1, TFloat Y1, TFloat X2, TFloat Y2, bool L) override { TBitmap32::LineFP(X1, Y1, X2, Y2, L); }
  void LineXSP(TFixed X1, TFixed Y1, TFixed X2, TFixed Y2, bool L) override { TBitmap32::LineXSP(X1, Y1, X2, Y2, L); }
  void LineFSP(TFloat X1, TFloat Y1, TFloat X2, TFloat Y2, bool L) override { TBitmap32::LineFSP(X1, Y1, X2, Y2, L); }
  TColor32 GetPenColor() override { return PenColor(); }
  void SetPenColor(TColor32 Value) override { TBitmap32::SetPenColor(Value); }
  // The LineTo methods receive only an end point, so their start comes from the pen position kept
  // in the TBitmap32 part. The order of these calls therefore matters, and code sharing the bitmap
  // shares the pen.
  void MoveTo(std::int32_t X, std::int32_t Y) override { TBitmap32::MoveTo(X, Y); }
  void LineToS(std::int32_t X, std::int32_t Y) override { TBitmap32::LineToS(X, Y); }
  void LineToTS(std::int32_t X, std::int32_t Y) override { TBitmap32::LineToTS(X, Y); }
  void LineToAS(std::int32_t X, std::int32_t Y) override { TBitmap32::LineToAS(X, Y); }
  void MoveToX(TFixed X, TFixed Y) override { TBitmap32::MoveToX(X, Y); }
  void MoveToF(TFloat X, TFloat Y) override { TBitmap32::MoveToF(X, Y); }
  void LineToXS(TFixed X, TFixed Y) override { TBitmap32::LineToXS(X, Y); }
  void LineToFS(TFloat X, TFloat Y) override { TBitmap32::LineToFS(X, Y); }
  void LineToXSP(TFixed X, TFixed Y) override { TBitmap32::LineToXSP(X, Y); }
  void LineToFSP(TFloat X, TFloat Y) override { TBitmap32::LineToFSP(X, Y); }
  void FillRect(std::int32_t X1, std::int32_t Y1, std::int32_t X2, std::int32_t Y2, TColor32 Value) override {
    TBitmap32::FillRect(X1, Y1, X2, Y2, Value);
  }
  void FillRectS(std::int32_t X1, std::int32_t Y1, std::int32_t X2, std::int32_t Y2, TColor32 Value) override {
    TBitmap32::FillRectS(X1, Y1, X2, Y2, Value);
  }
  void FillRectT(std::int32_t X1, std::int32_t Y1, std::int32_t X2, std::int32_t Y2, TColor32 Value) override {
    TBitmap32::FillRectT(X1, Y1, X2, Y2, Value);
  }
  void FillRectTS(std::int32_t X1, std::int32_t Y1, std::int32_t X2, std::int32_t Y2, TColor32 Value) override {
    TBitmap32::FillRectTS(X1, Y1, X2, Y2, Value);
  }
  // Rectangle overloads exist for FillRectS and FillRectTS only; FillRect and FillRectT need the
  // four coordinates.
  void FillRectS(const TRect& ARect, TColor32 Value) override { TBitmap32::FillRectS(ARect, Value); }
  void FillRectTS(const TRect& ARect, TColor32 Value) override { TBitmap32::FillRectTS(ARect, Value); }
  void FrameRectS(std::int32_t X1, std::int32_t Y1, std::int32_t X2, std::int32_t Y2, TColor32 Value) override {
    TBitmap32::FrameRectS(X1, Y1, X2, Y2, Value);
  }
  void FrameRectTS(std::int32_t X1, std::int32_t Y1, std::int32_t X2, std::int32_t Y2, TColor32 Value) override {
    TBitmap32::FrameRectTS(X1, Y1, X2, Y2, Value);
  }
  void FrameRectTSP(std::int32_t X1, std::int32_t Y1, std::int32_t X2, std::int32_t Y2) override {
    TBitmap32::FrameRectTSP(X1, Y1, X2, Y2);
  }
  void FrameRectS(const TRect& ARect, TColor32 Value) override { TBitmap32::FrameRectS(ARect, Value); }
  void FrameRectTS(const TRect& ARect, TColor32 Value) override { TBitmap32::FrameRectTS(ARect, Value); }
  // Takes a contrast where the other frame methods take a colour.
  void RaiseRectTS(std::int32_t X1, std::int32_t Y1, std::int32_t X2, std::int32_t Y2, std::int32_t Contrast) override {
    TBitmap32::RaiseRectTS(X1, Y1, X2, Y2, Contrast);
  }
  void RaiseRectTS(const TRect& ARect, std::int32_t Contrast) override { TBitmap32::RaiseRectTS(ARect, Contrast); }
  // The font callback set up in the constructor calls the base version directly, so an override of
  // this method in a derived class does not run when the font changes.
  void UpdateFont() override { TBitmap32::UpdateFont(); }
  // The std::string methods take UTF-8 and convert it to UTF-16 before the base sees it. Drawing
  // and measuring convert in the same way, so both work on the same text.
  void Textout(std::int32_t X, std::int32_t Y, const std::string& Text) override;
  void Textout(std::int32_t X, std::int32_t Y, const TRect& ClipRect, const std::string& Text) override;
  // DstRect is not const: it is handed on by reference, so what the base writes into it is visible
  // to the caller.
  void Textout(TRect& DstRect, std::uint32_t Flags, const std::string& Text) override;
  TSize TextExtent(const std::string& Text) override;
  std::int32_t TextHeight(const std::string& Text) override;
  std::int32_t TextWidth(const std::string& Text) override;
  void RenderText(std::int32_t X, std::int32_t Y, const std::string& Text, std::int32_t AALevel,
                  TColor32 Color) override;
  // The W methods pass UTF-16 straight to the same base methods that the UTF-8 versions reach
  // after conversion, so both kinds draw alike for the same text.
  void TextoutW(std::int32_t X, std::int32_t Y, const std::u16string& Text) override { TBitmap32::Textout(X, Y, Text); }
  void TextoutW(std::int32_t X, std::int32_t Y, const TRect& ClipRect, const std::u16string& Text) override {
    TBitmap32::Textout(X, Y, ClipRect, Text);
  }
  void TextoutW(TRect& DstRect, std::uint32_t Flags, const std::u16string& Text) override {
    TBitmap32::Textout(DstRect, Flags, Text);
  }
  TSize TextExtentW(const std::u16string& Text) override { return TBitmap32::TextExtent(Text); }
  std::int32_t TextHeightW(const std::u16string& Text) override { return TBitmap32::TextHeight(Text); }
  std::int32_t TextWidthW(const std::u16string& Text) override { return TBitmap32::TextWidth(Text); }
  void RenderTextW(std::int32_t X, std::int32_t Y, const std::u16string& Text, std::int32_t AALevel,
                   TColor32 Color) override {
    TBitmap32::RenderText(X, Y, Text, AALevel, Color);
  }
  void Roll(std::int32_t Dx, std::int32_t Dy, bool FillBack, TColor32 FillColor) override {
    TBitmap32::Roll(Dx, Dy, FillBack, FillColor);
  }
  void FlipHorz(IBitmap32* Dst) override;
  void FlipVert(IBitmap32* Dst) override;
  void Rotate90(IBitmap32* Dst) override;
  void Rotate180(IBitmap32* Dst) override;
  void Rotate270(IBitmap32* Dst) override;
  void ResetClipRect() override { TBitmap32::ResetClipRect(); }
  bool CanvasAllocated() override { return TBitmap32::CanvasAllocated(); }
  void DeleteCanvas() override { TBitmap32::DeleteCanvas(); }
  // The getters forward to accessors without the Get prefix. As with lines, the name selects the
  // coordinate type: integer, TFloat or TFixed.
  TColor32 GetPixel(std::int32_t X, std::int32_t Y) override { return Pixel(X, Y); }
  TColor32 GetPixelS(std::int32_t X, std::int32_t Y) override { return PixelS(X, Y); }
  TColor32 GetPixelF(TFloat X, TFloat Y) override { return PixelF(X, Y); }
  TColor32 GetPixelFS(TFloat X, TFloat Y) override { return PixelFS(X, Y); }
  TColor32 GetPixelX(TFixed X, TFixed Y) override { return PixelX(X, Y); }
  TColor32 GetPixelXS(TFixed X, TFixed Y) override { return PixelXS(X, Y); }
  PColor32 PixelPtr(std::int32_t X, std::int32_t Y) override { return TBitmap32::PixelPtr(X, Y); }
  void SetPixel(std::int32_t X, std::int32_t Y, TColor32 Value) override { TBitmap32::SetPixel(X, Y, Value); }
  void SetPixelS(std::int32_t X, std::int32_t Y, TColor32 Value) override { TBitmap32::SetPixelS(X, Y, Value); }
  void SetPixelF(TFloat X, TFloat Y, TColor32 Value) override { TBitmap32::SetPixelF(X, Y, Value); }
  void SetPixelX(TFixed X, TFixed Y, TColor32 Value) override { TBitmap32::SetPixelX(X, Y, Value); }
  void SetPixelXS(TFixed X, TFixed Y, TColor32 Value) override { TBitmap32::SetPixelXS(X, Y, Value); }
  // Builds a new header on each call from the current size, so a copy kept by the caller goes
  // stale when the bitmap is resized. The negative height matches the row order of GetBits.
  TBitmapInfo GetBitmapInfo() override;
  // Points at the bitmap's own pixels, not at a copy. Rows follow each other without gaps, Width()
  // pixels each: with a width of 100, row 3 starts 300 pixels in.
  PColor32 GetBits() override { return Bits(); }
  HDC GetHandle() override { return Canvas(); }
  TRect GetClipRect() override { return ClipRect(); }
  void SetClipRect(const TRect& Value) override { TBitmap32::SetClipRect(Value); }
  bool GetClipping() override { return Clipping(); }
  PColor32 ScanLine(std::int32_t Y) override { return TBitmap32::ScanLine(Y); }
  TFloat GetStippleCounter() override { return StippleCounter(); }
  void SetStippleCounter(TFloat Value) override { TBitmap32::SetStippleCounter(Value); }
  TFloat GetStippleStep() override { return StippleStep(); }
  void SetStippleStep(TFloat Value) override { TBitmap32::SetStippleStep(Value); }
  TDrawMode GetDrawMode() override { return DrawMode(); }
  // Draw mode and combine mode are set one by one in CloneObject after Assign; a new mode that
  // clones should keep needs the same step there.
  void SetDrawMode(TDrawMode Value) override { TBitmap32::SetDrawMode(Value); }
  TCombineMode GetCombineMode() override { return CombineMode(); }
  void SetCombineMode(TCombineMode Value) override { TBitmap32::SetCombineMode(Value); }
  std::uint32_t GetMasterAlpha() override { return MasterAlpha(); }
  void SetMasterAlpha(std::uint32_t Value) override { TBitmap32::SetMasterAlpha(Value); }
  TColor32 GetOuterColor() override { return OuterColor(); }
  void SetOuterColor(TColor32 Value) override { TBitmap32::SetOuterColor(Value); }
  std::int32_t GetResampler() override;
  // An index from 3 to 6 installs a new kernel resampler even if that index is already active, so
  // settings made on the old one are lost.
  void SetResampler(std::int32_t Value) override;
  TNotifyEvent GetOnHandleChanged() override { return OnHandleChanged; }
  // Each event is a single slot shared with code that uses the object directly: setting a handler
  // replaces the previous one. The parameter is already a copy, so it can be moved into place.
  void SetOnHandleChanged(TNotifyEvent Value) override { OnHandleChanged = std::move(Value); }
  TPixelCombineEvent GetOnPixelCombine() override { return OnPixelCombine; }
  void SetOnPixelCombine(TPixelCombineEvent Value) override { OnPixelCombine = std::move(Value); }
  TNotifyEvent GetOnResize() override { return OnResize; }
  void SetOnResize(TNotifyEvent Value) override { OnResize = std::move(Value); }
  TNotifyEvent GetOnChange() override { return OnChange; }
  void SetOnChange(TNotifyEvent Value) override { OnChange = std::move(Value); }
  // Hands out the one font interface made in the constructor, so changes through it act on this
  // bitmap's font. A holder may keep it beyond the bitmap's life, because the destructor detaches
  // it.
  IPtr<IFont> GetFont() override;
  // Plain storage for the caller; nothing in this class acts on the value.
  void SetTag(std::int32_t Value) override { FTag = Value; }
  std::int32_t GetTag() override { return FTag; }

 private:
  // Needs access to FReferenceCounted, which has no public setter because the switch must go
  // together with handing over the owner's hold.
  friend IPtr<IBitmap32> GetBitmap32Interface(TBitmap32Imp* object);

  // Starts at 1 so that a reference taken and dropped during construction goes 1, 2, 1 and does
  // not free the unfinished object. It is a plain integer, so changes must go through the atomic
  // helpers.
  std::int32_t FRefCount = 1;
  // Holds the reference that keeps the font object alive as long as the bitmap.
  IPtr<IFont> FFont;
  // The same object as FFont under its concrete type, needed for Detach. It adds no reference and
  // is valid in the destructor because FFont is released only after the destructor body.
  TFontImp* FFontImp = nullptr;
  std::int32_t FTag = 0;
  // Has no default here, so each constructor must set it; AfterConstruction and BeforeDestruction
  // depend on it.
  bool FReferenceCounted;
};

// nil for nil. An owned object becomes reference-counted: the owner's hold
// becomes the reference answered, and the former owner must not free it.
IPtr<IBitmap32> GetBitmap32Interface(TBitmap32Imp* object);

// The resampler by its TStretchFilter index: 0 to 2 by class name, 3 to 6 a
// new kernel resampler with a new kernel in dynamic mode; other indexes change
// nothing.
void SetBitmap32Resampler(TBitmap32* bitmap, std::int32_t index);
// The index of the bitmap's resampler; 0 for the nearest resampler and for
// anything not in the table.
std::int32_t GetResamplerIndex(const TBitmap32* bitmap);

// Makes reference-counted bitmaps for the interface factory (IBitmap32).
class TIBitmap32Creator : public TInterfaceImp, public ICreator {
  BV_CLASS(TIBitmap32Creator, TInterfaceImp)
  BV_INTERFACES(TInterfaceImp, ICreator)
 public:
  // Each call makes a new bitmap, and the reference in the result is its only hold: dropping the
  // result frees the bitmap.
  IPtr<IInterface> CreateInterface() override;
};
