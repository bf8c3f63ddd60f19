#pragma once
// Settings contributed by a plug-in, objects with thumbnails and objects that
// refer to files, for the tests of whole documents.
#include "StoredTestObjects.h"

#include "framework/Properties.h"
#include "framework/StringListImp.h"
#include "slideshow/SlideShow.h"
#include "slideshow/SlideShowProperties.h"

#include <string>

// Settings that store a number and a text; writing can be made to fail.
class TDocTestSettings : public TProperties {
  BV_CLASS(TDocTestSettings, TProperties)
public:
  TDocTestSettings() = default;

  // FailWrite changes only the result. Both fields are in the stream by then, so a caller has to
  // heed the return value to notice the failure.
  bool SaveToOrvStream(TOrvStream* stream) override {
    stream->WriteInteger(Number);
    stream->WriteString(Text);
    return !FailWrite;
  }
  // Reads in the order in which SaveToOrvStream writes, first the number and then the text; change
  // the two together.
  bool LoadFromOrvStream(TOrvStream* stream) override {
    Number = stream->GetInteger();
    Text = stream->GetString();
    return true;
  }

  std::int32_t Number = 0;
  std::string Text;
  bool FailWrite = false;
};

// The plug-in that gives every new document a TDocTestSettings.
class TDocTestSettingsProvider : public TInterfacedPlugin, public IPropertiesClassProvider {
  BV_CLASS(TDocTestSettingsProvider, TInterfacedPlugin)
  BV_INTERFACES(TInterfacedPlugin, IPropertiesClassProvider)
public:
  TDocTestSettingsProvider() = default;
  const TClass* GetPropertiesClass() override { return ClassOf<TDocTestSettings>(); }
  std::string GetPropertiesCaption() override { return "Testeinstellungen"; }
};

// An object whose thumbnail is a text, stored in one sub-chunk.
class TThumbTestObject : public TListStoreObject, public IThumbnail {
  BV_CLASS(TThumbTestObject, TListStoreObject)
  BV_INTERFACES(TListStoreObject, IThumbnail)
public:
  TThumbTestObject() = default;

  bool CanHaveThumbnail() override { return true; }
  bool IsStillPicture() override { return true; }
  TOwnedObject<TBitmap32Imp> GetThumbnailBitmap(std::int32_t, std::int32_t) override { return nullptr; }
  void GetThumbnailInterface(std::int32_t, std::int32_t, IPtr<IBitmap32>& bitmap) override { bitmap = nullptr; }
  void InvalidateThumbnail() override {}
  // No thumbnail is ever made here. The text comes from a test or from ReadThumbnail, and its
  // being there is what makes the thumbnail valid.
  bool MakeThumbnail(TThumbnailInfo*) override { return false; }
  bool IsThumbnailValid(TThumbnailInfo*) override { return !Thumbnail.empty(); }
  bool HasThumbnail() override { return !Thumbnail.empty(); }
  TThumbnailHelper* GetThumbnailData() override { return nullptr; }
  // The sub-chunk is written even when there is no text, so that ReadThumbnail finds one in either
  // case. FailThumbnail is looked at only after the sub-chunk has been closed, which leaves the
  // stream well formed when the failure is reported.
  bool WriteThumbnail(TOrvStream* stream) override {
    stream->BeginWriteSubChunk();
    if (!Thumbnail.empty()) stream->WriteString(Thumbnail);
    stream->EndWriteSubChunk();
    return !FailThumbnail;
  }
  bool ReadThumbnail(TOrvStream* stream) override {
    // An empty sub-chunk holds no string to read; Thumbnail then keeps the value it had.
    if (stream->BeginReadSubChunk() > 0) Thumbnail = stream->GetString();
    // Stands outside the condition because the sub-chunk was opened in either case and has to be
    // closed again.
    stream->EndReadSubChunk();
    return true;
  }
  void FreeThumbnail() override { Thumbnail.clear(); }
  std::uint32_t GetThumbnailLastUsed() override { return 0; }
  bool CanMakeThumbnailInThread() override { return false; }

