#pragma once
// Bitmap objects with effects: a transparency curve over the object's time,
// a movement path (the layout curve with all its keys), a pan-and-zoom path
// over the picture and an entry transition.
//
// Stored after the bitmap data, five sub-chunks: (1) int32 1 and the
// transparency curve, or int32 0; (2) int32 0 and the pan-and-zoom path;
// (3) int32 0 and the movement path; (4) empty (older files: the point
// movement form, converted on reading); (5) int32 1, the transition's class
// name and its data, or int32 0.

#include "slideshow/BaseBitmapSlideShowObject.h"
#include "slideshow/TransitionPlugin.h"

#include <cstdint>

class TSlideShowProperties;

// The pan-and-zoom path of an object: the visible section of the picture
// over time, in path units relative to the picture.
struct IPanZoomPath : IVisible {
  BV_GUID(IPanZoomPath, "{1DEE8F58-D282-4019-B2E9-C7D8E1B7549E}")
  virtual TTimeToRectValue* GetPanZoomPath() = 0;
  // Empties the key list.
  virtual void ClearPanZoomPath() = 0;
  // The single whole-picture key.
  virtual void ResetPanZoomPath() = 0;
};

// Where the picture goes at one moment: the section of the picture
// (picture pixels) drawn onto the destination (output pixels), the
// destination centred in its key rectangle; OffsetX and OffsetY move it to
// the edges that the alignment names. Angle is reported, not applied.
struct TBitmapGeometry {
  TDoubleRect Dest{0, 0, 0, 0};
  TDoubleRect Source{0, 0, 0, 0};
  double OffsetX = 0;
  double OffsetY = 0;
  float Angle = 0;
};

// The most times ComputePreparedSize evaluates the zoom of a moving picture:
// a longer object is sampled at this many evenly spaced times plus the key
// times of both paths, so a stored duration cannot hang preparation.
inline constexpr std::int32_t MaxPreparedSizeSamples = 100000;

