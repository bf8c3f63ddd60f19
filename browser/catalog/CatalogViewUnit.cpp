/*
 * Builds the thumbnail grid view with its scroll bars and size slider, and offers it as a plug-in
 * with one shared settings entry. A slideshow set on the view gives the grid no more than its
 * number of top nodes; the grid then asks back through its events for a node's object, child flag
 * and hint. Scrolling runs both ways between grid and bars, with the bar's signals blocked on the
 * way from grid to bar. The slider scales the size from the slideshow's thumbnail settings,
 * deferred while it is moved and at once on a refresh.
 */
#include "browser/catalog/CatalogViewUnit.h"

#include "browser/catalog/CatalogViewProperties.h"
#include "browser/catalog/SlideShowCatalog.h"
#include "framework/AfterInitializationInt.h"
#include "framework/GlobalPaths.h"
#include "framework/Localizer.h"
#include "framework/ProgramPropertiesUnit.h"
#include "framework/ui/ControlTools.h"
#include "framework/vcl/ClassRegistry.h"
#include "slideshow/SlideShow.h"
#include "slideshow/SlideShowObject.h"
#include "slideshow/SlideShowObjectInterfaces.h"
#include "slideshow/SlideShowObjectList.h"
#include "slideshow/ThumbnailProperties.h"
#include "slideshow/UpdateList.h"
#include "views/settings/MainPropertiesUnit.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr TResourceString SStoryboard{"CatalogViewUnit.SStoryboard", "Storyboard"};
constexpr TResourceString SStoryboardDescription{"CatalogViewUnit.SStoryboardansicht", "Storyboardansicht der Montra"};
constexpr TResourceString SDuration{"CatalogViewUnit.SDauer", "Dauer: %s"};
constexpr TResourceString SSteuerelemente{"CatalogViewUnit.SSteuerelemente", "Steuerelemente"};

// The code bits of a change record that alter what a cell shows: the
// thumbnail (32) and bit 1.
constexpr std::uint16_t CellCodeBits = 32 | 1;

// Set once RefreshCaption is in the after-initialization list, so that a second registration, such
// as the one by the browser catalog's unit, does not add it again.
bool captionRefreshQueued = false;

// Loads the caption again, because the entry may have been added with the text of the language
// that was active before the user's was chosen.
void RefreshCaption() {
  if (TProgramProperties* list = ModuleProgramProperties())
    list->SetCaptionByClass(ClassOf<TCatalogViewProperties>(), LoadResString(SSteuerelemente));
}

// The catalog of the view, whose resize (protected in the grid) the view
// runs after a size change that is not deferred.
class TCatalogViewCatalog : public TSlideShowCatalog {
public:
  using TSlideShowCatalog::TSlideShowCatalog;
  void ApplyResize() { Resize(); }
};

// A scroll bar that raises while it is set up must not stop the remaining
// steps.
template <class F>
void Step(F&& step) {
  try {
    step();
  } catch (...) {
  }
}

void ApplyScrollBar(QScrollBar* bar, const TScrollBarSettings& settings) {
  // Qt counts the last position where the bar's thumb starts: the maximum
  // less the page, which is the scrollable range.
  Step([&] { bar->setMinimum(0); });
  // Maximum less Page equals Range, also after the cut in ComputeScrollBarSettings, so the bar's
  // last value is the largest offset the grid can scroll to.
  Step([&] { bar->setMaximum(settings.Maximum - settings.Page); });
  Step([&] { bar->setEnabled(settings.Enabled); });
  Step([&] { bar->setSingleStep(settings.SmallChange); });
  Step([&] { bar->setPageStep(settings.LargeChange); });
}

// A text without the placeholder comes back unchanged, and what was put in is not searched again.
std::string ReplaceFirst(std::string text, const std::string& what, const std::string& with) {
  const std::size_t at = text.find(what);
  if (at != std::string::npos) text.replace(at, what.size(), with);
  return text;
}

}  // namespace

