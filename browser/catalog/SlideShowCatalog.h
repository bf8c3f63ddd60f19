#pragma once
// The catalog grid whose nodes stand for slideshow objects.
//
// Each cell shows the object's thumbnail with a drop shadow and the file
// name under it, "lade..." while the thumbnail is still being made and
// "Fehler" when it cannot be shown. Thumbnails scaled to the cell size are
// kept in a decoded-thumbnail cache keyed by the object's run serial and the
// cell size, so repainting a cell does not decode and scale again.
//
// Drag and drop: eleven switches decide which data formats a drag from the
// catalog writes and which MIME types a drop onto it accepts. The owner sets
// them and then calls Loaded(), which makes the adapters; before that the
// catalog offers and accepts nothing. What happens with dropped data is the
// owner's business (OnDrop).
//
// The node-to-object binding is made by the owner (OnInitNode sets each
// node's Object). Main thread only.

#include "browser/catalog/CustomCatalog.h"
#include "browser/scan/ThumbnailCache.h"
#include "browser/services/OneShotTimer.h"
#include "framework/Bitmap32Int.h"
#include "framework/vcl/OwnedObject.h"
#include "slideshow/ToolBoxPreset.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class QMimeData;
class TSlideShow;
class TSlideShowObject;

// Why the object's thumbnail could not be made, as the picture's reader said
// it ("" while it has one, or the reader did not say): the catalogs' hints
// add it under the object's name, as their cells show only "Fehler".
std::string ThumbnailFailureText(TSlideShowObject* obj);

class TSlideShowCatalogNode : public TCatalogNode {
  BV_CLASS(TSlideShowCatalogNode, TCatalogNode)
public:
  TSlideShowCatalogNode() = default;
  // Not owned: the slideshow owns its objects.
  TSlideShowObject* Object = nullptr;
};

// Binds one data format to the drag side or the drop side of a catalog.
// The file-name format has no data format class: it is text/uri-list.
class TCatalogFormatAdapter : public TObject {
  BV_CLASS(TCatalogFormatAdapter, TObject)
public:
  // dataFormatClass nil: the file-name format.
  TCatalogFormatAdapter(const TClass* dataFormatClass, bool dropSide);

  const TClass* DataFormatClass() const { return FDataFormatClass; }
  bool DropSide() const { return FDropSide; }
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool value) { FEnabled = value; }
  // The MIME types this adapter stands for (those registered now).
  QStringList MimeTypes() const;

private:
  const TClass* FDataFormatClass;
  bool FDropSide;
  bool FEnabled = false;
};

// The MIME type of dragged file names.
inline const char* const FileNameMimeType = "text/uri-list";

class TSlideShowCatalog : public TCustomCatalog {
  BV_CLASS(TSlideShowCatalog, TCustomCatalog)
public:
  // The adapter slots, in the order Loaded() makes them.
  enum TAdapterSlot : std::int32_t {
    asObjectDrag,
    asReferenceDrag,
    asApplicationHandleDrag,
    asPointerDrag,
    asFileDrag,
    asObjectDrop,
    asReferenceDrop,
    asApplicationHandleDrop,
    asPointerDrop,
    asFileDrop,
    asPresetDrop,
    AdapterSlotCount
  };

  explicit TSlideShowCatalog(QWidget* owner = nullptr);
  ~TSlideShowCatalog() override;

  // --- published properties ---
  std::int32_t Border() const { return FBorder; }
  void SetBorder(std::int32_t value) { FBorder = value; }
  bool ShowFilenames() const { return FShowFilenames; }
  void SetShowFilenames(bool value) { FShowFilenames = value; }
  TStretchFilter ThumbnailStretchFilter() const { return FThumbnailStretchFilter; }
  void SetThumbnailStretchFilter(TStretchFilter value) { FThumbnailStretchFilter = value; }

  // The eleven switches (all on at creation); read by Loaded().
  bool RegisterSlideShowObjectDragDataFormatAdapter = true;
  bool RegisterSlideShowObjectRefDragDataFormatAdapter = true;
  bool RegisterApplicationHandleDragDataFormatAdapter = true;
  bool RegisterSlideShowPointerDragDataFormatAdapter = true;
  bool RegisterFilenameDragDataFormatAdapter = true;
  bool RegisterSlideShowObjectDropDataFormatAdapter = true;
  bool RegisterSlideShowObjectRefDropDataFormatAdapter = true;
  bool RegisterApplicationHandleDropDataFormatAdapter = true;
  bool RegisterSlideShowPointerDropDataFormatAdapter = true;
  bool RegisterFilenameDropDataFormatAdapter = true;
  bool RegisterToolBoxPresetDropDataFormatAdapter = true;

  // Makes the adapters of the switched-on slots, in slot order. Called once
  // by the owner after it has set the switches; later calls do nothing.
  virtual void Loaded();
  bool IsLoaded() const { return FLoaded; }
  // nil when the slot's switch was off or Loaded has not run.
  TCatalogFormatAdapter* Adapter(TAdapterSlot slot) const;

