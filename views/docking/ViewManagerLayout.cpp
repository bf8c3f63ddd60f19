// Layouts of the view manager: which views exist, where each one is docked,
// floated or tabbed, the manager's dock tree and the contents of its join
// views, as a container of file type 3073.
//
// Chunks, in the order written: 256 one view record per view (class name,
// component name, then the view's own fields), 257 the manager's dock-tree
// record, 259 the views each join view holds, 258 the dock-tree record of
// each join view that lays its views out side by side.
//
// A layout may come from any file, so the reader checks the whole container
// (chunk headers, records within their chunks, dock-tree records, join-view
// names) before it clears the manager: a damaged layout is refused and the
// views stay as they were. (A container of another file type is no layout at
// all: the manager is cleared and the data refused.) Names in a layout
// resolve only among the manager's views.

#include "views/docking/ViewManager.h"

#include "framework/Localizer.h"
#include "framework/OrvStream.h"
#include "framework/OrvStreamWinTypes.h"
#include "framework/ui/DesignScaling.h"
#include "framework/ui/WindowPlacement.h"
#include "framework/vcl/ClassRegistry.h"
#include "framework/vcl/MemoryStream.h"
#include "framework/vcl/OwnedObject.h"
#include "platform/Registry.h"
#include "views/docking/FloatingViewForm.h"
#include "views/docking/SubViewUnit.h"

#include <QPointer>
#include <QScreen>

#include <algorithm>
#include <charconv>
#include <functional>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace {

constexpr std::int32_t LayoutFileType = 3073;
constexpr std::int32_t LayoutFileVersion = 256;

constexpr std::int32_t ViewChunk = 256;
constexpr std::int32_t DockTreeChunk = 257;
constexpr std::int32_t ViewDockTreeChunk = 258;
constexpr std::int32_t SubViewChunk = 259;

// Fields 3 to 7 of a view record: visible, floating, bounds, docking allowed,
// resize flags.
constexpr std::int64_t ViewFieldsSize = 1 + 1 + 4 * 4 + 1 + 1;

// Stored sizes beyond any screen are taken at this size; a window that large
// would only eat memory.
constexpr std::int64_t MaxViewExtent = 16384;
constexpr std::int64_t MaxViewPosition = 1 << 20;

// Real layouts hold a few dozen views.
constexpr int MaxLayoutViews = 1024;

constexpr std::string_view InternalViewPrefix = "ViewManagerInternalView";

constexpr TResourceString SNoViewData{"ViewManager.SNoViewData", "Diese Daten enthalten keine Ansichten."};
// The metadata view had another name in older layouts.
constexpr TResourceString SOldMetaDataViewClass{"ViewManager.SOldMetaDataViewClass", "TIExifView"};
constexpr TResourceString SMetaDataViewClass{"ViewManager.SMetaDataViewClass", "TIMetaDataView"};
constexpr TResourceString SOldMetaDataViewName{"ViewManager.SOldMetaDataViewName", "IExifView"};
constexpr TResourceString SMetaDataViewName{"ViewManager.SMetaDataViewName", "IMetaDataView"};
constexpr TResourceString SBadJoinViewName{"ViewManager.SBadJoinViewName",
                                           "Ungültiger Name einer Ansichtengruppe: %s"};
constexpr TResourceString SBadLayout{"ViewManager.SBadLayout", "Die Ansichtsdaten sind beschädigt."};
constexpr TResourceString SViewNotSaved{"ViewManager.SViewNotSaved",
                                        "Die Ansicht \"%s\" kann nicht gespeichert werden."};
constexpr TResourceString SUnknownLayoutError{"ViewManager.SUnknownLayoutError", "Unbekannter Fehler"};

// The message of the exception being handled; for use inside a catch block.
std::string HandledErrorText() {
  try {
    throw;
  } catch (const std::exception& error) {
    return error.what();
  } catch (...) {
    return LoadResString(SUnknownLayoutError);
  }
}

class EViewLayoutError : public Exception {
public:
  using Exception::Exception;
};

