#pragma once
// The slideshow document: what the browser holds for a folder, what players
// play and what views edit. It owns the show's settings (a settings list),
// the tree of slideshow objects, the change list views read after each edit,
// the undo list, the extra data of its file and a link list.
//
// The main application owns its current document; plug-ins get it as a
// counted interface (a clone through ICloneable). Documents belong to the
// main thread.

#include "framework/CloneableInt.h"
#include "framework/CustomTreeInt.h"
#include "framework/ExtraData.h"
#include "framework/FileNameInt.h"
#include "framework/HasOwnerInt.h"
#include "framework/InterfaceImp.h"
#include "framework/OrvStreamWinTypes.h"
#include "framework/PropertiesList.h"
#include "framework/vcl/NotifyEvent.h"
#include "framework/vcl/OwnedObject.h"
#include "framework/vcl/StringList.h"
#include "slideshow/ObjectSerials.h"
#include "slideshow/SlideShowDocumentBase.h"
#include "slideshow/SlideShowDocumentInterfaces.h"
#include "slideshow/SlideShowObjectLinks.h"
#include "slideshow/SlideShowObjectList.h"
#include "slideshow/SlideShowUndoList.h"
#include "slideshow/UpdateList.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class TSlideShowProperties;
class TSlideShowInfoProperties;
class TThumbnailProperties;
class TSlideShowLogoProperties;
class TMusicProperties;

// Chunks of a document besides those of its object lists.
inline constexpr std::int32_t SlideShowSettingsChunk = 1040;
inline constexpr std::int32_t SlideShowThumbnailChunk = 1027;
inline constexpr std::int32_t SlideShowExtraDataChunk = 1280;

// The oldest document version this reader takes; older files are imported.
inline constexpr std::int32_t OldestSlideShowFileVersion = 768;

// Flags ReadSlideShow answers.
enum TSlideShowReadFlag : std::int32_t {
  rsComplete = 1,       // every chunk was read
  rsOlderFormat = 2,    // older than version 768: nothing read, to be imported
  rsNewerVersion = 4,   // written by a newer version; read all the same
  rsUnknownClasses = 16 // objects of unknown classes were left out
};

// The duration of objects without their own while the document has no
// general settings to say otherwise.
inline constexpr std::int32_t StandardDefaultDuration = 5000;

// Handlers of the extra-data block: the document and the nested container
// of the block.
using TSlideShowExtraDataEvent = std::function<void(TObject* sender, TOrvStreamWinTypes* stream)>;

