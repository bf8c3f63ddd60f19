#pragma once
// The base of every item of a slideshow document (pictures, texts, sounds,
// collections and so on), the record that limits how its duration scales,
// and the tree path of an object.
//
// Objects are plug-in classes: registered by class name, made by their class
// reference's virtual constructor and copied with Assign. An object is owned
// (not reference-counted): the list that holds it frees it. Interface
// references taken from it must be dropped before it is freed.
//
// Objects belong to the main thread. Whoever must find an object again later
// keeps its serial (ObjectSerials.h), never its address.

#include "framework/CustomTreeInt.h"
#include "framework/InterfacedPlugin.h"
#include "framework/OrvStreamWinTypes.h"
#include "framework/Tools.h"
#include "framework/vcl/OwnedObject.h"
#include "framework/vcl/StringList.h"
#include "pictures/MetaDataImp.h"
#include "slideshow/ObjectSerials.h"
#include "slideshow/SlideShowObjectInterfaces.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>

class TSlideShowDocumentBase;
class TSlideShowObjectList;

// The container type and version of documents, object lists and objects
// stored on their own.
inline constexpr std::int32_t SlideShowFileType = 1281;
inline constexpr std::int32_t SlideShowFileVersion = 778;

// One child index per tree level, top level first. Empty for an object in no
// list.
class TPath : public TIntegerList {
public:
  TPath() = default;
  TPath(std::initializer_list<std::int32_t> indexes);

  friend bool operator==(const TPath& a, const TPath& b);
};

// Limits and options of TSlideShowObject::ScaleDuration. A limit of -1 means
// none.
class TDurationScalingInfo : public TPersistent {
  BV_CLASS(TDurationScalingInfo, TPersistent)
public:
  TDurationScalingInfo() = default;

  // Copies the limits and options; Owner stays, it is the holder's.
  void Assign(TPersistent* source) override;
  // A new info of the same class with the same limits and options, without
  // owner.
  TOwnedObject<TDurationScalingInfo> Clone();

  // The object that holds the info; cleared when that object goes.
  TSlideShowObject* Owner = nullptr;
  std::int32_t MinDuration = -1;
  std::int32_t MaxDuration = -1;
  bool ScaleTransparency = false;
  bool ScaleMovementPath = false;
  bool ScalePanZoom = false;
  bool FollowPrevious = false;
};

// Sender, change code, and the object that caused the change or nil.
using TSlideShowObjectChangeEvent = std::function<void(TObject* sender, std::uint16_t code, TObject* extra)>;

// The class functions of object classes.
struct TSlideShowObjectClass : TPluginClass {
  using TPluginClass::TPluginClass;
  // A new, empty list of the file extensions (without dot) the class opens.
  virtual std::unique_ptr<TStringList> CreateExtensionList() const = 0;
  // The file-dialog filter of the files the class opens; empty when none.
  virtual std::string GetFileFilter() const = 0;
  // True when CreateExtensionList holds ext, letter case ignored.
  virtual bool SupportsExtension(const std::string& ext) const;
};

