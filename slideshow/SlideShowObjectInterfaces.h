#pragma once
// The interfaces through which the rest of the program sees slideshow
// objects. Most belong to one family of GUIDs,
// {82715B8F-3BE1-4E73-A42E-000000000xxx}, told apart by the last three digits.
//
// Every interface of the family is declared here with its GUID and parent,
// so every module names it the same; an interface whose methods take types
// of object classes that are not part of this library yet gains its methods
// together with the classes that implement it.
//
// An interface derived from ISlideShowObject starts with its eight methods.
// A class that implements one besides ISlideShowObject itself has two paths
// to those eight, and answers them on both with
// BV_SLIDESHOW_OBJECT_METHODS (SlideShowObject.h).

#include "framework/Bitmap32Int.h"
#include "framework/FileNameInt.h"
#include "framework/vcl/Font.h"
#include "framework/vcl/Interface.h"
#include "framework/vcl/OwnedObject.h"
#include "pictures/Bitmap32Imp.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TClass;
class TOrvStream;
class TRectList;
class TSlideShow;
class TSlideShowObject;
class TSlideShowObjectEvent;
class TSlideShowObjectEventList;
class TSlideShowObjectInitializationList;
class TSlideShowSound;
class TSlideShowObjectList;
class TSlideShowPlayerInterface;
class TThumbnailHelper;
class TThumbnailInfo;
class TTimeToIntegerValue;
class TTimeToRectValue;

// The object's GUID, which identifies it across files and copies.
struct IObjectIdentity : IInterface {
  BV_GUID(IObjectIdentity, "{D47830BC-5216-4DA9-AC11-A280AD913DE6}")
  virtual void SetGuid(const TGUID& guid) = 0;
  virtual TGUID GetGuid() = 0;
};

// Objects that can be switched off without being removed.
struct IActivatable : IInterface {
  BV_GUID(IActivatable, "{5EA45734-4E9F-4ECD-A18F-7D9C63ABA461}")
  virtual void SetActive(bool value) = 0;
  virtual bool GetActive() = 0;
};

struct ISlideShowObject : IInterface {
  BV_GUID(ISlideShowObject, "{82715B8F-3BE1-4E73-A42E-000000000100}")
  virtual TSlideShowObject* GetObject() = 0;
  // The document that holds the object; nil when it lies in none.
  virtual TSlideShow* GetSlideShow() = 0;
  virtual std::string GetDisplayName() = 0;
  virtual std::string GetLongDisplayName() = 0;
  // New bitmaps the caller owns; nil when the class has no icon.
  virtual TOwnedObject<TBitmap32Imp> GetIcon() = 0;
  virtual TOwnedObject<TBitmap32Imp> GetBigIcon() = 0;
  virtual void GetIconBitmap(IPtr<IBitmap32>& bitmap) = 0;
  virtual void GetBigIconBitmap(IPtr<IBitmap32>& bitmap) = 0;
};

