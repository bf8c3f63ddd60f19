#pragma once
// A picture with a caption and a sound in one object: the picture of
// TPicSlideShowObject, a caption drawn by the vector text renderer and baked
// into the prepared picture, an entry transition, and a sound file that a
// sound object plays beside the picture (the part BuildParts makes for the
// player). A picture file set on a new object brings a ".wav" file of the
// same name along when there is one.
//
// Stored after the picture data, three sub-chunks: (1) int32 1, the
// transition's class name and its data, or int32 0; (2) the caption (a wide
// string; an ANSI string up to version 777), the font (container font
// value), text and effect colour (Cardinal), style and alignment (bytes),
// antialiasing (Boolean), the placement (byte), the caption rectangle (four
// doubles; four zeros read as the whole output) and ShowCaption (Boolean);
// (3) the sound file (string), SoundLength (int32), UseSoundLength and
// DuckMusic (Booleans), Volume (int32), EndMode (byte) and, from version 770
// on, FadeOutTime (int32).
//
// Run state: preparing a caption that reaches outside the picture switches
// the run to alpha-blend drawing, and the transition plays only in a run
// that set it up; neither touches what is stored. Main thread only.

#include "slideshow/PicSlideShowObject.h"
#include "slideshow/TextInterfaces.h"
#include "slideshow/TransitionPlugin.h"
#include "slideshow/VectorText.h"

#include <cstdint>
#include <string>

class TSlideShowObjectList;
class TSlideShowProperties;
class TSoundSlideShowObject;

// Caption placements.
inline constexpr std::uint8_t cpWholeOutput = 0;
inline constexpr std::uint8_t cpCentred = 1;
inline constexpr std::uint8_t cpBottom = 2;
inline constexpr std::uint8_t cpCaptionRect = 3;
inline constexpr std::uint8_t cpBelowPicture = 4;

// ISoundObject's GetFileName names the sound file while IFilename's names
// the picture: the sound side answers through this step.
struct TSoundFileNameStep : ISoundObject {
  std::string GetFileName() final { return GetResolvedSoundFileName(); }
  virtual std::string GetResolvedSoundFileName() = 0;
};

