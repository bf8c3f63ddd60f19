// The slideshow catalog: nodes bound to objects, the adapters that decide
// the drag and drop formats, cell sizes and the deferred re-keying of the
// decoded-thumbnail cache. The cells are painted in SlideShowCatalogPaint.cpp.
#include "browser/catalog/SlideShowCatalog.h"

#include "framework/FileNameInt.h"
#include "framework/InterfaceFactoryTools.h"
#include "framework/Localizer.h"
#include "pictures/BitmapTools.h"
#include "slideshow/SlideShowObject.h"
#include "slideshow/SlideShowObjectClipboardFormat.h"
#include "slideshow/SlideShowObjectList.h"

#include <QMimeData>
#include <QUrl>

#include <algorithm>

namespace {

// The escapes are the UTF-8 bytes of the umlaut. A hex escape swallows every hex digit that
// follows it, so where a changed text has a letter from a to f or a digit right after one, the
// literal must be split there.
constexpr TResourceString SEmptyCatalog{"SlideShowCatalog.SEmptyCatalog",
                                        "Die Montra ist leer.\n\nZum Einf\xC3\xBCgen von Bildern verwenden Sie das "
                                        "Men\xC3\xBC \"Hinzuf\xC3\xBCgen / "
                                        "Bilder\" oder klicken Sie auf das Plus-Symbol."};

// Counted from the last RecalcLayout, since each deferred resize stops the timer and starts it
// again; a run of quick resizes gives one wait, not many.
constexpr std::uint32_t CacheSizeDelayMs = 1000;

// Collections nest as deep as a document does; this only stops a damaged
// tree that refers to itself.
constexpr int MaxCollectionDepth = 256;

// Walks depth first and puts an object's own name before those of its children. The selected
// object is depth 0, so levels 0 to 256 are read and anything deeper is left out without an error.
void AddFileNames(TSlideShowObject* obj, std::vector<std::string>& names, int depth) {
  if (obj == nullptr || depth > MaxCollectionDepth) return;
  if (IPtr<IFilename> file = Query<IFilename>(obj)) {
    std::string name = file->GetFileName();
    if (!name.empty()) names.push_back(std::move(name));
  }
  // Asked independently of the file name: an object that is both gives its own name and its
  // children's, and a plain folder still gives the files inside it.
  IPtr<ICollection> collection = Query<ICollection>(obj);
  if (!collection) return;
  TSlideShowObjectList* children = collection->GetChildList();
  if (children == nullptr) return;
  for (int i = 0; i < children->GetCount(); ++i) AddFileNames(children->Items(i), names, depth + 1);
}

}  // namespace

// --- TCatalogFormatAdapter ---

TCatalogFormatAdapter::TCatalogFormatAdapter(const TClass* dataFormatClass, bool dropSide)
    : FDataFormatClass(dataFormatClass), FDropSide(dropSide) {}

QStringList TCatalogFormatAdapter::MimeTypes() const {
  QStringList result;
  // No format class stands for plain file names; CreateFileDragAdapter and CreateFileDropAdapter
  // pass nullptr for that reason.
  if (FDataFormatClass == nullptr) {
    result << QString::fromLatin1(FileNameMimeType);
    return result;
  }
  for (const QString& type : MimeTypesOf(FDataFormatClass))
    if (!type.isEmpty()) result << type;
  return result;
}

// --- TSlideShowCatalog: life ---

TSlideShowCatalog::TSlideShowCatalog(QWidget* owner) : TCustomCatalog(owner) {
  FThumbnailCache = NewThumbnailCache();
  LoadBitmap32FromResource(HInstance(), "CatalogDisabled", "PNG", FDisabledPicture, dmBlend);
  // The key size starts equal to the cell size, so CacheKey is usable before the first
  // SetThumbnailSize.
  FCacheKeyWidth = NodeWidth();
  FCacheKeyHeight = NodeHeight();
  SetEmptyText(LoadResString(SEmptyCatalog));
}