class TSlideShow : public TSwitchableReference,
                   public TSlideShowDocumentBase,
                   public IModified,
                   public IReferencedFiles,
                   public ISlideShowDocument,
                   public ISlideShowInfo,
                   public IFilename,
                   public ICloneable,
                   public ISlideShowSelf,
                   public IHasOwner,
                   public ITree {
  BV_CLASS(TSlideShow, TSwitchableReference)
  BV_INTERFACES(TSwitchableReference, IModified, IReferencedFiles, ISlideShowDocument,
                Via<ISlideShowDocument1, ISlideShowDocument>, ISlideShowInfo, IFilename, ICloneable, ISlideShowSelf,
                IHasOwner, ITree)
public:
  // Empty: the standard settings, those plug-ins contribute, no objects.
  TSlideShow();
  ~TSlideShow() override;

  // --- events ---
  TNotifyEvent OnFileNameChanged;
  TNotifyEvent OnModifiedChanged;
  // Fired by every SetModified call.
  TNotifyEvent OnModify;
  // Fired after an object change was recorded, and by NotifyChange.
  TNotifyEvent OnChange;
  // Lets the application add chunks to the extra-data block when writing.
  TSlideShowExtraDataEvent OnWriteExtraData;
  // Hands the application the extra-data block when reading: it consumes the
  // chunks it knows and passes the others to the stream's DoUnknownChunk,
  // which keeps them to be written again. Without a handler the block is not
  // read.
  TSlideShowExtraDataEvent OnReadExtraData;

  // --- parts ---
  TSlideShowObjectList* Objects() const { return FObjects.get(); }
  TPropertiesList* PropertiesList() const { return FPropertiesList.get(); }
  TSlideShowObjectLinkList* Links() const { return FLinks.get(); }
  TUpdateList* Changes() const { return FChanges.get(); }
  TSlideShowUndoList* UndoList() const { return FUndoList.get(); }
  TExtraData* ExtraData() const { return FExtraData.get(); }
  // The standard settings; nil while their class is not registered.
  TSlideShowProperties* SlideShowProperties() const { return FSlideShowProperties; }
  TMusicProperties* MusicProperties() const { return FMusicProperties; }
  TSlideShowInfoProperties* InfoProperties() const { return FInfoProperties; }
  TThumbnailProperties* ThumbnailProperties() const { return FThumbnailProperties; }
  TSlideShowLogoProperties* LogoProperties() const { return FLogoProperties; }
  std::int32_t UpdateLock() const { return FUpdateLock; }
  TObjectSerial GetSerial() const { return FSerial.Get(); }

  // --- the document seam of the object tree ---
  TSlideShow* GetSlideShow() override { return this; }
  TSlideShowObjectList* GetObjects() override { return FObjects.get(); }
  // Sets Modified; unless updates are locked, records the change (kind 0,
  // sender extra, the object's path) and fires OnChange.
  void ObjectChanged(TObject* obj, std::uint16_t code, TObject* extra) override;
  // The general settings' default duration.
  std::int32_t GetDefaultDuration() override;
  // Resolved against the folder of the document's file, then the program's
  // folder; names beginning with "?" (entries of a packed container) and the
  // empty name come back unchanged.
  std::string ResolveFileName(const std::string& name) override;
  int AddChange(TObject* sender, TSlideShowObject* obj, const TPath* path, std::uint16_t code,
                std::uint8_t kind) override;
  void DeleteChange(int index) override;
  void BeginUndoStep(const std::string& caption, std::int32_t kind) override;
  void RecordInUndoStep(TSlideShowObject* obj, bool withChildren) override;
  void RememberUndoPath(TSlideShowObject* obj) override;
  void ForgetUndoPath() override;
  void RecordUndoMove(TSlideShowObject* obj) override;
  void EndUndoStep() override;
  void CancelUndoStep() override;

  // --- virtual operations ---
  virtual std::int32_t CountAll();
  // The durations of the active top-level objects (children of collections
  // are not added), plus the music's fade-out at the end when there is music.
  std::int64_t GetTotalDuration() override;
  // A deep copy: file name and modified flag (without events), the settings,
  // and every object with the children of collections.
  virtual void Assign(TSlideShow* source);
  virtual void BeginUpdate();
  // Never below 0; fires nothing.
  virtual void EndUpdate();
  virtual void ClearChanges();
  // Inside an update bracket, one change record per object of the tree:
  // sender the document, the kind and code given, no path.
  virtual void MarkAllChanged(std::uint8_t kind, std::uint16_t code);
  // Every object's Index becomes its position, through the whole tree.
  virtual void Renumber();
  virtual void Modify() { SetModified(true); }
  // Depth first; nil gives the first object.
  virtual TSlideShowObject* GetNextObject(TSlideShowObject* obj);
  virtual TSlideShowObject* GetPreviousObject(TSlideShowObject* obj);
  // A new document of this class holding a copy of this one.
  virtual TOwnedObject<TSlideShow> CloneDocument();
  void FreeAllThumbnails() override;
  // A new list that owns nothing and has no owner: every object, depth first.
  virtual TOwnedObject<TSlideShowObjectList> GetFlatList();

  // --- storing (the container form of a document) ---
  // The chunks of the document; True only when all were written.
  virtual bool WriteSlideShow(TOrvStreamWinTypes* stream);
  // A new container of file type 1281, version 778 around the stream; False
  // on any error.
  virtual bool SaveToStream(TStream* stream);
  // Writes the document into the file. The old file is replaced only when
  // everything was written; the document's file name stays.
  bool SaveSlideShowToFile(const std::string& fileName) override;
  // Reads a document's chunks into this one; answers TSlideShowReadFlag bits.
  virtual std::int32_t ReadSlideShow(TOrvStreamWinTypes* stream);
  // ReadSlideShow of a container over the stream; 0 on any error.
  virtual std::int32_t LoadFromStream(TStream* stream);

  // --- other operations ---
  // Reads the file; when it was read completely the document takes its name.
  // 0 when the file cannot be opened.
  std::int32_t LoadFromFile(const std::string& fileName);
  void SetFileName(const std::string& name) override;
  std::string GetFileName() override { return FFileName; }
  // Fires OnModify, then OnModifiedChanged when the flag changes.
  void SetModified(bool value);
  bool GetModified() override { return FModified; }
  void SetModifiedFlag(bool value) override { FModified = value; }
  // OnChange, unless updates are locked.
  void NotifyChange();
  bool ContainsObject(TSlideShowObject* obj);
  std::int32_t GetObjectStartTime(TSlideShowObject* obj) override;
  std::string GetLogoFileName() override;
  // Removes and frees every inactive object of the tree.
  void RemoveInactiveObjects() override;
  // Every level of the tree in random order (the program's random generator).
  void ShuffleObjects();
  // Keeps the data of the chunk whose header was just read.
  void AddExtraData(const TChunkHeader& header, TOrvStream* stream);
  // The document's file, then those of the settings, then those of the
  // objects (depth first); no duplicates, no empty names.
  TOwnedObject<TStringList> GetAllFileNameList();
  void ReplaceFileNameEverywhere(const std::string& oldName, const std::string& newName) override;
  void SetDefaultDuration(std::int32_t value) override;
  IPtr<IDataContainerObject> CreateDataContainer() override;

  // --- interfaces ---
  IPtr<IStringList> GetAllFileNames() override;
  std::string GetInfoText0() override;
  std::string GetInfoText1() override;
  std::string GetInfoText2() override;
  std::string GetInfoText3() override;
  void SetInfoText0(const std::string& value) override;
  void SetInfoText1(const std::string& value) override;
  void SetInfoText2(const std::string& value) override;
  void SetInfoText3(const std::string& value) override;
  IPtr<IStringList> GetFileNames() override;
  void ReplaceFileName(const std::string& oldName, const std::string& newName) override;
  IPtr<IStringList> GetStoredFileNames() override { return GetFileNames(); }
  std::string GetSortFileName() override { return FFileName; }
  void SetStoredFileName(const std::string&) override {}
  bool IsDocumentFile() override { return true; }
  // A counted copy.
  IPtr<IInterface> Clone() override;
  TSlideShow* GetSlideShowSelf() override { return this; }
  IPtr<IInterface> GetOwner() override { return FOwner; }
  void SetOwner(IInterface* owner) override { FOwner = IPtr<IInterface>(owner); }
  IPtr<ITreeItemList> GetItems() override;
  TObject* GetImplementingObject() override { return this; }
  // A new, empty, owning object list that belongs to no document.
  IPtr<ITreeItemList> CreateItemList() override;

private:
  // The settings chunks; False at the first that fails.
  bool WriteSettings(TOrvStreamWinTypes* stream);
  // One thumbnail chunk per object that can have one, depth first.
  bool WriteThumbnails(TOrvStreamWinTypes* stream, TSlideShowObjectList* list);
  void WriteExtraData(TOrvStreamWinTypes* stream);
  void ReadSettingsChunk(TOrvStreamWinTypes* stream, std::int64_t chunkEnd);
  void ReadThumbnailChunk(TOrvStreamWinTypes* stream, std::int64_t chunkEnd);
  void ReadExtraData(TOrvStreamWinTypes* stream, std::int64_t chunkEnd);
  // Adds the five standard settings whose classes are registered, then those
  // plug-ins contribute.
  void CreateSettings();
  // Finds the standard settings in the list again and gives the music and
  // logo settings this document.
  void ConnectSettings();
  void ShuffleLevel(TSlideShowObjectList* list);

  TObjectSerialHolder FSerial{this};
  TOwnedObject<TExtraData> FExtraData;
  TOwnedObject<TPropertiesList> FPropertiesList;
  TOwnedObject<TSlideShowObjectList> FObjects;
  TOwnedObject<TSlideShowObjectLinkList> FLinks;
  std::unique_ptr<TUpdateList> FChanges;
  TOwnedObject<TSlideShowUndoList> FUndoList;
  TSlideShowProperties* FSlideShowProperties = nullptr;
  TMusicProperties* FMusicProperties = nullptr;
  TSlideShowInfoProperties* FInfoProperties = nullptr;
  TThumbnailProperties* FThumbnailProperties = nullptr;
  TSlideShowLogoProperties* FLogoProperties = nullptr;
  std::string FFileName;
  bool FModified = false;
  std::int32_t FUpdateLock = 0;
  IPtr<IInterface> FOwner;
};
