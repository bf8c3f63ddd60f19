// The main window's file commands as the program starts them: keywords typed
// for a picture outlive leaving the folder and a refresh, a rename keeps the
// renamed file selected and in view, questions that would lose a file answer
// No to a hasty Enter, the folder box refuses a folder that is not there,
// "Kopieren nach ..." offers to create a missing folder and reports what
// failed, options typed on "Besuchte Ordner" are applied by OK, and the start
// removes what killed wizard runs left in the temporary folder.
#include "browser/StartFixture.h"

#include "browser/catalog/BrowserCatalogViewUnit.h"
#include "browser/catalog/SlideShowCatalog.h"
#include "browser/mainwindow/MainUnit.h"
#include "browser/mainwindow/ShellFileOperations.h"
#include "browser/scan/BrowserThread.h"
#include "browser/widgets/VantoSpinEdit.h"
#include "framework/FileNameInt.h"
#include "framework/ui/MessageBoxes.h"
#include "framework/ui/ModalDialogDriver.h"
#include "platform/LockedTempFile.h"
#include "platform/MainThread.h"
#include "platform/Registry.h"
#include "slideshow/FolderSlideShowObject.h"
#include "slideshow/SlideShow.h"
#include "slideshow/SlideShowObjectInterfaces.h"
#include "slideshow/SlideShowObjectList.h"
#include "views/desktop/RenameObjectFilenameUnit.h"
#include "views/docking/ViewManager.h"
#include "views/docking/ViewPlugin.h"
#include "views/info/IKeywordsViewUnit.h"
#include "views/info/ITextViewUnit.h"
#include "views/info/RepositoryViewUnit.h"
#include "views/options/ProgramOptions.h"
#include "views/options/PropertiesListFrameUnit.h"
#include "views/options/PropertiesRecentDirEditorFrameUnit.h"
#include "views/settings/RecentDirProperties.h"
#include "views/settings/ThumbnailCachingProperties.h"
#include "views/widgets/VETDirectoryBox.h"
#include "views/widgets/VETDirectoryFrameUnit.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using start_fixture::WaitFor;

namespace {

class MainWindowFileCommandsTest : public StartFixture {
protected:
  bool ShowMainForm(TMainForm& form, int width = 1000, int height = 720) {
    form.UserViewsFolderOverride = (Root / "data/views/").string();
    form.resize(width, height);
    form.show();
    // Active, so that a click gives the catalog the focus as on a desktop.
    form.activateWindow();
    return WaitFor([&] { return !form.IsFormCreated() && QApplication::activeWindow() == &form; });
  }

  static TSlideShowObject* ObjectNamed(TMainForm& form, const std::string& name) {
    TSlideShowObjectList* top = form.GetBrowserApplication()->GetSlideShow()->Objects();
    for (int i = 0; i < top->GetCount(); ++i) {
      IPtr<IFilename> file = Query<IFilename>(static_cast<ISlideShowObject*>(top->Items(i)));
      if (file && fs::path(file->GetFileName()).filename() == name) return top->Items(i);
    }
    return nullptr;
  }

  static std::string KeywordsOf(TSlideShowObject* obj) {
    IPtr<IKeywords> keywords = obj ? Query<IKeywords>(static_cast<ISlideShowObject*>(obj)) : nullptr;
    return keywords ? keywords->GetKeywords() : std::string("(none)");
  }

