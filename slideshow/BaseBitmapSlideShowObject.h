#pragma once
// The base of every slideshow object that shows a picture file: it loads
// the picture into a 32-bit bitmap (one load at a time in the whole
// program), places it inside a layout rectangle of the output (aspect,
// alignment, background fill, draw mode), scales a copy to the output size
// before playback so that each frame is an unscaled copy, draws it, and
// keeps the object's thumbnail.
//
// Stored after the visible data: Boolean KeepAspect, byte Alignment, the
// layout rectangle as four doubles (relative to the output), Boolean
// ScaleToLayout (read and ignored: it is always True after reading),
// Boolean FillBackground, Cardinal BackgroundColor, byte DrawMode.
//
// Threads: Picture, Bitmap and the play state of an object in a document
// belong to the main thread. Thumbnails are made on a work copy that only
// the thumbnail thread touches.

#include "framework/Localizer.h"
#include "framework/RectTools.h"
#include "framework/vcl/OwnedObject.h"
#include "pictures/Bitmap32Imp.h"
#include "pictures/ThumbnailHelper.h"
#include "slideshow/PreviewEditorSlideShowObject.h"
#include "slideshow/TimeToValue.h"

#include <cstdint>
#include <memory>
#include <string>

class TPicture;
class TThumbnailProperties;

// Draw modes.
inline constexpr std::uint8_t bdmOpaque = 0;
inline constexpr std::uint8_t bdmBlend = 1;
inline constexpr std::uint8_t bdmAdd = 2;
inline constexpr std::uint8_t bdmSubtract = 3;
inline constexpr std::uint8_t bdmMultiply = 4;
inline constexpr std::uint8_t bdmDarken = 5;
inline constexpr std::uint8_t bdmLighten = 6;

// Change codes the object sends.
inline constexpr std::uint16_t ccBitmapLayout = 8;
inline constexpr std::uint16_t ccBitmapPosition = 2048;

// The place of the picture inside a layout rectangle (rel, 0..1 of target,
// rounded to whole pixels): its natural size without scaleToLayout, else
// the largest rectangle of its aspect inside the layout rectangle
// (keepAspect) or the layout rectangle itself; then moved by alignment
// (0 centre; 1 left top; 2 right top; 3 left bottom; 4 right bottom; 5
// centre top; 6 centre bottom; 7 left centre; 8 right centre; centring
// rounds toward zero).
TRect PlaceRect(std::int32_t sourceWidth, std::int32_t sourceHeight, const TDoubleRect& rel, bool keepAspect,
                bool scaleToLayout, std::uint8_t alignment, const TRect& target);

// The layout rectangle of a key, and a key for a layout rectangle.
TDoubleRect RectKeyToRelative(const TTimeRectValue* key);
void RelativeToRectKey(const TDoubleRect& rel, TTimeRectValue* key);
// Replaces path's keys by the points of an older point movement: each
// point's time, edge type and centre, the first with the size of first
// (relative), the others inheriting it.
void PointMovementToRectPath(const TTimeToVector2DValue& points, const TDoubleRect& first, TTimeToRectValue& path);
// Gives path's first key (made when the path is empty) the rectangle rel;
// False when it held that rectangle already (compared in path units).
bool SetFirstRectKey(TTimeToRectValue& path, const TDoubleRect& rel);

// Sets a bitmap's draw mode and pixel combine for a picture object's draw
// mode (bdm*): opaque, alpha blend, or one of the combining modes, which
// fade by the master alpha.
void ApplyDrawMode(TBitmap32* bitmap, std::uint8_t drawMode);

// The reading of a picture file, resolved against its object's document
// when it was made (a file, or an entry of a pack container), under the
// program-wide picture-load lock like every picture load. Touches no object.
class TPictureReading : public TOutputReading {
public:
  void Read() override;
  // The same file (or entry of the same container).
  bool SameAs(const TOutputReading& other) const override;

