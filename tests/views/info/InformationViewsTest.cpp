// The text, keywords, metadata and file-information views: edits of every
// selected object as one undo step, the reasons shown instead of a panel,
// the metadata tree against exiftool and its expanded lists kept from object
// to object and through a layout, and the file's facts.
#include "views/info/FileInfoViewUnit.h"
#include "views/info/IKeywordsViewUnit.h"
#include "views/info/IMetaDataViewUnit.h"
#include "views/info/ITextViewUnit.h"
#include "views/search/SearchResultsViewUnit.h"

#include "browser/catalog/VirtualTreeColumnSizeManager.h"
#include "framework/DateTimeTools.h"
#include "framework/FileNameInt.h"
#include "framework/Plugins.h"
#include "framework/TempFolder.h"
#include "framework/vcl/MemoryStream.h"
#include "pictures/ExifCorpus.h"
#include "pictures/FileInfoMetaData.h"
#include "pictures/ToolRun.h"
#include "playback/designer/SlideShowPreviewWindowView.h"
#include "slideshow/BaseExtBitmapSlideShowObject.h"
#include "slideshow/FolderSlideShowObject.h"
#include "slideshow/PicSlideShowObject.h"
#include "slideshow/SlideShow.h"
#include "slideshow/SlideShowObjectInterfaces.h"
#include "slideshow/SlideShowObjectList.h"
#include "slideshow/SlideShowUndoList.h"
#include "slideshow/TextInterfaces.h"
#include "slideshow/TextSlideShowObject.h"
#include "slideshow/UpdateList.h"
#include "tests/views/SettingsTestTools.h"
#include "views/docking/ViewManager.h"

#include <QAction>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStandardItemModel>
#include <QTreeView>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

// Puts objects into a slide show, lists some of them in a selection and has a view read that list
// through SelectionChanged. Edits are made in the view's own editor and then looked for in the
// objects, in the show's change records and in its undo list. Metadata and dates are compared with
// what exiftool reads or writes; those tests are skipped where the samples or the tool are
// missing. The views hold on to the show and the selection, so a view has to be gone before
// TearDown drops both.
class InformationViewsTest : public ::testing::Test {
protected:
  void SetUp() override {
    Show.reset(NewObject<TSlideShow>());
    Selection.reset(NewObject<TSlideShowObjectList>(nullptr, false));
  }
  void TearDown() override {
    // The selection goes first, while the objects it lists still exist in the show.
    Selection.reset();
    Show.reset();
  }

  // The object belongs to the show's list from here on; the pointer returned is for the test's use
  // and must not be deleted.
  template <class T>
  T* Add() {
    T* obj = NewObject<T>();
    Show->Objects()->Add(obj);
    return obj;
  }
  TTextSlideShowObject* AddText(const std::string& text) {
    auto* obj = Add<TTextSlideShowObject>();
    obj->SetText(text);
    return obj;
  }
  // The file need not exist: several tests use paths such as "/nirgends/a.jpg" because they need
  // the object alone.
  TExtPicSlideShowObject* AddPicture(const std::string& fileName) {
    auto* obj = Add<TExtPicSlideShowObject>();
    obj->SetFileName(fileName);
    return obj;
  }
  // Refills the list the view was given in SetSlideShow, then tells the view by hand, since
  // changing the list does not go through it. The order matters: the editors show the first
  // object's value.
  void Select(std::initializer_list<TSlideShowObject*> objects, TSlideShowObjectPropertyViewBase* view) {
    Selection->Clear();
    for (TSlideShowObject* obj : objects) Selection->Add(obj);
    view->SelectionChanged(nullptr);
  }
  // Without a parent widget the unique_ptr is the view's owner. Held in a local variable, the view
  // is destroyed at the end of the test body and so before TearDown.
  template <class V>
  std::unique_ptr<V> MakeView() {
    auto view = std::unique_ptr<V>(NewObject<V>(nullptr));
    view->resize(400, 300);
    view->SetSlideShow(Show.get(), Selection.get());
    return view;
  }
  // The change records of obj sent by sender with code.
  int Records(TSlideShowObject* obj, TObject* sender, std::uint16_t code) {
    int count = 0;
    for (std::int32_t i = 0; i < Show->Changes()->Count(); ++i) {
      const TUpdateRecord record = Show->Changes()->GetChange(i);
      // Object, sender and code must all match, so a change sent by something other than the view
      // is not taken for the view's own.
      count += record.Obj == obj && record.Sender == sender && record.Code == code ? 1 : 0;
    }
    return count;
  }