  std::string Thumbnail;
  bool FailThumbnail = false;
};

// An object that refers to one file.
class TFileTestObject : public TListStoreObject, public IFilename {
  BV_CLASS(TFileTestObject, TListStoreObject)
  BV_INTERFACES(TListStoreObject, IFilename)
public:
  TFileTestObject() = default;

  std::string GetFileName() override { return File; }
  void SetFileName(const std::string& name) override { File = name; }
  // Gives one entry even when File is empty.
  IPtr<IStringList> GetFileNames() override {
    IPtr<IStringList> names(NewObject<TInterfacedStringList>());
    names->Add(File);
    return names;
  }
  // Counts the calls, not the changes: a call whose old name does not match leaves File alone but
  // still raises Replacements.
  void ReplaceFileName(const std::string& oldName, const std::string& newName) override {
    if (File == oldName) File = newName;
    ++Replacements;
  }
  IPtr<IStringList> GetStoredFileNames() override { return GetFileNames(); }
  std::string GetSortFileName() override { return File; }
  // Ignores the name, so File keeps the value that a test or SetFileName gave it.
  void SetStoredFileName(const std::string&) override {}
  bool IsDocumentFile() override { return true; }

  std::string File;
  int Replacements = 0;
};

// StoredObjectsTest with the settings plug-in and the classes above
// registered, and without the standard settings classes, so that the
// plug-in's settings are a document's only ones.
class DocumentTest : public StoredObjectsTest {
protected:
  void SetUp() override {
    StoredObjectsTest::SetUp();
    // Remembers whether the standard settings were there at all, so that TearDown brings them back
    // only if this fixture took them away.
    FStandardSettingsWithdrawn = GetClass("TSlideShowProperties") != nullptr;
    if (FStandardSettingsWithdrawn) UnregisterSlideShowSettingsClasses();
    PluginRegistry->RegisterPlugin(ClassOf<TDocTestSettingsProvider>());
    RegisterClass(ClassOf<TThumbTestObject>());
    RegisterClass(ClassOf<TFileTestObject>());
  }
  void TearDown() override {
    // The provider is taken out of the plug-in registry and then out of the class registry as
    // well, though SetUp hands it only to RegisterPlugin. The standard settings return before the
    // base class cleans up, which mirrors the order of SetUp.
    PluginRegistry->UnregisterPlugin(ClassOf<TDocTestSettingsProvider>());
    UnRegisterClass(ClassOf<TDocTestSettingsProvider>());
    UnRegisterClass(ClassOf<TThumbTestObject>());
    UnRegisterClass(ClassOf<TFileTestObject>());
    if (FStandardSettingsWithdrawn) RegisterSlideShowSettingsClasses();
    StoredObjectsTest::TearDown();
  }

  // The cast is unchecked and relies on FindByClass answering with an object of the class asked
  // for.
  static TDocTestSettings* SettingsOf(TSlideShow* show) {
    return static_cast<TDocTestSettings*>(show->PropertiesList()->FindByClass(ClassOf<TDocTestSettings>()));
  }
  // The tree of MakeTree in a new document.
  static TOwnedObject<TSlideShow> MakeDocument(TSlideShowObjectList* tree) {
    TOwnedObject<TSlideShow> show(NewObject<TSlideShow>());
    // Takes the first object until none is left, since the remaining ones move up after each
    // Extract. Their order is kept, and the caller's list is empty afterwards.
    while (tree->GetCount() > 0) {
      TSlideShowObject* obj = tree->Items(0);
      // The object has to leave its old list before the document's list takes it, so that it does
      // not stand in two lists.
      tree->Extract(obj, false);
      show->Objects()->Add(obj);
    }
    return show;
  }

private:
  bool FStandardSettingsWithdrawn = false;
};
