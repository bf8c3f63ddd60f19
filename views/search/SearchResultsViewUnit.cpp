/*
 * Shows what a search found as a tree of separators with the hits below them, and leads from a hit
 * to its place in the program. Results come in through the handler InitializeSearchResultsViewUnit
 * sets, pass through ShowSearchResults and end in the view, which frees them when OwnsResults is
 * set. They are either a slideshow, whose hits are reached by stored paths, or a list, whose hits
 * are objects of a searched slideshow that may vanish meanwhile. FSearchedSerial tracks that
 * slideshow, and DropDeadResults must run before such hits are touched.
 */
#include "views/search/SearchResultsViewUnit.h"

#include "browser/application/MainApplicationLink.h"
#include "browser/catalog/VirtualTreeColumnSizeManager.h"
#include "framework/GlobalPaths.h"
#include "framework/Localizer.h"
#include "framework/OrvStream.h"
#include "framework/Plugins.h"
#include "framework/ui/MessageBoxes.h"
#include "slideshow/SlideShow.h"
#include "slideshow/SlideShowObject.h"
#include "slideshow/SlideShowObjectList.h"
#include "slideshow/UpdateList.h"
#include "views/info/SlideShowTree.h"
#include "views/search/SeparatorSlideShowObject.h"
#include "views/search/SimpleSearchUnit.h"

#include <QAction>
#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QProcess>
#include <QScreen>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>

namespace {

constexpr TResourceString SSearchResultsCaption{"SearchResultsViewUnit.SSearchResultsCaption", "Suchergebnisse"};
constexpr TResourceString SSearchResultsDescription{"SearchResultsViewUnit.SSearchResultsDescription",
                                                    "Liste, der durch die Suchfunktion gefunden Objekte"};
constexpr TResourceString SSearchResultsOpenInSlideShow{"SearchResultsViewUnit.SSearchResultsOpenInSlideShow",
                                                        "Objekt in Montra öffnen"};
constexpr TResourceString SSearchResultsOpenInSlideShowHint{
    "SearchResultsViewUnit.SSearchResultsOpenInSlideShowHint", "Öffnet die zu diesem Objekt gehörende Montra"};
constexpr TResourceString SSearchResultsOpenNewInstance{"SearchResultsViewUnit.SSearchResultsOpenNewInstance",
                                                        "Objekt in neuem Montra-Fenster öffnen"};
constexpr TResourceString SSearchResultsOpenNewInstanceHint{
    "SearchResultsViewUnit.SSearchResultsOpenNewInstanceHint",
    "Öffnet die zu dem Objekt gehörende Montra in einer neuen Anwendung"};
constexpr TResourceString SSearchResultsGoTo{"SearchResultsViewUnit.SSearchResultsGoTo", "Gehe zu"};
constexpr TResourceString SSearchResultsSelectAll{"SearchResultsViewUnit.SSearchResultsSelectAll",
                                                  "Alle suchergebnisse auswählen"};
constexpr TResourceString SSearchResultsSelectAllHint{"SearchResultsViewUnit.SSearchResultsSelectAllHint",
                                                      "Alle Suchergebnisse auswählen"};
constexpr TResourceString SSearchResultsNothingFound{"SearchResultsViewUnit.SSearchResultsNothingFound",
                                                     "Die Suche war erfolglos."};

QString SearchResultsText(const TResourceString& text) { return QString::fromStdString(LoadResString(text)); }

bool StartProgramInstanceDetached(const std::string& program, const std::vector<std::string>& arguments,
                                  const std::string& folder) {
  // The arguments go over as a list, not as one command line, so a file name with blanks needs no
  // quoting. The started process does not end with this one.
  QStringList args;
  for (const std::string& argument : arguments) args << QString::fromStdString(argument);
  return QProcess::startDetached(QString::fromStdString(program), args, QString::fromStdString(folder));
}

// The program's own executable.
std::string SearchResultsProgramFile() {
  // With an error code the lookup does not throw; a link that cannot be read gives an empty name.
  std::error_code error;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string() : exe.string();
}

// Takes over both objects; either may be null, as a search gives its results in one form or the
// other.
void FreeSearchResults(TSlideShow* show, TSlideShowObjectList* list) {
  // The list may refer to objects of the slideshow: it goes first.
  TOwnedObject<TSlideShowObjectList> ownList(list);
  ownList.reset();
  // Freed at the end of the scope, when the list is already gone.
  TOwnedObject<TSlideShow> ownShow(show);
}

}  // namespace

