#pragma once
// Text objects: a title, caption or line of credits on the show's output,
// drawn by the vector text renderer after its text variables ("%name%")
// are replaced. Texts are laid out for a reference output of 1024 × 768
// pixels and scaled to the real one. Boxes are 16.16 fixed point, computed
// in 64 bits and held within the fixed range.
//
// TBaseSimpleTextSlideShowObject stores after the visible data: the text
// (a wide string; documents of version 777 and older hold an ANSI string),
// the font (container font value), TextColor and EffectColor (Cardinal),
// Style, Alignment (raw bytes), Antialiased (Boolean), PlacementMode (raw
// byte) and the layout rectangle (four doubles). TTextSlideShowObject adds
// five sub-chunks: (1) the transparency curve or nothing; (2) the movement
// path, then PathOption (1 byte); (3) nothing; (4) nothing (older files:
// the movement as a point curve, converted on reading); (5) the effects'
// data or nothing.
//
// Text objects are prepared and drawn in the main thread.

#include "slideshow/BaseBitmapSlideShowObject.h"
#include "slideshow/TextInterfaces.h"
#include "slideshow/TimeToValue.h"
#include "slideshow/VectorText.h"

#include <cstdint>
#include <optional>
#include <string>

class TSlideShowProperties;

// Placement modes.
inline constexpr std::uint8_t tpmTop = 0;
inline constexpr std::uint8_t tpmCentered = 1;
inline constexpr std::uint8_t tpmBottom = 2;
inline constexpr std::uint8_t tpmLayoutRect = 3;

// The change code of a changed text, font or colour.
inline constexpr std::uint16_t ccText = 4096;

// The pixels per inch by which texts are scaled: the primary screen's
// logical resolution while a QGuiApplication runs, else 96. Tests install
// a fixed source; nullptr returns to the screen.
using TPixelsPerInchSource = std::int32_t (*)();
std::int32_t ScreenPixelsPerInch();
void SetPixelsPerInchSource(TPixelsPerInchSource source);

// The scale of texts laid out for the reference output on an output of
// width × height: the larger of height / 768 and width / 1024, times 96 /
// the screen's pixels per inch.
double ReferenceOutputScale(std::int32_t width, std::int32_t height);

// Fixed-point boxes of texts and captions, held within the fixed range:
// a value, whole pixels, and a relative edge times a pixel size.
TFixed ClampToFixed(std::int64_t value);
TFixed PixelsToFixed(std::int64_t pixels);
// 0 for a value that is not finite.
TFixed RelativeToFixed(double relative, std::int64_t pixels);

// The box of a text laid out in outputRect at one of the placements texts
// and captions share (the placement modes below: whole output, centred and
// bottom by the laid-out extent, or layoutRect relative to the output, which
// counts as the whole output when it is empty). Other placements leave box
// as it is and answer False.
bool PlaceTextBox(std::uint8_t placement, const TRect& outputRect, const TFixedRect& extent,
                  const TDoubleRect& layoutRect, TFixedRect& box);

// text with its variables replaced, recursively, in the context of object
// and its document (either may be nil); text itself when the interface
// factory offers no variable list or a variable fails.
std::string ReplaceTextVariables(const std::string& text, IInterface* object, TSlideShow* show);

// The text record a text object stores, and a picture-text-sound object as
// its caption: the text (wide from the current file version on, ANSI
// before), font, colours, style, alignment, antialiasing, placement and
// rectangle.
struct TStoredTextRecord {
  std::string Text;
  std::optional<TFont> Font;
  TColor32 TextColor = 0;
  TColor32 EffectColor = 0;
  std::uint8_t Style = 0;
  std::uint8_t Alignment = 0;
  bool Antialiased = false;
  std::uint8_t Placement = 0;
  TDoubleRect Rect;
};

// Raises on damaged data; a rectangle edge that is not finite is a format
// error, the others are clamped to +-1000 outputs.
TStoredTextRecord ReadTextRecord(TOrvStreamWinTypes* stream);
void WriteTextRecord(TOrvStreamWinTypes* stream, const std::string& text, TVectorText& renderer,
                     std::uint8_t placement, const TDoubleRect& rect);