  // A click on the picture's cell in the catalog.
  static void SelectInCatalog(TMainForm& form, const std::string& name) {
    TSlideShowObject* obj = ObjectNamed(form, name);
    SelectInCatalog(form, obj);
  }
  static void SelectInCatalog(TMainForm& form, TSlideShowObject* obj) {
    TBrowserCatalogView* view = CatalogOf(form);
    ASSERT_NE(view, nullptr);
    TSlideShowCatalog* catalog = view->Catalog;
    TVirtualTreeDataNode* node = catalog->FindNodeOfObject(obj);
    ASSERT_NE(node, nullptr);
    catalog->ScrollIntoView(node);
    // A view opened floating took the activation: back to the window.
    form.activateWindow();
    ASSERT_TRUE(WaitFor([&] { return QApplication::activeWindow() == &form; }));
    const TRect cell = catalog->ContentToClientRect(catalog->GetNodeRect(node));
    QTest::mouseClick(catalog, Qt::LeftButton, Qt::NoModifier,
                      QPoint((cell.Left + cell.Right) / 2, (cell.Top + cell.Bottom) / 2));
    TSlideShowObjectList* selection = form.GetBrowserApplication()->GetSelection();
    ASSERT_EQ(selection->GetCount(), 1);
    ASSERT_EQ(selection->Items(0), obj);
  }

  // Opens the view of that class from "Ansicht › Steuerelemente".
  template <class TViewClass>
  static TViewClass* OpenView(TMainForm& form) {
    for (QAction* action : form.ViewActions())
      if (TViewPlugin* plugin = ViewPluginOfAction(action);
          plugin && plugin->ViewPluginClassType()->ViewClass() == ClassOf<TViewClass>()) {
        if (!action->isChecked()) action->trigger();
        return dynamic_cast<TViewClass*>(form.GetViewManager()->FindView(ClassOf<TViewClass>()->ClassName()));
      }
    return nullptr;
  }

  static void WritePicture(const fs::path& path, QRgb colour) {
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(colour);
    ASSERT_TRUE(image.save(QString::fromStdString(path.string()), "JPG"));
  }

  static std::string Bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
};

// Answers every box with answer and keeps their texts.
class TRecordedBoxes {
public:
  explicit TRecordedBoxes(TModalResult answer = mrOk)
      : FOld(SetMessageBoxHandler([this, answer](const std::string& text, TMsgDlgType, TMsgDlgButtons) {
          Texts.push_back(text);
          return answer;
        })) {}
  ~TRecordedBoxes() { SetMessageBoxHandler(FOld); }
  TRecordedBoxes(const TRecordedBoxes&) = delete;
  TRecordedBoxes& operator=(const TRecordedBoxes&) = delete;

  std::vector<std::string> Texts;

private:
  TMessageBoxHandler FOld;
};

// Runs the queue and Qt's events until the condition holds or the time is up.
bool WaitUpTo(std::chrono::milliseconds bound, const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    WaitDrainingFor([] { return false; }, 5ms);
    QCoreApplication::processEvents();
  }
  return true;
}

// Presses Enter in the message box as a hasty user does, and keeps its text.
void PressEnterIn(QMessageBox& box, std::string& text) {
  text = box.text().toStdString();
  QWidget* target = box.focusWidget() != nullptr ? box.focusWidget() : &box;
  QTest::keyClick(target, Qt::Key_Return);
}

}  // namespace