// Minutes are not carried into hours, and fractions are cut, not rounded: 3725040 gives "62:05",
// or "62:05.040" with milliseconds. The sign is written apart from the amount, so -500 gives
// "-0:00".
std::string FormatDuration(std::int64_t milliseconds, bool withMilliseconds) {
  const bool negative = milliseconds < 0;
  // The amount of the most negative value does not fit: one millisecond
  // less is written.
  const std::uint64_t amount =
      negative ? static_cast<std::uint64_t>(-(milliseconds + 1)) + 1 : static_cast<std::uint64_t>(milliseconds);
  char text[64];
  int length = std::snprintf(text, sizeof text, "%s%llu:%02llu", negative ? "-" : "",
                             static_cast<unsigned long long>(amount / 60000),
                             static_cast<unsigned long long>(amount % 60000 / 1000));
  // snprintf reports an error as a negative length, which the cast would turn into a huge size.
  std::string result(text, static_cast<std::size_t>(std::max(length, 0)));
  const std::uint64_t rest = amount % 1000;
  // Whole seconds get no fraction even when milliseconds are asked for.
  if (withMilliseconds && rest > 0) {
    length = std::snprintf(text, sizeof text, ".%03llu", static_cast<unsigned long long>(rest));
    result.append(text, static_cast<std::size_t>(std::max(length, 0)));
  }
  return result;
}

// Content of 1000 in a control of 300 gives Range 700, Page 300, Maximum 1000, SmallChange 60 and
// LargeChange 300. Content that fits gives Range, Page and Maximum 0, and the bar is disabled.
TScrollBarSettings ComputeScrollBarSettings(std::int32_t contentExtent, std::int32_t controlExtent) {
  TScrollBarSettings s;
  // Worked out in 64 bits, since the difference and the later sum of range and page can leave the
  // 32-bit range.
  const std::int64_t range = std::max<std::int64_t>(0, std::int64_t(contentExtent) - controlExtent);
  // The page stays below the range: content of 310 in a control of 300 has a range of 10, so the
  // page is 9 and not 300. For a range of 0 the outer max lifts the -1 back to 0.
  const std::int64_t page = std::max<std::int64_t>(0, std::min<std::int64_t>(controlExtent, range - 1));
  s.Range = static_cast<std::int32_t>(std::min<std::int64_t>(range, INT32_MAX));
  s.Page = static_cast<std::int32_t>(std::min<std::int64_t>(page, INT32_MAX));
  s.Maximum = static_cast<std::int32_t>(std::min<std::int64_t>(range + page, INT32_MAX));
  // A maximum cut to fit keeps the range below it.
  s.Page = std::min(s.Page, s.Maximum - s.Range);
  s.Enabled = s.Maximum > 0;
  // At least 1, so that the arrows still move the grid when the page is below 5; the large step is
  // never smaller than this one.
  s.SmallChange = std::max(1, s.Page / 5);
  s.LargeChange = std::max(s.Page, s.SmallChange);
  return s;
}

// Scales one side of the thumbnail in proportion to the slider: the centre gives the settings' own
// extent, and half the centre position gives half of it, 60 for 120, unless the lower limit is
// larger. Negative input counts as 0, and the product is formed in 64 bits before the division.
std::int32_t ScaledThumbnailExtent(std::int32_t extent, std::int32_t sliderPosition) {
  const std::int64_t scaled =
      std::int64_t(std::max(extent, 0)) * std::max(sliderPosition, 0) / TCatalogView::SizeTrackBarCentre;
  // The slider's low end would leave cells of the border alone, drawn empty:
  // the pictures keep a small size there (never above the settings' own).
  const std::int64_t smallest = std::min(std::max(extent, 0), TCatalogView::SmallestThumbnailExtent);
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(scaled, smallest, INT32_MAX));
}

// --- TCatalogView ---

TCatalogView::TCatalogView(QWidget* parent) : TCatalogView(parent, nullptr) {}

