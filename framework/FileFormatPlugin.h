#pragma once
// File formats as plug-in classes: a format knows its extensions and builds
// the filter entries of open and save dialogs from them, so writers can be
// listed and chosen by extension without instances.
//
// Class functions that depend on the class (the extensions, and everything
// derived from them) take the class reference, as Self in a class method:
//
//   static std::unique_ptr<TStringList> GetExtensions(const TFileFormatPluginClass* self);
//   static std::string FormatDescription(const TFileFormatPluginClass* self);
//
// FormatDescription is the class's PluginDescription (it may name the
// caption, which depends on the extensions).

#include "framework/Plugins.h"
#include "framework/vcl/StringList.h"

#include <memory>
#include <string>
#include <string_view>

struct TFileFormatPluginClass : TPluginClass {
  using TPluginClass::TPluginClass;
  // A new list of the extensions, without dots; the caller owns it.
  virtual std::unique_ptr<TStringList> GetExtensions() const = 0;
};

class TFileFormatPlugin : public TPlugin {
public:
  using MetaIntf = TFileFormatPluginClass;
  template <class T, class M>
  struct MetaImpl : TPlugin::MetaImpl<T, M> {
    std::unique_ptr<TStringList> GetExtensions() const override { return T::GetExtensions(this); }
    std::string PluginDescription() const override { return T::FormatDescription(this); }
  };
  BV_CLASS(TFileFormatPlugin, TPlugin)
public:
  // The empty list; descendants add theirs to the inherited list.
  static std::unique_ptr<TStringList> GetExtensions(const TFileFormatPluginClass* self);
  // The empty text; descendants name the format.
  static std::string FormatDescription(const TFileFormatPluginClass* self);

  const TFileFormatPluginClass* FileFormatClassType() const { return ClassTypeAs<TFileFormatPluginClass>(); }

  // One entry of a dialog filter: "description (*.jpg;*.jpeg)|*.jpg;*.jpeg",
  // the masks in lower case.
  virtual std::string GetFilter() const;
  // "*." + each extension, joined by ";".
  virtual std::string GetFilterMasks() const;
  // True for one of the extensions, with or without a leading dot, letter
  // case ignored.
  virtual bool SupportsExtension(std::string_view ext) const;
  // The first extension; "" when there is none.
  virtual std::string GetDefaultExtension() const;
};

// Notifies the listener of a long operation.
class TPicFormatPlugin : public TFileFormatPlugin {
  BV_CLASS(TPicFormatPlugin, TFileFormatPlugin)
public:
  TNotifyEvent OnProgress;

protected:
  void DoProgress();
};