// A variable, so that another way of starting can be put in; while it is empty, the action for a
// new window does nothing.
TStartProgramInstance SearchResultsStartInstance = StartProgramInstanceDetached;

// Builds the tool bar first, then the tree, then the column manager, which needs the finished
// tree. UpdateActions comes after all actions and the tree exist, and FitToColumns last, as it
// measures the columns that ResetColumnSizes has dealt with.
TSearchResultsView::TSearchResultsView(QWidget* parent) : TSlideShowControlView(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  ToolBar = new QToolBar(this);
  ToolBar->setObjectName("ToolBar");
  const auto makeAction = [this](const char* name, const TResourceString& caption) {
    auto* action = new QAction(SearchResultsText(caption), this);
    action->setObjectName(name);
    return action;
  };
  OpenInSlideShowAction = makeAction("OpenInSlideShowAction", SSearchResultsOpenInSlideShow);
  OpenInSlideShowAction->setToolTip(SearchResultsText(SSearchResultsOpenInSlideShowHint));
  OpenNewSlideShowInstanceAction = makeAction("OpenNewSlideShowInstanceAction", SSearchResultsOpenNewInstance);
  OpenNewSlideShowInstanceAction->setToolTip(SearchResultsText(SSearchResultsOpenNewInstanceHint));
  GoToAction = makeAction("GoToAction", SSearchResultsGoTo);
  SelectResultsAction = makeAction("SelectResultsAction", SSearchResultsSelectAll);
  SelectResultsAction->setToolTip(SearchResultsText(SSearchResultsSelectAllHint));
  for (QAction* action : {SelectResultsAction, GoToAction, OpenInSlideShowAction, OpenNewSlideShowInstanceAction})
    ToolBar->addAction(action);
  QObject::connect(OpenInSlideShowAction, &QAction::triggered, this, [this] { OpenInSlideShowActionExecute(); });
  QObject::connect(OpenNewSlideShowInstanceAction, &QAction::triggered, this,
                   [this] { OpenNewSlideShowInstanceActionExecute(); });
  QObject::connect(GoToAction, &QAction::triggered, this, [this] { GoToActionExecute(); });
  QObject::connect(SelectResultsAction, &QAction::triggered, this, [this] { SelectResultsActionExecute(); });
  layout->addWidget(ToolBar);

  Tree = new TSlideShowTree(this);
  Tree->setObjectName("Tree");
  Tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
  Tree->setSelectionBehavior(QAbstractItemView::SelectRows);
  Tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
  Tree->SetNumerize(true);
  Tree->SetEnabledCheckBoxes(true);
  Tree->SetCheckBoxesToggle(false);
  // The application's edit commands act on the catalog's selection, not on
  // the hits selected here: Delete pressed in the results took the catalog's
  // selected pictures out of it.
  Tree->AllowDeleteKey = false;
  Tree->AllowClipboardKeys = false;
  // Fills the slideshow column of the hits with the file name of their separator. The separators'
  // own rows keep the text the tree gives, since SeparatorOfNode returns null for a top node.
  Tree->OnGetText = [this](TSlideShowTree*, const QModelIndex& node, int column, std::string& text) {
    if (column != stcSlideShow) return;
    if (TSeparatorSlideShowObject* separator = SeparatorOfNode(node)) text = separator->FileName;
  };
  // One selected separator forbids the whole drag, even when hits are selected with it.
  Tree->OnDragAllowed = [this](TSlideShowTree*) {
    for (const QModelIndex& node : Tree->selectionModel()->selectedRows(0))
      if (!node.parent().isValid()) return false;
    return true;
  };
  // Connected to the selection model the tree has at this point: a setModel on the tree later
  // would bring a new one without these two connections. A changed selection also jumps to the
  // hit, a changed current row only updates the actions.
  QObject::connect(Tree->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                   [this] { TreeSelectionChanged(); });
  QObject::connect(Tree->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { UpdateActions(); });
  // Has an effect only for a result slideshow; with a result list the called method returns at
  // once, and the selection has already led to the hit.
  QObject::connect(Tree, &QAbstractItemView::doubleClicked, this, [this] { OpenInSlideShowActionExecute(); });
  layout->addWidget(Tree);

  ColumnManager = new TVirtualTreeColumnSizeManager(this);
  ColumnManager->setObjectName("ColumnManager");
  ColumnManager->SetVirtualTree(Tree);
  ResetColumnSizes();
  UpdateActions();
  FitToColumns();
}