TEST_F(MainWindowFileCommandsTest, KeywordsTypedForAPictureOutliveLeavingTheFolderAndRefreshing) {
  StartWith({"brisvue", Pictures.string()});
  TMainForm form;
  ASSERT_TRUE(ShowMainForm(form));
  ASSERT_TRUE(WaitFor([&] { return AllThumbnailsDone(form, 4); }));
  auto* keywordsView = OpenView<TIKeywordsView>(form);
  ASSERT_NE(keywordsView, nullptr);
  SelectInCatalog(form, "green.jpg");
  ASSERT_FALSE(keywordsView->KeywordsEdit->isHidden());
  QTest::keyClicks(keywordsView->KeywordsEdit, QStringLiteral("Wiese, Sommer"));
  ASSERT_EQ(KeywordsOf(ObjectNamed(form, "green.jpg")), "Wiese, Sommer");

  // Into the sub-folder through the folder box, and back with "Zurück".
  QLineEdit* folderEdit = form.GetRecentDirComboBox()->lineEdit();
  folderEdit->setText(QString::fromStdString((Pictures / "sub").string()));
  QTest::keyClick(folderEdit, Qt::Key_Return);
  ASSERT_EQ(form.GetBrowserApplication()->GetLastFolder(), (Pictures / "sub").string() + "/");
  ASSERT_TRUE(form.BackAction->isEnabled());
  form.BackAction->trigger();
  ASSERT_EQ(form.GetBrowserApplication()->GetLastFolder(), Pictures.string() + "/");
  ASSERT_TRUE(WaitFor([&] { return AllThumbnailsDone(form, 4); }));
  EXPECT_EQ(KeywordsOf(ObjectNamed(form, "green.jpg")), "Wiese, Sommer") << "after leaving the folder";
  EXPECT_EQ(KeywordsOf(ObjectNamed(form, "red.jpg")), "");

  // "Aktualisieren" (F5) scans the folder anew.
  const std::uint64_t generation = form.GetBrowserApplication()->GetScanGeneration();
  form.RefreshAction->trigger();
  ASSERT_GT(form.GetBrowserApplication()->GetScanGeneration(), generation);
  ASSERT_TRUE(WaitFor([&] { return AllThumbnailsDone(form, 4); }));
  EXPECT_EQ(KeywordsOf(ObjectNamed(form, "green.jpg")), "Wiese, Sommer") << "after F5";
  SelectInCatalog(form, "green.jpg");
  EXPECT_EQ(keywordsView->KeywordsEdit->toPlainText(), QStringLiteral("Wiese, Sommer"));
  form.close();
}

// With "Ordner anzeigen" the catalog holds the sub-folder: the keywords view
// names it a folder, and the text view's list of the kinds that carry text
// leaves the folders out (their text is their name, nobody types one).
TEST_F(MainWindowFileCommandsTest, TheTextAndKeywordsViewsNameFoldersAsFolders) {
  StartWith({"brisvue", Pictures.string()});
  TMainForm form;
  ASSERT_TRUE(ShowMainForm(form));
  ASSERT_FALSE(form.ShowFoldersAction->isChecked());
  form.ShowFoldersAction->trigger();  // "Ordner anzeigen", ticked
  ASSERT_TRUE(form.ShowFoldersAction->isChecked());
  TSlideShowObject* folder = nullptr;
  ASSERT_TRUE(WaitFor([&] {
    TSlideShowObjectList* top = form.GetBrowserApplication()->GetSlideShow()->Objects();
    for (int i = 0; i < top->GetCount(); ++i)
      if (auto* candidate = dynamic_cast<TFolderSlideShowObject*>(top->Items(i));
          candidate && candidate->FolderPath == (Pictures / "sub").string() + "/")
        folder = candidate;
    // The folder above, the sub-folder and the four pictures.
    return folder != nullptr && top->GetCount() == 6 && !form.GetBrowserApplication()->ThumbnailThreadsRunning();
  }));
  auto* keywordsView = OpenView<TIKeywordsView>(form);
  auto* textView = OpenView<TITextView>(form);
  ASSERT_NE(keywordsView, nullptr);
  ASSERT_NE(textView, nullptr);

  SelectInCatalog(form, folder);
  const std::string noKeywords = keywordsView->NotSupportedLabel->text().toStdString();
  EXPECT_EQ(noKeywords.rfind("Das ausgewählte Objekt \"Ordner\" besitzt keine Stichworte.", 0), 0u) << noKeywords;

  SelectInCatalog(form, "blue.jpg");
  const std::string noText = textView->NotSupportedLabel->text().toStdString();
  EXPECT_NE(noText.find("besitzt keinen editierbaren Text"), std::string::npos) << noText;
  for (const char* folderKind : {"\"Ordner\"", "\"Übergeordneter Ordner\"", "Bla bla"})
    EXPECT_EQ(noText.find(folderKind), std::string::npos) << noText;
  form.close();
}