// configure lets a derived view change the grid while it is being set up; it may be empty. A
// derived constructor's body runs after this one, so the events it assigns replace those set here,
// as TBrowserCatalogView does with the hint.
TCatalogView::TCatalogView(QWidget* parent, const std::function<void(TSlideShowCatalog* catalog)>& configure)
    : TCustomVirtualTreeDataView(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  // The panels nest: Panel1 frames everything, and Panel2 is the strip below the grid. Panel2
  // holds Panel4, with the horizontal bar and the slider's Panel5, and beside it Panel3, the
  // corner box.
  Panel1 = new QFrame(this);
  Panel1->setObjectName("Panel1");
  Panel1->setFrameShape(QFrame::Panel);
  Panel1->setFrameShadow(QFrame::Sunken);
  Panel1->setAutoFillBackground(true);
  Panel1->setBackgroundRole(QPalette::Base);
  layout->addWidget(Panel1);

  // Must be a TCatalogViewCatalog, because ApplyThumbnailSize casts Catalog back to it.
  auto* catalog = new TCatalogViewCatalog(Panel1);
  Catalog = catalog;
  Catalog->setObjectName("Catalog");
  Catalog->setFocusPolicy(Qt::StrongFocus);

  OffsetYScrollBar = new QScrollBar(Qt::Vertical, Panel1);
  OffsetYScrollBar->setObjectName("OffsetYScrollBar");
  OffsetYScrollBar->setPageStep(0);

  Panel2 = NewPanel(Panel1, "Panel2");
  Panel2->setFixedHeight(20);
  Panel3 = NewPanel(Panel2, "Panel3");
  Panel3->setFixedWidth(18);
  Panel4 = NewPanel(Panel2, "Panel4");
  OffsetXScrollBar = new QScrollBar(Qt::Horizontal, Panel4);
  OffsetXScrollBar->setObjectName("OffsetXScrollBar");
  OffsetXScrollBar->setPageStep(0);
  Panel5 = NewPanel(Panel4, "Panel5");
  Panel5->setFixedWidth(88);
  SizeTrackBar = new QSlider(Qt::Horizontal, Panel5);
  SizeTrackBar->setObjectName("SizeTrackBar");
  SizeTrackBar->setRange(SizeTrackBarMinimum, SizeTrackBarMaximum);
  SizeTrackBar->setTickInterval(10);
  SizeTrackBar->setTickPosition(QSlider::TicksAbove);
  SizeTrackBar->setValue(SizeTrackBarCentre);

  // The bottom strip spans the whole width; the vertical bar stands above
  // its corner box.
  auto* panel1Layout = new QVBoxLayout(Panel1);
  panel1Layout->setContentsMargins(0, 0, 0, 0);
  panel1Layout->setSpacing(0);
  auto* upper = new QHBoxLayout;
  upper->setSpacing(0);
  upper->addWidget(Catalog, 1);
  upper->addWidget(OffsetYScrollBar);
  panel1Layout->addLayout(upper, 1);
  panel1Layout->addWidget(Panel2);

  auto* panel2Layout = new QHBoxLayout(Panel2);
  panel2Layout->setContentsMargins(0, 0, 0, 0);
  panel2Layout->setSpacing(0);
  panel2Layout->addWidget(Panel4, 1);
  panel2Layout->addWidget(Panel3);

  auto* panel4Layout = new QHBoxLayout(Panel4);
  panel4Layout->setContentsMargins(0, 0, 0, 0);
  panel4Layout->setSpacing(0);
  panel4Layout->addWidget(OffsetXScrollBar, 1);
  panel4Layout->addWidget(Panel5);

  auto* panel5Layout = new QVBoxLayout(Panel5);
  panel5Layout->setContentsMargins(0, 0, 0, 0);
  panel5Layout->addStretch(1);
  panel5Layout->addWidget(SizeTrackBar, 0, Qt::AlignRight | Qt::AlignBottom);

  // The values for hints and file names hold only during construction: PropertiesChanged at the
  // end sets both from the settings entry.
  Catalog->SetShowHint(true);
  Catalog->SetRootNodeCount(0);
  Catalog->SetInitAllNodes(false);
  Catalog->SetAutoScroll(true);
  Catalog->SetNodeWidth(1);
  Catalog->SetNodeHeight(1);
  Catalog->SetBorder(15);
  Catalog->SetShowFilenames(true);
  Catalog->SetThumbnailStretchFilter(sfNearest);
  // Comes after the defaults above, so that it can override them, and before Loaded, so that the
  // adapter switches are set by then. The browser's catalog turns auto scroll off here.
  if (configure) configure(Catalog);
  Catalog->Loaded();

  // The handlers capture this view, so each one attached here has to be taken off again in the
  // destructor.
  Catalog->OnInitNode = [this](TObject* sender, TVirtualTreeDataNode* parentNode, TVirtualTreeDataNode* node) {
    CatalogInitNode(sender, parentNode, node);
  };
  Catalog->OnCollapseNode = [this](TObject* sender, TVirtualTreeDataNode* node, bool& allowed) {
    CatalogCollapseNode(sender, node, allowed);
  };
  Catalog->OnGetHint = [this](TObject* sender, TVirtualTreeDataNode* node, std::string& hint) {
    CatalogGetHint(sender, node, hint);
  };
  // The grid reports every resize as a size change as well.
  Catalog->OnSizeChanged = [this](TObject* sender) { CatalogSizeChanged(sender); };
  Catalog->OnOffsetXChanged = [this](TObject* sender) { CatalogOffsetXChanged(sender); };
  Catalog->OnOffsetYChanged = [this](TObject* sender) { CatalogOffsetYChanged(sender); };
  QObject::connect(OffsetXScrollBar, &QScrollBar::valueChanged, this, [this] { OffsetXScrollBarChange(); });
  QObject::connect(OffsetYScrollBar, &QScrollBar::valueChanged, this, [this] { OffsetYScrollBarChange(); });
  QObject::connect(SizeTrackBar, &QSlider::valueChanged, this, [this] { SizeTrackBarChange(); });

  SetTreeControl(Catalog);
  // Needs the grid and the slider, so it comes last. An override in a derived view does not run
  // from here, as that part of the object is not built yet.
  TCatalogView::PropertiesChanged();
}

