// The main window's view layouts as the user meets them: views opened from
// "Steuerelemente" float over the window at their own size, one beside the
// other, grown to show what they show; docked beside the catalog they are saved under a name, to a file and
// at quit, and come back after a restart; what killed saves left beside the
// layouts goes at the next start; a layout file that does not load is
// reported and leaves the views as they are.
#include "browser/StartFixture.h"
#include "tests/views/DockTreeDescription.h"

#include "browser/catalog/BrowserCatalogViewUnit.h"
#include "browser/catalog/SlideShowCatalog.h"
#include "browser/mainwindow/MainUnit.h"
#include "framework/OrvStreamWinTypes.h"
#include "framework/ui/DesignScaling.h"
#include "framework/ui/MessageBoxes.h"
#include "framework/ui/ModalDialogDriver.h"
#include "framework/ui/QtTranslations.h"
#include "framework/vcl/OwnedObject.h"
#include "platform/LockedTempFile.h"
#include "views/docking/FloatingViewForm.h"
#include "views/docking/ViewManager.h"
#include "views/docking/ViewNameUnit.h"
#include "views/docking/ViewPlugin.h"
#include "views/info/FileInfoViewUnit.h"
#include "views/info/IKeywordsViewUnit.h"
#include "views/info/IMetaDataViewUnit.h"
#include "views/info/ITextViewUnit.h"
#include "views/info/RepositoryViewUnit.h"
#include "views/info/SlideShowControlViewUnit.h"
#include "views/settings/MainPropertiesUnit.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QComboBox>
#include <QDateTime>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QScreen>
#include <QStringList>
#include <QTest>
#include <QToolBar>
#include <QTreeView>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using start_fixture::WaitFor;

namespace {

class MainWindowLayoutTest : public StartFixture {
protected:
  void SetUp() override {
    StartFixture::SetUp();
    SetMessageBoxHandler([this](const std::string& text, TMsgDlgType, TMsgDlgButtons) {
      Messages.push_back(text);
      return mrOk;
    });
  }
  void TearDown() override {
    SetMessageBoxHandler({});
    SetViewNameShowHandler({});
    StartFixture::TearDown();
  }

  // The window on the picture folder, shown and through its first activation;
  // small enough for the offscreen screen (800 x 800), so that the next
  // start restores it at the same size.
  bool Start(TMainForm& form) {
    form.UserViewsFolderOverride = (Root / "data/views/").string();
    form.resize(760, 720);
    form.move(0, 0);
    form.show();
    return WaitFor([&] { return !form.IsFormCreated(); });
  }

  // Opens the view of the class from "Steuerelemente", as the user does.
  static TView* OpenFromMenu(TMainForm& form, const TClass* viewClass) {
    for (QAction* action : form.ViewActions())
      if (TViewPlugin* plugin = ViewPluginOfAction(action);
          plugin && plugin->ViewPluginClassType()->ViewClass() == viewClass) {
        action->trigger();
        return form.GetViewManager()->FindView(viewClass);
      }
    return nullptr;
  }

  // Drags view onto the manager at the fractions fx, fy of target's size.
  static bool DropBeside(TViewManager* manager, TView* view, TView* target, double fx, double fy) {
    TViewDragDock drag;
    drag.Control = view;
    drag.DragPos = target->mapToGlobal(
        QPoint(static_cast<int>(target->width() * fx), static_cast<int>(target->height() * fy)));
    manager->DockOver(drag);
    if (!drag.Accept) return false;
    manager->DockDrop(drag);
    return WaitFor([&] { return !view->IsFloating(); });
  }

  std::vector<std::string> Messages;
};

}  // namespace