  std::string File;
  // For an entry of a pack container: the container and the entry's place.
  bool Packed = false;
  std::string PackFile;
  std::int64_t Offset = 0;
  // What Read left: the picture, or nil and Loaded false, and then the
  // reason the load gave ("" for none).
  TOwnedObject<TPicture> Picture;
  bool Loaded = false;
  std::string Failure;
};

// Per-playback state.
class TBaseBitmapPlayHelper : public TObject {
  BV_CLASS(TBaseBitmapPlayHelper, TObject)
public:
  TBaseBitmapPlayHelper() = default;
  TDoubleRect CurrentRect{0, 0, 1, 1};
  // Used by the picture classes while the picture moves.
  bool Flag1 = true;
  bool Flag2 = true;
  bool Flag3 = true;
};

// The layout designer's view of the background fill.
struct IFillBackground : IInterface {
  BV_GUID(IFillBackground, "{A3368A95-89F4-4D95-A41E-02ECD2D7CE9D}")
  virtual bool GetFillBackground() = 0;
  // Sets the field without any change notice.
  virtual void PutFillBackground(bool value) = 0;
};

// The layout rectangle of an object (pictures and texts).
struct ILayoutRect : IInterface {
  BV_GUID(ILayoutRect, "{AA081749-8A69-4470-BCB4-7F2D5C38C025}")
  virtual TDoubleRect GetLayoutRect() = 0;
  virtual void SetLayoutRect(const TDoubleRect& rel) = 0;
};