struct TViewFields {
  bool Visible = true;
  bool Floating = false;
  TRect Bounds;
  bool AllowDocking = true;
  int ResizeFlags = 0;
};

// The stored rectangle with its size and place limited to what a screen can
// show (Right < Left counts as an empty width).
TRect LimitedBounds(const TRect& stored) {
  const std::int64_t left = std::clamp<std::int64_t>(stored.Left, -MaxViewPosition, MaxViewPosition);
  const std::int64_t top = std::clamp<std::int64_t>(stored.Top, -MaxViewPosition, MaxViewPosition);
  const std::int64_t width = std::clamp<std::int64_t>(std::int64_t(stored.Right) - stored.Left, 0, MaxViewExtent);
  const std::int64_t height = std::clamp<std::int64_t>(std::int64_t(stored.Bottom) - stored.Top, 0, MaxViewExtent);
  return Rect(static_cast<std::int32_t>(left), static_cast<std::int32_t>(top), static_cast<std::int32_t>(left + width),
              static_cast<std::int32_t>(top + height));
}

// Reads fields 3 to 7, all of which must lie within the block being read.
TViewFields ReadViewFields(TOrvStream* stream) {
  stream->CheckRemaining(ViewFieldsSize);
  TViewFields fields;
  fields.Visible = stream->GetBoolean();
  fields.Floating = stream->GetBoolean();
  TRect stored;
  stored.Left = stream->GetInteger();
  stored.Top = stream->GetInteger();
  stored.Right = stream->GetInteger();
  stored.Bottom = stream->GetInteger();
  fields.Bounds = LimitedBounds(stored);
  fields.AllowDocking = stream->GetBoolean();
  fields.ResizeFlags = stream->GetByte() & (ResizeWidthFlag | ResizeHeightFlag);
  return fields;
}

void WriteRect(TOrvStream* stream, const QRect& rect) {
  stream->WriteInteger(rect.x());
  stream->WriteInteger(rect.y());
  stream->WriteInteger(rect.x() + rect.width());
  stream->WriteInteger(rect.y() + rect.height());
}

// A string value whose count lies within the block being read.
std::string ReadString(TOrvStream* stream) {
  stream->CheckRemaining(4);
  return stream->GetString();
}

std::int32_t ReadInteger(TOrvStream* stream) {
  stream->CheckRemaining(4);
  return stream->GetInteger();
}

bool IsJoinViewClass(const std::string& className) {
  return className == "TPageControlJoinView" || className == "TJoinView";
}

// The number after "ViewManagerInternalView"; raises for any other name.
std::int32_t InternalViewNumber(const std::string& componentName) {
  const std::string_view name(componentName);
  std::int32_t number = -1;
  bool ok = name.size() > InternalViewPrefix.size() && name.substr(0, InternalViewPrefix.size()) == InternalViewPrefix;
  if (ok) {
    const std::string_view digits = name.substr(InternalViewPrefix.size());
    ok = std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (ok) {
      const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
      // The counter goes one beyond it.
      ok = error == std::errc() && end == digits.data() + digits.size() &&
           number < std::numeric_limits<std::int32_t>::max();
    }
  }
  if (!ok) throw EViewLayoutError(LoadResString(SBadJoinViewName, componentName));
  return number;
}

// Older layouts name the metadata view by its former class and component
// names.
bool RenameClass(std::string& className) {
  if (className != LoadResString(SOldMetaDataViewClass)) return false;
  className = LoadResString(SMetaDataViewClass);
  return true;
}

void RenameComponent(std::string& componentName) {
  if (componentName == LoadResString(SOldMetaDataViewName)) componentName = LoadResString(SMetaDataViewName);
}

// A dock site with no clients: a dock-tree record is read into a tree over it
// only to be checked.
class TCheckSite : public TDockTreeSite {
public:
  TRect GetAdjustedClientRect() const override { return Rect(0, 0, 800, 600); }
  std::vector<TDockTreeClient*> GetDockClients() const override { return {}; }
  bool IsAutoSize() const override { return false; }
  bool GrabbersOnLeft() const override { return false; }
  void RequestRepaint() override {}
  bool IsLoading() const override { return true; }
  TDockTreeClient* FindClient(const std::string&) const override { return nullptr; }
  void AdoptClient(TDockTreeClient*) override {}
};