// Timing, play state, preparation stages and events of objects that take
// time in a show.
//
// Play states: 0 idle, 1 started (queued by the player), 2 playing, 3
// finished by itself, 4 finished by the player. Preparation runs in stages
// of steps (PlayableSlideShowObject.h); stage -2 is done.
struct IPlayable : ISlideShowObject {
  BV_GUID(IPlayable, "{82715B8F-3BE1-4E73-A42E-000000000110}")
  // Draws or plays the object at the player's show time (drawStatic: also
  // into the player's static layer); answers the milliseconds until the
  // object wants its next frame, -1 for none.
  virtual std::int32_t PlayFrame(TSlideShowPlayerInterface* player, bool drawStatic) = 0;
  // State 3 or 4.
  virtual bool IsFinished() = 0;
  virtual void Finish() = 0;
  virtual std::uint8_t GetPlayState() = 0;
  // A preparation list exists and its stage is -2.
  virtual bool IsInitialized() = 0;
  virtual std::int32_t InitializationHook() = 0;
  // The steps of the current stage; nil before preparation began.
  virtual TSlideShowObjectInitializationList* GetInitializationList() = 0;
  // Moves to the next stage; True when none remains.
  virtual bool NextInitializationStage() = 0;
  // Makes the preparation list when missing and fills the steps of stage.
  virtual void BeginInitializationStage(TSlideShowPlayerInterface* target, std::int32_t stage) = 0;
  // Runs the step of key for the output bitmap source; True on success.
  virtual bool ExecuteInitializationStep(TBitmap32* source, TSlideShowPlayerInterface* target, std::int32_t key) = 0;
  // Runs every stage; True when the object ends prepared.
  virtual bool Initialize(TBitmap32* source, TSlideShowPlayerInterface* target) = 0;
  // Drops the preparation, state 0, re-arms timer events.
  virtual void StopPlaying() = 0;
  // Frees what playing left (part objects of composites).
  virtual void ReleasePlayback() = 0;
  virtual void MarkStarted() = 0;
  virtual std::int32_t GetStartTime() = 0;
  virtual void SetStartTime(std::int32_t value) = 0;
  virtual std::int32_t GetStartOffset() = 0;
  virtual void SetStartOffset(std::int32_t value) = 0;
  // Positions a playing object at a moment of the show (ms).
  virtual void SeekTo(std::int64_t showTime) = 0;
  // The start in ms from the start of the show; -1 when it does not play.
  virtual std::int32_t ComputeStartTime() = 0;
  virtual void SetPlayerData(std::int32_t value) = 0;
  virtual std::int32_t GetPlayerData() = 0;
  // Nil when the object has none.
  virtual TSlideShowObjectEventList* GetEvents() = 0;
  // The event list, made when missing.
  virtual TSlideShowObjectEventList* CreateEvents() = 0;
  // The first event of exactly eventClass; False and nil when none.
  virtual bool FindEvent(const TClass* eventClass, TSlideShowObjectEvent*& event) = 0;
  // The event classes an editor may add to the object.
  virtual std::vector<const TClass*> GetEventClasses() = 0;
  // Executes the event's actions in order.
  virtual void RunEventActions(TSlideShowPlayerInterface* player, TSlideShowObjectEvent* event) = 0;
  // The player's number for the object in play order; never stored.
  virtual void SetPlayOrder(std::int32_t value) = 0;
  virtual std::int32_t GetPlayOrder() = 0;
};

// Objects that draw into the player's frame: dirty rectangles, draw flag.
struct IVisible : ISlideShowObject {
  BV_GUID(IVisible, "{82715B8F-3BE1-4E73-A42E-000000000170}")
  // The rectangles the object changed in its last frame; nil when it never
  // drew.
  virtual TRectList* GetDirtyRects() = 0;
  // Draws the object's still picture into target, scaled to target's size.
  virtual std::int32_t DrawTo(TBitmap32* target, bool preview, bool merge) = 0;
  // Prepares what DrawTo needs for target's size; False when the object
  // cannot be drawn.
  virtual bool PrepareOutput(TBitmap32* target) = 0;
  virtual void ReleaseOutput() = 0;
  // The object's layout changed: adapt what was prepared for target.
  virtual void UpdateOutput(TBitmap32* target) = 0;
  virtual bool IsOutputReady() = 0;
  // The output's size changed: what was prepared no longer fits.
  virtual void InvalidateOutput() = 0;
  // True when what lies behind the object must be drawn first for an output
  // of that size.
  virtual bool NeedsBackground(std::int32_t width, std::int32_t height) = 0;
  virtual void SetDrawFlag(bool value) = 0;
  virtual bool GetDrawFlag() = 0;
};

// What an object reads from its file to prepare its output, read away from
// the object. A reading touches nothing of the object, so it may run in any
// thread and outlive the object.
class TOutputReading {
public:
  virtual ~TOutputReading() = default;
  virtual void Read() = 0;
  // Reads the same as other would (the same kind, from the same input):
  // one may stand for the other. None does by default.
  virtual bool SameAs(const TOutputReading&) const { return false; }
};

