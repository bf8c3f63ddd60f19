#pragma once
// The metadata model: tags, tag lists, the container base classes and
// TMetaData, the carrier that a slideshow object keeps for its file.
//
// TMetaData reads no file itself. The metadata kinds register creators in the
// plug-in factory under IMetaDataCreator (MetaDataContainers.h); Load asks
// each of them that accepts the file to add its containers. A container keeps
// the raw data of its kind, so that it can be stored with a document or cache
// and shown again without the file, and builds its tag lists from it on
// demand. Stored containers are interface objects (OrvStreamTools.h) made
// again through the kinds registered under IInterfaceIdent.
//
// No locks: metadata is loaded and read in the main thread, or in a thumbnail
// thread while it holds the program-wide thumbnail lock.

#include "framework/CreateableObject.h"
#include "framework/HasOwnerInt.h"
#include "framework/ImplementingObjectInt.h"
#include "framework/InterfaceImp.h"
#include "framework/OrvStreamTools.h"
#include "framework/vcl/InterfaceList.h"
#include "pictures/MetaDataInt.h"

#include <cstdint>
#include <string>

class TMetaDataTag : public TInterfaceImp, public IMetaDataTag {
  BV_CLASS(TMetaDataTag, TInterfaceImp)
  BV_INTERFACES(TInterfaceImp, IMetaDataTag)
public:
  TMetaDataTag() = default;
  TMetaDataTag(std::string name, std::string value) : FName(std::move(name)), FValue(std::move(value)) {}

  std::string GetName() override { return FName; }
  void SetName(const std::string& name) override { FName = name; }
  std::string GetValue() override { return FValue; }
  void SetValue(const std::string& value) override { FValue = value; }

private:
  std::string FName;
  std::string FValue;
};

// Stored as one sub-chunk: the list name, the tag count (int32) and each
// tag's name and value (strings). Loading appends to the tags present.
class TMetaDataTagList : public TInterfaceList, public IOrvStreamPersistent, public IMetaDataTagList {
  BV_CLASS(TMetaDataTagList, TInterfaceList)
  BV_INTERFACES(TInterfaceList, IOrvStreamPersistent, IMetaDataTagList)
public:
  TMetaDataTagList() = default;
  explicit TMetaDataTagList(std::string name) : FName(std::move(name)) {}

  std::string GetName() override { return FName; }
  void SetName(const std::string& name) override { FName = name; }
  int AddTag(const std::string& name, const std::string& value) override;
  std::string GetValue(const std::string& name) override;

  // Raise on errors of the stream.
  bool SaveToStream(IOrvStream* stream) override;
  bool LoadFromStream(IOrvStream* stream) override;

private:
  std::string FName;
};

IPtr<IMetaDataTagList> NewMetaDataTagList(const std::string& name);

// A container's state.
enum TMetaDataState : std::uint8_t {
  msNotLoaded = 0,
  msHasData = 1,
  msNothingFound = 2,
};

class TMetaDataContainer : public TCreateableObject,
                           public IOrvStreamPersistent,
                           public IImplementingObject,
                           public IMetaDataContainer {
  BV_CLASS(TMetaDataContainer, TCreateableObject)
  BV_INTERFACES(TCreateableObject, IOrvStreamPersistent, IImplementingObject, IMetaDataContainer)
public:
  TMetaDataContainer();

  // The tag value of the first tag list named exactly listName.
  std::string GetValue(const std::string& listName, const std::string& tagName) override;
  std::string GetDisplayValue(const std::string& listName, const std::string& tagName) override;
  // Keeps the name and empties the tag lists; True.
  bool LoadFromFile(const std::string& fileName) override;
  bool SaveToStream(IOrvStream* stream) override = 0;
  bool LoadFromStream(IOrvStream* stream) override = 0;
  // Loads the file first while nothing is loaded.
  IPtr<IInterfaceList> GetTagLists() override;
  // Loads the file while nothing is loaded; True when there is data.
  bool HasData() override;
  bool IsLoaded() override { return FState != msNotLoaded; }

  TObject* GetImplementingObject() override { return this; }

  TMetaDataState GetState() const { return FState; }
  const std::string& GetFileName() const { return FFileName; }

protected:
  IPtr<IInterfaceList> FTagLists;
  TMetaDataState FState = msNotLoaded;
  std::string FFileName;
};

// The base of the concrete containers: the tag lists are built from the raw
// data (Parse) before they are read. A container counts as parsed when it has
// at least one tag list or nothing is loaded yet, so raw data without tags is
// parsed again at every request.
class TParseMetaDataContainer : public TMetaDataContainer {
  BV_CLASS(TParseMetaDataContainer, TMetaDataContainer)
public:
  std::string GetValue(const std::string& listName, const std::string& tagName) override;
  std::string GetDisplayValue(const std::string& listName, const std::string& tagName) override;
  // The tag lists as they stand after loading and parsing: a parse may put a
  // new list in place of the old one.
  IPtr<IInterfaceList> GetTagLists() override;

  bool IsParsed();

protected:
  // Builds the tag lists from the raw data; may raise.
  virtual void Parse() = 0;
  // Parses when needed; an error of the raw data leaves the tag lists empty.
  void EnsureParsed();
  // A new list holding the given tag lists, in place of the current one.
  void ReplaceTagLists(IPtr<IInterfaceList> lists) { FTagLists = std::move(lists); }
};

class TMetaData : public TSwitchableReference, public IHasOwner, public IMetaDataProvider, public IMetaData {
  BV_CLASS(TMetaData, TSwitchableReference)
  BV_INTERFACES(TSwitchableReference, IHasOwner, IMetaDataProvider, IMetaData)
public:
  // Empty, without owner; owned by its maker.
  TMetaData();

  // The described object, not counted; it must answer IFilename for anything to load.
  IPtr<IInterface> GetOwner() override { return FOwner; }
  void SetOwner(IInterface* owner) override { FOwner = owner; }

  bool GetContainer(const TGUID& iid, IPtr<IInterface>& container) override;

  IPtr<IInterfaceList> GetTagLists() override;
  void Load(bool force) override;
  bool HasMetaData() override;
  std::string GetValue(const std::string& listName, const std::string& tagName) override;
  std::string GetDisplayValue(const std::string& listName, const std::string& tagName) override;

  // One sub-chunk: HasMetaData (Boolean), the container count (int32) and each
  // container as an interface object. False after an error, else what the
  // last container's save answered (True without containers).
  bool SaveToStream(IOrvStream* stream);
  // Replaces the containers by the stored ones; they are read only when the
  // owner answers IFilename and the stored Boolean is True. Containers of
  // unknown kinds are skipped. False (and no containers) after an error; the
  // stream then stands behind the block when its length could be read.
  bool LoadFromStream(IOrvStream* stream);
  // A copy made through the stored form, so the file is not read again; its
  // containers are read as for newOwner, and its owner is left nil.
  TMetaData* Clone(IInterface* newOwner);

  // The IMetaDataContainer items, in the order the creators added them.
  IPtr<IInterfaceList> GetContainers() { return FContainers; }

private:
  IPtr<IInterfaceList> FContainers;
  IInterface* FOwner = nullptr;
};