TSlideShowCatalog::~TSlideShowCatalog() {
  // Stopped before anything is released, so that no tick can reach a catalog that is being taken
  // apart.
  FCacheSizeTimer.Stop();
  FDragFormats.clear();
  for (auto& adapter : FAdapters) adapter.reset();
}

// FindNodeOfObject, CollectDragObjects and GetAttachMode cast nodes to this class and pass over a
// node of another one; a descendant's node class therefore has to derive from it.
const TClass* TSlideShowCatalog::GetNodeClass() { return ClassOf<TSlideShowCatalogNode>(); }

// --- adapters ---

void TSlideShowCatalog::Loaded() {
  // Adapters are built once. A second call would replace objects whose bare pointers Adapter has
  // already handed out, and a Register switch changed after the first call has no effect.
  if (FLoaded) return;
  FLoaded = true;
  // This array and the factories below are parallel and indexed by TAdapterSlot, so a new slot
  // needs its entry at the same position in both. An initialiser that is too short still compiles:
  // a missing switch is false, but a missing factory is a null member pointer, called as soon as
  // its switch is on.
  const bool switches[AdapterSlotCount] = {
      RegisterSlideShowObjectDragDataFormatAdapter,    RegisterSlideShowObjectRefDragDataFormatAdapter,
      RegisterApplicationHandleDragDataFormatAdapter,  RegisterSlideShowPointerDragDataFormatAdapter,
      RegisterFilenameDragDataFormatAdapter,           RegisterSlideShowObjectDropDataFormatAdapter,
      RegisterSlideShowObjectRefDropDataFormatAdapter, RegisterApplicationHandleDropDataFormatAdapter,
      RegisterSlideShowPointerDropDataFormatAdapter,   RegisterFilenameDropDataFormatAdapter,
      RegisterToolBoxPresetDropDataFormatAdapter};
  using TFactory = TOwnedObject<TCatalogFormatAdapter> (TSlideShowCatalog::*)();
  static constexpr TFactory factories[AdapterSlotCount] = {&TSlideShowCatalog::CreateObjectDragAdapter,
                                                           &TSlideShowCatalog::CreateReferenceDragAdapter,
                                                           &TSlideShowCatalog::CreateApplicationHandleDragAdapter,
                                                           &TSlideShowCatalog::CreatePointerDragAdapter,
                                                           &TSlideShowCatalog::CreateFileDragAdapter,
                                                           &TSlideShowCatalog::CreateObjectDropAdapter,
                                                           &TSlideShowCatalog::CreateReferenceDropAdapter,
                                                           &TSlideShowCatalog::CreateApplicationHandleDropAdapter,
                                                           &TSlideShowCatalog::CreatePointerDropAdapter,
                                                           &TSlideShowCatalog::CreateFileDropAdapter,
                                                           &TSlideShowCatalog::CreatePresetDropAdapter};
  for (int slot = 0; slot < AdapterSlotCount; ++slot) {
    if (!switches[slot]) continue;
    FAdapters[static_cast<std::size_t>(slot)] = (this->*factories[slot])();
    // A factory may answer nil. The slot then stays empty, which the readers below treat like an
    // adapter that is switched off.
    if (TCatalogFormatAdapter* adapter = FAdapters[static_cast<std::size_t>(slot)].get()) adapter->SetEnabled(true);
  }
}

// Answers nil both for a slot outside the array and for one whose switch was off in Loaded, so
// callers test the pointer before Enabled.
TCatalogFormatAdapter* TSlideShowCatalog::Adapter(TAdapterSlot slot) const {
  if (slot < 0 || slot >= AdapterSlotCount) return nullptr;
  return FAdapters[static_cast<std::size_t>(slot)].get();
}