  // Undo steps write their files below the temporary folder.
  TTempFolder Folder;
  // Its initialiser reads Folder, which must therefore be declared first. As a member it is in
  // place before SetUp makes the show.
  viewstest::TScopedEnvironment TmpDir{"TMPDIR", Folder.Path().c_str()};
  TOwnedObject<TSlideShow> Show;
  TOwnedObject<TSlideShowObjectList> Selection;
};

// --- the view menu ---

TEST(InformationViewsMenuTest, TheViewMenuOffersTheInformationAndResultsViews) {
  QObject owner;
  QList<QAction*> actions;
  // Uses the program-wide registry, so the actions of other view plug-ins are in the list too and
  // the loop below has to pick out its five by caption. Without an anchoring object the actions
  // are made but not placed.
  CreateViewPluginActions("", actions, nullptr, PluginRegistry, [](QAction*) {}, &owner);
  const struct {
    const char* Caption;
    const char* Hint;
    const TClass* View;
  } cases[] = {{"Text", "Eingabefeld für Texte", ClassOf<TITextView>()},
               {"Stichworte", "Eingabefeld für Stichworte", ClassOf<TIKeywordsView>()},
               {"Meta-Daten", "Auswertung der Meta-Dateien", ClassOf<TIMetaDataView>()},
               {"Datei - Informationen", "Auswertung der Datei - Informationen ", ClassOf<TFileInfoView>()},
               {"Suchergebnisse", "Liste, der durch die Suchfunktion gefunden Objekte", ClassOf<TSearchResultsView>()}};
  for (const auto& c : cases) {
    int found = 0;
    for (QAction* action : actions) {
      if (action->text().toStdString() != c.Caption) continue;
      ++found;
      // Compared exactly, down to the blank that ends the file-information hint.
      EXPECT_EQ(action->toolTip().toStdString(), c.Hint);
      // Made anew for each match; it deletes the view made below it at the end of the round.
      QWidget parent;
      TView* view = ViewPluginOfAction(action)->ViewPluginClassType()->CreateView(&parent);
      ASSERT_NE(view, nullptr);
      EXPECT_EQ(view->ClassType(), c.View);
      EXPECT_EQ(view->GetCaption(), c.Caption);
    }
    // Exactly one: 0 would mean a plug-in that is not registered, 2 one that is registered twice.
    EXPECT_EQ(found, 1) << c.Caption;
  }
}

// --- text and keywords ---

TEST_F(InformationViewsTest, TypedTextGoesToEverySelectedObjectAsOneUndoStep) {
  TTextSlideShowObject* first = AddText("eins\r\nzwei");
  TTextSlideShowObject* second = AddText("b");
  TTextSlideShowObject* third = AddText("c");
  auto view = MakeView<TITextView>();
  Select({first, second, third}, view.get());
  // Objects keep their lines apart with CR LF, the editor with LF alone; the view converts in both
  // directions.
  EXPECT_EQ(view->WideTextEdit->toPlainText(), "eins\nzwei");
  EXPECT_EQ(Show->UndoList()->GetStepCount(), 0) << "showing is no edit";
  // Drops the records left from building the objects, so that the counts below come from the edit.
  Show->Changes()->Clear();

  // Characters no single-byte code page holds arrive unchanged.
  view->WideTextEdit->setPlainText(QString::fromUtf8("Grüße €\n漢字"));
  for (TTextSlideShowObject* obj : {first, second, third}) {
    EXPECT_EQ(obj->GetText(), "Grüße €\r\n漢字");
    // One record for each object, with the view as sender, which lets a receiver tell the view's
    // own edits from others.
    EXPECT_EQ(Records(obj, view.get(), TextChangeCode), 1);
  }
  // Three objects changed, but a single step, so one undo takes back the whole edit.
  ASSERT_EQ(Show->UndoList()->GetStepCount(), 1);
  // Whatever nesting the edit opened must be closed again, also after several objects.
  EXPECT_EQ(view->GetChangeNesting(), 0);
  ASSERT_TRUE(Show->UndoList()->Undo());
  // Each object gets its own old text back, not the one the editor showed for the first.
  const std::vector<std::string> expected = {"eins\r\nzwei", "b", "c"};
  ASSERT_EQ(Show->Objects()->GetCount(), 3);
  // Reads the objects from the show again instead of through first, second and third, which are
  // not used after the undo.
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(Query<IText>(Show->Objects()->Items(i))->GetText(), expected[static_cast<std::size_t>(i)]) << i;
}