// Widens the view until the visible columns, the frame and a vertical scroll bar fit, but to no
// more than nine tenths of the screen. Columns of 600 with a frame of 1 and a scroll bar of 16
// want 618; a screen 640 wide limits that to 576. Without a screen there is no limit.
void TSearchResultsView::FitToColumns() {
  QHeaderView* header = Tree->header();
  int columns = 0;
  for (int i = 0; i < header->count(); ++i)
    if (!header->isSectionHidden(i)) columns += header->sectionSize(i);
  const int wanted = columns + 2 * Tree->frameWidth() + style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  const QScreen* shown = screen() != nullptr ? screen() : QGuiApplication::primaryScreen();
  const int limit = shown != nullptr ? shown->availableGeometry().width() * 9 / 10 : wanted;
  // The view only grows here: a width or height that is already larger stays.
  resize(std::max(width(), std::min(wanted, limit)), std::max(height(), ResultsHeight));
}

TSearchResultsView::~TSearchResultsView() {
  // The tree lets go of the results before they are freed.
  Tree->SetObjectList(nullptr);
  Tree->SetSlideShow(nullptr);
  // Without OwnsResults the results belong to whoever gave them, and only the pointers are
  // dropped.
  if (OwnsResults) FreeSearchResults(FResultSlideShow, FResultList);
  FResultSlideShow = nullptr;
  FResultList = nullptr;
}

std::string TSearchResultsView::DefaultCaption() { return LoadResString(SSearchResultsCaption); }

// Detaches the tree, forgets both kinds of result and the searched slideshow, then frees what the
// view owns. The setters call this first, so a result slideshow and a result list are not held
// together.
void TSearchResultsView::ClearResults() {
  Tree->SetObjectList(nullptr);
  Tree->SetSlideShow(nullptr);
  TSlideShow* show = FResultSlideShow;
  TSlideShowObjectList* list = FResultList;
  // The fields are emptied before the freeing, so that code running during it finds no results
  // instead of half-freed ones.
  FResultSlideShow = nullptr;
  FResultList = nullptr;
  FSearchedSerial = NoObjectSerial;
  if (OwnsResults) FreeSearchResults(show, list);
}

void TSearchResultsView::SetResultSlideShow(TSlideShow* show) {
  // Null with no result slideshow present must change nothing: going on would clear a result list
  // that is still shown.
  if (show == nullptr && FResultSlideShow == nullptr) return;
  ClearResults();
  FResultSlideShow = show;
  Tree->SetSlideShow(show);
  // A single separator is opened at once, so its hits show without a click; several stay closed as
  // an overview.
  if (Tree->model()->rowCount() == 1) Tree->expand(Tree->model()->index(0, 0));
  UpdateActions();
}

void TSearchResultsView::SetResultList(TSlideShowObjectList* list) {
  // ShowSearchResults relies on this return: it passes a null list right after setting a result
  // slideshow, which ClearResults would otherwise free again.
  if (list == nullptr && FResultList == nullptr) return;
  ClearResults();
  FResultList = list;
  Tree->SetObjectList(list);
  if (Tree->model()->rowCount() == 1) Tree->expand(Tree->model()->index(0, 0));
  UpdateActions();
}

// Ties the results to the slideshow that was searched, which the view does not own. Call it after
// SetResultList, because ClearResults there resets the serial.
void TSearchResultsView::SetShowSlideShow(TSlideShow* show) {
  Tree->SetSlideShow(show);
  if (Tree->model()->rowCount() == 1) Tree->expand(Tree->model()->index(0, 0));
  // The serial is kept instead of the pointer: it can be checked after the slideshow is gone, when
  // the pointer must not be read.
  FSearchedSerial = show != nullptr ? show->GetSerial() : NoObjectSerial;
  UpdateActions();
}