// The last argument is the drop side: false here, true in CreateObjectDropAdapter. Both name the
// same format class, which is what lets one catalog accept what another one offers; change them
// together.
TOwnedObject<TCatalogFormatAdapter> TSlideShowCatalog::CreateObjectDragAdapter() {
  return TOwnedObject<TCatalogFormatAdapter>(
      NewObject<TCatalogFormatAdapter>(ClassOf<TSlideShowObjectDataFormat>(), false));
}
TOwnedObject<TCatalogFormatAdapter> TSlideShowCatalog::CreateReferenceDragAdapter() {
  return TOwnedObject<TCatalogFormatAdapter>(
      NewObject<TCatalogFormatAdapter>(ClassOf<TSlideShowObjectRefDataFormat>(), false));
}
TOwnedObject<TCatalogFormatAdapter> TSlideShowCatalog::CreateApplicationHandleDragAdapter() {
  return TOwnedObject<TCatalogFormatAdapter>(
      NewObject<TCatalogFormatAdapter>(ClassOf<TApplicationHandleDataFormat>(), false));
}
TOwnedObject<TCatalogFormatAdapter> TSlideShowCatalog::CreatePointerDragAdapter() {
  return TOwnedObject<TCatalogFormatAdapter>(
      NewObject<TCatalogFormatAdapter>(ClassOf<TSlideShowPointerDataFormat>(), false));
}
TOwnedObject<TCatalogFormatAdapter> TSlideShowCatalog::CreateFileDragAdapter() {
  return TOwnedObject<TCatalogFormatAdapter>(NewObject<TCatalogFormatAdapter>(nullptr, false));
}
TOwnedObject<TCatalogFormatAdapter> TSlideShowCatalog::CreateObjectDropAdapter() {
  return TOwnedObject<TCatalogFormatAdapter>(
      NewObject<TCatalogFormatAdapter>(ClassOf<TSlideShowObjectDataFormat>(), true));
}
TOwnedObject<TCatalogFormatAdapter> TSlideShowCatalog::CreateReferenceDropAdapter() {
  return TOwnedObject<TCatalogFormatAdapter>(
      NewObject<TCatalogFormatAdapter>(ClassOf<TSlideShowObjectRefDataFormat>(), true));
}
TOwnedObject<TCatalogFormatAdapter> TSlideShowCatalog::CreateApplicationHandleDropAdapter() {
  return TOwnedObject<TCatalogFormatAdapter>(
      NewObject<TCatalogFormatAdapter>(ClassOf<TApplicationHandleDataFormat>(), true));
}
TOwnedObject<TCatalogFormatAdapter> TSlideShowCatalog::CreatePointerDropAdapter() {
  return TOwnedObject<TCatalogFormatAdapter>(
      NewObject<TCatalogFormatAdapter>(ClassOf<TSlideShowPointerDataFormat>(), true));
}
TOwnedObject<TCatalogFormatAdapter> TSlideShowCatalog::CreateFileDropAdapter() {
  return TOwnedObject<TCatalogFormatAdapter>(NewObject<TCatalogFormatAdapter>(nullptr, true));
}
TOwnedObject<TCatalogFormatAdapter> TSlideShowCatalog::CreatePresetDropAdapter() {
  return TOwnedObject<TCatalogFormatAdapter>(
      NewObject<TCatalogFormatAdapter>(ClassOf<TToolBoxPresetDataFormat>(), true));
}

QStringList TSlideShowCatalog::DragMimeTypes() const {
  QStringList result;
  // Relies on the drag slots being contiguous in TAdapterSlot; a slot placed between these two
  // ends is offered automatically.
  for (int slot = asObjectDrag; slot <= asFileDrag; ++slot) {
    TCatalogFormatAdapter* adapter = FAdapters[static_cast<std::size_t>(slot)].get();
    if (adapter != nullptr && adapter->Enabled()) result << adapter->MimeTypes();
  }
  // Two adapters may name the same type. The first occurrence is kept, so the types stay in slot
  // order.
  result.removeDuplicates();
  return result;
}

QStringList TSlideShowCatalog::DropMimeTypes() const {
  QStringList result;
  for (int slot = asObjectDrop; slot <= asPresetDrop; ++slot) {
    TCatalogFormatAdapter* adapter = FAdapters[static_cast<std::size_t>(slot)].get();
    if (adapter != nullptr && adapter->Enabled()) result << adapter->MimeTypes();
  }
  result.removeDuplicates();
  return result;
}