// Objects whose output preparation reads a file that may take long: a
// preview reads it in a worker thread and prepares the output with what was
// read, so the window never waits for the file. Main thread.
struct IOutputReading : IInterface {
  BV_GUID(IOutputReading, "{F4C11ED9-5C4D-4EC9-BA1B-EEC3881E902E}")
  // The reading PrepareOutput would do now; nil when it would read nothing
  // (PrepareOutput is then called as it is).
  virtual std::unique_ptr<TOutputReading> CreateOutputReading() = 0;
  // PrepareOutput with what one of this object's readings read: a reading
  // that failed leaves the object as one whose file could not be loaded.
  virtual bool PrepareOutputFrom(TOutputReading& reading, TBitmap32* target) = 0;
  // The size a prepared output of a vector drawing (a metafile) is drawn
  // again at to show sharp in target, where it shows at another size than
  // it was drawn at; false when it needs no new drawing.
  virtual bool GetOutputRedrawSize(TBitmap32* target, std::int32_t& width, std::int32_t& height) = 0;
  // The reading that draws the output again at that size; nil for none.
  virtual std::unique_ptr<TOutputReading> CreateOutputRedrawing(std::int32_t width, std::int32_t height) = 0;
  // The output takes what one of its redrawings drew when target still asks
  // for that drawing; false, and nothing changes, otherwise.
  virtual bool TakeOutputRedrawing(TOutputReading& redrawing, TBitmap32* target) = 0;
};

// An object's keywords.
struct IKeywords : IInterface {
  BV_GUID(IKeywords, "{49B09FCB-3850-47EF-A3F4-4EC1443967CE}")
  virtual std::string GetKeywords() = 0;
  virtual void SetKeywords(const std::string& value) = 0;
};

// The object's movement path curve.
struct IMovementPath : IVisible {
  BV_GUID(IMovementPath, "{82715B8F-3BE1-4E73-A42E-000000000171}")
  virtual TTimeToRectValue* GetMovementPath() = 0;
  // Tells the object that its path was edited.
  virtual void NotifyMovementPath() = 0;
  // Empties the key list.
  virtual void ClearMovementPath() = 0;
  // One key at time 0 for the whole output.
  virtual void ResetMovementPath() = 0;
};

// The object's transparency curve.
struct ITransparencyCurve : IVisible {
  BV_GUID(ITransparencyCurve, "{82715B8F-3BE1-4E73-A42E-000000000174}")
  // Opacity 0..255 over the object's time; nil means 255 throughout.
  virtual TTimeToIntegerValue* GetTransparencyCurve() = 0;
  // Makes the curve when there is none; answers it.
  virtual TTimeToIntegerValue* CreateTransparencyCurve() = 0;
  virtual void FreeTransparencyCurve() = 0;
};

// An object with children. The child list is owned by the collection.
struct ICollection : ISlideShowObject {
  BV_GUID(ICollection, "{82715B8F-3BE1-4E73-A42E-000000000180}")
  // Nil while the collection has none.
  virtual TSlideShowObjectList* GetChildList() = 0;
  // Makes the child list when it is missing; answers it.
  virtual TSlideShowObjectList* CreateChildList() = 0;
};

// Marker: the children of such a collection all start with it, each at its
// own start offset.
struct IParallelCollection : IInterface {
  BV_GUID(IParallelCollection, "{82715B8F-3BE1-4E73-A42E-000000000181}")
};

// Marker: below such a collection the start time adds nothing further.
struct IUntimedCollection : IInterface {
  BV_GUID(IUntimedCollection, "{82715B8F-3BE1-4E73-A42E-000000000183}")
};

// Builds the part objects that play a composite object.
struct IComposite : IInterface {
  BV_GUID(IComposite, "{82715B8F-3BE1-4E73-A42E-000000000184}")
  // Frees the parts built before and makes them again for a play; the list
  // belongs to the object (until its next build or ReleasePlayback).
  virtual TSlideShowObjectList* BuildParts() = 0;
};

// The property frame of an object.
struct IObjectPropertyFrame : ISlideShowObject {
  BV_GUID(IObjectPropertyFrame, "{82715B8F-3BE1-4E73-A42E-0000000001A2}")
  virtual std::int32_t PropertyFrameHook() = 0;
  virtual std::string GetPropertyFrameClassName() = 0;
};