// The rename rescans the folder once; the renamed file comes back selected,
// focused and in view, with its keywords, wherever the catalog scrolled to.
TEST_F(MainWindowFileCommandsTest, ARenameKeepsTheRenamedFileSelectedAndInView) {
  for (int i = 0; i < 60; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "p%02d.jpg", i);
    WritePicture(Pictures / name, qRgb(4 * i, 100, 200 - 3 * i));
  }
  const int count = 64;
  StartWith({"brisvue", Pictures.string()});
  TMainForm form;
  ASSERT_TRUE(ShowMainForm(form, 700, 500));
  ASSERT_TRUE(WaitFor([&] { return AllThumbnailsDone(form, count); }));
  TBrowserMainApplication* app = form.GetBrowserApplication();
  TSlideShowCatalog* catalog = CatalogOf(form)->Catalog;
  SelectInCatalog(form, "red.jpg");
  ASSERT_GT(catalog->GetOffsetY(), 0) << "the catalog must need scrolling for this test";
  Query<IKeywords>(static_cast<ISlideShowObject*>(ObjectNamed(form, "red.jpg")))->SetKeywords("Abend");

  const std::uint64_t generation = app->GetScanGeneration();
  TModalDialogDriver<TRenameObjectFilenameForm> user([&](TRenameObjectFilenameForm& dialog) {
    EXPECT_EQ(dialog.FilenameEdit->text(), QStringLiteral("red.jpg"));
    dialog.FilenameEdit->setText(QStringLiteral("rot"));
    QTest::keyClick(dialog.FilenameEdit, Qt::Key_Return);
  });
  form.Action2->trigger();  // "Umbenennen ..." (F2)
  ASSERT_TRUE(user.Shown());
  // The desktop gives the window its activation back when the dialog goes.
  form.activateWindow();
  ASSERT_TRUE(fs::exists(Pictures / "rot.jpg"));
  ASSERT_TRUE(WaitFor([&] {
    return app->GetScanGeneration() > generation && ObjectNamed(form, "rot.jpg") != nullptr &&
           AllThumbnailsDone(form, count);
  }));
  const auto renamedShown = [&] {
    TSlideShowObject* renamed = ObjectNamed(form, "rot.jpg");
    return renamed != nullptr && app->GetSelection()->GetCount() == 1 && app->GetSelection()->Items(0) == renamed &&
           catalog->FocusedNode() != nullptr && catalog->FocusedNode() == catalog->FindNodeOfObject(renamed) &&
           !catalog->IsFocusedNodeOutOfView() && catalog->GetOffsetY() > 0;
  };
  EXPECT_TRUE(WaitUpTo(10s, renamedShown));
  EXPECT_EQ(ObjectNamed(form, "red.jpg"), nullptr);
  EXPECT_EQ(KeywordsOf(ObjectNamed(form, "rot.jpg")), "Abend");
  // No second rescan comes from the folder watch.
  const std::uint64_t afterRename = app->GetScanGeneration();
  WaitUpTo(1200ms, [] { return false; });
  EXPECT_EQ(app->GetScanGeneration(), afterRename);
  EXPECT_TRUE(renamedShown());
  form.close();
}