class TBaseSimpleTextSlideShowObject : public TPreviewEditorSlideShowObject,
                                       public IDefaultCaption,
                                       public IFontObject,
                                       public IWideText,
                                       public IText,
                                       public ILayoutRect {
  BV_CLASS(TBaseSimpleTextSlideShowObject, TPreviewEditorSlideShowObject)
  BV_INTERFACES(TPreviewEditorSlideShowObject, IDefaultCaption, IFontObject, IWideText, IText, ILayoutRect)
public:
  // The text "Text", placed in its own rectangle, "Arial" at 20 points,
  // outlined.
  TBaseSimpleTextSlideShowObject();
  ~TBaseSimpleTextSlideShowObject() override;

  static std::string PluginCaption() { return ResourceString("TextSlideShowObject.SText", "Text"); }

  // The text itself; the caption for an empty text.
  std::string GetDisplayName() override;
  // "Text: " and the text.
  std::string GetLongDisplayName() override;
  TSlideShowObject* GetObject() override { return Inherited::GetObject(); }
  TSlideShow* GetSlideShow() override { return Inherited::GetSlideShow(); }
  TOwnedObject<TBitmap32Imp> GetIcon() override { return Inherited::GetIcon(); }
  TOwnedObject<TBitmap32Imp> GetBigIcon() override { return Inherited::GetBigIcon(); }
  void GetIconBitmap(IPtr<IBitmap32>& bitmap) override { Inherited::GetIconBitmap(bitmap); }
  void GetBigIconBitmap(IPtr<IBitmap32>& bitmap) override { Inherited::GetBigIconBitmap(bitmap); }

  // Text, renderer settings, placement and layout rectangle.
  void AssignBase(TSlideShowObject* source) override;
  bool WriteData(TOrvStreamWinTypes* stream) override;
  bool ReadData(TOrvStreamWinTypes* stream) override;

  // --- text and look (a change sends code 4096; antialiasing sends none) ---
  // IText, IWideText: the text as entered (UTF-8 in memory).
  std::string GetText() override { return FText; }
  void SetText(const std::string& value) override;
  std::string GetWideText() override { return FText; }
  void SetWideText(const std::string& value) override { SetText(value); }
  std::string GetDefaultCaption() override { return ResourceString("TextSlideShowObject.SText", "Text"); }
  bool HasText() override { return true; }
  // IFontObject: the renderer's font; change it through SetFont.
  TFont* GetFont() override { return &FRenderer->GetFont(); }
  void SetFont(const TFont& font);
  TColor32 GetTextColor() const { return FRenderer->TextColor; }
  void SetTextColor(TColor32 value);
  TColor32 GetEffectColor() const { return FRenderer->EffectColor; }
  void SetEffectColor(TColor32 value);
  std::uint8_t GetStyle() const { return FRenderer->Style; }
  void SetStyle(std::uint8_t value);
  std::uint8_t GetAlignment() const { return FRenderer->Alignment; }
  void SetAlignment(std::uint8_t value);
  bool GetAntialiased() const { return FRenderer->Antialiased; }
  void SetAntialiased(bool value) { FRenderer->Antialiased = value; }
  std::uint8_t GetPlacementMode() const { return FPlacementMode; }
  void SetPlacementMode(std::uint8_t value);
  TVectorText* GetRenderer() const { return FRenderer.get(); }
  // The extent of the prepared text, moved to start at 0, 0.
  const TFixedRect& GetTextExtent() const { return FTextExtent; }

  // --- layout ---
  TDoubleRect GetLayoutRect() override = 0;
  void SetLayoutRect(const TDoubleRect& rel) override = 0;
  virtual TDoubleRect GetCurrentLayoutRect() = 0;
  // The box the text is drawn in for an output of outputRect's size (which
  // starts at 0, 0), by the placement mode (see the source); an unknown mode
  // leaves box as it is.
  virtual void ComputeTextBox(const TRect& outputRect, TFixedRect& box, const TFixedRect& extent);
  // The larger of height / 768 and width / 1024, times 96 / the screen's
  // pixels per inch.
  virtual double GetScaleFactor(std::int32_t width, std::int32_t height);
  // The font's height in pixels times the scale factor, rounded.
  virtual std::int32_t GetScaledFontHeight(std::int32_t width, std::int32_t height);

  // --- preparing and drawing ---
  // For an output of bounds' size: the renderer's scale, the text with its
  // variables replaced, measured; the extent kept in TextExtent. Pre-draws
  // the character bitmaps unless the show asks for quality mode 0.
  virtual bool BuildText(const TRect& bounds);
  std::int32_t GetInitializationStageCount() override { return 1; }
  void FillInitializationStage(TSlideShowPlayerInterface* target, std::int32_t stage) override;
  bool ExecuteInitializationStep(TBitmap32* source, TSlideShowPlayerInterface* target, std::int32_t key) override;
  // Inherited, then the renderer's characters and bitmaps are cleared.
  void StopPlaying() override;

  // IVisible: BuildText for the target, its result the editor's prepared
  // flag; ready is that flag (False without editor); releasing, updating
  // and invalidating clear the renderer's characters and bitmaps and with
  // them the prepared flag, so the next drawing prepares the text again.
  bool PrepareOutput(TBitmap32* target) override;
  bool IsOutputReady() override;
  void ReleaseOutput() override { DropPreparedText(); }
  void InvalidateOutput() override { DropPreparedText(); }
  void UpdateOutput(TBitmap32*) override { DropPreparedText(); }
  bool NeedsBackground(std::int32_t, std::int32_t) override { return true; }

protected:
  // The renderer's text, changes sent.
  void TextChanged();
  // The general settings of the document; nil outside one.
  TSlideShowProperties* ShowProperties();
  // Clears the renderer's characters and bitmaps and the editor's prepared
  // flag, which would otherwise promise characters that are gone.
  void DropPreparedText();

  TOwnedObject<TVectorText> FRenderer;
  TFixedRect FTextExtent;

private:
  std::string FText;
  std::uint8_t FPlacementMode = tpmLayoutRect;
};

