#pragma once
// Transitions: how a picture comes into view over what the frame already
// shows. During its first Duration milliseconds a picture object hands its
// bitmap, target rectangle and play time to its transition instead of
// drawing itself. Every transition is a plug-in class, listed by caption on
// the settings pages and named by class in slideshow files.
//
// Call order (the picture objects keep to it, the transitions rely on it):
// Setup once per play; per frame, while !IsDone(T): SetRect, SetSourceRect,
// SetAlpha, PrepareFrame (the dirty area), Draw; Finish when the play ends.
// Main thread only.

#include "framework/Plugins.h"
#include "framework/vcl/StringList.h"
#include "framework/vcl/Types.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TBitmap32;
class TOrvStream;

// A list of class references (not owned: classes live as long as the module).
using TClassList = std::vector<const TClass*>;

// The class functions of transition classes.
struct TTransitionPluginClass : TPluginClass {
  using TPluginClass::TPluginClass;
  // The settings frame class that edits the duration ("TTransitionPropertyFrame"
  // from the class registry), nil while no widget library registered it.
  virtual const TClass* GetPropertyFrameClass() const = 0;
  // A new, empty list owned by the caller (the random transition joins those
  // of every other class).
  virtual std::unique_ptr<TStringList> CreateInfoList() const = 0;
  // False keeps the class out of random choice in new slideshow settings.
  virtual bool InRandomByDefault() const = 0;
};

class TTransitionPlugin : public TPlugin {
public:
  using MetaIntf = TTransitionPluginClass;
  template <class T, class M>
  struct MetaImpl : TPlugin::MetaImpl<T, M> {
    const TClass* GetPropertyFrameClass() const override { return T::GetPropertyFrameClass(); }
    std::unique_ptr<TStringList> CreateInfoList() const override { return T::CreateInfoList(); }
    bool InRandomByDefault() const override { return T::InRandomByDefault(); }
  };
  BV_CLASS(TTransitionPlugin, TPlugin)
public:
  TTransitionPlugin() = default;
  // Finishes the run first.
  ~TTransitionPlugin() override;

  // Duration and Alpha from another transition; rectangles, bitmap and flags
  // belong to the run and are not copied.
  void Assign(TPersistent* source) override;

  static std::string PluginCopyright();
  static TPluginVersion PluginVersion();
  static const TClass* GetPropertyFrameClass();
  static std::unique_ptr<TStringList> CreateInfoList();
  static bool InRandomByDefault() { return true; }

  const TTransitionPluginClass* TransitionClassType() const { return ClassTypeAs<TTransitionPluginClass>(); }

  virtual TRect GetRect();
  virtual void SetRect(const TRect& r);
  // Empty here; a class with a settings frame of its own answers its name.
  virtual std::string GetPropertyFrameClassName();
  virtual std::uint8_t GetAlpha();
  virtual TRect GetSourceRect();
  virtual void SetAlpha(std::uint8_t a);
  virtual void SetSourceRect(const TRect& r);
  // srcRect of Bitmap stretched into dstRect of target, with the bitmap's
  // master alpha, draw mode and resampler.
  virtual void DrawPart(TBitmap32* target, const TRect& dstRect, const TRect& srcRect);
  // The four size ratios; 0 where the bitmap has no extent to divide by.
  virtual void ComputeScale();
  // A new transition of this class with this one's settings; the caller owns it.
  virtual TTransitionPlugin* Clone();
  // Starts a run: keeps the target rectangle, the picture (not owned) and the
  // quality flag. True when the transition can draw.
  virtual bool Setup(const TRect& r, TBitmap32* bitmap, bool qualityFlag);
  // Ends a run and frees what Setup allocated.
  virtual void Finish();
  // The frame area Draw(t) will touch.
  virtual TRect PrepareFrame(std::int32_t t, TBitmap32* target);
  // Draws the state at play time t (ms); True when something may have changed.
  virtual bool Draw(std::int32_t t, TBitmap32* target);
  // True once t lies past Duration: the frame at t == Duration is still drawn.
  virtual bool IsDone(std::int32_t t);
  // Random settings, for the random transition's choice.
  virtual void Randomize();
  // The frame class named by GetPropertyFrameClassName (nil when that name
  // is not registered), else GetPropertyFrameClass.
  virtual const TClass* ResolvePropertyFrameClass();
  // False when the stream failed; fields read before the failure keep their
  // new values.
  virtual bool WriteData(TOrvStream* stream);
  virtual bool ReadData(TOrvStream* stream);

