// Folders in the main window on a real X server, from the program's own
// start: with "Ordner anzeigen" the catalog draws the folder above and the
// sub-folders with their folder symbols, and the "Text" view shows its page
// for objects without text when one of them is selected; the folder tree
// draws the same symbols and brings the current folder into view, however many siblings it has to read
// first, at the start, after the folder box and after "Zurück" and "Vor"; a
// folder's name cleared or blanked out in the tree renames nothing.
// Runs only on the xcb platform; CTest starts it through xvfb-run (see
// tests/CMakeLists.txt) and skips it where xvfb-run is missing.
#include "browser/StartFixture.h"

#include "browser/application/BrowserMainApplication.h"
#include "browser/catalog/BrowserCatalogViewUnit.h"
#include "browser/catalog/SlideShowCatalog.h"
#include "browser/mainwindow/MainUnit.h"
#include "slideshow/FolderSlideShowObject.h"
#include "slideshow/SlideShow.h"
#include "slideshow/SlideShowObjectInterfaces.h"
#include "slideshow/SlideShowObjectList.h"
#include "views/docking/ViewManager.h"
#include "views/docking/ViewPlugin.h"
#include "views/info/ExplorerViewUnit.h"
#include "views/info/ITextViewUnit.h"

#include "ScreenPixels.h"
#include "XTestInput.h"

#include <QApplication>
#include <QComboBox>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using screen_pixels::Near;
using start_fixture::WaitFor;

namespace {

// The folder symbols' colours: the folder's front, and the arrow of the
// folder above.
constexpr QRgb FolderFrontColour = qRgb(0xFB, 0xD5, 0x66);
constexpr QRgb FolderArrowColour = qRgb(0x2E, 0x7D, 0x32);

class MainWindowFoldersScreenTest : public StartFixture {
protected:
  bool ShowActiveMainForm(TMainForm& form) { return ShowMainForm(form) && ActivateMainForm(form); }

  // The folder above, the sub-folder and the four pictures, each picture
  // with its thumbnail.
  static bool FolderObjectsShown(TMainForm& form) {
    TBrowserMainApplication* app = form.GetBrowserApplication();
    TSlideShowObjectList* top = app->GetSlideShow()->Objects();
    if (top->GetCount() != 6 || app->ThumbnailThreadsRunning()) return false;
    for (int i = 0; i < top->GetCount(); ++i) {
      IPtr<IThumbnail> thumbnail = Query<IThumbnail>(static_cast<ISlideShowObject*>(top->Items(i)));
      if (thumbnail && !thumbnail->HasThumbnail()) return false;
    }
    return true;
  }

  // The catalog's object of the class (exactly), nil when there is none.
  static TSlideShowObject* FolderObjectOf(TMainForm& form, const TClass* cls) {
    TSlideShowObjectList* top = form.GetBrowserApplication()->GetSlideShow()->Objects();
    for (int i = 0; i < top->GetCount(); ++i)
      if (top->Items(i)->ClassType() == cls) return top->Items(i);
    return nullptr;
  }

  // The cell of the object on the screen, in global coordinates.
  static QRect CellOnScreen(TSlideShowCatalog* catalog, TSlideShowObject* obj) {
    TSlideShowCatalogNode* node = catalog->FindNodeOfObject(obj);
    if (node == nullptr) return {};
    const TRect cell = catalog->ContentToClientRect(catalog->GetNodeRect(node));
    return QRect(catalog->mapToGlobal(QPoint(cell.Left, cell.Top)), QSize(cell.Width(), cell.Height()));
  }
};

// Pixels of the grab near the colour inside the global rectangle.
int FolderPixelsNear(const QImage& shot, const QRect& global, QRgb colour) {
  QScreen* screen = QGuiApplication::primaryScreen();
  const qreal scale = shot.width() / static_cast<qreal>(screen->geometry().width());
  const QRect area =
      QRect((global.topLeft() - screen->geometry().topLeft()) * scale, global.size() * scale).intersected(shot.rect());
  int count = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) count += Near(shot.pixel(x, y), colour) ? 1 : 0;
  return count;
}