// A dock-tree record: the chunk's bytes from where it starts to the chunk's
// end.
struct TTreeRecordPlace {
  std::int64_t Start = 0;
  std::int64_t Length = 0;
};

// Hands every name of a dock-tree record (hidden clients, zone controls) to
// visit, which may change it, and writes the record back with the names as
// visit left them. Bytes after the record stay as they are. Answers false,
// leaving the record alone, when it does not parse (the tree refuses it then).
bool VisitTreeRecordNames(std::string& record, const std::function<void(std::string&)>& visit) {
  std::string out;
  std::size_t pos = 0;
  auto copy = [&](std::size_t count) {
    if (count > record.size() - pos) return false;
    out.append(record, pos, count);
    pos += count;
    return true;
  };
  auto peekInt32 = [&](std::int32_t& value) {
    if (4 > record.size() - pos) return false;
    std::uint32_t bits = 0;
    for (int i = 3; i >= 0; --i) bits = (bits << 8) | static_cast<std::uint8_t>(record[pos + i]);
    value = static_cast<std::int32_t>(bits);
    return true;
  };
  auto name = [&]() {
    std::int32_t length = 0;
    if (!peekInt32(length)) return false;
    pos += 4;
    std::string text;
    if (length > 0) {
      if (static_cast<std::size_t>(length) > record.size() - pos) return false;
      text = record.substr(pos, static_cast<std::size_t>(length));
      pos += static_cast<std::size_t>(length);
    }
    visit(text);
    const auto size = static_cast<std::uint32_t>(text.size());
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(size >> (8 * i)));
    out += text;
    return true;
  };
  std::int32_t hidden = 0;
  if (!copy(4) || !peekInt32(hidden) || !copy(4) || hidden < 0) return false;
  for (std::int32_t i = 0; i < hidden; ++i)
    if (!name()) return false;
  if (!copy(4)) return false;  // top extent
  for (;;) {
    std::int32_t level = 0;
    if (!peekInt32(level) || !copy(4)) return false;
    if (level == -1) break;
    if (!copy(1 + 4) || !name() || !copy(8 + 8 + 4)) return false;
  }
  out.append(record, pos, std::string::npos);
  record = std::move(out);
  return true;
}

// The bytes of a dock-tree record as the tree reads them: older layouts name
// the metadata view by its former component name here too.
std::string TreeRecordBytes(TOrvStream* stream, const TTreeRecordPlace& place) {
  std::string record(static_cast<std::size_t>(place.Length), '\0');
  stream->Seek(place.Start);
  stream->ReadBuffer(record.data(), place.Length);
  VisitTreeRecordNames(record, RenameComponent);
  return record;
}

bool LoadTreeRecord(TViewManagerDockTree* tree, const std::string& record) {
  TMemoryStream memory;
  memory.WriteBuffer(record.data(), static_cast<std::int64_t>(record.size()));
  memory.SetPosition(0);
  return tree->LoadFromStream(&memory, memory.GetSize());
}

void CheckTreeRecord(TOrvStream* stream, const TTreeRecordPlace& place) {
  TCheckSite site;
  TViewManagerDockTree tree(&site);
  if (!LoadTreeRecord(&tree, TreeRecordBytes(stream, place))) throw EViewLayoutError(LoadResString(SBadLayout));
}

struct TViewRecord {
  std::string ClassName;
  std::string ComponentName;
  bool Renamed = false;
  std::int64_t FieldsStart = 0;  // field 3
};

struct TViewTreeRecord {
  std::string ClassName;
  std::string ComponentName;
  TTreeRecordPlace Tree;
};

struct TSubViewRecord {
  std::string ClassName;
  std::string ComponentName;
  std::vector<std::pair<std::string, std::string>> Views;  // renamed already
};

struct TOtherChunk {};