class TBaseExtBitmapSlideShowObject : public TBaseBitmapSlideShowObject,
                                      public IPanZoomPath,
                                      public ITransparencyCurve,
                                      public IMovementPath {
  BV_CLASS(TBaseExtBitmapSlideShowObject, TBaseBitmapSlideShowObject)
  BV_INTERFACES(TBaseBitmapSlideShowObject, IPanZoomPath, ITransparencyCurve, IMovementPath)
  BV_SLIDESHOW_OBJECT_METHODS
public:
  // No transparency curve, the whole picture as pan key, a random
  // transition.
  TBaseExtBitmapSlideShowObject();
  ~TBaseExtBitmapSlideShowObject() override;

  std::string GetPropertyFrameClassName() override { return "TBaseExtBitmapSlideShowObjectPropertyFrame"; }

  // The base's, then copies of the curves and the transition.
  void AssignBase(TSlideShowObject* source) override;
  bool WriteData(TOrvStreamWinTypes* stream) override;
  bool ReadData(TOrvStreamWinTypes* stream) override;

  // --- effects ---
  virtual bool SetupTransition(TSlideShowPlayerInterface* context);
  // The pixel size to which the picture (or with one pan key its section)
  // is scaled before playback, and the section it comes from.
  virtual void ComputePreparedSize(const TRect& outputRect, std::int32_t outputWidth, TRect& sourceRect,
                                   std::int32_t& width, std::int32_t& height, bool forPreparation,
                                   std::int32_t outputHeight);
  virtual void FreeTransition() { FTransition.reset(); }
  TTimeToIntegerValue* GetTransparencyCurve() override { return FTransparencyCurve.get(); }
  // Makes the curve (bounds 0 and 255) when there is none.
  TTimeToIntegerValue* CreateTransparencyCurve() override;
  void FreeTransparencyCurve() override { FTransparencyCurve.reset(); }
  TTimeToRectValue* GetMovementPath() override { return GetPosition(); }
  void NotifyMovementPath() override {}
  void ClearMovementPath() override { GetPosition()->ClearKeys(); }
  void ResetMovementPath() override { ResetPosition(); }
  TTimeToRectValue* GetPanZoomPath() override { return FPanZoomPath.get(); }
  void ClearPanZoomPath() override { FPanZoomPath->ClearKeys(); }
  void ResetPanZoomPath() override;
  TTransitionPlugin* GetTransition() const { return FTransition.get(); }
  // Takes ownership; nil for none.
  void SetTransition(TTransitionPlugin* transition) { FTransition.reset(transition); }

  // At most one pan key, at most one movement key, no angles.
  bool IsPositionStatic() override;
  // The geometry at time for an output of outputWidth × outputHeight and a
  // picture of pictureWidth × pictureHeight (see the source for the steps).
  TBitmapGeometry ComputeGeometry(std::int32_t time, std::int32_t outputWidth, std::int32_t outputHeight,
                                  std::int32_t pictureWidth, std::int32_t pictureHeight, bool aspectStep,
                                  bool clip);
  // The first pan key is the whole picture.
  bool IsFirstPanKeyWhole();

  // --- playing ---
  std::int32_t GetInitializationStageCount() override { return 11; }
  void FillInitializationStage(TSlideShowPlayerInterface* target, std::int32_t stage) override;
  bool ExecuteInitializationStep(TBitmap32* source, TSlideShowPlayerInterface* target, std::int32_t key) override;
  std::int32_t PlayFrame(TSlideShowPlayerInterface* player, bool drawStatic) override;
  // Inherited, then the transition's run is finished.
  void StopPlaying() override;
  bool DrawAtTime(TBitmap32* target, std::int32_t width, std::uint8_t alpha, std::int32_t editorMode, bool merge,
                  bool editorQuality, std::int32_t time, std::int32_t top, std::int32_t left,
                  std::int32_t height) override;
  bool PrepareBitmap(const TRect& targetRect, std::int32_t resampler, bool skip,
                     TOwnedObject<TBitmap32Imp>& bmp) override;
  // The whole bitmap at the scale DrawAtTime shows its section at.
  bool GetShownBitmapSize(std::int32_t width, std::int32_t height, std::int32_t& shownWidth,
                          std::int32_t& shownHeight) override;

  // IVisible on the paths of the effect interfaces.
  TRectList* GetDirtyRects() override { return Inherited::GetDirtyRects(); }
  std::int32_t DrawTo(TBitmap32* target, bool preview, bool merge) override {
    return Inherited::DrawTo(target, preview, merge);
  }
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
  // A TBaseExtBitmapPreviewEditor when that class is registered, else nil.
  TOwnedObject<TPreviewEditorBase> CreateEditor() override;
  // The document's general settings; nil outside a document.
  TSlideShowProperties* ShowProperties();

private:
  void ReadOldPointMovement(TOrvStreamWinTypes* stream);
  // Draws the section of the bitmap onto the destination (stretched).
  void DrawStretched(TBitmap32* target, const TDoubleRect& dest, const TDoubleRect& source);
  // The same from another bitmap (the editors' shrunk copy, EditorSource).
  void DrawStretched(TBitmap32* target, const TDoubleRect& dest, const TDoubleRect& source, TBitmap32* bitmap);
  // The same in floating point: the section scaled and moved onto the
  // destination, sampled linearly, clipped to the target's clip rectangle.
  void DrawTransformed(TBitmap32* target, const TDoubleRect& dest, const TDoubleRect& source);

  TOwnedObject<TTimeToIntegerValue> FTransparencyCurve;
  TOwnedObject<TTimeToRectValue> FPanZoomPath;
  TOwnedObject<TTransitionPlugin> FTransition;
  // Set at the first frame: the pan path has several keys.
  bool FPanMoves = false;
  // The prepared bitmap is the single pan key's section (it covers the whole bitmap).
  bool FSectionPrepared = false;
};
