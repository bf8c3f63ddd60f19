#pragma once
// Plug-in classes that add a command to the main window's menus and tool
// bars. Each registered subclass describes its command through class
// functions (caption, hint, glyphs, shortcut, the anchor next to which it is
// placed), so the main window builds its actions without instances, and
// carries the command out in Execute.
//
//   class TFooMenuItemPlugin : public TMenuItemPlugin {
//     BV_CLASS(TFooMenuItemPlugin, TMenuItemPlugin)
//   public:
//     static std::string PluginCaption() { return "Foo ..."; }
//     static std::string AnchorItemName() { return "HelpInfoAnchor"; }
//     static bool Execute() { ...; return true; }
//   };
//
// Glyphs are BMP resources (type "BITMAP") of the module that holds the
// class, by default named after the class. Main thread only.

#include "framework/Plugins.h"
#include "framework/vcl/Bitmap.h"
#include "views/update/TranslateableShortcuts.h"

#include <QIcon>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class TCustomImageList;
class TImageIndexList;

struct TMenuItemPluginClass : TPluginClass {
  using TPluginClass::TPluginClass;
  // The index of the small (large) glyph in the program's shared image list
  // of that size, added once per class; -1 without a glyph.
  virtual std::int32_t ObjectSmallImageIndex() const = 0;
  virtual std::int32_t ObjectImageIndex() const = 0;
  // The glyph from the resource GlyphResourceName, transparent when
  // GlyphTransparent; nil when the name is empty or loading fails.
  virtual std::unique_ptr<TBitmap> Glyph() const = 0;
  virtual std::string GlyphResourceName() const = 0;
  virtual std::string GlyphSmallResourceName() const = 0;
  virtual bool GlyphTransparent() const = 0;
  virtual bool GlyphSmallTransparent() const = 0;
  virtual TShortCut ShortCut() const = 0;
  virtual std::string AnchorItemName() const = 0;
  virtual std::string Hint() const = 0;
  // Runs the command; true when it was carried out.
  virtual bool Execute() const = 0;

  // What Glyph does for GlyphSmallResourceName and GlyphSmallTransparent.
  std::unique_ptr<TBitmap> GlyphSmall() const;
};

class TMenuItemPlugin : public TPlugin {
public:
  using MetaIntf = TMenuItemPluginClass;
  template <class T, class M>
  struct MetaImpl : TPlugin::MetaImpl<T, M> {
    std::int32_t ObjectSmallImageIndex() const override { return T::ObjectSmallImageIndex(this); }
    std::int32_t ObjectImageIndex() const override { return T::ObjectImageIndex(this); }
    std::unique_ptr<TBitmap> Glyph() const override { return T::Glyph(this); }
    std::string GlyphResourceName() const override { return T::GlyphResourceName(this); }
    std::string GlyphSmallResourceName() const override { return T::GlyphSmallResourceName(this); }
    bool GlyphTransparent() const override { return T::GlyphTransparent(); }
    bool GlyphSmallTransparent() const override { return T::GlyphSmallTransparent(); }
    TShortCut ShortCut() const override { return T::ShortCut(); }
    std::string AnchorItemName() const override { return T::AnchorItemName(); }
    std::string Hint() const override { return T::Hint(this); }
    bool Execute() const override { return T::Execute(); }
  };
  BV_CLASS(TMenuItemPlugin, TPlugin)
public:
  TMenuItemPlugin() = default;

  static TPluginVersion PluginVersion() { return {"1.0", ""}; }

  // The class functions that need to know which class asks get its
  // metaclass.
  static std::int32_t ObjectSmallImageIndex(const TMenuItemPluginClass* cls);
  static std::int32_t ObjectImageIndex(const TMenuItemPluginClass* cls);
  static std::unique_ptr<TBitmap> Glyph(const TMenuItemPluginClass* cls);
  static std::string GlyphResourceName(const TMenuItemPluginClass* cls) { return cls->ClassName(); }
  static std::string GlyphSmallResourceName(const TMenuItemPluginClass* cls) { return cls->ClassName(); }
  static bool GlyphTransparent() { return true; }
  static bool GlyphSmallTransparent() { return true; }
  static TShortCut ShortCut() { return 0; }
  static std::string AnchorItemName() { return {}; }
  // The description, or the caption when that is empty.
  static std::string Hint(const TMenuItemPluginClass* cls);
  static bool Execute() { return true; }
};

// The glyph of the resource of that name in the module holding cls; nil when
// the name is empty or the resource is missing or no BMP.
std::unique_ptr<TBitmap> LoadMenuItemPluginGlyph(const TClass* cls, const std::string& resourceName,
                                                 bool transparent);
// The image index of cls in images, kept in keys: made once from glyph (the
// window colour masked out) and remembered when it is not -1.
std::int32_t MenuItemPluginImageIndex(const TClass* cls, TImageIndexList* keys, TCustomImageList* images,
                                      const std::function<std::unique_ptr<TBitmap>()>& glyph);
// The image of the program's small image list as an icon; empty for -1.
QIcon SmallImageListIcon(std::int32_t imageIndex);