struct TLayoutChunk {
  std::int64_t Start = 0;
  std::variant<TOtherChunk, TViewRecord, TTreeRecordPlace, TViewTreeRecord, TSubViewRecord> Content;
};

// Reads a layout container in two passes: Parse reads and checks every chunk
// without touching the manager, Apply then builds the views and docks them.
class TLayoutReader {
public:
  TLayoutReader(TViewManager* manager, TOrvStream* stream) : FManager(manager), FStream(stream) {}

  void Parse();
  void Apply();
  bool HadChunks() const { return !FChunks.empty(); }

private:
  TLayoutChunk ParseChunk();
  TViewRecord ParseViewRecord();
  TViewTreeRecord ParseViewTreeRecord(std::int64_t chunkEnd);
  TSubViewRecord ParseSubViewRecord();

  void ApplyViewRecord(const TLayoutChunk& chunk, const TViewRecord& record);
  TView* CreateView(const std::string& className, const std::string& componentName);
  void ApplyTree(TViewManagerDockTree* tree, TViewDockSite* site, const TTreeRecordPlace& place);
  void ApplyViewTreeRecord(const TViewTreeRecord& record);
  void ApplySubViewRecord(const TSubViewRecord& record);

  TViewManager* FManager;
  TOrvStream* FStream;
  std::vector<TLayoutChunk> FChunks;
};

void TLayoutReader::Parse() {
  const std::int32_t count = FStream->ChunkCount();
  FStream->SkipHeader();
  int views = 0;
  for (std::int32_t i = 0; i < count; ++i) {
    FChunks.push_back(ParseChunk());
    if (std::holds_alternative<TViewRecord>(FChunks.back().Content) && ++views > MaxLayoutViews)
      throw EViewLayoutError(LoadResString(SBadLayout));
  }
}

TLayoutChunk TLayoutReader::ParseChunk() {
  TLayoutChunk chunk;
  chunk.Start = FStream->GetPosition();
  TChunkHeader header;
  FStream->BeginReadChunk(header);  // header, magic and length within the data are checked here
  const std::int64_t end = chunk.Start + header.Length;
  switch (header.Id) {
    case ViewChunk: chunk.Content = ParseViewRecord(); break;
    case DockTreeChunk: {
      TTreeRecordPlace place{FStream->GetPosition(), end - FStream->GetPosition()};
      CheckTreeRecord(FStream, place);
      chunk.Content = place;
      break;
    }
    case ViewDockTreeChunk: chunk.Content = ParseViewTreeRecord(end); break;
    case SubViewChunk: chunk.Content = ParseSubViewRecord(); break;
    default: break;
  }
  FStream->EndReadChunk();
  return chunk;
}

TViewRecord TLayoutReader::ParseViewRecord() {
  TViewRecord record;
  record.ClassName = ReadString(FStream);
  record.Renamed = RenameClass(record.ClassName);
  record.ComponentName = ReadString(FStream);
  RenameComponent(record.ComponentName);
  record.FieldsStart = FStream->GetPosition();
  // A renamed view keeps its default state: its fields are not read.
  if (!record.Renamed) ReadViewFields(FStream);
  if (IsJoinViewClass(record.ClassName)) InternalViewNumber(record.ComponentName);
  return record;
}

TViewTreeRecord TLayoutReader::ParseViewTreeRecord(std::int64_t chunkEnd) {
  TViewTreeRecord record;
  record.ClassName = ReadString(FStream);
  record.ComponentName = ReadString(FStream);
  record.Tree = {FStream->GetPosition(), chunkEnd - FStream->GetPosition()};
  CheckTreeRecord(FStream, record.Tree);
  return record;
}

TSubViewRecord TLayoutReader::ParseSubViewRecord() {
  TSubViewRecord record;
  record.ClassName = ReadString(FStream);
  record.ComponentName = ReadString(FStream);
  const std::int32_t count = ReadInteger(FStream);
  // Every pair is read within the chunk, so a false count ends in an error
  // before it costs memory.
  for (std::int32_t i = 0; i < count; ++i) {
    std::string className = ReadString(FStream);
    std::string componentName = ReadString(FStream);
    RenameClass(className);
    RenameComponent(componentName);
    record.Views.emplace_back(std::move(className), std::move(componentName));
  }
  return record;
}