TEST_F(InformationViewsTest, TextChangedElsewhereShowsOnlyForTheFirstSelectedObject) {
  TTextSlideShowObject* first = AddText("a");
  TTextSlideShowObject* second = AddText("b");
  auto view = MakeView<TITextView>();
  Select({first, second}, view.get());
  const struct {
    TTextSlideShowObject* Changed;
    std::uint16_t Code;
    const char* Shown;
  } cases[] = {{second, TextChangeCode, "a"}, {first, KeywordsChangeCode, "a"}, {first, TextChangeCode, "neu"}};
  for (const auto& c : cases) {
    // The text of first really changes in all three cases; what differs is the change that is
    // reported. The view must go by the report: "neu" appears only for first with the text code.
    first->SetText("neu");
    // Leaves the change made by DoChange as the only one the view can find.
    Show->Changes()->Clear();
    c.Changed->DoChange(c.Code, nullptr);
    view->ChangesApplied();
    EXPECT_EQ(view->WideTextEdit->toPlainText(), c.Shown);
    // Puts the old text back and shows it, so the next case starts from "a" again.
    first->SetText("a");
    view->ShowSelection();
  }
  // Filling the editor from the object must not be taken for typing, or each refresh would add an
  // undo step.
  EXPECT_EQ(Show->UndoList()->GetStepCount(), 0);
}

TEST_F(InformationViewsTest, ObjectsWithoutTheirPropertyShowTheReasonWithTheKindsThatHaveIt) {
  TExtPicSlideShowObject* picture = AddPicture("/nirgends/bild.jpg");
  auto* folder = Add<TFolderSlideShowObject>();
  auto text = MakeView<TITextView>();
  Select({picture}, text.get());
  EXPECT_TRUE(text->MainPanel->isHidden());
  const std::string reason = text->NotSupportedLabel->text().toStdString();
  // rfind with position 0 can match only at the very start, so this asks whether the reason begins
  // with the text.
  EXPECT_EQ(reason.rfind("Das ausgewählte Objekt \"" + picture->PluginClassType()->PluginCaption() +
                             "\" besitzt keinen editierbaren Text.\n\nHinweis: Folgende Objekte aus der Toolbox "
                             "unterstützen Text: ",
                         0),
            0u)
      << reason;
  const std::string textKind = "\"" + ClassOf<TTextSlideShowObject>()->PluginCaption() + "\"";
  EXPECT_NE(reason.find(textKind), std::string::npos) << reason;
  // The picture's caption does stand in the opening sentence. The search is therefore for the
  // caption followed by a comma, as it would stand in the list of kinds.
  EXPECT_EQ(reason.find("\"" + picture->PluginClassType()->PluginCaption() + "\", "), std::string::npos) << reason;
  // Folders show their name as text, but nobody can type one for them.
  for (const std::string& folderKind :
       {ClassOf<TFolderSlideShowObject>()->PluginCaption(), ClassOf<TRootFolderSlideShowObject>()->PluginCaption()})
    EXPECT_EQ(reason.find("\"" + folderKind + "\""), std::string::npos) << reason;
  EXPECT_EQ(reason.find("Bla bla"), std::string::npos) << reason;

  auto keywords = MakeView<TIKeywordsView>();
  Select({folder}, keywords.get());
  const std::string noKeywords = keywords->NotSupportedLabel->text().toStdString();
  EXPECT_EQ(noKeywords.rfind("Das ausgewählte Objekt \"Ordner\" besitzt keine Stichworte.", 0), 0u) << noKeywords;
  EXPECT_NE(noKeywords.find("\"" + picture->PluginClassType()->PluginCaption() + "\""), std::string::npos);
  // The same view goes from reason to panel: both the panel and the label have to be switched when
  // the selection changes.
  Select({picture}, keywords.get());
  EXPECT_FALSE(keywords->MainPanel->isHidden());
  EXPECT_TRUE(keywords->NotSupportedLabel->isHidden());
}

