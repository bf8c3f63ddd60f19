// The search results view: results of a search in the shown slideshow and of
// a file search, separators that cannot stay selected, "Gehe zu" and
// select-all through the main application to every tree view, the actions'
// enabling, the open actions, results that go with their slideshow, the
// column sizes in the view state, and showing results or "nothing found".
#include "views/search/SearchResultsViewUnit.h"

#include "browser/NeutralMainApplication.h"
#include "browser/application/MainApplicationLink.h"
#include "browser/catalog/VirtualTreeColumnSizeManager.h"
#include "browser/mainwindow/BrowserCommandHooks.h"
#include "framework/GlobalPaths.h"
#include "framework/OrvStream.h"
#include "framework/ui/MessageBoxes.h"
#include "framework/vcl/MemoryStream.h"
#include "slideshow/SlideShow.h"
#include "slideshow/SlideShowObjectList.h"
#include "slideshow/StoredTestObjects.h"
#include "slideshow/UpdateList.h"
#include "views/info/SlideShowTree.h"
#include "views/search/SearchPropertiesUnit.h"
#include "views/search/SeparatorSlideShowObject.h"
#include "views/search/SimpleSearchUnit.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QScreen>
#include <QSignalBlocker>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

// Records what the view asks of the main application.
class TResultsTestApplication : public TNeutralMainApplication {
  BV_CLASS(TResultsTestApplication, TNeutralMainApplication)
public:
  TResultsTestApplication() = default;
  // The call is logged whatever class is asked for, but just the search results plugin gets an
  // answer. A null View plays the case where no view can be shown.
  TComponent* ShowViewOfClass(const TClass* cls) override {
    Calls += "show ";
    return cls == ClassOf<TSearchResultsViewPlugin>() ? View : nullptr;
  }
  // With 2 the open action stops after asking; with 0 it goes on to ScrollToPath. The question
  // itself is not logged.
  std::int32_t ReservedQuery() override { return Reserved; }
  void SelectObject(TSlideShowObject* obj, bool all, bool children) override {
    Calls += "select " + Name(obj) + Flags(all, children);
  }
  void SelectObjects(TSlideShowObjectList* list, bool all, bool children) override {
    Calls += "selectlist";
    for (int i = 0; i < list->GetCount(); ++i) Calls += " " + Name(list->Items(i));
    Calls += Flags(all, children);
  }
  void ScrollToObject(TSlideShowObject* obj, bool all) override { Calls += "scroll " + Name(obj) + Flags(all, false); }
  // Logs the path item by item, so TPath{4, 1} gives "scrollpath 4 1 all; ". The answer is
  // whatever the test put in PathAnswer, and null means that nothing was found at that place.
  TSlideShowObject* ScrollToPath(const TPath* path, bool all) override {
    Calls += "scrollpath";
    for (int i = 0; i < path->Count(); ++i) Calls += " " + std::to_string(path->GetItem(i));
    Calls += Flags(all, false);
    return PathAnswer;
  }
  void UnselectAll(bool all) override { Calls += std::string("unselect") + Flags(all, false); }
  void SetFocusedObject(TSlideShowObject* obj, bool all) override { Calls += "focus " + Name(obj) + Flags(all, false); }

  static std::string Name(TSlideShowObject* obj) { return obj ? obj->GetDisplayName() : "nil"; }
  // Ends an entry with "; " after the flags that are set: selecting c with all but without
  // children reads "select c all; ". ShowViewOfClass does not use it, so its entry is the bare
  // "show ".
  static std::string Flags(bool all, bool children) {
    return std::string(all ? " all" : "") + (children ? " children" : "") + "; ";
  }

  // One string for all calls, so a single comparison checks their order, their arguments and that
  // nothing else was asked. Tests clear it before the step they look at.
  std::string Calls;
  std::int32_t Reserved = 2;
  TSlideShowObject* PathAnswer = nullptr;
  TComponent* View = nullptr;
};

class TResultsTestObject : public TListStoreObject {
  BV_CLASS(TResultsTestObject, TListStoreObject)
public:
  TResultsTestObject() = default;
  std::string GetDisplayName() override { return Name; }
};