// Looks only at which formats are present and decodes nothing, so data accepted here can still
// fail to yield an object in DroppedPreset. With no enabled drop adapter the type list is empty
// and the answer is false.
bool TSlideShowCatalog::AcceptsDropData(const QMimeData* data) const {
  if (data == nullptr) return false;
  const QStringList types = DropMimeTypes();
  return std::any_of(types.begin(), types.end(), [data](const QString& type) { return data->hasFormat(type); });
}

void TSlideShowCatalog::DoGetDropEffect(TShiftState shift, TPoint point, std::uint32_t& effect) {
  if (!AcceptsDropData(DropData())) {
    // Clears every effect bit except deScroll: the drop is refused, yet a scroll request already
    // in the effect survives. The base class is not asked.
    effect &= deScroll;
    return;
  }
  TCustomCatalog::DoGetDropEffect(shift, point, effect);
}

// The caller owns the preset. Nil covers missing data, an absent or disabled adapter, a format
// that cannot be read and a standard exception while the preset is built.
TOwnedObject<TToolBoxPreset> TSlideShowCatalog::DroppedPreset(const QMimeData* data) const {
  TCatalogFormatAdapter* adapter = Adapter(asPresetDrop);
  if (data == nullptr || adapter == nullptr || !adapter->Enabled()) return nullptr;
  TOwnedObject<TToolBoxPresetDataFormat> format(NewObject<TToolBoxPresetDataFormat>());
  if (!format->GetFromMimeData(data)) return nullptr;
  try {
    return format->GetPreset();
  } catch (const std::exception&) {
    // Damaged data from outside give no preset.
    return nullptr;
  }
}

// --- drag source ---

std::vector<TSlideShowObject*> TSlideShowCatalog::CollectDragObjects() {
  std::vector<TSlideShowObject*> result;
  for (TVirtualTreeDataNode* node = GetFirstSelected(); node != nullptr; node = GetNextSelected(node)) {
    // A selected folder already brings its content. With a folder and two of its pictures selected
    // the result is the folder alone; otherwise AddFileNames would list those two files twice.
    if (HasSelectedAncestor(node)) continue;
    auto* catalogNode = dynamic_cast<TSlideShowCatalogNode*>(node);
    // A node that has not learned its object yet is left out; unlike FindNodeOfObject, this walk
    // does not initialise nodes.
    if (catalogNode == nullptr || catalogNode->Object == nullptr) continue;
    result.push_back(catalogNode->Object);
  }
  return result;
}

// Names follow the order of objs and are not made unique: two objects that use the same file give
// it twice.
std::vector<std::string> TSlideShowCatalog::CollectFileNames(const std::vector<TSlideShowObject*>& objs) {
  std::vector<std::string> names;
  for (TSlideShowObject* obj : objs) AddFileNames(obj, names, 0);
  return names;
}

void TSlideShowCatalog::ClearDragData() {
  // Stream formats are emptied before they go; the others are simply destroyed with the list.
  for (auto& format : FDragFormats)
    if (auto* data = dynamic_cast<TCustomStreamDataFormat*>(format.get())) data->Clear();
  FDragFormats.clear();
}