TEST_F(MainWindowLayoutTest, AViewDockedBesideTheCatalogIsSavedAndComesBackAfterARestart) {
  StartWith({"brisvue", Pictures.string()});
  const std::string named = (Root / "data/views/Geteilt.view").string();
  const std::string chosen = (Root / "chosen/Datei.view").string();
  fs::create_directories(Root / "chosen");
  std::string tree;
  {
    TMainForm form;
    ASSERT_TRUE(Start(form));
    TView* catalog = CatalogOf(form);
    ASSERT_NE(catalog, nullptr);
    TView* metadata = OpenFromMenu(form, ClassOf<TIMetaDataView>());
    ASSERT_NE(metadata, nullptr);
    ASSERT_TRUE(metadata->IsFloating());
    // Below the catalog, as a split.
    ASSERT_TRUE(DropBeside(form.GetViewManager(), metadata, catalog, 0.5, 0.9));
    tree = viewstest::DescribeDockTree(form.GetViewManager());

    // "Ansicht speichern" under a name.
    SetViewNameShowHandler([](TViewName& dialog) {
      dialog.NameEdit->setEditText("Geteilt");
      return true;
    });
    form.SaveViewAction->trigger();
    EXPECT_EQ(Messages, std::vector<std::string>{});
    EXPECT_TRUE(fs::is_regular_file(named));
    // "Ansicht speichern unter ..." to a chosen file.
    form.LayoutFileDialogHook = [&](bool save) { return save ? chosen : std::string(); };
    form.SaveViewAsAction->trigger();
    EXPECT_EQ(Messages, std::vector<std::string>{});
    EXPECT_TRUE(fs::is_regular_file(chosen));
    form.close();
  }
  // The next start comes back to the split.
  {
    TMainForm form;
    ASSERT_TRUE(Start(form));
    EXPECT_EQ(viewstest::DescribeDockTree(form.GetViewManager()), tree);
    // The saved layouts bring it back too, through "Ansicht laden ...".
    for (const std::string& file : {named, chosen}) {
      SCOPED_TRACE(file);
      form.LayoutFileDialogHook = [&](bool save) { return save ? std::string() : file; };
      form.LoadViewAction->trigger();
      EXPECT_EQ(viewstest::DescribeDockTree(form.GetViewManager()), tree);
    }
    form.close();
  }
  EXPECT_EQ(Messages, std::vector<std::string>{});
}

// What saves of layouts that killed runs left beside the user's layouts,
// in the layout folder and its sub-folders, goes at the next start; the file
// of a save at work (another running copy of the program) and files that
// only look alike stay.
TEST_F(MainWindowLayoutTest, TheStartRemovesWhatKilledSavesOfLayoutsLeft) {
  const fs::path views = Root / "data/views";
  fs::create_directories(views / "Eigene");
  const std::vector<fs::path> leftovers = {views / ".Arbeit.view.ab12cd34.tmp",
                                           views / "Eigene/.Bild.VIEW.zz09aa11.tmp"};
  const std::vector<fs::path> alike = {views / ".Arbeit.view.ab12cd3.tmp", views / ".Arbeit.view.ab12-d34.tmp",
                                       views / ".Arbeit.orv.ab12cd34.tmp", views / "Arbeit.view.ab12cd34.tmp",
                                       views / ".Arbeit.view.ab12cd34.tmp.bak", views / "Eigene/Bild.view",
                                       views / "Eigene/.Bild.VIEW.Zz09aa11.tmp"};
  for (const fs::path& file : leftovers) std::ofstream(file) << "half a layout";
  for (const fs::path& file : alike) std::ofstream(file) << "not a leftover";
  std::string live;
  const int writer = CreateLockedTempFile((views / ".Arbeit.view.").string(), 8, ".tmp", 0600, live);
  ASSERT_GE(writer, 0);

  StartWith({"brisvue", Pictures.string()});
  {
    TMainForm form;
    ASSERT_TRUE(Start(form));
    for (const fs::path& file : leftovers) EXPECT_FALSE(fs::exists(file)) << file;
    for (const fs::path& file : alike) EXPECT_TRUE(fs::exists(file)) << file;
    EXPECT_TRUE(fs::exists(live)) << "a save at work lost its file";
    form.close();
  }
  ::close(writer);
  EXPECT_EQ(Messages, std::vector<std::string>{});
}