// An object the search finds by its further search text.
class TResultsSearchableObject : public TResultsTestObject, public ISearchText {
  BV_CLASS(TResultsSearchableObject, TResultsTestObject)
  BV_INTERFACES(TResultsTestObject, ISearchText)
public:
  TResultsSearchableObject() = default;
  std::string GetSearchText() override { return Further; }
  std::string Further;
};

namespace {

TResultsTestObject* ResultItem(const std::string& name) {
  auto* obj = NewObject<TResultsTestObject>();
  obj->Name = name;
  return obj;
}

// ownsHits is false where the hits are the searched slideshow's own objects, and true where they
// were made for the result alone. A wrong value would leave the hits with two owners or with none.
TSeparatorSlideShowObject* NewSeparator(const std::string& caption, const std::string& file, bool ownsHits) {
  auto* separator = NewObject<TSeparatorSlideShowObject>();
  separator->Caption = caption;
  separator->FileName = file;
  separator->OwnsHits = ownsHits;
  return separator;
}

// The tests hold the slideshow in a TOwnedObject or hand it over as a plain pointer, so a
// reference counted one is first switched to being owned.
TSlideShow* NewOwnedSlideShow() {
  TSlideShow* show = NewObject<TSlideShow>();
  if (show->IsReferenceCounted()) show->MakeOwned();
  return show;
}

// The searched slideshow: a, b, c. The main application is linked.
class SearchResultsViewTest : public ::testing::Test {
protected:
  // The recording application is put in the global link before the view is made, so whatever the
  // view asks from its creation on reaches the recorder. The previous link is kept for TearDown.
  void SetUp() override {
    Searched.reset(NewOwnedSlideShow());
    for (const char* name : {"a", "b", "c"}) Searched->Objects()->Add(ResultItem(name));
    Searched->SetFileName("/shows/here.qelt");
    App = NewObject<TResultsTestApplication>();
    Kept = MainApplicationLinkGlobal();
    MainApplicationLinkGlobal() = IPtr<IOldSlideShowMainApplication>(App);
    View.reset(NewObject<TSearchResultsView>(nullptr));
    View->resize(700, 300);
    View->show();
    App->View = View.get();
  }
  // The view goes first, because its results may still point at objects of the searched slideshow,
  // which is freed last.
  void TearDown() override {
    View.reset();
    MainApplicationLinkGlobal() = Kept;
    Searched.reset();
  }

  // A result list of one separator referring to a and c of the searched slideshow.
  TSlideShowObjectList* ListResults() {
    auto* list = NewObject<TSlideShowObjectList>(nullptr, true);
    TSeparatorSlideShowObject* separator = NewSeparator("aktuelle Montra", "/shows/here.qelt", false);
    // The first call creates the child list and the next line reaches the same list again. The
    // children are the slideshow's own a and c; b is left out so that a hit's number differs from
    // its place in the slideshow.
    separator->CreateChildList()->Add(Searched->Objects()->Items(0));
    separator->GetChildList()->Add(Searched->Objects()->Items(2));
    list->Add(separator);
    return list;
  }
  // A result slideshow of two separators with copies and their places.
  TSlideShow* FileResults() {
    TSlideShow* show = NewOwnedSlideShow();
    TSeparatorSlideShowObject* first = NewSeparator("\"one.qelt\" (1 Objekte)", "/data/one.qelt", true);
    first->AddHit(ResultItem("x"), TPath{4, 1});
    show->Objects()->Add(first);
    TSeparatorSlideShowObject* second = NewSeparator("\"two.qelt\" (1 Objekte)", "/data/two.qelt", true);
    second->AddHit(ResultItem("y"), TPath{0});
    show->Objects()->Add(second);
    return show;
  }
  // Indexes are fetched anew for each use, since a QModelIndex must not be kept across changes to
  // the model's rows.
  QModelIndex Top(int row) { return View->Tree->model()->index(row, 0); }
  QModelIndex Hit(int top, int row) { return View->Tree->model()->index(row, 0, Top(top)); }
  // Makes the node current and its whole row the sole selection, so the view reacts as it would to
  // a user's click on the row.
  void Focus(const QModelIndex& node) {
    View->Tree->selectionModel()->setCurrentIndex(node, QItemSelectionModel::ClearAndSelect |
                                                            QItemSelectionModel::Rows);
  }
  // One digit per action, in the order open in slideshow, open new instance, go to, select
  // results. "0011" thus means that just the last two can be used.
  std::string Enabled() {
    std::string text;
    for (QAction* action : {View->OpenInSlideShowAction, View->OpenNewSlideShowInstanceAction, View->GoToAction,
                            View->SelectResultsAction})
      text += action->isEnabled() ? "1" : "0";
    return text;
  }