void TSlideShowCatalog::PrepareDragData(QMimeData* data) {
  // Runs before the checks, so formats of the previous drag are gone even when this one has no
  // data or no objects.
  ClearDragData();
  if (data == nullptr) return;
  const std::vector<TSlideShowObject*> objs = CollectDragObjects();
  if (objs.empty()) return;
  // One slideshow stands for the whole drag, taken from the first object; front is valid because
  // an empty selection has returned above.
  TSlideShow* slideShow = objs.front()->GetSlideShow();
  // The list dies when this method returns, while the formats live on in FDragFormats until the
  // next ClearDragData. A format must not count on the list after that.
  TOwnedObject<TSlideShowObjectList> list(NewObject<TSlideShowObjectList>(nullptr, false));
  for (TSlideShowObject* obj : objs) list->Add(obj);

  auto enabled = [this](TAdapterSlot slot) {
    TCatalogFormatAdapter* adapter = Adapter(slot);
    return adapter != nullptr && adapter->Enabled();
  };
  if (enabled(asObjectDrag)) {
    TOwnedObject<TSlideShowObjectDataFormat> format(NewObject<TSlideShowObjectDataFormat>());
    // When SetObjects fails, this format is not written to the drag, but the remaining formats
    // still are.
    if (format->SetObjects(list.get())) format->SetToMimeData(data);
    FDragFormats.emplace_back(format.release());
  }
  if (enabled(asReferenceDrag)) {
    TOwnedObject<TSlideShowObjectRefDataFormat> format(NewObject<TSlideShowObjectRefDataFormat>());
    format->SetObjectRefs(list.get());
    format->SetToMimeData(data);
    FDragFormats.emplace_back(format.release());
  }
  if (enabled(asApplicationHandleDrag)) {
    TOwnedObject<TApplicationHandleDataFormat> format(NewObject<TApplicationHandleDataFormat>());
    format->SetApplicationHandle(CurrentApplicationHandle());
    format->SetToMimeData(data);
    FDragFormats.emplace_back(format.release());
  }
  if (enabled(asPointerDrag)) {
    TOwnedObject<TSlideShowPointerDataFormat> format(NewObject<TSlideShowPointerDataFormat>());
    format->SetSlideShowPointer(slideShow);
    format->SetToMimeData(data);
    FDragFormats.emplace_back(format.release());
  }
  if (enabled(asFileDrag)) {
    QList<QUrl> urls;
    for (const std::string& name : CollectFileNames(objs)) urls << QUrl::fromLocalFile(QString::fromStdString(name));
    // Without any file the URL list is not set at all, so a target is not offered an empty one.
    // Collections are dragged as the files inside them.
    if (!urls.isEmpty()) data->setUrls(urls);
  }
}

// --- nodes ---

TSlideShowCatalogNode* TSlideShowCatalog::FindNodeOfObject(TSlideShowObject* obj) {
  // Needed because a node without an object holds nil and would otherwise match. Beyond this the
  // search is linear, and a miss has initialised every node on its way.
  if (obj == nullptr) return nullptr;
  for (TVirtualTreeDataNode* node = GetFirst(); node != nullptr; node = GetNext(node)) {
    // A node learns its object when it is first initialised, which the
    // view does only for the nodes it shows: after a rescan, the object to
    // select (a neighbour, the focused picture) is mostly out of view.
    InitNode(node);
    auto* catalogNode = dynamic_cast<TSlideShowCatalogNode*>(node);
    if (catalogNode != nullptr && catalogNode->Object == obj) return catalogNode;
  }
  return nullptr;
}

TVirtualTreeDataAttachMode TSlideShowCatalog::GetAttachMode(TVirtualTreeDataNode* node, TPoint point,
                                                            const TRect& rect) {
  // Only X counts. For a cell from 200 to 300 the quarter is 25: below 225 inserts before, above
  // 275 inserts after. Between them a folder takes the drop as its last child, while for anything
  // else the middle decides, 249 before and 250 after.
  const std::int32_t quarter = rect.Width() / 4;
  if (point.X < rect.Left + quarter) return amInsertBefore;
  if (point.X > rect.Right - quarter) return amInsertAfter;
  bool folder = node != nullptr && node->HasState(nsHasChildren);
  // An empty collection has no children bit, so its object is asked as well; without this nothing
  // could be dropped into an empty folder.
  if (!folder) {
    auto* catalogNode = dynamic_cast<TSlideShowCatalogNode*>(node);
    folder = catalogNode != nullptr && catalogNode->Object != nullptr && Supports<ICollection>(catalogNode->Object);
  }
  if (folder) return amAddChildLast;
  return point.X < rect.Left + rect.Width() / 2 ? amInsertBefore : amInsertAfter;
}