// Returns true when the results were thrown away, so callers stop there. NoObjectSerial means that
// no searched slideshow was named; such results stay.
bool TSearchResultsView::DropDeadResults() {
  if (FSearchedSerial == NoObjectSerial || ObjectSerialAlive(FSearchedSerial)) return false;
  // The searched slideshow is gone, and with it the objects the results
  // refer to; the tree must not read them.
  ClearResults();
  UpdateActions();
  return true;
}

// Finds the separator a hit belongs to, from any depth below it. Null for an invalid node, for a
// top node (a separator is not below itself) and for a top object of another class, so callers
// also use it to test whether a node lies below a separator.
TSeparatorSlideShowObject* TSearchResultsView::SeparatorOfNode(const QModelIndex& node) {
  if (!node.isValid() || !node.parent().isValid()) return nullptr;
  QModelIndex top = node;
  while (top.parent().isValid()) top = top.parent();
  TSlideShowObject* obj = Tree->ObjectOfNode(top);
  if (obj == nullptr || !obj->InheritsFrom(ClassOf<TSeparatorSlideShowObject>())) return nullptr;
  return static_cast<TSeparatorSlideShowObject*>(obj);
}

// The kind of result decides which actions can be used: the two that open need a result slideshow,
// GoTo and SelectResults a result list. SelectResults is content with a selection, the others also
// need the current row to lie below a separator.
void TSearchResultsView::UpdateActions() {
  const bool selection = Tree->selectionModel()->hasSelection();
  const bool belowSeparator = SeparatorOfNode(Tree->currentIndex()) != nullptr;
  OpenInSlideShowAction->setEnabled(belowSeparator && selection && FResultSlideShow != nullptr);
  OpenNewSlideShowInstanceAction->setEnabled(belowSeparator && selection && FResultSlideShow != nullptr);
  GoToAction->setEnabled(belowSeparator && selection && FResultList != nullptr);
  SelectResultsAction->setEnabled(selection && FResultList != nullptr);
}