void TLayoutReader::Apply() {
  for (const TLayoutChunk& chunk : FChunks) {
    if (const auto* view = std::get_if<TViewRecord>(&chunk.Content))
      ApplyViewRecord(chunk, *view);
    else if (const auto* tree = std::get_if<TTreeRecordPlace>(&chunk.Content))
      ApplyTree(FManager->DockTree(), FManager, *tree);
    else if (const auto* viewTree = std::get_if<TViewTreeRecord>(&chunk.Content))
      ApplyViewTreeRecord(*viewTree);
    else if (const auto* subView = std::get_if<TSubViewRecord>(&chunk.Content))
      ApplySubViewRecord(*subView);
  }
}

TView* TLayoutReader::CreateView(const std::string& className, const std::string& componentName) {
  TView* view = nullptr;
  if (IsJoinViewClass(className)) {
    RaiseInternalViewCounter(InternalViewNumber(componentName) + 1);
    const TClass* cls = GetClass(className);
    if (cls && cls->InheritsFrom(ClassOf<TView>())) {
      QWidget* owner = FManager->parentWidget() ? FManager->parentWidget() : FManager;
      view = static_cast<const TViewClass*>(cls)->CreateView(owner);
      view->setObjectName(QString::fromStdString(componentName));
    }
  } else if (FManager->OnNeedView) {
    FManager->OnNeedView(FManager, className, componentName, view);
  }
  return view;
}

void TLayoutReader::ApplyViewRecord(const TLayoutChunk& chunk, const TViewRecord& record) {
  TView* view = FManager->FindView(record.ClassName, record.ComponentName);
  const bool created = view == nullptr;
  if (created) view = CreateView(record.ClassName, record.ComponentName);
  if (!view) return;
  QPointer<TView> guard(view);
  // A view made without a parent would show as a window of its own.
  if (!view->parentWidget()) {
    TViewMoveGuard moving(view);
    view->setParent(FManager);
  }
  if (!record.Renamed) {
    FStream->Seek(chunk.Start);
    TChunkHeader header;
    FStream->BeginReadChunk(header);
    FStream->Seek(record.FieldsStart);
    // A view that cannot read its own fields keeps what it has; the next
    // chunk is found all the same.
    view->LoadFromStream(FStream);
    FStream->EndReadChunk();
    if (!guard) return;
  } else if (created) {
    // A view keeps its default state, and a view is visible by default
    // (a widget made inside a shown window is not).
    view->SetVisible(true);
  }
  // A floating view's window keeps the size it was stored with.
  if (!view->IsFloating()) ScaleWidgetGeometry(view, DesignScaleFactor(view));
  // Listing a view hands it the manager's docking switch; a view listed
  // already (named twice in the layout) gets it again, so that the switch
  // never depends on how often a layout names a view.
  if (!FManager->Views().Contains(view))
    FManager->Views().Add(view);
  else
    view->SetAllowDocking(FManager->GetAllowDocking());
  // Views that are docked or floating stay where they are; the dock-tree and
  // join-view records place the others.
  if (view->parentWidget() != FManager && !view->HostDockSite() && !view->IsFloating()) {
    const bool visible = view->IsVisible();
    TViewMoveGuard moving(view);
    view->setParent(FManager);
    view->SetVisible(visible);
  }
}

void TLayoutReader::ApplyTree(TViewManagerDockTree* tree, TViewDockSite* site, const TTreeRecordPlace& place) {
  {
    // The tree shows and hides views as the record says: that closes none of
    // them, and the tree needs no word of it while it is being rebuilt.
    std::vector<std::unique_ptr<TViewMoveGuard>> placing;
    for (TView* view : FManager->Views().ToVector()) placing.push_back(std::make_unique<TViewMoveGuard>(view));
    if (!LoadTreeRecord(tree, TreeRecordBytes(FStream, place))) throw EViewLayoutError(LoadResString(SBadLayout));
  }
  // A view docked in the site that the record does not name would keep no
  // place in the tree and whatever size it had: it goes to the right.
  for (TView* view : site->DockClientViews())
    if (view->IsVisible() && !tree->FindControlZone(view)) tree->InsertControl(view, alRight, nullptr);
}