TCatalogView::~TCatalogView() {
  // The catalog goes with the widget tree; its events must not reach a view
  // that is half destroyed.
  if (Catalog != nullptr) {
    Catalog->OnInitNode = nullptr;
    Catalog->OnCollapseNode = nullptr;
    Catalog->OnGetHint = nullptr;
    Catalog->OnSizeChanged = nullptr;
    Catalog->OnOffsetXChanged = nullptr;
    Catalog->OnOffsetYChanged = nullptr;
  }
  // The bars and the slider are child widgets that outlive this destructor's body, so their
  // signals are cut off here too.
  for (QObject* sender : {static_cast<QObject*>(OffsetXScrollBar), static_cast<QObject*>(OffsetYScrollBar),
                          static_cast<QObject*>(SizeTrackBar)})
    if (sender != nullptr) QObject::disconnect(sender, nullptr, this, nullptr);
}

std::string TCatalogView::DefaultCaption() { return LoadResString(SStoryboard); }

void TCatalogView::PropertiesChanged() {
  TCustomVirtualTreeDataView::PropertiesChanged();
  // Without the unit's entry the switches keep their defaults.
  const TCatalogViewProperties* settings = GetCatalogViewProperties();
  Catalog->SetShowFilenames(settings ? settings->ShowFilenames : true);
  Catalog->SetShowHint(settings ? settings->ShowHints : false);
  Catalog->LayoutChanged();
  {
    // With the signal blocked, the return to the centre does not run SizeTrackBarChange; the next
    // ApplyThumbnailSize reads the new position.
    const QSignalBlocker quiet(SizeTrackBar);
    SizeTrackBar->setValue(SizeTrackBarCentre);
  }
  // Without main settings the follow-selection switch stays as it was.
  if (TMainProperties* main = GetMainProperties()) SetFollowSelection(main->FollowSelection);
}

void TCatalogView::RefreshView() {
  TCustomVirtualTreeDataView::RefreshView();
  if (GetSlideShow() != nullptr) ApplyThumbnailSize(false);
}

void TCatalogView::SetSlideShow(TSlideShow* slideShow, TSlideShowObjectList* selection) {
  TCustomVirtualTreeDataView::SetSlideShow(slideShow, selection);
  // The nodes stand for objects of the slideshow shown before, so they go before the new count is
  // set. RefreshView comes after the count, so that sizes are worked out for the new content.
  // Without a slideshow the grid stays empty.
  Catalog->Clear();
  if (TSlideShow* show = GetSlideShow()) {
    Catalog->SetRootNodeCount(show->Objects()->GetCount());
    RefreshView();
  }
}

void TCatalogView::FrameEnter(TObject* sender) {
  TCustomVirtualTreeDataView::FrameEnter(sender);
  Catalog->setFocus();
}

// The class check makes the cast valid. Nil is also the answer for a catalog node whose index had
// no object when CatalogInitNode ran.
TSlideShowObject* TCatalogView::GetNodeObject(TVirtualTreeDataNode* node) {
  if (node == nullptr || !node->InheritsFrom(ClassOf<TSlideShowCatalogNode>())) return nullptr;
  return static_cast<TSlideShowCatalogNode*>(node)->Object;
}

TVirtualTreeDataNode* TCatalogView::GetNodeOfObject(TSlideShowObject* obj) { return Catalog->FindNodeOfObject(obj); }

TCatalogFormatAdapter* TCatalogView::GetObjectDropAdapter() {
  return Catalog->Adapter(TSlideShowCatalog::asObjectDrop);
}