// --- cell size and the cache ---

void TSlideShowCatalog::SetThumbnailSize(std::int32_t width, std::int32_t height) {
  // The old value is restored rather than false, also when an exception passes, so a nested call
  // does not end the outer one's protection in RecalcLayout.
  const bool wasSetting = FSettingSize;
  FSettingSize = true;
  try {
    // Font heights can be negative, hence abs. With border 4, font height -13 and names shown, a
    // 120 x 90 thumbnail gets a caption of 18 and a cell of 128 x 116; with names hidden the
    // caption is 1 and the cell height 99.
    const std::int32_t caption = FShowFilenames ? std::abs(Buffer()->Font().Height()) + 5 : 1;
    SetNodeWidth(width + 2 * FBorder);
    SetNodeHeight(height + 2 * FBorder + caption);
  } catch (...) {
    FSettingSize = wasSetting;
    throw;
  }
  FSettingSize = wasSetting;
  // A direct call moves the key size at once, so pictures cached for another size are no longer
  // found. RecalcLayout takes this step back.
  FCacheKeyWidth = NodeWidth();
  FCacheKeyHeight = NodeHeight();
  VisibleNodeCache().Invalidate();
  OffsetChanged();
  RequestRepaint();
}

void TSlideShowCatalog::RecalcLayout(std::int32_t width, std::int32_t height) {
  // Setting the cell size lays the grid out through here again: that is the
  // plain layout, not another deferred resize.
  if (FSettingSize) {
    TCustomCatalog::RecalcLayout(width, height);
    return;
  }
  FCacheSizeTimer.Stop();
  // Saved before SetThumbnailSize overwrites them and put back after it. Cells growing from 128 to
  // 160 thus keep asking for the pictures stored under 128 until ApplyCacheSize runs, instead of
  // missing the cache at each step of a resize.
  const std::int32_t keyWidth = FCacheKeyWidth;
  const std::int32_t keyHeight = FCacheKeyHeight;
  SetThumbnailSize(width, height);
  FCacheKeyWidth = keyWidth;
  FCacheKeyHeight = keyHeight;
  Resize();
  FCacheSizeTimer.Start(CacheSizeDelayMs);
}

bool TSlideShowCatalog::CacheSizeTimerActive() const { return FCacheSizeTimer.Active(); }

void TSlideShowCatalog::ApplyCacheSize() {
  // Also ends a pending wait when this is called directly, so the same work is not repeated by a
  // later tick.
  FCacheSizeTimer.Stop();
  FCacheKeyWidth = NodeWidth();
  FCacheKeyHeight = NodeHeight();
  RequestRepaint();
}

void TSlideShowCatalog::ApplyCacheMaximum() {
  // One page plus two spare rows: 4 rows of 6 columns allow 36 pictures. It depends on the layout,
  // so LayoutHook and Resize call it after the base class has done its part.
  if (FThumbnailCache) FThumbnailCache->SetMaxCount((RowsPerPage() + 2) * Columns());
}

void TSlideShowCatalog::LayoutHook() {
  TCustomCatalog::LayoutHook();
  ApplyCacheMaximum();
}

void TSlideShowCatalog::Resize() {
  TCustomCatalog::Resize();
  ApplyCacheMaximum();
}

QString TSlideShowCatalog::CacheKey(TSlideShowObject* obj, bool withCaption) const {
  // The run serial, not the address: a new object at a freed one's address
  // must not find the old picture.
  QString key = QString::number(obj != nullptr ? obj->GetSerial() : 0) + QLatin1Char('_') +
                QString::number(FCacheKeyWidth) + QLatin1Char('_') + QString::number(FCacheKeyHeight);
  // Keeps the picture with a caption apart from the one without. Serial 42 at 128 x 116 gives
  // 42_128_116, and 42_128_116T with the caption.
  if (withCaption) key += QLatin1Char('T');
  return key;
}