// Saving to a place that cannot take the file says so, and why.
TEST_F(MainWindowLayoutTest, ASaveThatFailsSaysWhy) {
  StartWith({"brisvue", Pictures.string()});
  TMainForm form;
  ASSERT_TRUE(Start(form));
  const std::string missing = (Root / "missing/Datei.view").string();
  form.LayoutFileDialogHook = [&](bool save) { return save ? missing : std::string(); };
  form.SaveViewAsAction->trigger();
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_EQ(Messages[0].rfind("Die Datei \"" + missing + "\" kann nicht gespeichert werden.\n\n", 0), 0u)
      << Messages[0];

  // The user's layout folder cannot be made: a file stands where it would be.
  Messages.clear();
  form.UserViewsFolderOverride = (Root / "blocked/views/").string();
  std::ofstream(Root / "blocked") << "x";
  SetViewNameShowHandler([](TViewName& dialog) {
    dialog.NameEdit->setEditText("Arbeit");
    return true;
  });
  form.SaveViewAction->trigger();
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_EQ(Messages[0].rfind("Die Datei \"" + (Root / "blocked/views/Arbeit.view").string() +
                                  "\" kann nicht gespeichert werden.\n\n",
                              0),
            0u)
      << Messages[0];
  form.close();
}

// "Ansicht laden ..." with a file that holds no layout that loads: the user
// is told, and the views stay as they were.
TEST_F(MainWindowLayoutTest, ALayoutFileThatDoesNotLoadIsReportedAndTheViewsStay) {
  StartWith({"brisvue", Pictures.string()});
  TMainForm form;
  ASSERT_TRUE(Start(form));
  const std::string before = viewstest::DescribeDockTree(form.GetViewManager());
  ASSERT_NE(before, "");

  const fs::path folder = Root / "layouts";
  fs::create_directories(folder);
  std::ofstream(folder / "text.view") << "keine Ansicht";
  std::ofstream(folder / "empty.view");
  // A container of another kind (a slideshow's type), and one of the right
  // kind without a chunk.
  for (const auto& [name, type] : {std::pair<const char*, int>{"slideshow.view", 1281}, {"nochunk.view", 3073}}) {
    TOwnedObject<TOrvFileWinTypes> file(NewObject<TOrvFileWinTypes>((folder / name).string(), omCreate));
    file->SetFileType(type);
    file->SetFileVersion(256);
    file->Close();
  }
  for (const char* name : {"missing.view", "text.view", "empty.view", "slideshow.view", "nochunk.view"}) {
    SCOPED_TRACE(name);
    Messages.clear();
    const std::string file = (folder / name).string();
    form.LayoutFileDialogHook = [&](bool save) { return save ? std::string() : file; };
    form.LoadViewAction->trigger();
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0].rfind("Die Datei \"" + file + "\" kann nicht geladen werden.", 0), 0u) << Messages[0];
    EXPECT_EQ(viewstest::DescribeDockTree(form.GetViewManager()), before);
    EXPECT_NE(CatalogOf(form), nullptr);
  }
  form.close();
}

// A view opened from the menu floats over the window at the size it was
// designed with, grown to the size its widest texts ask (also opened empty,
// as here: nothing is focused); the next one opened at the same size comes a
// step lower and further right.
TEST_F(MainWindowLayoutTest, ViewsOpenedFromTheMenuFloatAtTheirSizeOneBesideTheOther) {
  StartWith({"brisvue", Pictures.string()});
  TMainForm form;
  ASSERT_TRUE(Start(form));
  const double scale = DesignScaleFactor(&form);
  const QSize designed(ScaleDesignLength(TSlideShowControlView::DesignWidth, scale),
                       ScaleDesignLength(TSlideShowControlView::DesignHeight, scale));
  for (const TClass* viewClass :
       {ClassOf<TIMetaDataView>(), ClassOf<TFileInfoView>(), ClassOf<TITextView>(), ClassOf<TIKeywordsView>()}) {
    TView* view = OpenFromMenu(form, viewClass);
    ASSERT_NE(view, nullptr);
    SCOPED_TRACE(view->ClassName());
    ASSERT_TRUE(view->IsFloating());
    EXPECT_EQ(view->size(), designed.expandedTo(view->sizeHint()));
    // Over the main window.
    EXPECT_TRUE(form.frameGeometry().contains(view->FloatingForm()->geometry())) << view->FloatingForm()->x();
  }
  // The text and the keywords open at the designed size.
  TView* text = form.GetViewManager()->FindView(ClassOf<TITextView>());
  TView* keywords = form.GetViewManager()->FindView(ClassOf<TIKeywordsView>());
  ASSERT_EQ(text->size(), keywords->size());
  EXPECT_EQ(keywords->FloatingForm()->pos() - text->FloatingForm()->pos(),
            QPoint(TFloatingViewForm::CascadeStep, TFloatingViewForm::CascadeStep));
  form.close();
}

