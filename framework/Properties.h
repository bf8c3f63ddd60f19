#pragma once
// Settings objects: every group of user settings is a TProperties descendant
// that writes and reads its fields as container data. From that one pair of
// operations follow copying (write, then read), resetting (copy from a fresh
// object), cloning and storage in memory, program streams and binary
// registry values.
//
// Descendants give their fields defaults in their constructor without
// arguments (the virtual constructor every generic operation uses), write
// them in SaveToOrvStream after the inherited call, normally inside one
// sub-chunk, and read them back in the same order in LoadFromOrvStream.
//
// The editor frames and the modal edit dialog are widgets and live in the
// user-interface library; here are only what they need: the class references
// of the frames (found by name in the class registry) and a replaceable
// handler behind Edit.

#include "framework/InterfacedPlugin.h"
#include "framework/Localizer.h"
#include "framework/StreamInt.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TOrvStream;
class TRegistry;
class TStream;
class TProperties;

// The group caption of the general settings pages.
inline constexpr TResourceString SGrundeinstellungen{"Properties.SGrundeinstellungen", "Grundeinstellungen"};
// The caption of the edit dialog when the caller gives none.
inline constexpr TResourceString SEinstellungen{"Properties.SEinstellungen", "Einstellungen"};

// The file type and version with which Assign copies settings. They start at
// the program's values, so that fields a descendant writes only from some
// file version on survive every copy, also in a plug-in library or before
// the start sequence ran.
extern std::int32_t PropertiesCopyFileType;     // 1281
extern std::int32_t PropertiesCopyFileVersion;  // 778

// The class reference of an editor frame. The frames are widgets; their
// classes register by name and answer their page title as a class function.
struct TPropertyEditorFrameClass : TClass {
  using TClass::TClass;
  virtual std::string GetFrameCaption() const = 0;
};

// A list of editor frame classes, in order.
class TPropertyEditorFrameClassList {
public:
  void Add(const TPropertyEditorFrameClass* frameClass) { FItems.push_back(frameClass); }
  int GetCount() const { return static_cast<int>(FItems.size()); }
  // nullptr for an index out of range.
  const TPropertyEditorFrameClass* GetItem(int index) const;

private:
  std::vector<const TPropertyEditorFrameClass*> FItems;
};

// The class reference of a settings class: the plug-in class functions and
// the editor frame classes it lists directly.
struct TPropertiesClass : TPluginClass {
  using TPluginClass::TPluginClass;
  virtual TPropertyEditorFrameClassList CreateEditorFrameClassList() const = 0;
};

// The modal edit dialog (see TProperties::Edit), installed by the user
// interface. Answers true when the user confirmed.
using TPropertiesEditHandler = std::function<bool(TProperties& properties, const std::string& caption,
                                                  std::int32_t frameArgument, std::int32_t frameIndex, bool stayOnTop)>;
// Empty until the user interface installs the dialog: Edit then answers false.
extern TPropertiesEditHandler PropertiesEditHandler;

class TProperties : public TInterfacedPlugin {
public:
  using MetaIntf = TPropertiesClass;
  template <class T, class M>
  struct MetaImpl : TInterfacedPlugin::MetaImpl<T, M> {
    TPropertyEditorFrameClassList CreateEditorFrameClassList() const override {
      return T::CreateEditorFrameClassList();
    }
  };
  BV_CLASS(TProperties, TInterfacedPlugin)
public:
  // Copies a TProperties source of any class by writing it and reading the
  // result with the copy file type and version; any other source is ignored.
  // Exceptions reach the caller.
  void Assign(TPersistent* source) override;

  static TPropertyEditorFrameClassList CreateEditorFrameClassList() { return {}; }
  const TPropertiesClass* PropertiesClassType() const { return ClassTypeAs<TPropertiesClass>(); }

  // Names of editor frame classes, one per line (lines separated by CR LF).
  virtual void GetEditorFrameClassNames(std::string& names);

  // Container data. The base writes and reads nothing and answers true.
  virtual bool SaveToOrvStream(TOrvStream* stream);
  virtual bool LoadFromOrvStream(TOrvStream* stream);
  // The same through a header-less container stream over the given stream,
  // which shows the given file type and version to the descendants.
  virtual bool SaveToStream(TStream* stream, std::int32_t fileType, std::int32_t fileVersion);
  virtual bool SaveToIStream(IStream* stream, std::int32_t fileType, std::int32_t fileVersion);
  virtual bool LoadFromStream(TStream* stream, std::int32_t fileType, std::int32_t fileVersion);
  virtual bool LoadFromIStream(IStream* stream, std::int32_t fileType, std::int32_t fileVersion);
  // One binary value of the registry's open key. Never raises: false when the
  // value is missing, of another type or does not read, or cannot be written.
  // A load that fails halfway keeps the fields it had read.
  virtual bool SaveToRegistry(TRegistry& registry, const std::string& valueName, std::int32_t fileType,
                              std::int32_t fileVersion);
  virtual bool LoadFromRegistry(TRegistry& registry, const std::string& valueName, std::int32_t fileType,
                                std::int32_t fileVersion);

  // A new object of this class holding a copy of this one; the caller frees it.
  virtual TProperties* Clone();
  virtual void ResetToDefaults();

  // The class's editor frames: CreateEditorFrameClassList when it lists any,
  // else the frame classes registered under GetEditorFrameClassNames (names
  // that name no frame class are skipped).
  virtual TPropertyEditorFrameClassList GetEditorFrameClasses();
  // nullptr when there is none.
  virtual const TPropertyEditorFrameClass* GetFirstEditorFrameClass();
  // The first frame's caption; empty without frames.
  virtual void GetEditorCaption(std::string& caption);
  // Edits a clone in the modal dialog of the user interface and takes it over
  // when the user confirms; true then.
  virtual bool Edit(const std::string& caption, std::int32_t frameArgument, std::int32_t frameIndex, bool stayOnTop);
  virtual void GetEditorFrameCaption(const TPropertyEditorFrameClass* frameClass, std::string& caption);
};