class TPicTextSoundCompositeSlideShowObject : public TPicSlideShowObject,
                                              public IFontObject,
                                              public TSoundFileNameStep,
                                              public IDefaultCaption,
                                              public IWideText,
                                              public IText,
                                              public IComposite {
  BV_CLASS(TPicTextSoundCompositeSlideShowObject, TPicSlideShowObject)
  BV_INTERFACES(TPicSlideShowObject, IFontObject, ISoundObject, IDefaultCaption, IWideText, IText, IComposite)
  BV_SLIDESHOW_OBJECT_METHODS
public:
  // A random transition, no caption placed at the bottom ("Arial" 20,
  // outlined), no sound file.
  TPicTextSoundCompositeSlideShowObject();
  // Frees the parts.
  ~TPicTextSoundCompositeSlideShowObject() override;

  static std::string PluginCaption();
  static std::string PluginDescription();

  // The picture's settings, then the transition (a copy), the caption and
  // its look, placement, rectangle and ShowCaption, and the sound fields.
  void AssignBase(TSlideShowObject* source) override;
  bool WriteData(TOrvStreamWinTypes* stream) override;
  bool ReadData(TOrvStreamWinTypes* stream) override;

  // The sound's length with UseSoundLength and a known length, else the
  // picture's; with DuckMusic and a sound file twice the music settings'
  // DuckFadeTime more.
  std::int32_t GetDuration() override;

  // --- picture file (IFilename) ---
  // A first picture file brings the ".wav" file of its name along when that
  // exists.
  void SetFileName(const std::string& name) override;
  // The sound file too, when oldName is its stored or resolved name.
  void ReplaceFileName(const std::string& oldName, const std::string& newName) override;
  // The picture's names, then the sound file's (resolved, else as stored).
  IPtr<IStringList> GetFileNames() override;
  IPtr<IStringList> GetStoredFileNames() override;

  // --- caption (IText and IWideText are the caption) ---
  const std::string& GetCaption() const { return FCaption; }
  // Sends 4096 when the caption changed.
  void SetCaption(const std::string& value);
  std::string GetText() override { return FCaption; }
  void SetText(const std::string& value) override { SetCaption(value); }
  std::string GetWideText() override { return FCaption; }
  void SetWideText(const std::string& value) override { SetCaption(value); }
  // "Bildbeschriftung".
  std::string GetDefaultCaption() override;
  virtual bool HasCaption() { return !FCaption.empty(); }
  // IFontObject: HasCaption, and the caption's font (change it through
  // SetCaptionFont).
  bool HasText() override { return HasCaption(); }
  TFont* GetFont() override { return &FCaptionRenderer->GetFont(); }
  // The look of the caption; a change sends 8 (antialiasing sends none).
  void SetCaptionFont(const TFont& font);
  void SetCaptionTextColor(TColor32 value);
  void SetCaptionEffectColor(TColor32 value);
  void SetCaptionStyle(std::uint8_t value);
  void SetCaptionAlignment(std::uint8_t value);
  void SetCaptionAntialiased(bool value) { FCaptionRenderer->Antialiased = value; }
  std::uint8_t GetCaptionPlacement() const { return FCaptionPlacement; }
  // Sends 8 when the placement changed.
  void SetCaptionPlacement(std::uint8_t value);
  const TDoubleRect& GetCaptionRect() const { return FCaptionRect; }
  // Sends 4096 and drops the caption's layout when the rectangle changed.
  void SetCaptionRect(const TDoubleRect& rel);
  bool GetShowCaption() const { return FShowCaption; }
  // Sends 8 when it changed.
  void SetShowCaption(bool value);
  TVectorText* GetCaptionRenderer() const { return FCaptionRenderer.get(); }
  // The caption measured by the last BuildCaption, in output pixels × 65,536.
  const TFixedRect& GetCaptionExtent() const { return FCaptionExtent; }
  // The caption's box in an output of outputRect's size (starting at 0, 0)
  // for the picture at pictureRect, by the placement (see the source); an
  // unknown placement leaves box as it is.
  virtual void ComputeCaptionBox(const TRect& pictureRect, const TRect& outputRect, TFixedRect& box,
                                 const TFixedRect& extent);
  // The text scale for an output of width × height (that of text objects).
  virtual double GetScaleFactor(std::int32_t width, std::int32_t height);
  // For the picture of pictureRect's size in an output of outputRect's size:
  // the renderer's scale and text (variables replaced), the caption
  // measured in its box and kept as CaptionExtent.
  virtual void BuildCaption(const TRect& pictureRect, const TRect& outputRect);
  // BuildCaption for the bitmap (or the layout rectangle) in outputRect;
  // True and nothing done without a caption shown.
  virtual bool BuildCaptionFor(const TRect& outputRect);

  // --- transition ---
  TTransitionPlugin* GetTransition() const { return FTransition.get(); }
  // Takes ownership; nil for none.
  void SetTransition(TTransitionPlugin* transition) { FTransition.reset(transition); }
  virtual void FreeTransition() { FTransition.reset(); }
  // Sets the transition up for the prepared bitmap at the current position;
  // True without transition.
  virtual bool SetupTransition(TSlideShowPlayerInterface* context);

  // --- sound (ISoundObject) ---
  const std::string& GetSoundFileName() const { return FSoundFileName; }
  // A new name learns the sound's length by opening it once (a sound that
  // does not open leaves the length unknown) and sends 8.
  virtual void SetSoundFileName(const std::string& name);
  virtual bool HasSoundFile() { return !FSoundFileName.empty(); }
  std::string GetResolvedSoundFileName() override { return ResolveFileName(FSoundFileName); }
  // The part's sound; nil without a sound part.
  TSlideShowSound* GetSound() override;
  // The resolved sound file opened on the program's sound system; nil when it
  // does not open.
  TOwnedObject<TSlideShowSound> CreateSound() override;
  // Forwarded to the sound part.
  void StartFade(TSlideShowPlayerInterface* player, std::int32_t volume, std::int32_t duration) override;
  bool HasFileName() override { return HasSoundFile(); }
  void SetSoundFile(const std::string& fileName) override { SetSoundFileName(fileName); }

  std::int32_t SoundLength = -1;
  bool UseSoundLength = true;
  bool DuckMusic = true;
  std::int32_t Volume = 255;
  std::uint8_t EndMode = 1;
  // Stored and copied; the sound part keeps its own.
  std::int32_t FadeOutTime = 1000;

  // --- parts (IComposite) ---
  // A sound object for the sound file (none without one), timed like this
  // object, in a new list.
  TSlideShowObjectList* BuildParts() override;
  virtual void FreeParts();
  TSlideShowObjectList* GetParts() const { return FParts.get(); }
  TSoundSlideShowObject* GetSoundPart() const;

  // --- playing ---
  std::int32_t GetInitializationStageCount() override { return 11; }
  // The picture's stages, and 11 for the transition unless the show plays
  // without transitions.
  void FillInitializationStage(TSlideShowPlayerInterface* target, std::int32_t stage) override;
  // Step 11 sets the transition up; a failure marks the picture as failed.
  bool ExecuteInitializationStep(TBitmap32* source, TSlideShowPlayerInterface* target, std::int32_t key) override;
  // Scales the picture and bakes the caption in (see the source).
  bool PrepareBitmap(const TRect& targetRect, std::int32_t resampler, bool skip,
                     TOwnedObject<TBitmap32Imp>& bmp) override;
  // The transition while it runs, then the prepared picture at its place.
  std::int32_t PlayFrame(TSlideShowPlayerInterface* player, bool drawStatic) override;
  // The picture's, then the transition's run ends, the caption's characters
  // and the run state go.
  void StopPlaying() override;
  void ReleasePlayback() override { FreeParts(); }
  // True while preparation switched the run to alpha blending.
  bool GetCaptionBlends() const { return FCaptionBlends; }

  // --- IVisible ---
  // While a play state exists the prepared picture at the play state's
  // rectangle; else the picture as still, and in the layout designer the
  // caption over it in its box.
  std::int32_t DrawTo(TBitmap32* target, bool preview, bool merge) override;
  // The picture's, then the caption for target; the result is the editor's
  // prepared flag.
  bool PrepareOutput(TBitmap32* target) override;
  // The editor's prepared flag; False without editor.
  bool IsOutputReady() override;
  void ReleaseOutput() override;
  void InvalidateOutput() override { ReleaseOutput(); }
  void UpdateOutput(TBitmap32* target) override;

protected:
  // A TPicTextSoundPreviewEditor when that class is registered, else nil.
  TOwnedObject<TPreviewEditorBase> CreateEditor() override;
  std::uint8_t GetPlayDrawMode() override;

private:
  bool CaptionShown() { return FShowCaption && HasCaption(); }
  TSlideShowProperties* ShowSettings();
  void CaptionChanged(std::uint16_t code) { DoChange(code, nullptr); }
  // The picture placed in an output of outputRect's size, as the caption
  // boxes see it.
  TRect PlacedPicture(const TRect& pictureRect, const TRect& outputRect);
  void ReadTransition(TOrvStreamWinTypes* stream);
  void ReadCaption(TOrvStreamWinTypes* stream);
  void ReadSound(TOrvStreamWinTypes* stream);

  TOwnedObject<TTransitionPlugin> FTransition;
  std::string FCaption;
  std::uint8_t FCaptionPlacement = cpBottom;
  TFixedRect FCaptionExtent{0, 0, 1, 1};
  TDoubleRect FCaptionRect{0.25, 0.25, 0.75, 0.75};
  TOwnedObject<TVectorText> FCaptionRenderer;
  bool FShowCaption = true;
  std::string FSoundFileName;
  TOwnedObject<TSlideShowObjectList> FParts;
  // Run state.
  bool FCaptionBlends = false;
  bool FTransitionReady = false;
};

// Registers the class (as a plug-in and by name) and takes it out again.
void RegisterPicTextSoundCompositeSlideShowObjectClasses();
void UnregisterPicTextSoundCompositeSlideShowObjectClasses();
