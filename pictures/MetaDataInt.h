#pragma once
// The metadata of a file as the program's objects carry it: containers of one
// kind each (EXIF, IPTC, JPEG comment, sound tags, file information), made by
// creators registered in the plug-in factory, that turn their raw data into
// named lists of tags (name and value texts).

#include "framework/OrvStreamInt.h"
#include "framework/vcl/Interface.h"
#include "framework/vcl/InterfaceList.h"

#include <string>

struct IMetaDataTag : IInterface {
  BV_GUID(IMetaDataTag, "{700AAEC3-A233-4BBE-8BC6-5FA7C9047DFD}")
  virtual std::string GetName() = 0;
  virtual void SetName(const std::string& name) = 0;
  virtual std::string GetValue() = 0;
  virtual void SetValue(const std::string& value) = 0;
};

// A named list of tags in insertion order. The object also answers
// IInterfaceList, whose entries are the IMetaDataTag items.
struct IMetaDataTagList : IInterface {
  BV_GUID(IMetaDataTagList, "{DA6E2DB0-984F-4588-ACF5-E9352B7A9B93}")
  virtual std::string GetName() = 0;
  virtual void SetName(const std::string& name) = 0;
  // Appends a new tag; answers its index.
  virtual int AddTag(const std::string& name, const std::string& value) = 0;
  // The value of the first tag whose name equals name once blanks are removed
  // from both and both are lower-cased; empty when there is none.
  virtual std::string GetValue(const std::string& name) = 0;
};

// The data of one metadata kind for one file.
struct IMetaDataContainer : IInterface {
  BV_GUID(IMetaDataContainer, "{9E797FD3-39A4-4605-A04F-D975C343B372}")
  // The IMetaDataTagList items, built from the raw data on demand.
  virtual IPtr<IInterfaceList> GetTagLists() = 0;
  virtual bool LoadFromFile(const std::string& fileName) = 0;
  virtual bool SaveToStream(IOrvStream* stream) = 0;
  virtual bool LoadFromStream(IOrvStream* stream) = 0;
  // Loads the file first when nothing was loaded yet.
  virtual bool HasData() = 0;
  virtual bool IsLoaded() = 0;
  // The value of a tag of the first tag list named exactly listName.
  virtual std::string GetValue(const std::string& listName, const std::string& tagName) = 0;
  virtual std::string GetDisplayValue(const std::string& listName, const std::string& tagName) = 0;
};

// The metadata an object carries for its file.
struct IMetaData : IInterface {
  BV_GUID(IMetaData, "{1E9A87BF-7C67-4B0D-ACD4-36355287EA45}")
  // The tag lists of every container in order; nil when there are none.
  virtual IPtr<IInterfaceList> GetTagLists() = 0;
  // (Re)builds the containers for the owner's file; unless force, only when
  // there are none yet.
  virtual void Load(bool force) = 0;
  virtual bool HasMetaData() = 0;
  // The first non-empty answer of the containers, in order.
  virtual std::string GetValue(const std::string& listName, const std::string& tagName) = 0;
  virtual std::string GetDisplayValue(const std::string& listName, const std::string& tagName) = 0;
};

struct IMetaDataProvider : IInterface {
  BV_GUID(IMetaDataProvider, "{B6F96018-6D22-466C-A91B-CE05DF8D4C52}")
  // The first container that answers iid (as that interface), after loading
  // the metadata when there is none yet.
  virtual bool GetContainer(const TGUID& iid, IPtr<IInterface>& container) = 0;
};

// A metadata kind's entry in the plug-in factory. Creator objects also answer
// ICreator (a new creator of the same class) and IInterfaceIdent (the GUID of
// their main container kind).
struct IMetaDataCreator : IInterface {
  BV_GUID(IMetaDataCreator, "{C52E4C66-9EEA-4D3F-8470-7F0F51F13088}")
  virtual bool CanHandle(const std::string& fileName) = 0;
  // Appends one or more containers, each already loaded for the file.
  virtual void AddContainers(const std::string& fileName, IInterfaceList* containers) = 0;
  // A new empty container of the main kind.
  virtual IPtr<IMetaDataContainer> CreateContainer() = 0;
};

// The raw data of the JPEG containers: the EXIF block (APP1 segment data with
// its two length bytes), the IPTC block (APP13 segment data with its two
// length bytes) and the comment, as bytes.
struct IExifDataTarget : IInterface {
  BV_GUID(IExifDataTarget, "{46006408-44A1-45C5-87D8-FDE0C8F3A0BA}")
  virtual void SetExifData(const std::string& block) = 0;
};
struct IExifDataSource : IInterface {
  BV_GUID(IExifDataSource, "{B23738A1-78FA-4414-BC0B-C8511DF4FC18}")
  virtual std::string GetExifData() = 0;
};
struct IIPTCDataTarget : IInterface {
  BV_GUID(IIPTCDataTarget, "{EE93A3B8-9718-45F1-8984-1B17B745512F}")
  virtual void SetIPTCData(const std::string& block) = 0;
};
struct IIPTCDataSource : IInterface {
  BV_GUID(IIPTCDataSource, "{3F88ADCD-8E98-49E0-BE3F-72D3ACBAAD89}")
  virtual std::string GetIPTCData() = 0;
};
struct IJPEGCommentTarget : IInterface {
  BV_GUID(IJPEGCommentTarget, "{09DF9A5C-F0CC-4D66-83A0-F106311E5371}")
  // The comment segment data: its two length bytes are dropped, as is a final zero.
  virtual void SetJPEGComment(const std::string& comment) = 0;
};
struct IJPEGCommentSource : IInterface {
  BV_GUID(IJPEGCommentSource, "{05C02D47-E0FE-49B9-841E-8FD9D1A0BD8C}")
  virtual std::string GetJPEGComment() = 0;
};