class TBaseBitmapSlideShowObject : public TPreviewEditorSlideShowObject,
                                   public IThumbnail,
                                   public IFillBackground,
                                   public ILayoutRect {
  BV_CLASS(TBaseBitmapSlideShowObject, TPreviewEditorSlideShowObject)
  BV_INTERFACES(TPreviewEditorSlideShowObject, IThumbnail, IFillBackground, ILayoutRect)
  BV_SLIDESHOW_OBJECT_METHODS
public:
  TBaseBitmapSlideShowObject();
  ~TBaseBitmapSlideShowObject() override;

  static std::string PluginCaption() { return ResourceString("BaseBitmapSlideShowObject.SBild", "Bild"); }
  static std::string PluginDescription() {
    return ResourceString("BaseBitmapSlideShowObject.SBildDescription", "Eine beliebige Grafikdatei");
  }
  std::string GetPropertyFrameClassName() override { return "TBaseBitmapSlideShowObjectPropertyFrame"; }

  // Every setting and the layout curve; thumbnail data copied when the
  // source has them, freed when it has none. Not the bitmap, the play state
  // or LoadFailed.
  void AssignBase(TSlideShowObject* source) override;
  bool WriteData(TOrvStreamWinTypes* stream) override;
  bool ReadData(TOrvStreamWinTypes* stream) override;

  // --- settings (a change sends code 8) ---
  bool GetKeepAspect() const { return FKeepAspect; }
  void SetKeepAspect(bool value);
  std::uint8_t GetAlignment() const { return FAlignment; }
  // Values above 8 are taken as 0.
  void SetAlignment(std::uint8_t value);
  bool GetScaleToLayout() const { return FScaleToLayout; }
  void SetScaleToLayout(bool value);
  bool GetFillBackground() override { return FFillBackground; }
  void SetFillBackground(bool value);
  void PutFillBackground(bool value) override { FFillBackground = value; }
  TColor32 GetBackgroundColor() const { return FBackgroundColor; }
  void SetBackgroundColor(TColor32 value);
  std::uint8_t GetDrawMode() const { return FDrawMode; }
  // Values above 6 are taken as 0.
  void SetDrawMode(std::uint8_t value);
  TTimeToRectValue* GetPosition() const { return FPosition.get(); }

  // --- layout ---
  TDoubleRect GetLayoutRect() override;
  void SetLayoutRect(const TDoubleRect& rel) override { SetPosition(rel); }
  // Rewrites the first key when rel differs (sending code 2048).
  virtual void SetPosition(const TDoubleRect& rel);
  // One key at time 0 for the whole output.
  virtual void ResetPosition();
  virtual bool IsPositionStatic() { return FPosition->GetCount() < 2; }
  // The play state's rectangle while playing, else the first key's.
  virtual void GetCurrentPosition(TDoubleRect& rel);
  // The picture placed in an output of that size at the first key.
  virtual void GetPlacementRect(std::int32_t width, std::int32_t height, TRect& rect);

  // --- picture ---
  // Loads fileName into picture (when it is not assigned yet) under the
  // program-wide picture-load lock. A failure leaves picture nil, sets
  // LoadFailed and answers False; an empty picture counts as a failure.
  // Within a player's step that reads aside (StepReadings.h) the file is
  // read on a worker: the step waits for it by EStepReadingPending.
  virtual bool LoadPicture(const std::string& fileName, TThumbnailProperties* thumbnailSettings,
                           bool thumbnailMode, TOwnedObject<TPicture>& picture);
  // The reading LoadPicture would do for fileName, resolved now, to run
  // elsewhere; nil when the file cannot be found.
  std::unique_ptr<TPictureReading> CreatePictureReading(const std::string& fileName);
  // What LoadPicture would have left after the reading: picture takes the
  // read picture, or LoadFailed is set. Answers whether it loaded.
  bool TakePictureReading(TPictureReading& reading, TOwnedObject<TPicture>& picture);
  // The picture into a new bmp (replacing it); opaque for draw mode 0;
  // frees the picture when asked. A nil picture changes nothing. A graphic
  // that cannot be turned into pixels leaves bmp nil, sets LoadFailed and
  // answers False.
  virtual bool AssignPictureBitmap(TOwnedObject<TPicture>& picture, bool freePicture,
                                   TOwnedObject<TBitmap32Imp>& bmp);
  // Scales bmp for targetRect (see the source); True with nothing to do.
  virtual bool PrepareBitmap(const TRect& targetRect, std::int32_t resampler, bool skip,
                             TOwnedObject<TBitmap32Imp>& bmp);
  TBitmap32Imp* GetBitmap() const { return FBitmap.get(); }
  void SetBitmap(TOwnedObject<TBitmap32Imp> bitmap) {
    FBitmap = std::move(bitmap);
    FEditorShrunk.reset();
  }
  bool GetLoadFailed() const { return FLoadFailed; }
  // Why the picture did not load, as its reader said ("" when it did not
  // say, or nothing failed).
  const std::string& GetLoadFailure() const { return FLoadFailure; }

  // --- drawing ---
  virtual void DrawPlaceholderFor(TBitmap32* target);
  virtual void DrawPlaceholder(TBitmap32* target, const TRect& rect);
  // Draws the object at time into (left, top, width, height) of target.
  virtual bool DrawAtTime(TBitmap32* target, std::int32_t width, std::uint8_t alpha, std::int32_t editorMode,
                          bool merge, bool editorQuality, std::int32_t time, std::int32_t top, std::int32_t left,
                          std::int32_t height);
  std::int32_t DrawTo(TBitmap32* target, bool preview, bool merge) override;
  // The size DrawTo in preview shows the bitmap at in an output of width ×
  // height (the size a metafile is drawn again at to show sharp there);
  // false without a bitmap.
  virtual bool GetShownBitmapSize(std::int32_t width, std::int32_t height, std::int32_t& shownWidth,
                                  std::int32_t& shownHeight);
  bool NeedsBackground(std::int32_t width, std::int32_t height) override;

  // --- playing ---
  std::int32_t GetInitializationStageCount() override { return 10; }
  void FillInitializationStage(TSlideShowPlayerInterface* target, std::int32_t stage) override;
  bool ExecuteInitializationStep(TBitmap32* source, TSlideShowPlayerInterface* target, std::int32_t key) override;
  std::int32_t PlayFrame(TSlideShowPlayerInterface* player, bool drawStatic) override;
  // Inherited; frees the bitmap and the play state, clears LoadFailed.
  void StopPlaying() override;
  TBaseBitmapPlayHelper* GetPlayHelper() const { return FPlayState.get(); }
  virtual void CreatePlayState();
  virtual void FreePlayState() { FPlayState.reset(); }

  // --- thumbnail ---
  bool CanHaveThumbnail() override { return true; }
  bool IsStillPicture() override = 0;
  TOwnedObject<TBitmap32Imp> GetThumbnailBitmap(std::int32_t width, std::int32_t height) override;
  void GetThumbnailInterface(std::int32_t width, std::int32_t height, IPtr<IBitmap32>& bitmap) override;
  void InvalidateThumbnail() override;
  bool MakeThumbnail(TThumbnailInfo* info) override = 0;
  bool IsThumbnailValid(TThumbnailInfo* info) override = 0;
  bool HasThumbnail() override;
  TThumbnailHelper* GetThumbnailData() override;
  bool WriteThumbnail(TOrvStream* stream) override;
  bool ReadThumbnail(TOrvStream* stream) override;
  void FreeThumbnail() override { FThumbnail.reset(); }
  std::uint32_t GetThumbnailLastUsed() override { return GetThumbnailData()->GetLastUsed(); }
  bool CanMakeThumbnailInThread() override { return true; }

protected:
  // A TBaseBitmapPreviewEditor when that class is registered, else nil.
  TOwnedObject<TPreviewEditorBase> CreateEditor() override;
  // Inherited, then the layout curve as the edited path and OnEditorChange
  // subscribed to the editor's notifications.
  void AttachEditor(TPreviewEditorBase* editor) override;
  void FreeEditor() override;
  virtual void OnEditorChange() {}
  // The draw mode frames and still pictures use: the stored DrawMode here; a
  // class may switch it for a run without touching what is stored.
  virtual std::uint8_t GetPlayDrawMode() { return FDrawMode; }
  // The layout rectangle of the position path at time.
  TDoubleRect PositionAt(std::int32_t time);
  // DrawAtTime's picture (or placeholder) at the layout rectangle rel of area.
  void DrawAtRect(TBitmap32* target, const TDoubleRect& rel, const TRect& area, std::uint8_t alpha, bool merge,
                  bool editorQuality);
  void SetLoadFailed(bool value) {
    FLoadFailed = value;
    if (!value) FLoadFailure.clear();
  }
  // The slideshow settings' resamplers; 0 outside a document.
  std::int32_t StillResampler();
  std::int32_t FastResampler();
  // What the editors' quality draws from when the whole bitmap is shown at
  // width x height: smaller than it is, the bitmap shrunk to that size as the
  // full-size preview shrinks a picture (the fast resampler would alias fine
  // detail into bands), kept for the next paints at that size; else the
  // bitmap itself.
  TBitmap32Imp* EditorSource(std::int32_t width, std::int32_t height);

  TOwnedObject<TBitmap32Imp> FBitmap;
  // EditorSource's copy, and the bitmap it was made of.
  TOwnedObject<TBitmap32Imp> FEditorShrunk;
  const TBitmap32Imp* FEditorShrunkOf = nullptr;
  TOwnedObject<TPictureThumbnailHelper> FThumbnail;
  TOwnedObject<TBaseBitmapPlayHelper> FPlayState;

private:
  void ChangeSetting(bool changed);
  // Resolves fileName (and a pack container it names) against the document.
  void ResolvePictureReading(const std::string& fileName, TPictureReading& reading);
  void EditorNotified(IInterface* sender, std::intptr_t code, std::intptr_t userValue);

  bool FLoadFailed = false;
  std::string FLoadFailure;
  bool FKeepAspect = true;
  std::uint8_t FAlignment = 0;
  TOwnedObject<TTimeToRectValue> FPosition;
  bool FScaleToLayout = true;
  bool FFillBackground = true;
  TColor32 FBackgroundColor = 0xFF000000;
  std::uint8_t FDrawMode = 0;
};