// Runs xdotool with the arguments to its end; false when it failed or is
// missing.
bool RunXdotool(const QStringList& arguments) { return QProcess::execute(QStringLiteral("xdotool"), arguments) == 0; }

bool HasXdotool() { return QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("version")}) == 0; }

}  // namespace

// Without thumbnails of their own, ".." and the sub-folder show their class
// icons: the folder symbol, the one of the folder above with its arrow.
TEST_F(MainWindowFoldersScreenTest, FolderEntriesShowTheirFolderSymbols) {
  if (QGuiApplication::platformName() != "xcb")
    GTEST_SKIP() << "needs an X server (the xcb platform); CTest runs it under xvfb-run";
  StartWith({"brisvue", Pictures.string()});
  TMainForm form;
  ASSERT_TRUE(ShowActiveMainForm(form));
  form.ShowFoldersAction->trigger();  // "Ordner anzeigen", ticked
  ASSERT_TRUE(form.ShowFoldersAction->isChecked());
  ASSERT_TRUE(WaitFor([&] { return FolderObjectsShown(form); }));
  TSlideShowCatalog* catalog = CatalogOf(form)->Catalog;
  TSlideShowObject* above = FolderObjectOf(form, ClassOf<TRootFolderSlideShowObject>());
  TSlideShowObject* sub = FolderObjectOf(form, ClassOf<TFolderSlideShowObject>());
  ASSERT_NE(above, nullptr);
  ASSERT_NE(sub, nullptr);
  const QRect aboveCell = CellOnScreen(catalog, above);
  const QRect subCell = CellOnScreen(catalog, sub);
  ASSERT_FALSE(aboveCell.isEmpty());
  ASSERT_FALSE(subCell.isEmpty());

  QScreen* screen = QGuiApplication::primaryScreen();
  // Much of a cell is the folder's front.
  const int enough = aboveCell.width() * aboveCell.height() / 20;
  int aboveFront = 0, subFront = 0, aboveArrow = 0, subArrow = 0;
  const bool drawn = WaitFor([&] {
    const QImage shot = screen->grabWindow(0).toImage();
    aboveFront = FolderPixelsNear(shot, aboveCell, FolderFrontColour);
    subFront = FolderPixelsNear(shot, subCell, FolderFrontColour);
    aboveArrow = FolderPixelsNear(shot, aboveCell, FolderArrowColour);
    subArrow = FolderPixelsNear(shot, subCell, FolderArrowColour);
    return aboveFront > enough && subFront > enough && aboveArrow > 20;
  });
  EXPECT_TRUE(drawn) << "folder fronts " << aboveFront << " and " << subFront << " (want more than " << enough
                     << "), the arrow above " << aboveArrow;
  EXPECT_EQ(subArrow, 0) << "the sub-folder carries the arrow of the folder above";
  form.close();
}

// The folder tree draws the same folder symbol before its folders: the row
// of the folder that holds the current one (a row not selected, so drawn in
// the symbol's own colours).
TEST_F(MainWindowFoldersScreenTest, TheFolderTreeDrawsTheFolderSymbols) {
  if (QGuiApplication::platformName() != "xcb")
    GTEST_SKIP() << "needs an X server (the xcb platform); CTest runs it under xvfb-run";
  StartWith({"brisvue", Pictures.string()});
  TMainForm form;
  ASSERT_TRUE(ShowActiveMainForm(form));
  auto* explorer = static_cast<TExplorerView*>(form.GetViewManager()->FindView(ClassOf<TExplorerView>()));
  ASSERT_NE(explorer, nullptr);
  QTreeView* tree = explorer->VET;
  const auto rowOnScreen = [&](const fs::path& folder) {
    const QModelIndex index = explorer->Model()->IndexOfFolder(folder.string());
    const QRect row = index.isValid() ? tree->visualRect(index) : QRect();
    if (!row.isValid() || !tree->viewport()->rect().contains(row)) return QRect();
    return QRect(tree->viewport()->mapToGlobal(row.topLeft()), row.size());
  };
  ASSERT_TRUE(WaitFor([&] {
    return explorer->FocusedFolder() == Pictures.string() && !rowOnScreen(Root).isEmpty();
  })) << "the folder tree never showed the folder above the current one";

  QScreen* screen = QGuiApplication::primaryScreen();
  int front = 0;
  const bool drawn = WaitFor([&] {
    const QImage shot = screen->grabWindow(0).toImage();
    const QRect row = rowOnScreen(Root);
    front = row.isEmpty() ? 0 : FolderPixelsNear(shot, row, FolderFrontColour);
    return front > 30;
  });
  EXPECT_TRUE(drawn) << front << " pixels of the folder's front in the row";
  form.close();
}