TEST_F(InformationViewsTest, PluginNamesLeaveOutTheExcludedInterfaceAndFillThePreviewHook) {
  // Includes the quote marks, so a caption that is merely part of a longer one does not match.
  const std::string picture = "'" + ClassOf<TExtPicSlideShowObject>()->PluginCaption() + "'";
  const std::string text = "'" + ClassOf<TTextSlideShowObject>()->PluginCaption() + "'";
  const std::string pans = GetObjectPluginNames(IIDOf<IPanZoomPath>(), "; ", "'");
  EXPECT_NE(pans.find(picture), std::string::npos) << pans;
  EXPECT_EQ(pans.find(text), std::string::npos) << pans;
  const std::string moving = GetObjectPluginNames(IIDOf<IMovementPath>(), "; ", "'");
  EXPECT_NE(moving.find(picture), std::string::npos) << moving;
  // The separator stands between names, so finding it shows that more than one kind was listed.
  EXPECT_NE(moving.find("; "), std::string::npos) << moving;
  EXPECT_NE(moving.find(text), std::string::npos) << moving;
  // Pictures have both interfaces and drop out; texts have a movement path but no pan and zoom
  // path and stay.
  const std::string movingOnly = GetObjectPluginNamesExcept(IIDOf<IMovementPath>(), IIDOf<IPanZoomPath>(), "; ", "'");
  EXPECT_EQ(movingOnly.find(picture), std::string::npos) << movingOnly;
  EXPECT_NE(movingOnly.find(text), std::string::npos) << movingOnly;
  ASSERT_TRUE(PreviewWindowHooks().GetObjectPluginNames);
  // Kept in a variable because the hook takes the excluded interface by address, unlike the direct
  // call, which takes it by value.
  const TGUID excluded = IIDOf<IPanZoomPath>();
  EXPECT_EQ(PreviewWindowHooks().GetObjectPluginNames(IIDOf<IMovementPath>(), "; ", "'", &excluded), movingOnly);
}

TEST_F(InformationViewsTest, TypedKeywordsGoToEverySelectedObjectWithCodeEight) {
  TExtPicSlideShowObject* first = AddPicture("/nirgends/a.jpg");
  TExtPicSlideShowObject* second = AddPicture("/nirgends/b.jpg");
  // Selected between the two pictures: an object without keywords must be passed over without
  // ending the loop, or second would get nothing.
  auto* folder = Add<TFolderSlideShowObject>();
  // Set on the object itself before the view exists, so the one undo step counted at the end is
  // the typed edit.
  Query<IKeywords>(first)->SetKeywords("alt");
  auto view = MakeView<TIKeywordsView>();
  Select({first, folder, second}, view.get());
  EXPECT_EQ(view->KeywordsEdit->toPlainText(), "alt");
  view->KeywordsEdit->setPlainText("Urlaub\nMeer");
  for (TExtPicSlideShowObject* obj : {first, second}) {
    EXPECT_EQ(Query<IKeywords>(obj)->GetKeywords(), "Urlaub\r\nMeer");
    EXPECT_EQ(Records(obj, view.get(), KeywordsChangeCode), 1);
  }
  // The folder was selected but not changed, so it must not be reported as changed.
  EXPECT_EQ(Records(folder, view.get(), KeywordsChangeCode), 0);
  EXPECT_EQ(Show->UndoList()->GetStepCount(), 1);
}

// --- metadata ---

// The top-level row of a tag list; -1 when the tree has none.
int ListRow(TIMetaDataView* view, const std::string& name) {
  for (int row = 0; row < view->MetaDataModel->rowCount(); ++row)
    if (view->MetaDataModel->item(row)->text().toStdString() == name) return row;
  return -1;
}

// The tags of a list as the tree shows them, by name.
std::map<std::string, std::string> ListTags(TIMetaDataView* view, const std::string& name) {
  std::map<std::string, std::string> tags;
  const int row = ListRow(view, name);
  // A missing list and a list without tags give the same empty map; callers that need the
  // difference have to ask ListRow.
  if (row < 0) return tags;
  QStandardItem* list = view->MetaDataModel->item(row);
  // Column 0 holds the name, column 1 the value. If a name occurs twice, emplace keeps the first
  // value.
  for (int i = 0; i < list->rowCount(); ++i)
    tags.emplace(list->child(i, 0)->text().toStdString(), list->child(i, 1)->text().toStdString());
  return tags;
}

// A list the tree does not have counts as not expanded; checking the row first keeps -1 away from
// the model.
bool ListExpanded(TIMetaDataView* view, const std::string& name) {
  const int row = ListRow(view, name);
  return row >= 0 && view->MetaDataTree->isExpanded(view->MetaDataModel->index(row, 0));
}