class TSlideShowObject : public TInterfacedPlugin,
                         public IObjectIdentity,
                         public IMetaDataProvider,
                         public IMetaData,
                         public IActivatable,
                         public ITreeItem,
                         public ISlideShowObject {
public:
  using MetaIntf = TSlideShowObjectClass;
  template <class T, class M>
  struct MetaImpl : TInterfacedPlugin::MetaImpl<T, M> {
    std::unique_ptr<TStringList> CreateExtensionList() const override { return T::CreateExtensionList(); }
    std::string GetFileFilter() const override { return T::GetFileFilter(); }
  };
  BV_CLASS(TSlideShowObject, TInterfacedPlugin)
  BV_INTERFACES(TInterfacedPlugin, IObjectIdentity, IMetaDataProvider, IMetaData, IActivatable, ITreeItem,
                Via<IHasOwner, ITreeItem>, ISlideShowObject)
  friend class TSlideShowObjectList;

public:
  // Active, in no list, with new metadata about itself and a new GUID.
  TSlideShowObject();
  ~TSlideShowObject() override;

  static std::unique_ptr<TStringList> CreateExtensionList();
  static std::string GetFileFilter() { return {}; }

  const TSlideShowObjectClass* SlideShowObjectClassType() const { return ClassTypeAs<TSlideShowObjectClass>(); }

  // --- copying ---
  // Active and the duration-scaling info (a clone, or none). The list the
  // source lies in is not taken over: a copy lies in no list.
  virtual void AssignBase(TSlideShowObject* source);
  // A copy of the source's metadata, about this object.
  virtual void AssignMetaData(TSlideShowObject* source);
  // AssignBase, then AssignMetaData; other sources raise EConvertError.
  void Assign(TPersistent* source) override;
  // Assign; between two collections also the child list, each child copied
  // with Assign (its own children are not copied).
  virtual void AssignWithChildren(TSlideShowObject* source);
  // A new object of this class assigned from this one; the caller owns it.
  virtual TOwnedObject<TSlideShowObject> Clone();
  virtual TOwnedObject<TSlideShowObject> CloneWithChildren();

  // --- duration ---
  // 0 in the base, which has no duration.
  virtual std::int32_t GetDuration() { return 0; }
  virtual void SetDuration(std::int32_t) {}
  virtual bool HasOwnDuration() { return false; }
  virtual TDurationScalingInfo* GetDurationScalingInfo() { return FDurationScalingInfo.get(); }
  // Takes ownership of info and frees the one held before; nothing happens
  // when info is the one held.
  virtual void SetDurationScalingInfo(TDurationScalingInfo* info);
  // Replaces the info held by a new one; answers it.
  virtual TDurationScalingInfo* CreateDurationScalingInfo();
  // The duration times factor, within the limits of the duration-scaling
  // info; with FollowPrevious the previous sibling's (or the parent's)
  // duration. An object without a duration of its own that lies in a
  // document keeps following the default when the result equals it.
  virtual void ScaleDuration(double factor);

  // --- state ---
  // A change fires OnChange with code 16.
  void SetActive(bool value) override;
  bool GetActive() override { return FActive; }
  void SetGuid(const TGUID& guid) override { FObjectGuid = guid; }
  TGUID GetGuid() override { return FObjectGuid; }
  // Stores the list; nothing else (lists adopt objects through this).
  virtual void SetOwnerList(TSlideShowObjectList* list) { FOwnerList = list; }
  TSlideShowObjectList* GetOwnerList() const { return FOwnerList; }
  // The position in the owner list, kept up to date by owning lists.
  std::int32_t GetIndex() const { return FIndex; }
  TMetaData* GetMetaData() const { return FMetaData.get(); }
  // This object's serial; never copied.
  TObjectSerial GetSerial() const { return FSerial.Get(); }

  // Fires OnChange with this object as sender.
  void DoChange(std::uint16_t code, TObject* extra);
  TSlideShowObjectChangeEvent OnChange;

  // --- names and icons ---
  virtual std::string GetCategory();
  // The class's plug-in caption, "ohne Namen" when it has none.
  std::string GetDisplayName() override;
  std::string GetLongDisplayName() override { return GetDisplayName(); }
  // The bitmap resource named like the class in the module of the class;
  // nil when there is none.
  TOwnedObject<TBitmap32Imp> GetIcon() override;
  // The resource of the class name plus "Big", else GetIcon.
  TOwnedObject<TBitmap32Imp> GetBigIcon() override;
  // The same resources as bitmaps of the interface factory.
  void GetIconBitmap(IPtr<IBitmap32>& bitmap) override;
  void GetBigIconBitmap(IPtr<IBitmap32>& bitmap) override;
  // The class's image in the shared 16 × 16 list, added on first request;
  // -1 without icon.
  virtual std::int32_t GetImageIndex();
  // The same in the shared 100 × 100 list.
  virtual std::int32_t GetBigImageIndex();

  // --- storing ---
  // The object's data in the container; False on any error.
  virtual bool WriteData(TOrvStreamWinTypes* stream);
  // Reads what WriteData wrote, as the stream's file version stores it.
  virtual bool ReadData(TOrvStreamWinTypes* stream);
  // WriteData and ReadData inside a plain stream (a header-less container).
  virtual bool SaveToStream(TStream* stream);
  virtual bool LoadFromStream(TStream* stream);

  // --- place in the tree ---
  // Empty when the object lies in no list.
  virtual TPath GetPath();
  // Each index plus one, joined by "." ("2.1"); empty without path.
  virtual std::string GetPathString();
  // The number of ancestor objects; 0 at the top level.
  virtual std::int32_t GetLevel();
  // True when obj is an ancestor; also for nil.
  virtual bool IsChildOf(TSlideShowObject* obj);
  virtual TSlideShowObject* GetPrevious();
  virtual TSlideShowObject* GetNext();
  TSlideShow* GetSlideShow() override;
  // The document part of GetSlideShow.
  TSlideShowDocumentBase* GetDocument();
  // The object whose child list holds this one; nil at the top level.
  TSlideShowObject* GetParentObject();
  // A collection whose child list exists and is not empty.
  bool HasChildren() override;
  // A collection's child list; nil otherwise.
  TSlideShowObjectList* GetChildList();
  // Through the document, or against the program's folder alone.
  std::string ResolveFileName(const std::string& name);

  virtual void LoadMetaData(bool force);

  // ISlideShowObject
  TSlideShowObject* GetObject() override { return this; }

  // ITreeItem: the owner is the owner list.
  IPtr<IInterface> GetOwner() override;
  // Takes a TSlideShowObjectList behind the interface, else none.
  void SetOwner(IInterface* owner) override;
  // A collection's child list, made when missing; nil for other objects.
  IPtr<ITreeItemList> GetOrCreateChildren() override;
  // Empties the child list when there is one.
  void FreeChildren() override;
  IPtr<ITreeItemList> GetChildren() override;
  TObject* GetImplementingObject() override { return this; }

  // IMetaDataProvider, IMetaData: the object's metadata.
  bool GetContainer(const TGUID& iid, IPtr<IInterface>& container) override;
  IPtr<IInterfaceList> GetTagLists() override { return FMetaData->GetTagLists(); }
  void Load(bool force) override { LoadMetaData(force); }
  bool HasMetaData() override { return FMetaData->HasMetaData(); }
  std::string GetValue(const std::string& listName, const std::string& tagName) override;
  std::string GetDisplayValue(const std::string& listName, const std::string& tagName) override;

protected:
  // Scales the time axes of the object's curves by factor, as the options of
  // info ask (movement path, pan and zoom, transparency). Objects without
  // curves have nothing to scale.
  virtual void ScaleCurves(const TDurationScalingInfo& info, float factor);

private:
  // The identity other objects and threads keep.
  TObjectSerialHolder FSerial{this};
  TSlideShowObjectList* FOwnerList = nullptr;
  bool FActive = true;
  std::int32_t FIndex = 0;
  TOwnedObject<TDurationScalingInfo> FDurationScalingInfo;
  TOwnedObject<TMetaData> FMetaData;
  TGUID FObjectGuid;
};