class TTextSlideShowObject : public TBaseSimpleTextSlideShowObject, public ITransparencyCurve, public IMovementPath {
  BV_CLASS(TTextSlideShowObject, TBaseSimpleTextSlideShowObject)
  BV_INTERFACES(TBaseSimpleTextSlideShowObject, ITransparencyCurve, IMovementPath)
public:
  // No transparency curve, the movement path's one key in the middle
  // quarter of the output, no effects.
  TTextSlideShowObject();
  ~TTextSlideShowObject() override;

  static std::string PluginCaption() { return ResourceString("TextSlideShowObject.SText", "Text"); }
  static std::string PluginDescription() {
    return ResourceString("TextSlideShowObject.STextDescription",
                          "Ein Text mit Animation als Ein- und Ausblendung, sowie der Möglichkeit animierte "
                          "Transparenz oder Bewegungspfade zuzuordnen.");
  }
  std::string GetPropertyFrameClassName() override { return "TTextSlideShowObjectPropertyFrame"; }

  std::string GetDisplayName() override { return Inherited::GetDisplayName(); }
  std::string GetLongDisplayName() override { return Inherited::GetLongDisplayName(); }
  TSlideShowObject* GetObject() override { return Inherited::GetObject(); }
  TSlideShow* GetSlideShow() override { return Inherited::GetSlideShow(); }
  TOwnedObject<TBitmap32Imp> GetIcon() override { return Inherited::GetIcon(); }
  TOwnedObject<TBitmap32Imp> GetBigIcon() override { return Inherited::GetBigIcon(); }
  void GetIconBitmap(IPtr<IBitmap32>& bitmap) override { Inherited::GetIconBitmap(bitmap); }
  void GetBigIconBitmap(IPtr<IBitmap32>& bitmap) override { Inherited::GetBigIconBitmap(bitmap); }

  void AssignBase(TSlideShowObject* source) override;
  bool WriteData(TOrvStreamWinTypes* stream) override;
  bool ReadData(TOrvStreamWinTypes* stream) override;