  // Multiplies the bitmap's master alpha by Alpha and switches it to
  // blending when the result is not opaque.
  void ApplyAlpha();

  // The progress at play time t: t / Duration, at most 1. A Duration of 0 or
  // less counts as done (1).
  float Progress(std::int32_t t) const;

  std::int32_t Duration = 2000;
  TBitmap32* Bitmap = nullptr;
  TRect Rect;
  // All zero: the whole bitmap, to the transitions that test for it.
  TRect SourceRect;
  std::uint8_t Alpha = 255;
  float ScaleX = 0;
  float ScaleY = 0;
  float RectScaleX = 0;
  float RectScaleY = 0;
  bool QualityFlag = false;
};

// Picks one of the registered transitions at every Setup and forwards the
// run to it.
class TRandomTransitionPlugin : public TTransitionPlugin {
  BV_CLASS(TRandomTransitionPlugin, TTransitionPlugin)
public:
  TRandomTransitionPlugin() = default;
  ~TRandomTransitionPlugin() override;

  // The base fields, UseOwnList and OwnList; never ShowList or Chosen.
  void Assign(TPersistent* source) override;

  static std::string PluginCaption();
  // Joins the lists of every registered transition but the random ones.
  static std::unique_ptr<TStringList> CreateInfoList();

  std::string GetPropertyFrameClassName() override;
  TRect GetRect() override;
  void SetRect(const TRect& r) override;
  std::uint8_t GetAlpha() override;
  TRect GetSourceRect() override;
  void SetAlpha(std::uint8_t a) override;
  void SetSourceRect(const TRect& r) override;
  bool Setup(const TRect& r, TBitmap32* bitmap, bool qualityFlag) override;
  void Finish() override;
  TRect PrepareFrame(std::int32_t t, TBitmap32* target) override;
  bool Draw(std::int32_t t, TBitmap32* target) override;
  bool IsDone(std::int32_t t) override;
  bool WriteData(TOrvStream* stream) override;
  bool ReadData(TOrvStream* stream) override;

  // The transition of the current run, nil when none could be picked.
  TTransitionPlugin* Chosen() const { return FChosen; }

  bool UseOwnList = false;
  // Set by the picture object before Setup: the show's exclusion list. Not owned.
  const TClassList* ShowList = nullptr;
  // With UseOwnList, the only classes to choose from.
  TClassList OwnList;

private:
  void FreeChosen();

  TTransitionPlugin* FChosen = nullptr;
};

// One fresh instance of every registered transition class, in registry order.
// The list does not own its items: FreeAllExcept frees all but the one kept.
class TTransitionPluginList {
public:
  // Empty without a registry.
  explicit TTransitionPluginList(TPlugins* registry);
  TTransitionPluginList(const TTransitionPluginList&) = delete;
  TTransitionPluginList& operator=(const TTransitionPluginList&) = delete;

  int Count() const { return static_cast<int>(FItems.size()); }
  TTransitionPlugin* Item(int index) const { return FItems[static_cast<std::size_t>(index)]; }

  // A random item that is not of excludeClass and passes the class list:
  // with mode False the list excludes (nil excludes nothing), with mode True
  // it is the only choice (nil allows nothing). Nil when no item passes.
  TTransitionPlugin* PickRandom(const TClass* excludeClass, const TClassList* classes, bool mode);
  // Frees and removes every item but keep, the last first.
  void FreeAllExcept(TTransitionPlugin* keep);

private:
  std::vector<TTransitionPlugin*> FItems;
};

// The transition for a name of the older file formats, with default
// settings; nil for an empty or unknown name (letter case ignored). The
// caller owns it.
TTransitionPlugin* CreateOldTransition(const std::string& name);
// The older name the files of the older format number index (0 to 31, 0
// the empty name); empty for any other index.
std::string OldTransitionName(std::int32_t index);

// The transition class stored under name: the plug-in registry's class of
// that name, else the class registry's; nil unless it derives from
// TTransitionPlugin.
const TClass* FindTransitionClass(const std::string& name);

// Registers (and removes) the random transition with the plug-in registry.
void RegisterTransitionPlugins();
void UnregisterTransitionPlugins();