void TLayoutReader::ApplyViewTreeRecord(const TViewTreeRecord& record) {
  // Only a join view that lays its views out with a dock tree of its own has
  // a record to read; other views have no dock site of their own.
  auto* subView = dynamic_cast<TSubView*>(FManager->FindView(record.ClassName, record.ComponentName));
  TViewManagerDockTree* tree = subView ? subView->GetDockManager() : nullptr;
  if (!tree) return;
  // A record that would dock the join view into itself, or into a view
  // inside it, is skipped whole.
  std::string names = TreeRecordBytes(FStream, record.Tree);
  bool cycle = false;
  VisitTreeRecordNames(names, [&](std::string& name) {
    for (TView* view : FManager->Views().ToVector())
      if (!name.empty() && view->GetName() == name && (view == subView || view->isAncestorOf(subView))) cycle = true;
  });
  if (!cycle && subView->GetDockSite()) ApplyTree(tree, subView->GetDockSite(), record.Tree);
}

void TLayoutReader::ApplySubViewRecord(const TSubViewRecord& record) {
  QPointer<TView> subView = FManager->FindView(record.ClassName, record.ComponentName);
  if (!subView || !subView->IsSubView()) return;
  for (const auto& [className, componentName] : record.Views) {
    if (!subView) return;
    TViewDockSite* site = subView->SubViewDockSite();
    if (!site) return;
    TView* view = FManager->FindView(className, componentName);
    // A view cannot hold itself, nor the join view that would hold it. A
    // view named twice stays where it is: undocking it again would make a
    // tab host of two views ask to be dissolved. A view without a name is
    // none a layout can name (nor record in a dock tree).
    if (!view || componentName.empty() || view == subView || view->isAncestorOf(subView) ||
        view->HostDockSite() == site)
      continue;
    view->ManualDock(site, nullptr, alClient);
  }
}

// Relayouts are left to the end of a load: the tree ignores them meanwhile.
class TLoadScope {
public:
  explicit TLoadScope(TViewManager* manager)
      : FManager(manager), FGuard(std::make_unique<TViewManagerLoadingGuard>(manager)) {}
  ~TLoadScope() {
    try {
      Finish();
    } catch (...) {
      // The load failed already; its error is the one reported.
    }
  }
  void Finish() {
    if (!FGuard) return;
    FGuard.reset();
    FManager->Relayout();
    // The trees of join views lay out only when their size changed; after a
    // load every view takes the place its tree gives it now.
    for (TView* view : std::vector<TView*>(FManager->Views().ToVector()))
      if (auto* subView = dynamic_cast<TSubView*>(view))
        if (TViewManagerDockTree* tree = subView->GetDockManager()) tree->Relayout();
  }

private:
  TViewManager* FManager;
  std::unique_ptr<TViewManagerLoadingGuard> FGuard;
};

// Where a floating view's stored window comes back: fitted into the available
// area of the screen it meets, framed as the program's main window is (the
// layout stores no frame; the window manager frames both alike), its title
// bar at least where that frame is not known.
QRect FittedFloatingRect(const QRect& stored, const QWidget* owner) {
  const QMargins frame = AssumedFrameMargins(owner);
  const QScreen* screen = ScreenForPlacement(stored.marginsAdded(frame));
  if (screen == nullptr || !stored.isValid()) return stored;
  return FitPlacementIntoArea(stored, frame, screen->availableGeometry());
}

}  // namespace

// TView