// Keeps separators out of the selection and then follows it to the current hit.
void TSearchResultsView::TreeSelectionChanged() {
  UpdateActions();
  QItemSelectionModel* selection = Tree->selectionModel();
  // Each deselection changes the selection and so enters this method again; that ends once no top
  // row is selected. The loop walks a copy of the rows, which these changes do not disturb.
  for (const QModelIndex& node : selection->selectedRows(0))
    if (!node.parent().isValid())
      selection->select(node, QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
  GoToActionExecute();
}

void TSearchResultsView::GoToActionExecute() {
  // The dead results go first, since the hit read below is an object of the searched slideshow.
  if (DropDeadResults() || FResultList == nullptr) return;
  // The current row decides, not the selection: with several rows selected the program goes to the
  // one that has the focus.
  const QModelIndex focused = Tree->currentIndex();
  if (SeparatorOfNode(focused) == nullptr) return;
  TSlideShowObject* hit = Tree->ObjectOfNode(focused);
  IPtr<IOldSlideShowMainApplication> app = MainApplicationLinkGlobal();
  if (hit == nullptr || !app) return;
  app->UnselectAll(true);
  app->ScrollToObject(hit, true);
  app->SetFocusedObject(hit, true);
  app->SelectObject(hit, true, false);
}

void TSearchResultsView::SelectResultsActionExecute() {
  if (DropDeadResults() || FResultList == nullptr || !Tree->selectionModel()->hasSelection()) return;
  IPtr<IOldSlideShowMainApplication> app = MainApplicationLinkGlobal();
  if (!app) return;
  app->UnselectAll(true);
  // The hits, not the separators: the tree views know only the hits.
  TOwnedObject<TSlideShowObjectList> hits(NewObject<TSlideShowObjectList>(nullptr, false));
  // All hits are gathered, not just those selected in the tree. Only the direct children of the
  // separators count, so objects nested in a hit are left out, and a separator without a child
  // list adds nothing.
  for (int i = 0; i < FResultList->GetCount(); ++i)
    if (TSlideShowObjectList* children = FResultList->Items(i)->GetChildList())
      for (int j = 0; j < children->GetCount(); ++j) hits->Add(children->Items(j));
  app->SelectObjects(hits.get(), true, false);
}

// Goes to the hit by its stored path, as the objects of a result slideshow are not those the
// program shows. Focus and selection move only when the path leads to an object.
void TSearchResultsView::OpenInSlideShowActionExecute() {
  if (FResultSlideShow == nullptr) return;
  const QModelIndex focused = Tree->currentIndex();
  TSeparatorSlideShowObject* separator = SeparatorOfNode(focused);
  IPtr<IOldSlideShowMainApplication> app = MainApplicationLinkGlobal();
  if (separator == nullptr || !app) return;
  // Asked before anything moves: an answer other than 0 ends the action with the program's state
  // unchanged.
  if (app->ReservedQuery() != 0) return;
  // The hit directly below the separator holds the stored place.
  QModelIndex hitNode = focused;
  while (hitNode.parent().parent().isValid()) hitNode = hitNode.parent();
  // The climb stops at the level below the separator, whose row number picks the path: from an
  // object nested in the fifth hit it ends at row 4 and asks for GetHitPath(4). The rows must
  // therefore stay in the order of the stored paths.
  const TPath path = separator->GetHitPath(hitNode.row());
  TSlideShowObject* obj = app->ScrollToPath(&path, true);
  if (obj == nullptr) return;
  app->SetFocusedObject(obj, true);
  app->SelectObject(obj, true, false);
}

void TSearchResultsView::OpenNewSlideShowInstanceActionExecute() {
  if (FResultSlideShow == nullptr) return;
  TSeparatorSlideShowObject* separator = SeparatorOfNode(Tree->currentIndex());
  if (separator == nullptr || !SearchResultsStartInstance) return;
  // Only the separator's file name is handed over, not the place of the hit in it.
  SearchResultsStartInstance(SearchResultsProgramFile(), NewInstanceArguments(separator->FileName), ProgramFolder);
}

// The searched slideshow may have gone with the change to another one, so the check follows the
// base's work. Results whose slideshow still lives stay on view.
void TSearchResultsView::SetSlideShow(TSlideShow* slideShow, TSlideShowObjectList* selection) {
  TSlideShowControlView::SetSlideShow(slideShow, selection);
  DropDeadResults();
}

// Carries the slideshow's changes over to the tree: changed objects are repainted, removed ones
// taken out, and other kinds of change are passed over.
void TSearchResultsView::ChangesApplied() {
  if (DropDeadResults()) return;
  TSlideShow* show = GetSlideShow();
  TUpdateList* changes = show != nullptr ? show->Changes() : nullptr;
  if (changes == nullptr) return;
  // Held back so that many changes lead to one repaint. From here on there is no return before the
  // updates are turned on again; the loop skips with continue.
  Tree->setUpdatesEnabled(false);
  for (std::int32_t r = 0; r < changes->Count(); ++r) {
    const TUpdateRecord record = changes->GetChange(r);
    if (record.Kind == ckChanged) {
      Tree->RepaintNode(Tree->NodeOfSerial(record.ObjSerial));
    } else if (record.Kind == ckRemoved) {
      // Looked up by serial, since a removed object must not be read. Objects that are not among
      // the results have no node and are skipped.
      const QModelIndex node = Tree->NodeOfSerial(record.ObjSerial);
      if (!node.isValid()) continue;
      // A separator that only refers to its hits lets go of the gone one
      // (compared by address only: it must not be read).
      if (TSeparatorSlideShowObject* separator = SeparatorOfNode(node))
        if (TSlideShowObjectList* hits = separator->GetChildList(); hits && !separator->OwnsHits)
          hits->Extract(record.Obj, false);
      // Comes last, because SeparatorOfNode above climbs from this very node.
      Tree->RemoveNode(node);
    }
  }
  Tree->setUpdatesEnabled(true);
}

// Takes the header's present widths as the column settings: the object column gets the filler
// mode, the others are fixed. Used at construction and again when stored settings do not suit the
// tree.
void TSearchResultsView::ResetColumnSizes() {
  ColumnManager->SetAutoSizeIndex(stcObject);
  ColumnManager->CaptureColumns();
  TColumnSizeList* items = ColumnManager->Items();
  QHeaderView* header = Tree->header();
  // The items are matched to the header's sections by index, so with unequal counts nothing is
  // assigned.
  if (items->GetCount() != header->count()) return;
  for (int i = 0; i < items->GetCount(); ++i) {
    TColumnSizeItem* item = items->Items(i);
    item->Mode = i == stcObject ? csmFiller : csmFixed;
    item->Value = header->sectionSize(i);
  }
}

bool TSearchResultsView::SaveToStream(TOrvStream* stream) {
  if (!TSlideShowControlView::SaveToStream(stream)) return false;
  try {
    ColumnManager->SaveToSubChunk(stream);
    return true;
  } catch (...) {
    return false;
  }
}

bool TSearchResultsView::LoadFromStream(TOrvStream* stream) {
  if (!TSlideShowControlView::LoadFromStream(stream)) return false;
  try {
    // A chunk that ends after the base's part holds no column sizes; that is no error, and the
    // present widths stay.
    if (stream->EndOfChunk()) return true;
    const bool loaded = ColumnManager->LoadFromSubChunk(stream);
    // Settings for another number of columns, say 5 stored and 6 in the tree, cannot be applied
    // and are replaced by the present widths. The load still counts as successful then; only a
    // failed LoadFromSubChunk gives false.
    if (!loaded || ColumnManager->Items()->GetCount() != Tree->header()->count())
      ResetColumnSizes();
    else
      ColumnManager->ApplyColumns();
    return loaded;
  } catch (...) {
    return false;
  }
}

// TSearchResultsViewPlugin

const TViewClass* TSearchResultsViewPlugin::ViewClass() { return ClassOf<TSearchResultsView>(); }

std::string TSearchResultsViewPlugin::PluginDescription() { return LoadResString(SSearchResultsDescription); }

// Takes over both results in every case: the view gets them, or they are freed here. showSlideShow
// stays with the caller.
void ShowSearchResults(TSlideShow* resultSlideShow, TSlideShowObjectList* resultList, TSlideShow* showSlideShow) {
  // A list counts as found even when it is empty, a result slideshow only when it has objects.
  // With nothing found the view is not opened.
  const bool found = resultList != nullptr || (resultSlideShow != nullptr && resultSlideShow->Objects()->GetCount() > 0);
  TSearchResultsView* view = nullptr;
  if (found) {
    if (IPtr<IOldSlideShowMainApplication> app = MainApplicationLinkGlobal())
      view = dynamic_cast<TSearchResultsView*>(app->ShowViewOfClass(ClassOf<TSearchResultsViewPlugin>()));
  }
  if (view == nullptr) {
    // Nobody takes the results: they go here.
    FreeSearchResults(resultSlideShow, resultList);
    if (!found) ShowMessageBox(LoadResString(SSearchResultsNothingFound), mtInformation, MsgDlgButtons(mbOK));
    return;
  }
  // The order matters: the setters clear what was shown before, and with it the searched serial,
  // so SetShowSlideShow has to come last. One of the two results is expected to be null; a list
  // given along with a slideshow would displace it.
  view->SetResultSlideShow(resultSlideShow);
  view->SetResultList(resultList);
  if (showSlideShow != nullptr) view->SetShowSlideShow(showSlideShow);
}

void InitializeSearchResultsViewUnit() {
  if (PluginRegistry != nullptr) PluginRegistry->RegisterPlugin(ClassOf<TSearchResultsViewPlugin>());
  // The handler owns the results until it releases them to ShowSearchResults, which settles who
  // frees them.
  SetShowSearchResultsHandler([](TOwnedObject<TSlideShow> resultSlideShow,
                                 TOwnedObject<TSlideShowObjectList> resultList, TSlideShow* showSlideShow) {
    // The view frees the results itself, whatever life the class gives them.
    if (resultSlideShow && resultSlideShow->IsReferenceCounted()) resultSlideShow->MakeOwned();
    ShowSearchResults(resultSlideShow.release(), resultList.release(), showSlideShow);
  });
}

void FinalizeSearchResultsViewUnit() {
  // The handler goes first, so that no search asks for the view once its plugin is unregistered.
  SetShowSearchResultsHandler(nullptr);
  if (PluginRegistry != nullptr) PluginRegistry->UnregisterPlugin(ClassOf<TSearchResultsViewPlugin>());
}