// The commands that list the folder anew keep the selected files selected
// and the focused one focused; a move takes the neighbour after the last
// file that went (else before it), as a delete does.
TEST_F(MainWindowFileCommandsTest, ARescanASortOrAMoveKeepsTheSelectionOrTakesTheNeighbour) {
  StartWith({"brisvue", Pictures.string()});
  TMainForm form;
  ASSERT_TRUE(ShowMainForm(form));
  ASSERT_TRUE(WaitFor([&] { return AllThumbnailsDone(form, 4); }));
  TBrowserMainApplication* app = form.GetBrowserApplication();
  const fs::path target = Root / "moved";
  fs::create_directories(target);
  struct TRow {
    const char* Name;
    std::vector<std::string> Selected;
    std::string Focused;
    std::function<void()> Command;
    int CountAfter;
    std::vector<std::string> SelectedAfter;
    std::string FocusedAfter;
  };
  const TRow rows[] = {
      {"Aktualisieren (F5)", {"red.jpg", "yellow.jpg"}, "yellow.jpg", [&] { form.RefreshAction->trigger(); }, 4,
       {"red.jpg", "yellow.jpg"}, "yellow.jpg"},
      {"sorted by name, descending", {"green.jpg", "red.jpg"}, "green.jpg", [&] { form.SortBy(1); }, 4,
       {"green.jpg", "red.jpg"}, "green.jpg"},
      {"sorted back", {"blue.jpg"}, "blue.jpg", [&] { form.SortBy(0); }, 4, {"blue.jpg"}, "blue.jpg"},
      {"a file added, seen by the folder watch", {"green.jpg"}, "green.jpg",
       [&] { WritePicture(Pictures / "white.jpg", qRgb(250, 250, 250)); }, 5, {"green.jpg"}, "green.jpg"},
      // blue, green, red, white, yellow: the last two of three apart go.
      {"Verschieben nach ...: red and yellow", {"red.jpg", "yellow.jpg"}, "red.jpg",
       [&] { form.CopyOrMoveSelection(true, target.string()); }, 3, {"white.jpg"}, "white.jpg"},
      {"Verschieben nach ...: the first", {"blue.jpg"}, "blue.jpg",
       [&] { form.CopyOrMoveSelection(true, target.string()); }, 2, {"green.jpg"}, "green.jpg"},
  };
  const auto selectedNames = [&] {
    std::vector<std::string> names;
    TOwnedObject<TSlideShowObjectList> selected = CatalogOf(form)->GetSelectedObjects();
    for (int i = 0; selected && i < selected->GetCount(); ++i)
      names.push_back(fs::path(Query<IFilename>(static_cast<ISlideShowObject*>(selected->Items(i)))->GetFileName())
                          .filename()
                          .string());
    std::sort(names.begin(), names.end());
    return names;
  };
  const auto focusedName = [&] {
    TSlideShowObject* focused = CatalogOf(form)->GetFocusedObject();
    return focused ? fs::path(Query<IFilename>(static_cast<ISlideShowObject*>(focused))->GetFileName()).filename().string()
                   : std::string();
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    app->UnselectAll(true);
    for (const std::string& name : row.Selected) app->SelectObject(ObjectNamed(form, name), true, false);
    app->SetFocusedObject(ObjectNamed(form, row.Focused), true);
    ASSERT_EQ(selectedNames(), row.Selected);
    row.Command();
    EXPECT_TRUE(WaitFor([&] {
      TBrowserThread* scan = app->GetScanThread();
      return (scan == nullptr || scan->Finished()) && AllThumbnailsDone(form, row.CountAfter) &&
             selectedNames() == row.SelectedAfter && focusedName() == row.FocusedAfter;
    })) << "selected:" << ::testing::PrintToString(selectedNames()) << ", focused " << focusedName();
    // The views follow the catalog.
    ASSERT_GE(app->GetSelection()->GetCount(), 1);
    EXPECT_EQ(app->GetSelection()->Items(0), ObjectNamed(form, row.FocusedAfter));
  }
  form.close();
}

// F2, an existing name, Enter, Enter: the question whether to replace that
// file answers No, and nothing is lost. The same for the question whether to
// delete the thumbnail caches (they also keep the keywords).
TEST_F(MainWindowFileCommandsTest, EnterAnswersNoToQuestionsThatWouldLoseAFile) {
  StartWith({"brisvue", Pictures.string()});
  TMainForm form;
  ASSERT_TRUE(ShowMainForm(form));
  ASSERT_TRUE(WaitFor([&] { return AllThumbnailsDone(form, 4); }));
  const std::string redBefore = Bytes(Pictures / "red.jpg");
  SelectInCatalog(form, "green.jpg");

  std::string question;
  TModalDialogDriver<QMessageBox> hasty([&](QMessageBox& box) { PressEnterIn(box, question); });
  TModalDialogDriver<TRenameObjectFilenameForm> user([&](TRenameObjectFilenameForm& dialog) {
    dialog.FilenameEdit->setText(QStringLiteral("red"));
    QTest::keyClick(dialog.FilenameEdit, Qt::Key_Return);
    EXPECT_FALSE(dialog.isVisible()) << "No closes the dialog without renaming";
  });
  form.Action2->trigger();
  ASSERT_TRUE(user.Shown());
  ASSERT_TRUE(hasty.Shown());
  EXPECT_NE(question.find("existiert bereits"), std::string::npos) << question;
  EXPECT_TRUE(fs::exists(Pictures / "green.jpg"));
  EXPECT_EQ(Bytes(Pictures / "red.jpg"), redBefore);

  form.GetBrowserApplication()->SaveThumbnailCache();
  ASSERT_FALSE(fs::is_empty(Caching->CacheFolder));
  TModalDialogDriver<QMessageBox> hastyAgain([&](QMessageBox& box) { PressEnterIn(box, question); });
  form.DeleteThumbsAction->trigger();
  ASSERT_TRUE(hastyAgain.Shown());
  EXPECT_NE(question.find("Thumbnail-Cache-Dateien"), std::string::npos) << question;
  EXPECT_FALSE(fs::is_empty(Caching->CacheFolder));
  form.close();
}