// With a picture selected, each view opened from the menu shows what it
// shows whole: the file's lines with their dates and times, the reason the
// text view has no editor for it, every button of the repository's tool bar;
// the caption whole in the drag strip, the window on the screen.
// Opened with a picture focused, or before any object is focused (a view
// opened empty keeps the size it opened at): either way, once the picture
// shows, the view shows its content whole.
TEST_F(MainWindowLayoutTest, ViewsOpenedFromTheMenuShowTheirContentWhole) {
  // An empty folder first: nothing is focused, the views open empty.
  const fs::path empty = Root / "leer";
  fs::create_directories(empty);
  StartWith({"brisvue", empty.string()});
  TMainForm form;
  ASSERT_TRUE(Start(form));

  // The widget lies inside the view and is wide enough for its text.
  const auto whole = [](TView* view, QWidget* widget, const QString& text) {
    const QRect inView(widget->mapTo(view, QPoint(0, 0)), widget->size());
    return view->rect().contains(inView) && widget->fontMetrics().horizontalAdvance(text) < widget->width();
  };
  struct TViewCase {
    const TClass* Class;
    std::function<bool(TView*)> ShowsWhole;
  };
  const TViewCase cases[] = {
      {ClassOf<TFileInfoView>(),
       [&](TView* view) {
         auto* info = static_cast<TFileInfoView*>(view);
         return !info->CreationTimeEdit->text().isEmpty() &&
                whole(view, info->FileNameLabel, info->FileNameLabel->text()) &&
                whole(view, info->CreationDateEdit, info->CreationDateEdit->text()) &&
                whole(view, info->CreationTimeEdit, info->CreationTimeEdit->text()) &&
                whole(view, info->ExifTimeEdit, QString()) &&
                whole(view, info->SizeValueLabel, info->SizeValueLabel->text()) &&
                whole(view, info->AttributeValueLabel, info->AttributeValueLabel->text());
       }},
      {ClassOf<TIMetaDataView>(),
       [&](TView* view) {
         // The lists' names ("Datei-Informationen") whole in their column.
         QTreeView* tree = static_cast<TIMetaDataView*>(view)->MetaDataTree;
         return tree->isVisible() && tree->model()->rowCount() > 0 &&
                tree->header()->sectionSize(0) >= static_cast<QAbstractItemView*>(tree)->sizeHintForColumn(0);
       }},
      {ClassOf<TITextView>(),
       [&](TView* view) {
         QLabel* reason = static_cast<TITextView*>(view)->NotSupportedLabel;
         return reason->isVisible() && !reason->text().isEmpty() &&
                reason->heightForWidth(view->width()) <= view->height();
       }},
      {ClassOf<TRepositoryView>(),
       [&](TView* view) {
         QToolBar* bar = static_cast<TRepositoryView*>(view)->ToolBar;
         for (QAction* action : bar->actions())
           if (QWidget* button = bar->widgetForAction(action); button == nullptr || !button->isVisible()) return false;
         return true;
       }},
  };
  const QRect screen = form.screen()->availableGeometry();
  // First opened empty (nothing to focus), then in the pictures' folder
  // with its first picture, which the scan selects and focuses.
  for (const bool openedEmpty : {true, false}) {
    SCOPED_TRACE(openedEmpty ? "opened before a picture is focused" : "opened with a picture focused");
    ASSERT_TRUE(WaitFor([&] {
      return form.GetBrowserApplication()->GetSelection()->GetCount() == (openedEmpty ? 0 : 1);
    }));
    std::vector<QPointer<TFloatingViewForm>> opened;
    for (const TViewCase& viewCase : cases) {
      TView* view = OpenFromMenu(form, viewCase.Class);
      ASSERT_NE(view, nullptr);
      ASSERT_TRUE(view->IsFloating());
      opened.emplace_back(view->FloatingForm());
      ASSERT_TRUE(WaitFor([&] { return opened.back()->isVisible(); }));
    }
    if (openedEmpty) {
      form.GetBrowserApplication()->SetFolder(Pictures.string(), false);
      ASSERT_TRUE(WaitFor([&] { return AllThumbnailsDone(form, 4); }));
      ASSERT_TRUE(WaitFor([&] { return form.GetBrowserApplication()->GetSelection()->GetCount() == 1; }));
    }
    for (const TViewCase& viewCase : cases) {
      SCOPED_TRACE(viewCase.Class->ClassName());
      TView* view = form.GetViewManager()->FindView(viewCase.Class);
      ASSERT_NE(view, nullptr);
      TFloatingViewForm* floating = view->FloatingForm();
      ASSERT_NE(floating, nullptr);
      EXPECT_TRUE(WaitFor([&] { return viewCase.ShowsWhole(view); }))
          << "the view is " << view->width() << " x " << view->height();
      EXPECT_LT(floating->fontMetrics().horizontalAdvance(floating->windowTitle()),
                floating->width() - 2 * TFloatingViewForm::CaptionMargin);
      EXPECT_TRUE(screen.contains(floating->geometry()));
    }
    // Closed, to be opened anew.
    for (const QPointer<TFloatingViewForm>& floating : opened)
      if (floating) floating->close();
    ASSERT_TRUE(WaitFor([&] {
      for (const TViewCase& viewCase : cases)
        if (form.GetViewManager()->FindView(viewCase.Class) != nullptr) return false;
      return true;
    }));
  }
  form.close();
}