  // --- layout: the movement path's first key ---
  TDoubleRect GetLayoutRect() override;
  // Rewrites the first key (made when the path is empty) when rel differs,
  // sending code 2048.
  void SetLayoutRect(const TDoubleRect& rel) override;
  TDoubleRect GetCurrentLayoutRect() override { return GetLayoutRect(); }

  // --- curves and effects ---
  TTimeToIntegerValue* GetTransparencyCurve() override { return FTransparencyCurve.get(); }
  // Made with bounds 0 and 255 when there is none.
  TTimeToIntegerValue* CreateTransparencyCurve() override;
  void FreeTransparencyCurve() override { FTransparencyCurve.reset(); }
  TTimeToRectValue* GetMovementPath() override { return FMovementPath.get(); }
  void NotifyMovementPath() override {}
  void ClearMovementPath() override { FMovementPath->ClearKeys(); }
  void ResetMovementPath() override;
  TComplexVectorTextEffect* GetEffects() const { return FEffects.get(); }
  // Takes ownership; nil for none.
  void SetEffects(TComplexVectorTextEffect* effects) { FEffects.reset(effects); }
  std::uint8_t PathOption = 1;

  // --- drawing ---
  // Draws the text in box (the layout measured there first when it is not
  // valid); angle, height and width are not applied. The caller owns the
  // rectangles answered.
  virtual TOwnedObject<TRectList> DrawText(TBitmap32* target, const TFixedRect& box, float angle, std::int32_t height,
                                           std::int32_t width);
  std::int32_t GetInitializationStageCount() override { return 2; }
  void FillInitializationStage(TSlideShowPlayerInterface* target, std::int32_t stage) override;
  bool ExecuteInitializationStep(TBitmap32* source, TSlideShowPlayerInterface* target, std::int32_t key) override;
  std::int32_t PlayFrame(TSlideShowPlayerInterface* player, bool drawStatic) override;
  // Inherited, then both effects stop.
  void StopPlaying() override;

  // IVisible on the paths of the curve interfaces.
  TRectList* GetDirtyRects() override { return Inherited::GetDirtyRects(); }
  // The preview's still picture: the text in its box for the target, the
  // layout width that of the reference output.
  std::int32_t DrawTo(TBitmap32* target, bool preview, bool merge) override;
  bool PrepareOutput(TBitmap32* target) override { return Inherited::PrepareOutput(target); }
  void ReleaseOutput() override { Inherited::ReleaseOutput(); }
  void UpdateOutput(TBitmap32* target) override { Inherited::UpdateOutput(target); }
  bool IsOutputReady() override { return Inherited::IsOutputReady(); }
  void InvalidateOutput() override { Inherited::InvalidateOutput(); }
  bool NeedsBackground(std::int32_t width, std::int32_t height) override {
    return Inherited::NeedsBackground(width, height);
  }
  void SetDrawFlag(bool value) override { Inherited::SetDrawFlag(value); }
  bool GetDrawFlag() override { return Inherited::GetDrawFlag(); }

protected:
  // A TTextPreviewEditor when that class is registered, else nil.
  TOwnedObject<TPreviewEditorBase> CreateEditor() override;
  // Inherited, then the movement path as the edited path.
  void AttachEditor(TPreviewEditorBase* editor) override;

private:
  // The box of the frame at time: ComputeTextBox, in mode 3 centred on the
  // movement path's point at time.
  TFixedRect FrameBox(const TRect& output, std::int32_t time);
  void DrawEffect(TVectorTextEffect* effect, TSlideShowPlayerInterface* player, bool drawStatic, std::int32_t time);

  TOwnedObject<TTimeToIntegerValue> FTransparencyCurve;
  TOwnedObject<TTimeToRectValue> FMovementPath;
  TOwnedObject<TComplexVectorTextEffect> FEffects;
};

// Registers the text object class (as a plug-in and by name) and takes it
// out again.
void RegisterTextSlideShowObjectClasses();
void UnregisterTextSlideShowObjectClasses();