// A folder (and "..") selected in the catalog: the "Text" view offers no
// editor, it names the folder's kind as one without text.
TEST_F(MainWindowFoldersScreenTest, TheTextViewShowsItsNoTextPageForFolders) {
  if (QGuiApplication::platformName() != "xcb")
    GTEST_SKIP() << "needs an X server (the xcb platform); CTest runs it under xvfb-run";
  StartWith({"brisvue", Pictures.string()});
  TMainForm form;
  ASSERT_TRUE(ShowActiveMainForm(form));
  form.ShowFoldersAction->trigger();
  ASSERT_TRUE(WaitFor([&] { return FolderObjectsShown(form); }));
  TITextView* textView = nullptr;
  for (QAction* action : form.ViewActions())
    if (TViewPlugin* plugin = ViewPluginOfAction(action);
        plugin && plugin->ViewPluginClassType()->ViewClass() == ClassOf<TITextView>()) {
      if (!action->isChecked()) action->trigger();
      textView = dynamic_cast<TITextView*>(form.GetViewManager()->FindView("TITextView"));
    }
  ASSERT_NE(textView, nullptr);
  ASSERT_TRUE(WaitFor([&] { return textView->isVisible(); }));
  TSlideShowCatalog* catalog = CatalogOf(form)->Catalog;

  struct TFolderCase {
    const TClass* Class;
    const char* Kind;
  };
  for (const TFolderCase& folder : {TFolderCase{ClassOf<TFolderSlideShowObject>(), "Ordner"},
                                    TFolderCase{ClassOf<TRootFolderSlideShowObject>(), "Übergeordneter Ordner"}}) {
    SCOPED_TRACE(folder.Kind);
    TSlideShowObject* obj = FolderObjectOf(form, folder.Class);
    ASSERT_NE(obj, nullptr);
    // A view opened floating took the activation: back to the window.
    form.activateWindow();
    ASSERT_TRUE(WaitFor([&] { return QApplication::activeWindow() == &form; }));
    const QRect cell = CellOnScreen(catalog, obj);
    QTest::mouseClick(catalog, Qt::LeftButton, Qt::NoModifier, catalog->mapFromGlobal(cell.center()));
    ASSERT_TRUE(WaitFor([&] {
      TSlideShowObjectList* selection = form.GetBrowserApplication()->GetSelection();
      return selection->GetCount() == 1 && selection->Items(0) == obj;
    }));
    EXPECT_TRUE(WaitFor([&] { return textView->NotSupportedLabel->isVisible(); }))
        << "the editor shows \"" << textView->WideTextEdit->toPlainText().toStdString() << "\"";
    EXPECT_FALSE(textView->WideTextEdit->isVisible());
    const std::string page = textView->NotSupportedLabel->text().toStdString();
    EXPECT_EQ(page.rfind(std::string("Das ausgewählte Objekt \"") + folder.Kind +
                             "\" besitzt keinen editierbaren Text.",
                         0),
              0u)
        << page;
  }
  form.close();
}

namespace {

// Makes count empty folders named prefix000, prefix001, ... in folder.
void MakeSiblingFolders(const fs::path& folder, const char* prefix, int count) {
  for (int i = 0; i < count; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "%s%03d", prefix, i);
    fs::create_directories(folder / name);
  }
}

}  // namespace