TCatalogFormatAdapter* TCatalogView::GetReferenceDropAdapter() {
  return Catalog->Adapter(TSlideShowCatalog::asReferenceDrop);
}

TCatalogFormatAdapter* TCatalogView::GetFileDropAdapter() { return Catalog->Adapter(TSlideShowCatalog::asFileDrop); }

TCatalogFormatAdapter* TCatalogView::GetPresetDropAdapter() {
  return Catalog->Adapter(TSlideShowCatalog::asPresetDrop);
}

// Changes that leave the cell's look alone stop here: a record with Code 4 is dropped, while one
// with Code 33 goes on to the base view.
void TCatalogView::ObjectChanged(const TUpdateRecord& record) {
  if ((record.Code & CellCodeBits) != 0) TCustomVirtualTreeDataView::ObjectChanged(record);
}

// Top nodes draw on the slideshow's own list, deeper ones on the child list of the parent's
// object. The parent node must therefore have its object before its children are initialized;
// otherwise, or when that object is no ICollection, the result is nil.
TSlideShowObjectList* TCatalogView::ListOfParentNode(TVirtualTreeDataNode* parentNode) {
  TSlideShow* show = GetSlideShow();
  if (show == nullptr) return nullptr;
  if (parentNode == nullptr || parentNode == Catalog->RootNode()) return show->Objects();
  TSlideShowObject* parent = GetNodeObject(parentNode);
  IPtr<ICollection> collection;
  if (parent == nullptr || !Supports(parent, collection)) return nullptr;
  return collection->GetChildList();
}

void TCatalogView::CatalogInitNode(TObject*, TVirtualTreeDataNode* parentNode, TVirtualTreeDataNode* node) {
  if (node == nullptr || !node->InheritsFrom(ClassOf<TSlideShowCatalogNode>())) return;
  auto* catalogNode = static_cast<TSlideShowCatalogNode*>(node);
  TSlideShowObjectList* list = ListOfParentNode(parentNode);
  TSlideShowObject* obj = nullptr;
  // The node count is set apart from the list, so the index is checked against the list as it is
  // now; a node beyond its end gets no object.
  if (list != nullptr && node->Index >= 0 && node->Index < list->GetCount()) obj = list->Items(node->Index);
  catalogNode->Object = obj;
  IPtr<ICollection> collection;
  if (obj == nullptr || !Supports(obj, collection)) return;
  TSlideShowObjectList* children = collection->GetChildList();
  // The old states are kept for comparison, so that the counts are invalidated only when the child
  // flag really changed.
  const std::uint8_t old = node->States;
  if (children != nullptr && children->GetCount() > 0)
    node->States |= nsHasChildren;
  else
    node->States &= ~nsHasChildren;
  if (node->States != old) node->InvalidateCounts();
}

// The allowed flag is left as it came, so this handler never holds a collapse back.
void TCatalogView::CatalogCollapseNode(TObject*, TVirtualTreeDataNode* node, bool&) {
  // Closed folders keep no nodes; opening builds them from the object again.
  Catalog->DeleteChildren(node, true);
}

// Gives the name, then the duration without milliseconds, then the thumbnail's failure text if
// there is one. For a node without object the hint stays as the caller passed it.
void TCatalogView::CatalogGetHint(TObject*, TVirtualTreeDataNode* node, std::string& hint) {
  TSlideShowObject* obj = GetNodeObject(node);
  if (obj == nullptr) return;
  hint = obj->GetDisplayName() + "\n" +
         ReplaceFirst(LoadResString(SDuration), "%s", FormatDuration(obj->GetDuration(), false));
  const std::string failure = ThumbnailFailureText(obj);
  if (!failure.empty()) hint += "\n" + failure;
}

void TCatalogView::CatalogOffsetXChanged(TObject*) {
  // setValue cuts the offset to the bar's range and signals a change. Unblocked, that value would
  // come back through OffsetXScrollBarChange and could replace the grid's own offset.
  const QSignalBlocker quiet(OffsetXScrollBar);
  OffsetXScrollBar->setValue(Catalog->GetOffsetX());
}

void TCatalogView::CatalogOffsetYChanged(TObject*) {
  const QSignalBlocker quiet(OffsetYScrollBar);
  OffsetYScrollBar->setValue(Catalog->GetOffsetY());
}