// Qt's own file dialogs of the layouts ("Ansicht speichern unter ...",
// "Ansicht laden ...") show a file's size, type and date in the program's
// language (German), not in the system's.
TEST_F(MainWindowLayoutTest, TheLayoutFileDialogsShowSizesTypesAndDatesInTheProgramsLanguage) {
  if (QLocale::system().language() == QLocale::German)
    GTEST_SKIP() << "the system speaks German already: nothing tells the two apart";
  // As at the program's start.
  InitializeQtTranslations();
  struct TFinalize {
    ~TFinalize() { FinalizeQtTranslations(); }
  } finalize;
  const fs::path folder = Root / "Ansichten";
  fs::create_directories(folder);
  const fs::path file = folder / "Meine.view";
  std::string bytes;
  for (int i = 0; i < 2500; ++i) bytes += std::string("\0\xff", 2);
  std::ofstream(file, std::ios::binary) << bytes;
  const timespec december[2] = {{1734300360, 0}, {1734300360, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), december, 0), 0);
  const QDateTime modified = QFileInfo(QString::fromStdString(file.string())).lastModified();
  GetMainProperties()->ViewsFolder = folder.string() + "/";
  const QLocale german(QLocale::German, QLocale::Germany);

  StartWith({"brisvue", Pictures.string()});
  TMainForm form;
  ASSERT_TRUE(Start(form));
  for (QAction* action : {form.SaveViewAsAction, form.LoadViewAction}) {
    SCOPED_TRACE(action->text().toStdString());
    QStringList row;
    TModalDialogDriver<QFileDialog> user([&](QFileDialog& dialog) {
      const QTreeView* list = dialog.findChild<QTreeView*>();
      ASSERT_NE(list, nullptr);
      const QAbstractItemModel* files = list->model();
      ASSERT_TRUE(WaitFor([&] {
        for (int i = 0; i < files->rowCount(list->rootIndex()); ++i)
          if (files->index(i, 0, list->rootIndex()).data().toString() == "Meine.view")
            for (int column = 0; column < files->columnCount(list->rootIndex()); ++column)
              row << files->index(i, column, list->rootIndex()).data().toString();
        return !row.isEmpty();
      }));
      dialog.reject();
    });
    action->trigger();
    EXPECT_TRUE(user.Shown());
    ASSERT_EQ(row.size(), 4);
    EXPECT_EQ(row[1].toStdString(), german.formattedDataSize(5000).toStdString());
    EXPECT_EQ(row[2].toStdString(), "unbekannt");
    EXPECT_EQ(row[3].toStdString(), german.toString(modified, QLocale::ShortFormat).toStdString());
  }
  form.close();
}
