#pragma once
// The "Storyboard" view: a slideshow's objects as a thumbnail grid, with
// two scroll bars and a size slider below the grid.
//
// The view binds a TSlideShowCatalog through the tree-data view base: the
// catalog's nodes are built lazily from the slideshow's object lists (a
// node's object is the item at its index in its parent's list), collapsing
// a folder frees its nodes and expanding builds them again. The scroll bars
// live outside the catalog and follow its offsets and content size. The
// slider scales the thumbnails from nothing (0) over the slideshow's
// thumbnail size (50) to twice that (100).
//
// Main thread only.

#include "browser/catalog/CustomVirtualTreeDataViewUnit.h"
#include "framework/Plugins.h"
#include "views/docking/ViewPlugin.h"

#include <cstdint>
#include <functional>
#include <string>

class QFrame;
class QScrollBar;
class QSlider;
class TCatalogViewProperties;
class TSlideShowCatalog;

// "M:SS", and with withMilliseconds ".mmm" when milliseconds remain
// (65000 -> "1:05", 65004 -> "1:05.004"). A negative duration is written as
// its amount with a leading "-".
std::string FormatDuration(std::int64_t milliseconds, bool withMilliseconds);

// What a scroll bar shows for content of one extent in a control of
// another: the part that can be scrolled, the page, the bar's maximum in
// the counting where the thumb covers positions up to maximum - page + 1,
// and the steps.
struct TScrollBarSettings {
  std::int32_t Range = 0;
  std::int32_t Page = 0;
  std::int32_t Maximum = 0;
  std::int32_t SmallChange = 1;
  std::int32_t LargeChange = 1;
  bool Enabled = false;
};
TScrollBarSettings ComputeScrollBarSettings(std::int32_t contentExtent, std::int32_t controlExtent);

// The thumbnail extent for a slider position: extent * position div 50, at
// least SmallestThumbnailExtent (or the extent itself when that is smaller).
std::int32_t ScaledThumbnailExtent(std::int32_t extent, std::int32_t sliderPosition);

class TCatalogView : public TCustomVirtualTreeDataView {
  BV_CLASS(TCatalogView, TCustomVirtualTreeDataView)
public:
  explicit TCatalogView(QWidget* parent);
  ~TCatalogView() override;

  static std::string DefaultCaption();

  // The form's parts; owned by the view's widget tree.
  QFrame* Panel1 = nullptr;
  TSlideShowCatalog* Catalog = nullptr;
  QFrame* Panel2 = nullptr;
  QFrame* Panel3 = nullptr;
  QFrame* Panel4 = nullptr;
  QScrollBar* OffsetXScrollBar = nullptr;
  QFrame* Panel5 = nullptr;
  QSlider* SizeTrackBar = nullptr;
  QScrollBar* OffsetYScrollBar = nullptr;

  // The slider's position, its range and its centre (the settings' size).
  static constexpr int SizeTrackBarMinimum = 0;
  static constexpr int SizeTrackBarMaximum = 100;
  static constexpr int SizeTrackBarCentre = 50;
  // The smallest picture extent the slider gives, in pixels.
  static constexpr int SmallestThumbnailExtent = 16;

  // The switches of the settings, the main settings' follow selection, and
  // the slider back at its centre (without resizing the thumbnails).
  void PropertiesChanged() override;
  // With a slideshow the thumbnails take the slider's size at once.
  void RefreshView() override;
  // The catalog is emptied and gets one node per top-level object.
  void SetSlideShow(TSlideShow* slideShow, TSlideShowObjectList* selection) override;
  // Then the catalog takes the focus.
  void FrameEnter(TObject* sender) override;

  TSlideShowObject* GetNodeObject(TVirtualTreeDataNode* node) override;
  TVirtualTreeDataNode* GetNodeOfObject(TSlideShowObject* obj) override;
  TCatalogFormatAdapter* GetObjectDropAdapter() override;
  TCatalogFormatAdapter* GetReferenceDropAdapter() override;
  TCatalogFormatAdapter* GetFileDropAdapter() override;
  TCatalogFormatAdapter* GetPresetDropAdapter() override;
  // Only thumbnail changes (code bit 32) and bit 1 reach the node.
  void ObjectChanged(const TUpdateRecord& record) override;

  // --- the catalog's events ---
  void CatalogInitNode(TObject* sender, TVirtualTreeDataNode* parentNode, TVirtualTreeDataNode* node);
  void CatalogCollapseNode(TObject* sender, TVirtualTreeDataNode* node, bool& allowed);
  void CatalogGetHint(TObject* sender, TVirtualTreeDataNode* node, std::string& hint);
  void CatalogOffsetXChanged(TObject* sender);
  void CatalogOffsetYChanged(TObject* sender);
  // The grid reports its resizes as size changes as well.
  void CatalogResize(TObject* sender);
  // Fits both scroll bars to the catalog's content and client size.
  void CatalogSizeChanged(TObject* sender);
  void OffsetXScrollBarChange();
  void OffsetYScrollBarChange();
  void SizeTrackBarChange();

  // The slider's size for the thumbnails; deferred while the slider is
  // dragged (cells change at once, thumbnails a moment later). Nothing
  // without a slideshow or its thumbnail settings.
  virtual void ApplyThumbnailSize(bool deferred);

  // The object list a child of parentNode stands in: the slideshow's
  // top level for the root (or nil), else the child list of the parent's
  // object; nil when there is none.
  TSlideShowObjectList* ListOfParentNode(TVirtualTreeDataNode* parentNode);

protected:
  // For descendants whose form changes the catalog's switches: configure
  // runs before the catalog makes its drag and drop adapters.
  TCatalogView(QWidget* parent, const std::function<void(TSlideShowCatalog* catalog)>& configure);
};

// --- the plug-in ---

class TCatalogViewPlugin : public TViewPlugin {
  BV_CLASS(TCatalogViewPlugin, TViewPlugin)
public:
  TCatalogViewPlugin() = default;
  static const TViewClass* ViewClass();
  static std::string PluginDescription();
  static std::string PluginCopyright();
};

// The one settings entry every catalog view reads; nil before the unit's
// start (views then use the defaults).
TCatalogViewProperties* GetCatalogViewProperties();
// Finds the entry in the program-wide list or adds it (owner TCatalogView,
// owned by the list, "Steuerelemente"), keeps it, and queues setting its
// caption again after initialization. Answers the entry (nil without a
// list).
TCatalogViewProperties* RegisterCatalogViewProperties();

// Registers the plug-in and the settings entry; the finalization
// unregisters the plug-in and forgets the entry (the list owns it).
void InitializeCatalogViewUnit();
void FinalizeCatalogViewUnit();