// For classes that implement an interface derived from ISlideShowObject
// (ICollection, IPlayable, ...): they reach its eight methods on a second
// path, and answer them there as on the first. A class that overrides one of
// the eight itself writes the others out instead.
#define BV_SLIDESHOW_OBJECT_METHODS                                                            \
public:                                                                                        \
  TSlideShowObject* GetObject() override { return Inherited::GetObject(); }                    \
  TSlideShow* GetSlideShow() override { return Inherited::GetSlideShow(); }                    \
  std::string GetDisplayName() override { return Inherited::GetDisplayName(); }               \
  std::string GetLongDisplayName() override { return Inherited::GetLongDisplayName(); }        \
  TOwnedObject<TBitmap32Imp> GetIcon() override { return Inherited::GetIcon(); }               \
  TOwnedObject<TBitmap32Imp> GetBigIcon() override { return Inherited::GetBigIcon(); }         \
  void GetIconBitmap(IPtr<IBitmap32>& bitmap) override { Inherited::GetIconBitmap(bitmap); }    \
  void GetBigIconBitmap(IPtr<IBitmap32>& bitmap) override { Inherited::GetBigIconBitmap(bitmap); } \
                                                                                               \
private:

// The captions of the registered slideshow-object plug-in classes whose
// objects support iid, each enclosed in quote and joined by separator, in
// registry order; the Except form leaves out the classes that also support
// excluded. The registry's instance of each class answers for it.
std::string GetObjectPluginNames(const TGUID& iid, const std::string& separator, const std::string& quote);
std::string GetObjectPluginNamesExcept(const TGUID& iid, const TGUID& excluded, const std::string& separator,
                                       const std::string& quote);
// As GetObjectPluginNames, leaving out excludedClass and its descendants.
std::string GetObjectPluginNamesExceptClass(const TGUID& iid, const TClass* excludedClass,
                                            const std::string& separator, const std::string& quote);