// The current folder among 300 siblings that the tree reads only when it
// gets there: once they are all in, the folder's row is still focused and
// on the screen, at the start, after a path typed into the folder box, and
// after "Zurück" and "Vor" (Alt+Left, Alt+Right).
TEST_F(MainWindowFoldersScreenTest, TheFolderTreeScrollsTheCurrentFolderIntoView) {
  if (QGuiApplication::platformName() != "xcb")
    GTEST_SKIP() << "needs an X server (the xcb platform); CTest runs it under xvfb-run";
  if (!HasXdotool()) GTEST_SKIP() << "xdotool is missing (tools/install-deps.sh)";
  constexpr int Siblings = 300;
  MakeSiblingFolders(Pictures / "reihe", "ordner", Siblings);
  MakeSiblingFolders(Pictures / "zweite", "mappe", Siblings);
  const fs::path first = Pictures / "reihe" / "ordner280";
  const fs::path second = Pictures / "zweite" / "mappe290";
  StartWith({"brisvue", first.string()});
  TMainForm form;
  ASSERT_TRUE(ShowActiveMainForm(form));
  auto* explorer = static_cast<TExplorerView*>(form.GetViewManager()->FindView(ClassOf<TExplorerView>()));
  ASSERT_NE(explorer, nullptr);
  ASSERT_TRUE(explorer->isVisible());
  QTreeView* tree = explorer->VET;
  TBrowserMainApplication* app = form.GetBrowserApplication();

  // All siblings read, the folder focused and its row wholly on the screen.
  const auto shownInView = [&](const fs::path& folder) {
    const QModelIndex index = explorer->Model()->IndexOfFolder(folder.string());
    if (!index.isValid() || explorer->Model()->rowCount(index.parent()) != Siblings) return false;
    const QRect row = tree->visualRect(index);
    return tree->currentIndex() == index && row.isValid() && tree->viewport()->rect().contains(row);
  };
  const auto waitShown = [&](const fs::path& folder) { return WaitFor([&] { return shownInView(folder); }); };
  const auto rowTop = [&](const fs::path& folder) {
    return tree->visualRect(explorer->Model()->IndexOfFolder(folder.string())).top();
  };

  EXPECT_TRUE(waitShown(first)) << "at the start, the row's top at " << rowTop(first) << " of "
                                << tree->viewport()->height();

  // The folder box: clicked, its text replaced by the path typed as a
  // user types it, Enter.
  QLineEdit* folderEdit = form.GetRecentDirComboBox()->lineEdit();
  TXTestInput mouse;
  ASSERT_TRUE(mouse.IsValid()) << "needs the X libraries with XTest (libx11-6, libxtst6)";
  mouse.Click(folderEdit->mapToGlobal(folderEdit->rect().center()));
  ASSERT_TRUE(WaitFor([&] { return folderEdit->hasFocus(); }));
  ASSERT_TRUE(RunXdotool({"key", "ctrl+a"}));
  ASSERT_TRUE(RunXdotool({"type", "--delay", "5", QString::fromStdString(second.string())}));
  ASSERT_TRUE(RunXdotool({"key", "Return"}));
  ASSERT_TRUE(WaitFor([&] { return app->GetLastFolder() == second.string() + "/"; })) << app->GetLastFolder();
  EXPECT_TRUE(waitShown(second)) << "after the folder box, the row's top at " << rowTop(second);

  ASSERT_TRUE(RunXdotool({"key", "alt+Left"}));  // "Zurück"
  ASSERT_TRUE(WaitFor([&] { return app->GetLastFolder() == first.string() + "/"; })) << app->GetLastFolder();
  EXPECT_TRUE(waitShown(first)) << "after \"Zurück\", the row's top at " << rowTop(first);

  ASSERT_TRUE(RunXdotool({"key", "alt+Right"}));  // "Vor"
  ASSERT_TRUE(WaitFor([&] { return app->GetLastFolder() == second.string() + "/"; })) << app->GetLastFolder();
  EXPECT_TRUE(waitShown(second)) << "after \"Vor\", the row's top at " << rowTop(second);
  form.close();
}