// A folder typed into the folder box that is not there: the program says so,
// stays where it is, and the folder joins none of the recent lists.
TEST_F(MainWindowFileCommandsTest, TheFolderBoxRefusesAFolderThatIsNotThere) {
  const std::string missing = (Root / "nicht da").string();
  const fs::path gone = Root / "gone";
  StartWith({"brisvue", Pictures.string()});
  {
    TMainForm form;
    ASSERT_TRUE(ShowMainForm(form));
    ASSERT_TRUE(WaitFor([&] { return AllThumbnailsDone(form, 4); }));
    TBrowserMainApplication* app = form.GetBrowserApplication();
    const std::uint64_t generation = app->GetScanGeneration();
    {
      TRecordedBoxes boxes;
      QLineEdit* folderEdit = form.GetRecentDirComboBox()->lineEdit();
      folderEdit->setText(QString::fromStdString(missing));
      QTest::keyClick(folderEdit, Qt::Key_Return);
      ASSERT_EQ(boxes.Texts.size(), 1u);
      EXPECT_EQ(boxes.Texts[0], "Das Verzeichnis \"" + missing + "/\" ist nicht vorhanden.");
    }
    EXPECT_EQ(app->GetLastFolder(), Pictures.string() + "/");
    EXPECT_EQ(app->GetScanGeneration(), generation);
    EXPECT_TRUE(AllThumbnailsDone(form, 4));
    EXPECT_EQ(form.GetRecentDirComboBox()->currentText().toStdString(), Pictures.string() + "/");
    for (int i = 0; i < form.GetRecentDirComboBox()->count(); ++i)
      EXPECT_EQ(form.GetRecentDirComboBox()->itemText(i).toStdString().find("nicht da"), std::string::npos);

    // A folder deleted after it was chosen: opened (it shows empty), but
    // kept out of the visited folders and the recent list.
    fs::create_directories(gone);
    fs::remove(gone);
    app->SetFolder(gone.string(), false);
    TStringList* visited = app->RecentDirProperties->Folders();
    ASSERT_GT(visited->Count(), 0);
    for (int i = 0; i < visited->Count(); ++i) {
      EXPECT_EQ(visited->Get(i).find("nicht da"), std::string::npos);
      EXPECT_NE(visited->Get(i), gone.string() + "/");
    }
    form.close();
  }
  TRegistry registry;
  registry.SetRootKey(HKEY_CURRENT_USER);
  ASSERT_TRUE(registry.OpenKeyReadOnly(RegistryKey()));
  const std::string recent = registry.ReadString("QeltMRU");
  EXPECT_NE(recent.find(Pictures.string()), std::string::npos) << recent;
  EXPECT_EQ(recent.find("nicht da"), std::string::npos) << recent;
  EXPECT_EQ(recent.find(gone.string()), std::string::npos) << recent;
}