bool TView::SaveToStream(TOrvStream* stream) {
  try {
    TFloatingViewForm* form = FloatingForm();
    stream->WriteBoolean(IsVisible());
    stream->WriteBoolean(form != nullptr);
    WriteRect(stream, form ? form->geometry() : geometry());
    stream->WriteBoolean(GetAllowDocking());
    stream->WriteByte(static_cast<std::uint8_t>(OwnResizeFlags()));
    return true;
  } catch (...) {
    return false;
  }
}

bool TView::LoadFromStream(TOrvStream* stream) {
  try {
    const TViewFields fields = ReadViewFields(stream);
    SetVisible(fields.Visible);
    if (fields.Floating) {
      // The stored rectangle is the window's, drag strip included; it comes
      // back through the fitting rule of every stored window, onto the
      // screen it meets now.
      const QRect r = FittedFloatingRect(QRect(fields.Bounds.Left, fields.Bounds.Top, fields.Bounds.Width(),
                                               fields.Bounds.Height()),
                                         GetManager() != nullptr    ? GetManager()->window()
                                         : parentWidget() != nullptr ? parentWidget()->window()
                                                                     : nullptr);
      if (ManualFloat(Rect(r.left(), r.top() + TFloatingViewForm::StripHeight, r.left() + r.width(),
                           r.top() + r.height())))
        if (TFloatingViewForm* form = FloatingForm()) {
          form->setGeometry(r);
          FitIntoAreaWhenFramed(form);
        }
    } else {
      UndockWidth = fields.Bounds.Width();
      UndockHeight = fields.Bounds.Height();
      resize(fields.Bounds.Width(), fields.Bounds.Height());
    }
    StoreAllowDocking(fields.AllowDocking);
    StoreResizeFlags(fields.ResizeFlags);
    return true;
  } catch (...) {
    return false;
  }
}

// TViewManager

bool TViewManager::SaveToContainer(TOrvStream* stream) {
  FLastLayoutError.clear();
  try {
    stream->SetFileType(LayoutFileType);
    stream->SetFileVersion(LayoutFileVersion);
    const std::vector<TView*> views = Views().ToVector();
    for (TView* view : views) {
      stream->BeginWriteChunk(ViewChunk);
      stream->WriteString(view->ClassName());
      stream->WriteString(view->GetName());
      // A record without the view's fields would be misread.
      if (!view->SaveToStream(stream)) {
        const std::string caption = view->GetCaption();
        FLastLayoutError = LoadResString(SViewNotSaved, caption.empty() ? view->GetName() : caption);
        return false;
      }
      stream->EndWriteChunk();
    }
    stream->BeginWriteChunk(DockTreeChunk);
    DockTree()->SaveToStream(stream->GetStream());
    stream->EndWriteChunk();
    for (TView* view : views) {
      auto* subView = dynamic_cast<TSubView*>(view);
      if (!subView) continue;
      stream->BeginWriteChunk(SubViewChunk);
      stream->WriteString(subView->ClassName());
      stream->WriteString(subView->GetName());
      const int count = subView->ViewCount();
      stream->WriteInteger(count);
      for (int i = 0; i < count; ++i) {
        TView* held = subView->GetView(i);
        stream->WriteString(held ? held->ClassName() : "");
        stream->WriteString(held ? held->GetName() : "");
      }
      stream->EndWriteChunk();
    }
    // A join view that lays its views out with a dock tree of its own keeps
    // their arrangement only through that tree's record; it follows the
    // contents record, which docks the views into the join view first.
    for (TView* view : views) {
      auto* subView = dynamic_cast<TSubView*>(view);
      TViewManagerDockTree* tree = subView ? subView->GetDockManager() : nullptr;
      if (!tree) continue;
      stream->BeginWriteChunk(ViewDockTreeChunk);
      stream->WriteString(subView->ClassName());
      stream->WriteString(subView->GetName());
      tree->SaveToStream(stream->GetStream());
      stream->EndWriteChunk();
    }
    return true;
  } catch (...) {
    FLastLayoutError = HandledErrorText();
    return false;
  }
}

