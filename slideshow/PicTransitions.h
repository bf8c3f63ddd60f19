#pragma once
// The picture transitions: an alpha fade, box transitions that reveal the
// picture box by box (each box with its own start time), a push from one
// edge, venetian blinds and stripes.
//
// T is the play time in ms; the progress P = T / Duration, at most 1.
// Roundings follow the processor's default: halves to the even neighbour.
// The box transitions take the picture at its own size (one picture pixel
// per frame pixel): their boxes are picture rectangles moved by Rect's
// top-left corner.

#include "framework/Bitmap32Types.h"
#include "slideshow/TransitionPlugin.h"

#include <cstdint>
#include <string>
#include <vector>

class TAlphablendingTransitionPlugin : public TTransitionPlugin {
  BV_CLASS(TAlphablendingTransitionPlugin, TTransitionPlugin)
public:
  static std::string PluginCaption();
  // Sets the picture's master alpha for the progress (254 at its end: the
  // object draws itself opaque on the next frame).
  TRect PrepareFrame(std::int32_t t, TBitmap32* target) override;
  bool Draw(std::int32_t t, TBitmap32* target) override;
};

struct TBoxTransitionPluginClass : TTransitionPluginClass {
  using TTransitionPluginClass::TTransitionPluginClass;
  // The largest BoxCount the class draws with.
  virtual std::int32_t MaxBoxCount() const = 0;
};

// Boxes of a grid over Rect, each coming into view from its start time on
// for BoxDuration ms.
class TBoxTransitionPlugin : public TTransitionPlugin {
public:
  using MetaIntf = TBoxTransitionPluginClass;
  template <class T, class M>
  struct MetaImpl : TTransitionPlugin::MetaImpl<T, M> {
    std::int32_t MaxBoxCount() const override { return T::MaxBoxCount(); }
  };
  BV_CLASS(TBoxTransitionPlugin, TTransitionPlugin)
public:
  TBoxTransitionPlugin() = default;
  ~TBoxTransitionPlugin() override;

  // The settings of another box transition and the base fields.
  void Assign(TPersistent* source) override;
  static std::int32_t MaxBoxCount() { return 200; }

  std::string GetPropertyFrameClassName() override;
  // Keeps the draw mode and lays out the grid with all start times 0; the
  // classes fill them in.
  bool Setup(const TRect& r, TBitmap32* bitmap, bool qualityFlag) override;
  void Finish() override;
  bool Draw(std::int32_t t, TBitmap32* target) override;
  void Randomize() override;
  bool WriteData(TOrvStream* stream) override;
  bool ReadData(TOrvStream* stream) override;
  // Mirrors the start times in time.
  virtual void ReverseStartTimes();

  std::int32_t StartTime(std::int32_t row, std::int32_t column) const {
    return StartTimes[static_cast<std::size_t>(row) * static_cast<std::size_t>(Columns) +
                      static_cast<std::size_t>(column)];
  }

  // Per run: one start time per box, row by row; empty outside a run.
  std::vector<std::int32_t> StartTimes;
  std::int32_t Columns = 0;
  std::int32_t Rows = 0;
  std::int32_t BoxWidth = 0;
  std::int32_t BoxHeight = 0;
  TRect PendingRect;
  bool PendingValid = false;
  std::int32_t PendingAlpha = 0;
  TDrawMode SavedDrawMode = dmOpaque;

  // Settings.
  std::int32_t BoxDuration = 1000;
  // Boxes along the longer side of Rect.
  std::int32_t BoxCount = 20;
  // How a box comes into view (0 whole, 1 growing from its centre, 2/3 from
  // its middle row/column, 4-7 from one edge).
  std::uint8_t BoxStyle = 1;
  bool BoxFade = false;
  // A growing box shows its whole picture part squeezed instead of a crop.
  bool BoxFullSource = false;
  bool ReverseOrder = false;

protected:
  // The start time of box (row, column) for L = Duration - BoxDuration.
  // The base leaves every box at 0.
  virtual std::int32_t BoxStartTime(std::int32_t row, std::int32_t column, double l);
  // Fills the start times from BoxStartTime, mirrors them for ReverseOrder
  // and keeps them within 0 .. L (0 when L is negative).
  void FillStartTimes();

private:
  void DrawPendingRun(TBitmap32* target);
};