  // --- the adapters' factories, in slot order; nil makes no adapter ---
  virtual TOwnedObject<TCatalogFormatAdapter> CreateObjectDragAdapter();
  virtual TOwnedObject<TCatalogFormatAdapter> CreateReferenceDragAdapter();
  virtual TOwnedObject<TCatalogFormatAdapter> CreateApplicationHandleDragAdapter();
  virtual TOwnedObject<TCatalogFormatAdapter> CreatePointerDragAdapter();
  virtual TOwnedObject<TCatalogFormatAdapter> CreateFileDragAdapter();
  virtual TOwnedObject<TCatalogFormatAdapter> CreateObjectDropAdapter();
  virtual TOwnedObject<TCatalogFormatAdapter> CreateReferenceDropAdapter();
  virtual TOwnedObject<TCatalogFormatAdapter> CreateApplicationHandleDropAdapter();
  virtual TOwnedObject<TCatalogFormatAdapter> CreatePointerDropAdapter();
  virtual TOwnedObject<TCatalogFormatAdapter> CreateFileDropAdapter();
  virtual TOwnedObject<TCatalogFormatAdapter> CreatePresetDropAdapter();

  // The first node in GetNext order showing obj (each initialised on the
  // way); nil when none.
  virtual TSlideShowCatalogNode* FindNodeOfObject(TSlideShowObject* obj);
  // Cell size from a thumbnail size; re-keys the cache at once.
  virtual void SetThumbnailSize(std::int32_t width, std::int32_t height);

  // The cell size from a thumbnail size, the cache re-keyed one second
  // after the last call (while the user drags the size slider).
  void RecalcLayout(std::int32_t width, std::int32_t height) override;
  // The timer's handler: the cache-key size becomes the cell size and the
  // control is repainted.
  void ApplyCacheSize();
  // Whether the deferred re-key is pending.
  bool CacheSizeTimerActive() const;

  IThumbnailCache* ThumbnailCache() const { return FThumbnailCache.get(); }
  std::int32_t CacheKeyWidth() const { return FCacheKeyWidth; }
  std::int32_t CacheKeyHeight() const { return FCacheKeyHeight; }
  // The cache key of a cell showing obj, with or without a caption.
  QString CacheKey(TSlideShowObject* obj, bool withCaption) const;
  IBitmap32* DisabledPicture() const { return FDisabledPicture.get(); }

  // --- drag and drop, as the adapters decide ---
  // The MIME types a drag from the catalog offers, in slot order.
  QStringList DragMimeTypes() const;
  // The MIME types a drop onto the catalog is accepted for, in slot order.
  QStringList DropMimeTypes() const;
  // Whether the data carry one of DropMimeTypes().
  bool AcceptsDropData(const QMimeData* data) const;
  // The tool-box preset of dropped data (nil without the preset adapter or
  // when the data carry none or a damaged one).
  TOwnedObject<TToolBoxPreset> DroppedPreset(const QMimeData* data) const;
  // Collects the objects a drag takes: those of the selected nodes without a
  // selected ancestor, in selection order.
  std::vector<TSlideShowObject*> CollectDragObjects();
  // The file names a drag of objs carries: each object's own, and for a
  // collection the names inside it, depth first.
  static std::vector<std::string> CollectFileNames(const std::vector<TSlideShowObject*>& objs);

  void PaintNode(TBitmap32* bitmap, TVirtualTreeDataNode* node, const TRect& paintRect, const TRect& nodeRect) override;
  std::int32_t PaintButtons(TBitmap32* bitmap, TVirtualTreeDataNode* node, const TRect& paintRect,
                            const TRect& nodeRect) override;

  const TClass* GetNodeClass() override;
  // A node whose object is a collection counts as a folder.
  TVirtualTreeDataAttachMode GetAttachMode(TVirtualTreeDataNode* node, TPoint point, const TRect& rect) override;
  // No effect for data that carry none of DropMimeTypes().
  void DoGetDropEffect(TShiftState shift, TPoint point, std::uint32_t& effect) override;

protected:
  void PrepareDragData(QMimeData* data) override;
  void ClearDragData() override;
  // Sets the cache maximum after the layout.
  void Resize() override;
  // Every layout sizes the cache maximum to the new grid.
  void LayoutHook() override;

private:
  void ApplyCacheMaximum();
  // Thumbnail states of FetchThumbnail.
  std::int32_t FetchThumbnail(TSlideShowObject* obj, std::int32_t width, std::int32_t height, IPtr<IBitmap32>& bitmap);

  std::int32_t FBorder = 10;
  bool FShowFilenames = true;
  TStretchFilter FThumbnailStretchFilter = sfNearest;
  bool FLoaded = false;
  std::array<TOwnedObject<TCatalogFormatAdapter>, AdapterSlotCount> FAdapters;
  IPtr<IBitmap32> FDisabledPicture;
  IPtr<IThumbnailCache> FThumbnailCache;
  std::int32_t FCacheKeyWidth = 0;
  std::int32_t FCacheKeyHeight = 0;
  bool FSettingSize = false;
  // Re-keys the cache a second after the last deferred resize.
  TOneShotTimer FCacheSizeTimer{[this] { ApplyCacheSize(); }};
  // The drag's data format objects, kept until the drag has ended.
  std::vector<TOwnedObject<TObject>> FDragFormats;
};