// Runs exiftool; empty output when it is not installed.
std::string ExifTool(const std::vector<std::string>& args) {
  const std::string program = FindInPath("exiftool");
  if (program.empty()) return {};
  return RunProgram(program, args).Output;
}

// Has to be a macro: GTEST_SKIP returns from the function it stands in, so inside a helper it
// would leave the helper and the test would go on.
#define SKIP_WITHOUT_EXIFTOOL() \
  if (FindInPath("exiftool").empty()) GTEST_SKIP() << "exiftool is not installed (libimage-exiftool-perl)"

TEST_F(InformationViewsTest, ExpandedListsStayOpenFromPictureToPictureAndThroughALayout) {
  SKIP_WITHOUT_EXIF_SAMPLES();
  TExtPicSlideShowObject* canon = AddPicture(ExifSample("jpg/Canon_40D.jpg"));
  TExtPicSlideShowObject* nikon = AddPicture(ExifSample("jpg/Nikon_D70.jpg"));
  QWidget owner;
  owner.resize(800, 600);
  auto* manager = new TViewManager(&owner);
  manager->setGeometry(0, 0, 800, 600);
  owner.show();
  // Made directly instead of with MakeView because the view is docked and needs a parent widget.
  auto* view = NewObject<TIMetaDataView>(&owner);
  view->setObjectName("MetaData");
  view->SetSlideShow(Show.get(), Selection.get());
  manager->Views().Add(view);
  ASSERT_TRUE(view->ManualDock(manager, nullptr, alLeft));
  // No event loop runs in a test, so work that docking has posted is delivered here before sizes
  // and lists are looked at.
  QCoreApplication::sendPostedEvents();

  Select({canon}, view);
  ASSERT_GE(ListRow(view, "Exif"), 0);
  EXPECT_FALSE(ListExpanded(view, "Exif"));
  // The row is looked up by name each time, since a list may stand in another row for the next
  // picture.
  view->MetaDataTree->expand(view->MetaDataModel->index(ListRow(view, "Exif"), 0));
  Select({nikon}, view);
  EXPECT_TRUE(ListExpanded(view, "Exif"));
  // JPEG was not opened for either picture: the expanded state is kept by list name and does not
  // spread to other lists.
  EXPECT_FALSE(ListExpanded(view, "JPEG"));
  view->MetaDataTree->expand(view->MetaDataModel->index(ListRow(view, "Datei-Informationen"), 0));
  // Closing a list takes its name out and opening it puts the name back, so "Exif" must appear
  // once in the names below, not twice.
  view->MetaDataTree->collapse(view->MetaDataModel->index(ListRow(view, "Exif"), 0));
  view->MetaDataTree->expand(view->MetaDataModel->index(ListRow(view, "Exif"), 0));
  EXPECT_EQ(view->ExpandedNames().GetText(), "Datei-Informationen\r\nExif\r\n");
  // The name column keeps its pixels, widened for the longest name shown up
  // to half the tree; the value column takes the rest.
  TColumnSizeList* sizes = view->ColumnManager->Items();
  ASSERT_EQ(sizes->GetCount(), 2);
  EXPECT_EQ(sizes->Items(0)->Mode, csmFixed);
  const int names = view->MetaDataTree->header()->sectionSize(0);
  EXPECT_GT(names, TIMetaDataView::NameColumnWidth);
  const QFontMetrics metrics(view->MetaDataTree->font());
  const QModelIndex exif = view->MetaDataModel->index(ListRow(view, "Exif"), 0);
  int longest = 0;
  for (int row = 0; row < view->MetaDataModel->rowCount(exif); ++row)
    longest = std::max(longest, metrics.horizontalAdvance(view->MetaDataModel->index(row, 0, exif).data().toString()));
  // The child names stand one indentation to the right, which adds to the width they need. With a
  // longest name of 180, an indentation of 20 and a viewport of 300, the bound is min(200, 150) =
  // 150.
  EXPECT_GE(names, std::min(longest + view->MetaDataTree->indentation(), view->MetaDataTree->viewport()->width() / 2));
  EXPECT_EQ(sizes->Items(0)->Value, names);
  EXPECT_EQ(sizes->Items(1)->Mode, csmFiller);
  // Set by hand to a width that does not come from measuring the names, so finding 150 after
  // loading shows that it was stored.
  sizes->Items(0)->Value = 150;

  TMemoryStream stream;
  ASSERT_TRUE(manager->SaveToStream(&stream));
  delete manager;
  // Objects given to deleteLater normally wait for an event loop. Asking for this event type by
  // name deletes them now, before the second manager is built.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  auto* restored = new TViewManager(&owner);
  restored->setGeometry(0, 0, 800, 600);
  TIMetaDataView* made = nullptr;
  // Called when the layout names a view that has to be made. A failed ASSERT in here leaves just
  // the lambda; the check of made after loading is what stops the test.
  restored->OnNeedView = [&](TViewManager*, const std::string& className, const std::string& name, TView*& out) {
    ASSERT_EQ(className, "TIMetaDataView");
    made = NewObject<TIMetaDataView>(&owner);
    made->setObjectName(QString::fromStdString(name));
    out = made;
  };
  // Saving left the position at the end of the stream.
  stream.SetPosition(0);
  ASSERT_TRUE(restored->LoadFromStream(&stream));
  QCoreApplication::sendPostedEvents();
  ASSERT_NE(made, nullptr);
  // The view has no slide show yet, so these names can come from the layout alone.
  EXPECT_EQ(made->ExpandedNames().GetText(), "Datei-Informationen\r\nExif\r\n");
  ASSERT_EQ(made->ColumnManager->Items()->GetCount(), 2);
  EXPECT_EQ(made->ColumnManager->Items()->Items(0)->Value, 150);
  EXPECT_EQ(made->ColumnManager->Items()->Items(1)->Mode, csmFiller);
  made->SetSlideShow(Show.get(), Selection.get());
  Select({canon}, made);
  // The restored names take effect when the lists are built for a picture, although no list
  // existed when they were loaded.
  EXPECT_TRUE(ListExpanded(made, "Exif"));
  EXPECT_FALSE(ListExpanded(made, "JPEG"));
  restored->Clear();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(InformationViewsTest, TreeValuesAgreeWithExifTool) {
  SKIP_WITHOUT_EXIF_SAMPLES();
  SKIP_WITHOUT_EXIFTOOL();
  auto view = MakeView<TIMetaDataView>();
  for (const char* sample : {"jpg/Canon_40D.jpg", "jpg/Nikon_D70.jpg", "jpg/Fujifilm_FinePix_E500.jpg"}) {
    SCOPED_TRACE(sample);
    const std::string file = ExifSample(sample);
    Select({AddPicture(file)}, view.get());
    // Our tag names are exiftool's with blanks between the words; exiftool
    // drops the blanks a camera pads its texts with, we show them.
    std::map<std::string, std::string> tags;
    for (auto [name, value] : ListTags(view.get(), "Exif")) {
      std::string joined;
      // Turns "Date Time Original" into "DateTimeOriginal", the form in which exiftool prints the
      // name with -s.
      for (char c : name)
        if (c != ' ') joined += c;
      // For "Canon  " the last other character is at 4, so the text is cut from 5. With nothing
      // but blanks the search gives npos, npos + 1 wraps to 0, and the whole text goes.
      value.erase(value.find_last_not_of(' ') + 1);
      tags.emplace(joined, value);
    }
    // "[IFD0]          Make                            : Canon"
    std::istringstream lines(ExifTool({"-G1", "-s", "-IFD0:Make", "-IFD0:Model", "-ExifIFD:ExifImageWidth",
                                       "-ExifIFD:DateTimeOriginal", file}));
    int compared = 0;
    for (std::string line; std::getline(lines, line);) {
      // Looks for the colon with blanks around it, since dates such as 2021:07:04 have colons too.
      // In the line shown above the bracket closes at 5; the name lies between it and the colon,
      // and reading it with >> drops the padding.
      const std::size_t colon = line.find(" : ");
      const std::size_t close = line.find(']');
      if (colon == std::string::npos || close == std::string::npos || close > colon) continue;
      std::istringstream head(line.substr(close + 1, colon - close - 1));
      std::string name;
      head >> name;
      // Stops the test here, because at() in the next line would throw for a name that is not in
      // the map.
      ASSERT_TRUE(tags.count(name)) << name;
      EXPECT_EQ(tags.at(name), line.substr(colon + 3)) << name;
      ++compared;
    }
    // Four tags were asked for. Without this count, empty output from exiftool would pass with
    // nothing compared.
    EXPECT_EQ(compared, 4);
  }
}

TEST_F(InformationViewsTest, APictureWithoutMetadataShowsWhy) {
  SKIP_WITHOUT_EXIF_SAMPLES();
  SKIP_WITHOUT_EXIFTOOL();
  auto view = MakeView<TIMetaDataView>();
  // The file does not exist, so there is not even a list of file facts and the reason takes the
  // panel's place.
  TExtPicSlideShowObject* missing = AddPicture(Folder / "fehlt.jpg");
  Select({missing}, view.get());
  EXPECT_TRUE(view->MainPanel->isHidden());
  EXPECT_EQ(view->NotSupportedLabel->text(), QString::fromUtf8("Das Bild enthält keine Meta-Daten"));
  // A stripped picture keeps only what the file system says about it.
  const std::string stripped = Folder / "leer.jpg";
  // Works on a copy, because exiftool changes the file it is given and the sample is shared with
  // other tests.
  fs::copy_file(ExifSample("jpg/Canon_40D.jpg"), stripped);
  // "-all=" removes the metadata, and -overwrite_original keeps exiftool from leaving a backup
  // beside the file.
  ExifTool({"-q", "-all=", "-overwrite_original", stripped});
  Select({AddPicture(stripped)}, view.get());
  EXPECT_FALSE(view->MainPanel->isHidden());
  EXPECT_EQ(ListRow(view.get(), "Exif"), -1);
  EXPECT_GE(ListRow(view.get(), "Datei-Informationen"), 0);
}

// --- file information ---

TEST_F(InformationViewsTest, FileFactsOrNotFound) {
  // Seven digits, so the size text needs two separators. The content is no picture, which does not
  // matter for what the file system says.
  const std::string big = Folder.Write("groß.jpg", std::string(1234567, 'x'));
  // No write permission for anyone is what the view shows as "Schreibgeschützt".
  ASSERT_EQ(chmod(big.c_str(), 0444), 0);
  // A leading dot is what makes a file hidden here.
  const std::string hidden = Folder.Write(".versteckt.jpg");
  auto view = MakeView<TFileInfoView>();
  Select({AddPicture(big)}, view.get());
  EXPECT_EQ(view->FileNameEdit->text().toStdString(), big);
  // The blank in front belongs to the text: each attribute adds its word with a blank before it.
  EXPECT_EQ(view->AttributeValueLabel->text().toStdString(), " Schreibgeschützt");
  // Built with the same number formatting as the view, so the test holds under any locale; fixed
  // separators are checked in the next test.
  EXPECT_EQ(view->SizeValueLabel->text().toStdString(), FormatWholeNumber(1234567) + " Byte");
  // Read from the file instead of the clock, so a second passing between writing and showing does
  // no harm.
  const TDateTime created = GetFileCreationDate(big);
  EXPECT_EQ(view->CreationDateEdit->text().toStdString(), DateToStr(created));
  EXPECT_EQ(view->CreationTimeEdit->text().toStdString(), TimeToStr(created));
  EXPECT_EQ(view->CreationLabel->toolTip().toStdString(),
            "Erstellung am: " + DateToStr(created) + " um: " + TimeToStr(created));
  EXPECT_TRUE(view->ExifDateEdit->text().isEmpty());

  Select({AddPicture(hidden)}, view.get());
  EXPECT_EQ(view->AttributeValueLabel->text().toStdString(), " Versteckt");

  // Comes after a file that was found, so it also shows that the old facts are replaced and the
  // date is cleared.
  Select({AddPicture(Folder / "fehlt.jpg")}, view.get());
  for (const QString& text : {view->FileNameEdit->text(), view->AttributeValueLabel->text(),
                              view->SizeValueLabel->text()})
    EXPECT_EQ(text.toStdString(), "Datei nicht gefunden");
  EXPECT_TRUE(view->CreationDateEdit->text().isEmpty());

  auto* folder = Add<TFolderSlideShowObject>();
  // The path need not exist: the view shows its last part, "Sommer", and no size.
  folder->FolderPath = "/bilder/Sommer";
  Select({folder}, view.get());
  EXPECT_EQ(view->FileNameEdit->text().toStdString(), "Sommer");
  EXPECT_TRUE(view->SizeValueLabel->text().isEmpty());

  // With nothing selected there is neither a panel nor a reason, as there is no object the reason
  // could name.
  Select({}, view.get());
  EXPECT_TRUE(view->MainPanel->isHidden());
  EXPECT_TRUE(view->NotSupportedLabel->text().isEmpty());
}

TEST_F(InformationViewsTest, SizeTextWithTheLocalesSeparators) {
  // Grouped in threes from the right: 567, 234, then 1. Of the two separators given, the first
  // stands between the groups.
  EXPECT_EQ(FileInfoSizeText(1234567, {".", ","}), "1.234.567 Byte");
  EXPECT_EQ(FileInfoSizeText(999, {".", ","}), "999 Byte");
  EXPECT_EQ(FileInfoSizeText(1234567, {"", "."}), "1234567 Byte");
  // Three flags give three words in this fixed order.
  EXPECT_EQ(FileInfoAttributeText(faReadOnly | faHidden | faArchive), " Schreibgeschützt Versteckt Archiv");
}

TEST_F(InformationViewsTest, ExifDateFieldsShowTheDateExifToolWrote) {
  SKIP_WITHOUT_EXIF_SAMPLES();
  SKIP_WITHOUT_EXIFTOOL();
  // The second case is a leap day at midnight: a time of 00:00:00 is a real time and has to be
  // shown. The third is a date with all parts zero, which counts as no date.
  const struct {
    const char* Written;
    const char* Date;
    const char* Time;
  } cases[] = {{"2021:07:04 15:16:17", "04.07.2021", "15:16:17"},
               {"2020:02:29 00:00:00", "29.02.2020", "00:00:00"},
               {"0000:00:00 00:00:00", "", ""}};
  auto view = MakeView<TFileInfoView>();
  int n = 0;
  for (const auto& c : cases) {
    // Gives each case a file of its own, datum0.jpg to datum2.jpg; copy_file would fail on a name
    // that already exists.
    const std::string file = Folder / ("datum" + std::to_string(n++) + ".jpg");
    fs::copy_file(ExifSample("jpg/Canon_40D.jpg"), file);
    // The # after a tag name makes exiftool take the value as it stands, without converting it,
    // and -m lets it go on after minor errors. Both date tags get the same value, so it does not
    // matter which of them the view reads.
    ExifTool({"-q", "-m", "-overwrite_original", std::string("-DateTimeOriginal#=") + c.Written,
              std::string("-ModifyDate#=") + c.Written, file});
    Select({AddPicture(file)}, view.get());
    EXPECT_EQ(view->ExifDateEdit->text().toStdString(), c.Date) << c.Written;
    EXPECT_EQ(view->ExifTimeEdit->text().toStdString(), c.Time) << c.Written;
  }
}

TEST(InformationViewsDateTest, ExifDisplayDatesReadBack) {
  // Two forms are read: day first with dots, where the time may be left out, and year first with
  // colons. Refused are a day that does not exist (2021 is no leap year), a time without seconds,
  // anything after the end, dashes, and a day or month of one digit.
  const struct {
    const char* Text;
    bool Read;
    int Year, Month, Day, Hour, Minute, Second;
  } cases[] = {
      {"04.07.2021 15:16:17", true, 2021, 7, 4, 15, 16, 17},
      {"29.02.2020", true, 2020, 2, 29, 0, 0, 0},
      {"2021:07:04 15:16:17", true, 2021, 7, 4, 15, 16, 17},
      {"", false, 0, 0, 0, 0, 0, 0},
      {"29.02.2021", false, 0, 0, 0, 0, 0, 0},
      {"04.07.2021 15:16", false, 0, 0, 0, 0, 0, 0},
      {"04.07.2021 15:16:17x", false, 0, 0, 0, 0, 0, 0},
      {"2021-07-04 15:16:17", false, 0, 0, 0, 0, 0, 0},
      {"0000:00:00 00:00:00", false, 0, 0, 0, 0, 0, 0},
      {"4.7.2021", false, 0, 0, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    TDateTime value = -1;
    ASSERT_EQ(ReadExifDisplayDate(c.Text, value), c.Read) << c.Text;
    // For refused texts only the result false is checked; the test asks nothing of value.
    if (!c.Read) continue;
    const TDateTimeParts p = DecodeDateTime(value);
    // Compared as one list, so a failure shows all six parts at once.
    EXPECT_EQ(std::vector<int>({p.Year, p.Month, p.Day, p.Hour, p.Minute, p.Second}),
              std::vector<int>({c.Year, c.Month, c.Day, c.Hour, c.Minute, c.Second}))
        << c.Text;
  }
}

}  // namespace