class TBoxTopLeftToBottomRightTransitionPlugin : public TBoxTransitionPlugin {
  BV_CLASS(TBoxTopLeftToBottomRightTransitionPlugin, TBoxTransitionPlugin)
public:
  static std::string PluginCaption();
  bool Setup(const TRect& r, TBitmap32* bitmap, bool qualityFlag) override;

protected:
  std::int32_t BoxStartTime(std::int32_t row, std::int32_t column, double l) override;
};

class TBoxTopRightToBottomLeftTransitionPlugin : public TBoxTransitionPlugin {
  BV_CLASS(TBoxTopRightToBottomLeftTransitionPlugin, TBoxTransitionPlugin)
public:
  static std::string PluginCaption();
  bool Setup(const TRect& r, TBitmap32* bitmap, bool qualityFlag) override;

protected:
  std::int32_t BoxStartTime(std::int32_t row, std::int32_t column, double l) override;
};

class TBoxBottomLeftToTopRightTransitionPlugin : public TBoxTransitionPlugin {
  BV_CLASS(TBoxBottomLeftToTopRightTransitionPlugin, TBoxTransitionPlugin)
public:
  static std::string PluginCaption();
  bool Setup(const TRect& r, TBitmap32* bitmap, bool qualityFlag) override;

protected:
  std::int32_t BoxStartTime(std::int32_t row, std::int32_t column, double l) override;
};

class TBoxBottomRightToTopLeftTransitionPlugin : public TBoxTransitionPlugin {
  BV_CLASS(TBoxBottomRightToTopLeftTransitionPlugin, TBoxTransitionPlugin)
public:
  static std::string PluginCaption();
  bool Setup(const TRect& r, TBitmap32* bitmap, bool qualityFlag) override;

protected:
  std::int32_t BoxStartTime(std::int32_t row, std::int32_t column, double l) override;
};

class TBoxRandomTransitionPlugin : public TBoxTransitionPlugin {
  BV_CLASS(TBoxRandomTransitionPlugin, TBoxTransitionPlugin)
public:
  static std::string PluginCaption();
  bool Setup(const TRect& r, TBitmap32* bitmap, bool qualityFlag) override;

protected:
  std::int32_t BoxStartTime(std::int32_t row, std::int32_t column, double l) override;
};

class TBoxAllSimultaneousTransitionPlugin : public TBoxTransitionPlugin {
  BV_CLASS(TBoxAllSimultaneousTransitionPlugin, TBoxTransitionPlugin)
public:
  static std::string PluginCaption();
  bool Setup(const TRect& r, TBitmap32* bitmap, bool qualityFlag) override;
};

// Many small boxes that fade in: the patterns below.
class TFineBoxTransitionPlugin : public TBoxTransitionPlugin {
  BV_CLASS(TFineBoxTransitionPlugin, TBoxTransitionPlugin)
public:
  TFineBoxTransitionPlugin();
  static std::int32_t MaxBoxCount() { return 300; }
  void Randomize() override;
};

#define BV_FINE_BOX_TRANSITION(Cls)                                                \
  class Cls : public TFineBoxTransitionPlugin {                                    \
    BV_CLASS(Cls, TFineBoxTransitionPlugin)                                        \
  public:                                                                          \
    static std::string PluginCaption();                                            \
    bool Setup(const TRect& r, TBitmap32* bitmap, bool qualityFlag) override;      \
                                                                                   \
  protected:                                                                       \
    std::int32_t BoxStartTime(std::int32_t row, std::int32_t column, double l) override; \
  };