bool TViewManager::LoadFromContainer(TOrvStream* stream) {
  FLastLayoutError.clear();
  if (stream->GetFileType() != LayoutFileType) {
    Clear();
    throw EViewLayoutError(LoadResString(SNoViewData));
  }
  TLayoutReader reader(this, stream);
  reader.Parse();  // raises for a damaged layout, before anything changed

  Clear();
  TLoadScope scope(this);
  reader.Apply();
  // AfterLoad may change the list (a join view dissolving): each view is
  // asked only while it is still listed.
  const std::vector<TView*>& listed = Views().ToVector();
  const std::vector<QPointer<TView>> loaded(listed.begin(), listed.end());
  for (const QPointer<TView>& view : loaded)
    if (view && Views().Contains(view)) view->AfterLoad();
  scope.Finish();
  if (OnViewLoaded) OnViewLoaded(this);
  if (!reader.HadChunks()) FLastLayoutError = LoadResString(SNoViewData);
  return reader.HadChunks();
}

bool TViewManager::SaveToStream(TStream* stream) {
  FLastLayoutError.clear();
  try {
    TOwnedObject<TOrvStream> container(NewObject<TOrvStream>(stream, omCreate));
    if (!SaveToContainer(container.get())) return false;
    container->Close();
    return true;
  } catch (...) {
    FLastLayoutError = HandledErrorText();
    return false;
  }
}

bool TViewManager::LoadFromStream(TStream* stream) {
  FLastLayoutError.clear();
  try {
    TOwnedObject<TOrvStream> container(NewObject<TOrvStream>(stream, omRead));
    return LoadFromContainer(container.get());
  } catch (...) {
    FLastLayoutError = HandledErrorText();
    return false;
  }
}

bool TViewManager::SaveToFile(const std::string& fileName) {
  FLastLayoutError.clear();
  try {
    TOwnedObject<TOrvFileWinTypes> file(NewObject<TOrvFileWinTypes>(fileName, omCreate));
    if (!SaveToContainer(file.get())) {
      file->Abandon();
      return false;
    }
    file->Close();
    return true;
  } catch (...) {
    FLastLayoutError = HandledErrorText();
    return false;
  }
}

bool TViewManager::LoadFromFile(const std::string& fileName) {
  FLastLayoutError.clear();
  try {
    TOwnedObject<TOrvFileWinTypes> file(NewObject<TOrvFileWinTypes>(fileName, omRead));
    return LoadFromContainer(file.get());
  } catch (...) {
    FLastLayoutError = HandledErrorText();
    return false;
  }
}

bool TViewManager::CheckLayoutFile(const std::string& fileName) {
  FLastLayoutError.clear();
  try {
    TOwnedObject<TOrvFileWinTypes> file(NewObject<TOrvFileWinTypes>(fileName, omRead));
    if (file->GetFileType() != LayoutFileType) throw EViewLayoutError(LoadResString(SNoViewData));
    TLayoutReader reader(this, file.get());
    reader.Parse();
    if (!reader.HadChunks()) throw EViewLayoutError(LoadResString(SNoViewData));
    return true;
  } catch (...) {
    FLastLayoutError = HandledErrorText();
    return false;
  }
}

bool TViewManager::SaveToRegistry(TRegistry* registry, const std::string& valueName) {
  FLastLayoutError.clear();
  try {
    TMemoryStream memory;
    if (!SaveToStream(&memory)) return false;
    registry->WriteBinaryData(valueName, memory.Memory(), static_cast<int>(memory.GetSize()));
    return true;
  } catch (...) {
    FLastLayoutError = HandledErrorText();
    return false;
  }
}

bool TViewManager::LoadFromRegistry(TRegistry* registry, const std::string& valueName) {
  FLastLayoutError.clear();
  try {
    if (registry->GetDataSize(valueName) < 0) return false;
    const std::vector<std::uint8_t> data = registry->ReadBinaryData(valueName);
    TMemoryStream memory;
    if (!data.empty()) memory.WriteBuffer(data.data(), static_cast<std::int64_t>(data.size()));
    memory.SetPosition(0);
    return LoadFromStream(&memory);
  } catch (...) {
    FLastLayoutError = HandledErrorText();
    return false;
  }
}