void TCatalogView::CatalogResize(TObject*) { CatalogSizeChanged(Catalog); }

// The bars' signals are not blocked here, so the grid follows when its content shrinks: a bar
// standing at 700 whose maximum drops to 400 moves to 400 and passes that on as the new offset.
void TCatalogView::CatalogSizeChanged(TObject*) {
  const TRect client = Catalog->GetClientRect();
  ApplyScrollBar(OffsetXScrollBar, ComputeScrollBarSettings(Catalog->GetContentWidth(), client.Width()));
  ApplyScrollBar(OffsetYScrollBar, ComputeScrollBarSettings(Catalog->GetContentHeight(), client.Height()));
}

void TCatalogView::OffsetXScrollBarChange() { Catalog->SetOffsetX(OffsetXScrollBar->value()); }

void TCatalogView::OffsetYScrollBarChange() { Catalog->SetOffsetY(OffsetYScrollBar->value()); }

void TCatalogView::SizeTrackBarChange() { ApplyThumbnailSize(true); }

// Starts from the slideshow's thumbnail settings each time, not from the present cell size, so
// repeated slider moves do not add up. Width and height are limited separately, so the proportions
// can change at the slider's low end. Does nothing without a slideshow or its thumbnail settings.
void TCatalogView::ApplyThumbnailSize(bool deferred) {
  TSlideShow* show = GetSlideShow();
  if (show == nullptr) return;
  TThumbnailProperties* thumbnails = show->ThumbnailProperties();
  if (thumbnails == nullptr) return;
  const std::int32_t position = SizeTrackBar->value();
  const std::int32_t width = ScaledThumbnailExtent(thumbnails->GetThumbnailWidth(), position);
  const std::int32_t height = ScaledThumbnailExtent(thumbnails->GetThumbnailHeight(), position);
  if (deferred) {
    Catalog->RecalcLayout(width, height);
  } else {
    Catalog->SetThumbnailSize(width, height);
    // The cast holds because the constructor creates the grid as this class.
    static_cast<TCatalogViewCatalog*>(Catalog)->ApplyResize();
  }
}

// --- TCatalogViewPlugin ---

const TViewClass* TCatalogViewPlugin::ViewClass() { return ClassOf<TCatalogView>(); }

std::string TCatalogViewPlugin::PluginDescription() { return LoadResString(SStoryboardDescription); }

// Taken from the application's information; empty when there is none.
std::string TCatalogViewPlugin::PluginCopyright() {
  const IPtr<IApplicationInfo> info = FindApplicationInfo();
  return info ? info->GetCopyright() : std::string();
}

// --- the settings entry and the unit ---

TCatalogViewProperties* GetCatalogViewProperties() {
  TProgramProperties* list = ModuleProgramProperties();
  return list ? list->FindByClass<TCatalogViewProperties>() : nullptr;
}

// Can be called more than once: an entry already in the list is reused, so both catalog views
// share one set of switches. Nil when there is no settings list, and then no caption refresh is
// queued either.
TCatalogViewProperties* RegisterCatalogViewProperties() {
  TProgramProperties* list = ModuleProgramProperties();
  if (list == nullptr) return nullptr;
  auto* settings = list->FindByClass<TCatalogViewProperties>();
  if (settings == nullptr)
    settings = static_cast<TCatalogViewProperties*>(list->AddNew(
        ClassOf<TCatalogView>(), ClassOf<TCatalogViewProperties>(), LoadResString(SSteuerelemente), true));
  // The after-initialization list runs once the language is chosen.
  if (!captionRefreshQueued) {
    captionRefreshQueued = true;
    GetAfterInitialization()->Add(&RefreshCaption);
  }
  return settings;
}

// The settings class is registered before its entry is added, and FinalizeCatalogViewUnit takes it
// out last.
void InitializeCatalogViewUnit() {
  RegisterClass(ClassOf<TCatalogViewProperties>());
  if (PluginRegistry != nullptr) PluginRegistry->RegisterPlugin(ClassOf<TCatalogViewPlugin>());
  RegisterCatalogViewProperties();
}

void FinalizeCatalogViewUnit() {
  if (PluginRegistry != nullptr) PluginRegistry->UnregisterPlugin(ClassOf<TCatalogViewPlugin>());
  // Cleared so that another start of the unit queues the caption refresh again.
  captionRefreshQueued = false;
  UnRegisterClass(ClassOf<TCatalogViewProperties>());
}
