#pragma once
// The interfaces through which plug-ins and views see a slideshow document.

#include "framework/StringListInt.h"
#include "framework/vcl/Interface.h"

#include <cstdint>
#include <string>

class TSlideShow;
class TSlideShowObject;

// Whether a document has unsaved changes.
struct IModified : IInterface {
  BV_GUID(IModified, "{59E0F97A-D243-4AD9-B988-8F9987FD9626}")
  virtual bool GetModified() = 0;
};

// Every file a document refers to, and renaming one of them everywhere.
struct IReferencedFiles : IInterface {
  BV_GUID(IReferencedFiles, "{993B1F39-BA93-418E-90E6-E650F255846A}")
  // A new list without duplicates and without empty names.
  virtual IPtr<IStringList> GetAllFileNames() = 0;
  virtual void ReplaceFileNameEverywhere(const std::string& oldName, const std::string& newName) = 0;
};

// A slideshow object that carries data of a plug-in, which the document never
// stores.
struct IDataContainerObject : IInterface {
  BV_GUID(IDataContainerObject, "{532D0856-0B55-4F53-B4C7-0A8A9D8A534D}")
  virtual void SetData(IInterface* data) = 0;
  virtual IPtr<IInterface> GetData() = 0;
};

// The document's operations for plug-ins. Older plug-ins ask for it under
// this GUID; ISlideShowDocument answers with the same table.
struct ISlideShowDocument1 : IInterface {
  BV_GUID(ISlideShowDocument1, "{366FA058-2FB6-4394-B399-AE58C3A8272C}")
  // Writes the document into the file; True on success. The document's file
  // name stays.
  virtual bool SaveSlideShowToFile(const std::string& fileName) = 0;
  virtual void FreeAllThumbnails() = 0;
  virtual void RemoveInactiveObjects() = 0;
  virtual std::int32_t GetDefaultDuration() = 0;
  virtual void SetDefaultDuration(std::int32_t value) = 0;
  virtual bool GetModified() = 0;
  // Stores the flag without the modify events.
  virtual void SetModifiedFlag(bool value) = 0;
  virtual std::string GetFileName() = 0;
  virtual void SetFileName(const std::string& name) = 0;
  // A new data-container object, not yet in any list.
  virtual IPtr<IDataContainerObject> CreateDataContainer() = 0;
  virtual std::int64_t GetTotalDuration() = 0;
  virtual std::string GetLogoFileName() = 0;
  // The object's start time in ms; -1 when it is not playable.
  virtual std::int32_t GetObjectStartTime(TSlideShowObject* obj) = 0;
};

struct ISlideShowDocument : ISlideShowDocument1 {
  BV_GUID(ISlideShowDocument, "{55692440-FE03-4361-A181-C2E22F17427A}")
};

// The four info texts of a document's info settings.
struct ISlideShowInfo : IInterface {
  BV_GUID(ISlideShowInfo, "{FAE93656-0F9B-453F-838E-AA48DD39CF2D}")
  virtual std::string GetInfoText0() = 0;
  virtual std::string GetInfoText1() = 0;
  virtual std::string GetInfoText2() = 0;
  virtual std::string GetInfoText3() = 0;
  virtual void SetInfoText0(const std::string& value) = 0;
  virtual void SetInfoText1(const std::string& value) = 0;
  virtual void SetInfoText2(const std::string& value) = 0;
  virtual void SetInfoText3(const std::string& value) = 0;
};

// The document's descriptive texts, which the text variables show.
struct IDocumentMetaData : IInterface {
  BV_GUID(IDocumentMetaData, "{E458FAB2-B6A7-4082-A3DB-58E8FEACFB3A}")
  virtual std::string GetAuthor() = 0;
  virtual std::string GetTitle() = 0;
  virtual std::string GetDescription() = 0;
  virtual std::string GetCopyright() = 0;
};

// The document object behind an interface.
struct ISlideShowSelf : IInterface {
  BV_GUID(ISlideShowSelf, "{3CA0A9E5-A356-452D-8BA0-65E423BA9A76}")
  virtual TSlideShow* GetSlideShowSelf() = 0;
};