// The current folder's row in the folder tree clicked once more opens its
// name for editing; the name cleared (or blanked out) and Enter end the
// editing: no box, the folder keeps its name and stays the current one.
TEST_F(MainWindowFoldersScreenTest, AFolderNameClearedInTheTreeRenamesNothing) {
  if (QGuiApplication::platformName() != "xcb")
    GTEST_SKIP() << "needs an X server (the xcb platform); CTest runs it under xvfb-run";
  TXTestInput input;
  ASSERT_TRUE(input.IsValid()) << "needs the X libraries with XTest (libx11-6, libxtst6)";
  constexpr unsigned long KeyBackSpace = 0xff08;
  constexpr unsigned long KeyReturn = 0xff0d;
  constexpr unsigned long KeySpace = 0x20;
  StartWith({"brisvue", Pictures.string()});
  TMainForm form;
  ASSERT_TRUE(ShowActiveMainForm(form));
  auto* explorer = static_cast<TExplorerView*>(form.GetViewManager()->FindView(ClassOf<TExplorerView>()));
  ASSERT_NE(explorer, nullptr);
  QTreeView* tree = explorer->VET;
  const auto rowCentre = [&] {
    const QRect row = tree->visualRect(explorer->Model()->IndexOfFolder(Pictures.string()));
    if (!row.isValid() || !tree->viewport()->rect().contains(row)) return QPoint();
    return tree->viewport()->mapToGlobal(row.center());
  };
  ASSERT_TRUE(WaitFor([&] { return explorer->FocusedFolder() == Pictures.string() && !rowCentre().isNull(); }))
      << "the folder tree never showed the current folder";

  // A box the rename shows, as the user reads it, then closed.
  std::vector<std::string> boxes;
  QTimer boxWatch;
  boxWatch.setInterval(50);
  QObject::connect(&boxWatch, &QTimer::timeout, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      boxes.push_back(box->text().toStdString());
      box->done(QMessageBox::Ok);
    }
  });
  boxWatch.start();
  struct TNameCase {
    const char* Name;
    std::vector<unsigned long> Keys;
  };
  const TNameCase cases[] = {
      {"cleared", {KeyBackSpace, KeyReturn}},
      {"blanked out", {KeySpace, KeySpace, KeySpace, KeyReturn}},
  };
  for (const TNameCase& name : cases) {
    SCOPED_TRACE(name.Name);
    // The row, selected already, opens its editor after the double-click
    // interval.
    QLineEdit* editor = nullptr;
    const auto editing = [&] {
      const QModelIndex row = explorer->Model()->IndexOfFolder(Pictures.string());
      editor = row.isValid() ? qobject_cast<QLineEdit*>(tree->indexWidget(row)) : nullptr;
      return editor != nullptr && editor->hasFocus();
    };
    // Other test processes' temporary folders come and go beside this one's
    // in the tree; a row they moved in the meantime may take the click and
    // open its folder: the current folder is chosen again, and clicked once
    // more.
    bool opened = false;
    for (int attempt = 0; attempt < 3 && !opened; ++attempt) {
      input.Click(rowCentre());
      opened = WaitFor([&] { return editing() || explorer->FocusedFolder() != Pictures.string(); }) && editing();
      if (opened) break;
      std::cout << "the click took another row of the folder tree; the current folder is chosen again\n";
      form.GetBrowserApplication()->SetFolder(Pictures.string() + "/", true);
      ASSERT_TRUE(WaitFor([&] { return explorer->FocusedFolder() == Pictures.string() && !rowCentre().isNull(); }));
    }
    ASSERT_TRUE(opened) << "no editor opened on the current folder's row";
    ASSERT_EQ(editor->selectedText().toStdString(), Pictures.filename().string());
    for (unsigned long key : name.Keys) input.KeyClick(key);
    ASSERT_TRUE(WaitFor([&] {
      const QModelIndex row = explorer->Model()->IndexOfFolder(Pictures.string());
      return !row.isValid() || tree->indexWidget(row) == nullptr;
    })) << "the editing did not end";
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    boxes.clear();
    EXPECT_TRUE(fs::is_directory(Pictures));
    EXPECT_EQ(form.GetBrowserApplication()->GetLastFolder(), Pictures.string() + "/");
    EXPECT_EQ(explorer->FocusedFolder(), Pictures.string());
  }
  boxWatch.stop();
  form.close();
}