  TOwnedObject<TSlideShow> Searched;
  TResultsTestApplication* App = nullptr;
  IPtr<IOldSlideShowMainApplication> Kept;
  std::unique_ptr<TSearchResultsView> View;
};

TEST_F(SearchResultsViewTest, HitsInTheShownSlideShowGoToEveryTreeView) {
  View->SetResultList(ListResults());
  View->SetShowSlideShow(Searched.get());
  // The only separator is expanded; its hits show their separator's file.
  EXPECT_TRUE(View->Tree->isExpanded(Top(0)));
  // The number counts hits under the separator: c is third in the slideshow but second here.
  EXPECT_EQ(View->Tree->CellText(Hit(0, 1), stcObject), "2. c");
  EXPECT_EQ(View->Tree->CellText(Hit(0, 1), stcSlideShow), "/shows/here.qelt");
  // With no hit focused yet, all four actions are off, even selecting all results.
  EXPECT_EQ(Enabled(), "0000");

  // Selecting the separator leaves nothing selected.
  View->Tree->selectionModel()->select(Top(0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  EXPECT_FALSE(View->Tree->selectionModel()->hasSelection());

  App->Calls.clear();
  Focus(Hit(0, 1));
  // Moving the focus to a hit is enough; no action is triggered. The old selection is cleared
  // first, then the object is scrolled to, focused and selected, each with the flag for all tree
  // views.
  EXPECT_EQ(App->Calls, "unselect all; scroll c all; focus c all; select c all; ");
  EXPECT_EQ(Enabled(), "0011");

  App->Calls.clear();
  View->SelectResultsAction->trigger();
  // The hits go out together as one list, and the separator is not among them.
  EXPECT_EQ(App->Calls, "unselect all; selectlist a c all; ");

  // The open actions are for file results.
  App->Calls.clear();
  View->OpenInSlideShowAction->trigger();
  View->OpenNewSlideShowInstanceAction->trigger();
  EXPECT_EQ(App->Calls, "");
}

TEST_F(SearchResultsViewTest, DeletedHitsLeaveAndResultsGoWithTheirSlideShow) {
  View->SetSlideShow(Searched.get(), nullptr);
  View->SetResultList(ListResults());
  View->SetShowSlideShow(Searched.get());
  ASSERT_EQ(View->Tree->model()->rowCount(Top(0)), 2);

  // c is deleted from its slideshow.
  TSlideShowObject* c = Searched->Objects()->Items(2);
  // The path is taken while c is still in the list, because its place can no longer be worked out
  // after the Extract below.
  const TPath path = c->GetPath();
  Searched->Changes()->AddChange(nullptr, c, &path, ccStructure, ckRemoved);
  Searched->Objects()->Extract(c, true);
  Focus(Hit(0, 1));
  // The removal must still be in the change list when the view is told, so Clear comes afterwards.
  // The focus was put on the row of c beforehand to see where it goes when that row disappears.
  View->ChangesApplied();
  Searched->Changes()->Clear();
  ASSERT_EQ(View->Tree->model()->rowCount(Top(0)), 1);
  EXPECT_EQ(View->GetResultList()->Items(0)->GetChildList()->GetCount(), 1);
  // The focus has moved from the removed hit to the one that is left.
  EXPECT_EQ(View->Tree->CellText(View->Tree->currentIndex(), stcObject), "1. a");

  // The searched slideshow closes: its results go too.
  View->SetSlideShow(nullptr, nullptr);
  Searched.reset();
  View->ChangesApplied();
  // The view was detached before the slideshow was freed. Its hits were that slideshow's own
  // objects, so keeping the list would leave pointers to freed objects.
  EXPECT_EQ(View->GetResultList(), nullptr);
  EXPECT_EQ(View->Tree->model()->rowCount(), 0);
}

TEST_F(SearchResultsViewTest, FileResultsOpenTheirSlideShow) {
  View->SetResultSlideShow(FileResults());
  // With two separators the results start collapsed, unlike a lone separator, which is expanded at
  // once.
  EXPECT_FALSE(View->Tree->isExpanded(Top(0)));
  View->Tree->expand(Top(0));
  Focus(Hit(0, 0));
  // The reverse of the hits in the shown slideshow: these objects are copies from a file, so they
  // can be opened but not gone to.
  EXPECT_EQ(Enabled(), "1100");
  // Dragging is refused while a separator is selected.
  EXPECT_TRUE(View->Tree->OnDragAllowed(View->Tree));
  {
    // The view would take a separator out of the selection as soon as it hears of it. Blocking the
    // signals keeps it selected, next to the hit, long enough to test the drag check.
    const QSignalBlocker quiet(View->Tree->selectionModel());
    View->Tree->selectionModel()->select(Top(1), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  }
  EXPECT_FALSE(View->Tree->OnDragAllowed(View->Tree));
  Focus(Hit(0, 0));

  // Both main applications of the program answer 2: nothing more.
  App->Calls.clear();
  View->OpenInSlideShowAction->trigger();
  EXPECT_EQ(App->Calls, "");
  App->Reserved = 0;
  View->OpenInSlideShowAction->trigger();
  // The path given to AddHit for x comes back here. PathAnswer is still null, so nothing is
  // focused or selected after the scrolling.
  EXPECT_EQ(App->Calls, "scrollpath 4 1 all; ");
  App->Calls.clear();
  App->PathAnswer = Searched->Objects()->Items(1);
  View->OpenInSlideShowAction->trigger();
  // Once the scrolling yields an object, that object is focused and selected, not the copy in the
  // results.
  EXPECT_EQ(App->Calls, "scrollpath 4 1 all; focus b all; select b all; ");

  std::vector<std::string> started;
  // The global start function is replaced so that no second program is really started. It is put
  // back right after the trigger, before an assertion could leave the test early.
  TStartProgramInstance kept = SearchResultsStartInstance;
  SearchResultsStartInstance = [&started](const std::string& program, const std::vector<std::string>& arguments,
                                          const std::string& folder) {
    // Program, arguments and folder are put in one flat list, so a size of 3 means one start with
    // exactly one argument, the file of the hit's separator.
    started.push_back(program);
    started.insert(started.end(), arguments.begin(), arguments.end());
    started.push_back(folder);
    return true;
  };
  View->OpenNewSlideShowInstanceAction->trigger();
  SearchResultsStartInstance = kept;
  ASSERT_EQ(started.size(), 3u);
  EXPECT_FALSE(started[0].empty());
  EXPECT_EQ(started[1], "/data/one.qelt");
  EXPECT_EQ(started[2], ProgramFolder);

  // New results replace the old; nil for both keeps the view as it is.
  View->SetResultList(nullptr);
  EXPECT_NE(View->GetResultSlideShow(), nullptr);
  View->SetResultList(ListResults());
  // The view holds one kind of result at a time: the list has pushed out the result slideshow,
  // while the null list before it changed nothing.
  EXPECT_EQ(View->GetResultSlideShow(), nullptr);
  EXPECT_EQ(View->Tree->model()->rowCount(), 1);
}

TEST_F(SearchResultsViewTest, ColumnSizesTravelWithTheViewState) {
  // The view's record inside a chunk of a container, as a layout holds it.
  const auto save = [this] {
    TOwnedObject<TMemoryStream> memory(NewObject<TMemoryStream>());
    TOwnedObject<TOrvStream> stream(NewObject<TOrvStream>(memory.get(), omCreate));
    stream->BeginWriteChunk(1);
    EXPECT_TRUE(View->SaveToStream(stream.get()));
    stream->EndWriteChunk();
    // The stream was built on the memory, so it is let go before the memory is handed back.
    stream.reset();
    return memory;
  };
  const auto load = [this](TMemoryStream* memory) {
    // Writing left the position at the end; reading has to start at the chunk's beginning.
    memory->SetPosition(0);
    TOwnedObject<TOrvStream> stream(NewObject<TOrvStream>(memory, omRead));
    TChunkHeader header;
    stream->BeginReadChunk(header);
    const bool loaded = View->LoadFromStream(stream.get());
    stream->EndReadChunk();
    return loaded;
  };
  View->ColumnManager->Items()->Items(3)->Value = 77;
  TOwnedObject<TMemoryStream> stored = save();
  // The value is changed between saving and loading, so the 77 found afterwards can only come from
  // the stored record.
  View->ColumnManager->Items()->Items(3)->Value = 5;
  EXPECT_TRUE(load(stored.get()));
  EXPECT_EQ(View->ColumnManager->Items()->GetCount(), stcColumnCount);
  EXPECT_EQ(View->ColumnManager->Items()->Items(3)->Value, 77);

  // Another column count resets the set-up: the object column fills.
  View->ColumnManager->Items()->Clear();
  // Column 3 was used above, so there are at least four columns and a record with three cannot fit
  // the view.
  for (int i = 0; i < 3; ++i) View->ColumnManager->Items()->AddItem();
  TOwnedObject<TMemoryStream> fewer = save();
  load(fewer.get());
  TColumnSizeList* items = View->ColumnManager->Items();
  ASSERT_EQ(items->GetCount(), stcColumnCount);
  EXPECT_EQ(items->Items(0)->Mode, csmFiller);
  for (int i = 1; i < items->GetCount(); ++i) EXPECT_EQ(items->Items(i)->Mode, csmFixed) << i;
}

// A new view floats at its own size: every column shows, as far as the
// screen's width allows.
TEST_F(SearchResultsViewTest, OpensWideEnoughForItsColumns) {
  // A second view is needed, because SetUp has already resized the fixture's own one to 700 by
  // 300.
  std::unique_ptr<TSearchResultsView> fresh(NewObject<TSearchResultsView>(nullptr));
  QHeaderView* header = fresh->Tree->header();
  int columns = 0;
  // The widths are summed before the view is shown, since the layout may stretch the filling
  // column afterwards.
  for (int i = 0; i < header->count(); ++i) columns += header->sectionSize(i);
  fresh->show();
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents();
  const int limit = fresh->screen()->availableGeometry().width() * 9 / 10;
  // All columns have to fit without sideways scrolling only where the view stayed below nine
  // tenths of the screen's width, for example below 1728 on a screen 1920 wide.
  if (fresh->width() < limit) {
    EXPECT_GE(fresh->Tree->viewport()->width(), columns);
    EXPECT_LE(header->length(), fresh->Tree->viewport()->width());
  }
  // Holds on narrow screens too. With 1000 available the limit is 900, so wide columns need a view
  // of at least 840.
  EXPECT_GE(fresh->width(), std::min(columns, limit - 60));
  EXPECT_GE(fresh->height(), TSearchResultsView::ResultsHeight);
}

TEST_F(SearchResultsViewTest, ShowingResultsOrNothingFound) {
  std::vector<std::string> messages;
  // Collects the messages in place of a real box, which would wait for a user. The handler refers
  // to a local vector, so the previous one must be back before the test ends.
  TMessageBoxHandler keptBox = SetMessageBoxHandler([&messages](const std::string& text, TMsgDlgType type, TMsgDlgButtons) {
    messages.push_back(text + (type == mtInformation ? " (info)" : ""));
    return mrOk;
  });
  // A file search without hits: the view stays as it was.
  View->SetResultList(ListResults());
  // An empty result slideshow and no result at all both count as nothing found, and neither asks
  // the application to show the view.
  ShowSearchResults(NewOwnedSlideShow(), nullptr, nullptr);
  ShowSearchResults(nullptr, nullptr, nullptr);
  EXPECT_EQ(messages, (std::vector<std::string>{"Die Suche war erfolglos. (info)", "Die Suche war erfolglos. (info)"}));
  EXPECT_NE(View->GetResultList(), nullptr);
  EXPECT_EQ(App->Calls, "");

  ShowSearchResults(FileResults(), nullptr, nullptr);
  EXPECT_EQ(App->Calls, "show ");
  EXPECT_EQ(View->GetResultList(), nullptr);
  ASSERT_NE(View->GetResultSlideShow(), nullptr);
  EXPECT_EQ(View->Tree->model()->rowCount(), 2);

  // Results in the shown slideshow: its tree gets that slideshow.
  ShowSearchResults(nullptr, ListResults(), Searched.get());
  EXPECT_EQ(View->GetResultSlideShow(), nullptr);
  // The slideshow given as the third argument reaches the tree along with the list, as its hits
  // are objects of that slideshow.
  EXPECT_EQ(View->Tree->GetSlideShow(), Searched.get());
  EXPECT_EQ(View->Tree->model()->rowCount(), 1);

  // Without a view to take them, the results are freed.
  App->View = nullptr;
  ShowSearchResults(FileResults(), nullptr, nullptr);
  // Still the two messages from the start: hits that find no view are not reported as an
  // unsuccessful search.
  EXPECT_EQ(messages.size(), 2u);
  SetMessageBoxHandler(keptBox);
}

// The storyboard's search, run through the dialog, lands in this view.
TEST_F(SearchResultsViewTest, TheStoryboardSearchShowsItsHitsHere) {
  TSearchProperties* program = GetSearchProperties();
  ASSERT_NE(program, nullptr);
  TOwnedObject<TSearchProperties> saved(NewObject<TSearchProperties>());
  // The search settings are shared by the whole program and the dialog may change them, so a copy
  // is kept and assigned back after the search.
  saved->Assign(program);
  auto* hit = NewObject<TResultsSearchableObject>();
  // The name does not contain the search word, so this object can be found only through its
  // further search text.
  hit->Name = "d";
  hit->Further = "Leuchtturm am Meer";
  Searched->Objects()->Add(hit);

  // The search call below does not return while its modal dialog is open. The timer is therefore
  // set beforehand and fires inside the dialog's own event loop, where it fills in the word and
  // confirms.
  QTimer::singleShot(0, [] {
    auto* form = dynamic_cast<TSimpleSearchForm*>(QApplication::activeModalWidget());
    ASSERT_NE(form, nullptr);
    form->SearchWordEdit->setCurrentText("Leuchtturm");
    form->OkClicked();
  });
  std::vector<std::string> messages;
  TMessageBoxHandler keptBox = SetMessageBoxHandler([&messages](const std::string& text, TMsgDlgType, TMsgDlgButtons) {
    messages.push_back(text);
    return mrOk;
  });
  ASSERT_TRUE(BrowserCommandHooks().SearchSlideShow);
  BrowserCommandHooks().SearchSlideShow(Searched.get());
  // The settings and the message handler are put back before the checks, so a failed assertion
  // cannot leave them changed for later tests.
  program->Assign(saved.get());
  SetMessageBoxHandler(keptBox);

  EXPECT_TRUE(messages.empty());

  EXPECT_EQ(App->Calls, "show ");
  ASSERT_NE(View->GetResultList(), nullptr);
  EXPECT_EQ(View->Tree->GetSlideShow(), Searched.get());
  ASSERT_EQ(View->Tree->model()->rowCount(), 1);
  ASSERT_EQ(View->Tree->model()->rowCount(Top(0)), 1);
  // The hit is number 1 although it is the fourth object of the slideshow; a, b and c did not
  // match.
  EXPECT_EQ(View->Tree->model()->data(Hit(0, 0)).toString(), QString("1. d"));
}

}  // namespace