// "Kopieren nach ...": the chooser opens scrolled to the folder it starts
// in; a folder typed there that is not there is created after asking; a copy
// or move that fails is reported as the delete reports its failures.
TEST_F(MainWindowFileCommandsTest, CopyToOffersToCreateAMissingFolderAndReportsFailures) {
  // Many folders beside the pictures' folder: the tree must scroll to it.
  for (int i = 0; i < 300; ++i) fs::create_directories(Root / ("d" + std::to_string(1000 + i)));
  StartWith({"brisvue", Pictures.string()});
  TMainForm form;
  ASSERT_TRUE(ShowMainForm(form));
  ASSERT_TRUE(WaitFor([&] { return AllThumbnailsDone(form, 4); }));
  SelectInCatalog(form, "green.jpg");

  const fs::path target = Root / "neu" / "ziel";
  TRecordedBoxes boxes(mrOk);
  bool inView = false;
  TModalDialogDriver<QDialog> user([&](QDialog& dialog) {
    auto* frame = FindChildOfType<TVETDirectoryFrame>(&dialog);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Verzeichnis auswählen"));
    // The tree fills in the background; the folder stays in view.
    inView = WaitUpTo(10s, [&] {
      const QModelIndex current = frame->VET->currentIndex();
      if (frame->FocusedFolder() != Pictures.string()) return false;
      const QRect row = frame->VET->visualRect(current);
      return row.isValid() && frame->VET->viewport()->rect().contains(row.center()) &&
             frame->VET->model()->rowCount(current.parent()) > 300;
    });
    frame->DirectoryEdit->selectAll();
    QTest::keyClicks(frame->DirectoryEdit, QString::fromStdString(target.string()));
    QTest::mouseClick(frame->OKBtn, Qt::LeftButton);
  });
  form.CopyToAction->trigger();
  ASSERT_TRUE(user.Shown());
  EXPECT_TRUE(inView) << "the chooser shows the folder it starts in";
  ASSERT_EQ(boxes.Texts.size(), 1u);
  EXPECT_EQ(boxes.Texts[0],
            "Das Verzeichnis \"" + target.string() + "\" ist nicht vorhanden. Soll es erstellt werden?");
  EXPECT_TRUE(fs::exists(target / "green.jpg"));
  EXPECT_TRUE(fs::exists(Pictures / "green.jpg"));

  // A folder that refuses writes: every file fails, and one message says
  // which and why; the moved pictures stay in the catalog.
  const fs::path refused = Root / "refused";
  fs::create_directories(refused);
  const TFolderWriteCheck oldCheck = SetFolderWriteCheck([&](const std::string& folder) {
    return fs::path(folder) == refused ? EACCES : 0;
  });
  form.FolderChooserHook = [&](TVETDirectoryBox& box) {
    box.Directory = refused.string() + "/";
    return true;
  };
  boxes.Texts.clear();
  form.CopyToAction->trigger();
  ASSERT_EQ(boxes.Texts.size(), 1u);
  EXPECT_EQ(boxes.Texts[0].rfind("„green.jpg“ konnte nicht kopiert werden.\n\n", 0), 0u) << boxes.Texts[0];

  form.GetBrowserApplication()->UnselectAll(true);
  for (const char* name : {"blue.jpg", "red.jpg"})
    CatalogOf(form)->Catalog->SetSelected(CatalogOf(form)->Catalog->FindNodeOfObject(ObjectNamed(form, name)), true);
  ASSERT_TRUE(CatalogOf(form)->UpdateSelectionList());
  boxes.Texts.clear();
  form.CutToAction->trigger();
  SetFolderWriteCheck(oldCheck);
  ASSERT_EQ(boxes.Texts.size(), 1u);
  EXPECT_EQ(boxes.Texts[0].rfind("2 Objekte konnten nicht verschoben werden:\n\nblue.jpg: ", 0), 0u)
      << boxes.Texts[0];
  EXPECT_NE(boxes.Texts[0].find("\nred.jpg: "), std::string::npos) << boxes.Texts[0];
  EXPECT_TRUE(fs::is_empty(refused));
  EXPECT_NE(ObjectNamed(form, "blue.jpg"), nullptr);
  EXPECT_NE(ObjectNamed(form, "red.jpg"), nullptr);
  form.close();
}