// Sound settings, sound creation, fades and the sound file of an object.
struct ISoundObject : ISlideShowObject {
  BV_GUID(ISoundObject, "{82715B8F-3BE1-4E73-A42E-0000000001B0}")
  // The sound opened for playing; nil when there is none.
  virtual TSlideShowSound* GetSound() = 0;
  // A new sound opened on the object's file; nil when it does not open.
  virtual TOwnedObject<TSlideShowSound> CreateSound() = 0;
  // Fades the object's own sound to volume over duration ms.
  virtual void StartFade(TSlideShowPlayerInterface* player, std::int32_t volume, std::int32_t duration) = 0;
  virtual bool HasFileName() = 0;
  virtual std::string GetFileName() = 0;
  virtual void SetSoundFile(const std::string& fileName) = 0;
};

// A second interface of sound objects, outside the family; its two methods
// answer 0.
struct ISoundObject2 : ISlideShowObject {
  BV_GUID(ISoundObject2, "{8B694A45-C777-43AA-B61B-515F710D44D7}")
  virtual std::int32_t GetReserved1() = 0;
  virtual std::int32_t GetReserved2() = 0;
};

// An object's thumbnail: made (possibly in a thumbnail thread), stored with
// the document, freed by it.
struct IThumbnail : IInterface {
  BV_GUID(IThumbnail, "{82715B8F-3BE1-4E73-A42E-0000000001E1}")
  virtual bool CanHaveThumbnail() = 0;
  virtual bool IsStillPicture() = 0;
  // The thumbnail fitted into Width × Height when both are given (a new
  // bitmap the caller owns); nil when there is none.
  virtual TOwnedObject<TBitmap32Imp> GetThumbnailBitmap(std::int32_t width, std::int32_t height) = 0;
  // The same as an interface.
  virtual void GetThumbnailInterface(std::int32_t width, std::int32_t height, IPtr<IBitmap32>& bitmap) = 0;
  // The data stay; they only no longer count as current.
  virtual void InvalidateThumbnail() = 0;
  // Makes the thumbnail for the settings in info; True on success.
  virtual bool MakeThumbnail(TThumbnailInfo* info) = 0;
  // True when the thumbnail held fits the settings in info.
  virtual bool IsThumbnailValid(TThumbnailInfo* info) = 0;
  virtual bool HasThumbnail() = 0;
  // The thumbnail data, made on the first call; owned by the object.
  virtual TThumbnailHelper* GetThumbnailData() = 0;
  // One sub-chunk with the thumbnail data (empty without data).
  virtual bool WriteThumbnail(TOrvStream* stream) = 0;
  virtual bool ReadThumbnail(TOrvStream* stream) = 0;
  virtual void FreeThumbnail() = 0;
  // The tick of the thumbnail data's last make, load or copy; makes the
  // data when there are none.
  virtual std::uint32_t GetThumbnailLastUsed() = 0;
  // True when the thumbnail may be made outside the main thread.
  virtual bool CanMakeThumbnailInThread() = 0;
};

// A plug-in that contributes a settings object to every new document.
struct IPropertiesClassProvider : IInterface {
  BV_GUID(IPropertiesClassProvider, "{82715B8F-3BE1-4E73-A42E-0000000001F0}")
  // The class of the settings object (a TProperties class).
  virtual const TClass* GetPropertiesClass() = 0;
  virtual std::string GetPropertiesCaption() = 0;
};

// A text object's text and font.
struct IFontObject : ISlideShowObject {
  BV_GUID(IFontObject, "{82715B8F-3BE1-4E73-A42E-000000000214}")
  // Whether the object shows a text (a composite object may show none).
  virtual bool HasText() = 0;
  // The font of the text, owned by the object.
  virtual TFont* GetFont() = 0;
};

// The file names of picture objects; adds the names that are pictures.
struct IPictureFilename : IFilename {
  BV_GUID(IPictureFilename, "{82715B8F-3BE1-4E73-A42E-000000000215}")
  // The resolved names in a new list (empty when the file is not found).
  virtual IPtr<IStringList> GetResolvedFileNames() = 0;
};