BV_FINE_BOX_TRANSITION(TBoxCircleGrowTransitionPlugin)
BV_FINE_BOX_TRANSITION(TBoxCircleShrinkTransitionPlugin)
BV_FINE_BOX_TRANSITION(TBoxCircleRingTransitionPlugin)
BV_FINE_BOX_TRANSITION(TBoxSmallCirclesTransitionPlugin)
BV_FINE_BOX_TRANSITION(TBoxMODEffectTransitionPlugin)
BV_FINE_BOX_TRANSITION(TBoxRadarTransitionPlugin)
BV_FINE_BOX_TRANSITION(TBoxSpiralRadarTransitionPlugin)
BV_FINE_BOX_TRANSITION(TBoxQuarterRadarTransitionPlugin)
BV_FINE_BOX_TRANSITION(TBoxQuarterSpiralRadarTransitionPlugin)

#undef BV_FINE_BOX_TRANSITION

// The picture pushed in from one edge.
class TMovePictureTransitionPlugin : public TTransitionPlugin {
  BV_CLASS(TMovePictureTransitionPlugin, TTransitionPlugin)
public:
  TMovePictureTransitionPlugin();
  void Assign(TPersistent* source) override;
  static std::string PluginCaption();

  std::string GetPropertyFrameClassName() override;
  // The base ratios of the source; 1 for the rectangle ratios.
  void ComputeScale() override;
  // Fixes the direction of this run.
  bool Setup(const TRect& r, TBitmap32* bitmap, bool qualityFlag) override;
  bool Draw(std::int32_t t, TBitmap32* target) override;
  void Randomize() override;
  bool WriteData(TOrvStream* stream) override;
  bool ReadData(TOrvStream* stream) override;

  std::uint8_t CurrentDirection = 0;
  // 0 from the left, 1 from the top, 2 from the right, 3 from the bottom,
  // 4 a random one at every run.
  std::uint8_t Direction = 4;
  bool Fade = false;
  // The whole picture squeezed into the part shown, instead of a crop.
  bool Squeeze = false;
};

// Venetian blinds opening.
class TBlindTransitionPlugin : public TTransitionPlugin {
  BV_CLASS(TBlindTransitionPlugin, TTransitionPlugin)
public:
  TBlindTransitionPlugin();
  void Assign(TPersistent* source) override;
  static std::string PluginCaption();

  std::string GetPropertyFrameClassName() override;
  void ComputeScale() override;
  bool Setup(const TRect& r, TBitmap32* bitmap, bool qualityFlag) override;
  bool Draw(std::int32_t t, TBitmap32* target) override;
  void Randomize() override;
  bool WriteData(TOrvStream* stream) override;
  bool ReadData(TOrvStream* stream) override;

  std::uint8_t CurrentDirection = 0;
  // As for the push; the blinds open towards that side.
  std::uint8_t Direction = 4;
  bool Fade = false;
  bool Squeeze = false;
  std::int32_t BlindCount = 10;
};

// Stripes drawn one after the other.
class TStripeTransitionPlugin : public TTransitionPlugin {
  BV_CLASS(TStripeTransitionPlugin, TTransitionPlugin)
public:
  TStripeTransitionPlugin();
  void Assign(TPersistent* source) override;
  static std::string PluginCaption();

  std::string GetPropertyFrameClassName() override;
  void ComputeScale() override;
  bool Setup(const TRect& r, TBitmap32* bitmap, bool qualityFlag) override;
  bool Draw(std::int32_t t, TBitmap32* target) override;
  void Randomize() override;
  bool WriteData(TOrvStream* stream) override;
  bool ReadData(TOrvStream* stream) override;

  // The stripe drawn at step s of n in the given order (0..5); -1 for an
  // order that does not exist.
  static std::int32_t StripeOfStep(std::uint8_t order, std::int32_t step, std::int32_t n);

  std::uint8_t CurrentOrder = 0;
  // 0/1 interleaved from the start edge (vertical/horizontal stripes), 2/3
  // interleaved from the far edge, 5/4 alternating ends, 6 a random one at
  // every run.
  std::uint8_t StripeOrder = 6;
  bool Fade = false;
  std::int32_t StripeCount = 80;
};

// Registers (and removes) the picture transitions with the plug-in registry,
// in the order the settings pages list them.
void RegisterPicTransitions();
void UnregisterPicTransitions();