// "Besuchte Ordner": a count typed and confirmed with OK is applied.
TEST_F(MainWindowFileCommandsTest, TheVisitedFoldersCountTypedAndConfirmedWithOKIsApplied) {
  StartWith({"brisvue", Pictures.string()});
  TMainForm form;
  ASSERT_TRUE(ShowMainForm(form));
  TBrowserMainApplication* app = form.GetBrowserApplication();
  ASSERT_NE(app->RecentDirProperties, nullptr);
  ASSERT_EQ(app->RecentDirProperties->GetMaxCount(), 10);
  TModalDialogDriver<TProgramOptionsForm> user([&](TProgramOptionsForm& dialog) {
    QCoreApplication::postEvent(dialog.PropertiesListFrame,
                                new TSelectPageEvent(ClassOf<TPropertiesRecentDirEditorFrame>()));
    QCoreApplication::sendPostedEvents(dialog.PropertiesListFrame, 0);
    auto* page = dynamic_cast<TPropertiesRecentDirEditorFrame*>(dialog.PropertiesListFrame->CurrentFrame());
    ASSERT_NE(page, nullptr);
    page->CountEdit->selectAll();
    QTest::keyClicks(page->CountEdit, QStringLiteral("3"));
    QTest::mouseClick(dialog.BitBtn1, Qt::LeftButton);  // OK
  });
  form.ProgrammOptionenAction->trigger();
  ASSERT_TRUE(user.Shown());
  EXPECT_EQ(app->RecentDirProperties->GetMaxCount(), 3);
  // The settings are the program's: back as the next test expects them.
  app->RecentDirProperties->SetMaxCount(10);
  form.close();
}

// What killed runs left: the CD/DVD wizard's temporary folders go at the
// next start (those of a run at work stay), and the repository's temporary
// file of a killed save goes with the next save of the repository.
TEST_F(MainWindowFileCommandsTest, TheStartAndTheNextSaveRemoveTheLeftoversOfKilledRuns) {
  const fs::path temp = Root / "tmp";
  fs::create_directories(temp);
  Environment.push_back(std::make_unique<viewstest::TScopedEnvironment>("TMPDIR", temp.c_str()));
  fs::create_directories(temp / "SlideShowTempab12cd" / "Montra");
  std::ofstream(temp / "SlideShowTempab12cd" / "Montra" / "bild.jpg") << "copy";
  std::string live;
  const int liveLock = CreateLockedTempFolder((temp / "SlideShowTemp").string(), 6, live);
  ASSERT_GE(liveLock, 0);
  for (const char* other : {"SlideShowTempX", "OtherTempAb12Cd", "SlideShowTempAb12Cd"})
    fs::create_directories(temp / other);

  const fs::path repository = TRepositoryView::RepositoryFile(true);
  const fs::path stale = repository.parent_path() / ".Repository.qelt.ab12cd34.tmp";
  std::ofstream(stale) << "half a save";
  std::string writing;
  const int writer = CreateLockedTempFile((repository.parent_path() / ".Repository.qelt.").string(), 8, ".tmp",
                                          0600, writing);
  ASSERT_GE(writer, 0);

  StartWith({"brisvue", Pictures.string()});
  {
    TMainForm form;
    ASSERT_TRUE(ShowMainForm(form));
    EXPECT_FALSE(fs::exists(temp / "SlideShowTempab12cd"));
    EXPECT_TRUE(fs::is_directory(live));
    for (const char* other : {"SlideShowTempX", "OtherTempAb12Cd", "SlideShowTempAb12Cd"})
      EXPECT_TRUE(fs::is_directory(temp / other));
    ASSERT_NE(OpenView<TRepositoryView>(form), nullptr);
    form.close();
  }
  EXPECT_TRUE(fs::exists(repository));
  EXPECT_FALSE(fs::exists(stale));
  EXPECT_TRUE(fs::exists(writing)) << "a save at work keeps its file";
  ::close(writer);
  ::close(liveLock);
}
