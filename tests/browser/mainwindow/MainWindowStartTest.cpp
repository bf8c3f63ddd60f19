// The main window as the program starts it: on a folder of small pictures,
// with the user's hive, data, cache and the program folder in a temporary
// place (the fixture is shared with the screen test). The header's bars lie
// on its picture, the catalog fills, every picture gets its thumbnail, the
// selection and the hover reach the application and the status bar, closing
// stores the window's state and the thumbnails, and a second start comes back
// to the same layout and folder. A termination signal quits the same way.
#include "browser/StartFixture.h"


#include "browser/catalog/BrowserCatalogViewUnit.h"
#include "browser/catalog/SlideShowCatalog.h"
#include "browser/mainwindow/BrowserXPStyleActnCtrls.h"
#include "browser/mainwindow/MainUnit.h"
#include "browser/mainwindow/ShellFileOperations.h"
#include "browser/scan/BrowserThread.h"
#include "browser/services/HostServices.h"
#include "browser/startup/ParameterParser.h"
#include "browser/startup/TerminationSignals.h"
#include "browser/widgets/NotifyHintImp.h"
#include "browser/widgets/VantoSpinEdit.h"
#include "framework/ApplicationInfoInt.h"
#include "framework/FileNameInt.h"
#include "framework/GlobalPaths.h"
#include "framework/ProgramPropertiesUnit.h"
#include "framework/ui/ModalDialogDriver.h"
#include "pictures/Bitmap32Imp.h"
#include "platform/MainThread.h"
#include "platform/Registry.h"
#include "slideshow/SlideShow.h"
#include "slideshow/SlideShowObjectInterfaces.h"
#include "slideshow/SlideShowObjectList.h"
#include "slideshow/SoundSystem.h"
#include "slideshow/ThumbnailProperties.h"
#include "views/docking/ViewManager.h"
#include "views/docking/ViewPlugin.h"
#include "views/options/BrowserThumbnailPropertyEditorFrameUnit.h"
#include "views/options/ProgramOptions.h"
#include "views/options/PropertiesFileKindFrameUnit.h"
#include "views/options/PropertiesListFrameUnit.h"
#include "views/settings/FileKindProperties.h"
#include "views/settings/MainPropertiesUnit.h"
#include "views/settings/ThumbnailCachingProperties.h"
#include "views/update/AdvertisementFrameUnit.h"
#include "views/widgets/VETDirectoryBox.h"

#include <QAction>
#include <QCheckBox>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QTreeView>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QToolBar>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <thread>

#include <sys/stat.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using start_fixture::WaitFor;

namespace {

const std::map<std::string, QRgb>& FixtureColours = start_fixture::FixtureColours();

class MainWindowStartTest : public StartFixture {};

}  // namespace

TEST_F(MainWindowStartTest, OpensTheFolderShowsThumbnailsStoresItsStateAndComesBackToIt) {
  ASSERT_TRUE(FindApplicationInfo());
  StartWith({"brisvue", Pictures.string()});
  {
    TMainForm form;
    form.UserViewsFolderOverride = (Root / "data/views/").string();
    form.resize(1000, 720);
    form.show();
    ASSERT_TRUE(WaitFor([&] { return !form.IsFormCreated(); }));
    // The shared sound system, with one use: the window's.
    ASSERT_TRUE(SoundSystemExists());
    EXPECT_TRUE(GetSoundSystem()->IsActive());
    EXPECT_EQ(GetSoundSystemUseCount(), 1);

    // The header: the bars lie on its picture; no banner rows ship, so the
    // banner was started, gave up and stays off.
    EXPECT_NE(ActionBarBackground(form.GetMenuBar()), nullptr);
    EXPECT_NE(ActionBarBackground(form.GetToolBar()), nullptr);
    ASSERT_NE(form.GetAdvertisementFrame()->GetAnimator(), nullptr);
    EXPECT_FALSE(form.GetAdvertisementFrame()->Showing());
    EXPECT_TRUE(form.GetAdvertisementFrame()->isHidden());
    // The notify hints' balloons belong to the window.
    EXPECT_EQ(GetNotifyHintOwner(), &form);

    // The shipped layout: the catalog filling the view manager.
    TBrowserCatalogView* view = CatalogOf(form);
    ASSERT_NE(view, nullptr);
    // Its view action in "Steuerelemente", ticked while the view is there.
    QAction* catalogAction = nullptr;
    for (QAction* action : form.ViewActions())
      if (TViewPlugin* plugin = ViewPluginOfAction(action);
          plugin && plugin->ViewPluginClassType()->ViewClass() == ClassOf<TBrowserCatalogView>())
        catalogAction = action;
    ASSERT_NE(catalogAction, nullptr);
    EXPECT_TRUE(form.ControlsMenuAction->menu()->actions().contains(catalogAction));
    EXPECT_TRUE(catalogAction->isChecked());
    EXPECT_EQ(form.GetBrowserApplication()->GetLastFolder(), Pictures.string() + "/");
    EXPECT_EQ(form.GetRecentDirComboBox()->currentText().toStdString(), Pictures.string() + "/");

    // The four pictures, not the sub-folder nor the text file, each with
    // its thumbnail.
    ASSERT_TRUE(WaitFor([&] { return AllThumbnailsDone(form, static_cast<int>(FixtureColours.size())); }));
    TSlideShowObjectList* top = form.GetBrowserApplication()->GetSlideShow()->Objects();
    TSlideShowCatalog* catalog = view->Catalog;
    ASSERT_TRUE(WaitFor([&] { return catalog->RootNodeCount() == static_cast<int>(FixtureColours.size()); }));
    EXPECT_NE(form.StatusPanel(1)->text().toStdString().find(std::to_string(FixtureColours.size())),
              std::string::npos)
        << form.StatusPanel(1)->text().toStdString();
    EXPECT_FALSE(form.StatusPanel(2)->text().isEmpty());

    // The scan selects and focuses the first picture, and the catalog has
    // the keys; a cell selected in the grid is the shared selection.
    ASSERT_EQ(form.GetBrowserApplication()->GetSelection()->GetCount(), 1);
    EXPECT_EQ(form.GetBrowserApplication()->GetSelection()->Items(0), top->Items(0));
    EXPECT_EQ(catalog->FocusedNode(), catalog->GetFirst());
    TVirtualTreeDataNode* second = catalog->GetNextInitialised(catalog->GetFirst());
    ASSERT_NE(second, nullptr);
    form.GetBrowserApplication()->UnselectAll(true);
    catalog->SetSelected(second, true);
    view->UpdateSelectionList();
    ASSERT_EQ(form.GetBrowserApplication()->GetSelection()->GetCount(), 1);
    EXPECT_EQ(form.GetBrowserApplication()->GetSelection()->Items(0), top->Items(1));

    // Hovering a cell shows its object's name in the status bar, beside the
    // count and the size.
    const TRect cell = catalog->ContentToClientRect(catalog->GetNodeRect(second));
    const QPoint centre((cell.Left + cell.Right) / 2, (cell.Top + cell.Bottom) / 2);
    QMouseEvent move(QEvent::MouseMove, centre, catalog->mapToGlobal(centre), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(catalog, &move);
    const std::string hovered = form.StatusPanel(0)->text().toStdString();
    EXPECT_NE(hovered.find("green"), std::string::npos) << hovered;
    EXPECT_FALSE(form.StatusPanel(1)->text().isEmpty());

    // Sorting by name descending turns the order round and keeps the
    // selected picture selected.
    TSlideShowObject* selectedBefore = form.GetBrowserApplication()->GetSelection()->Items(0);
    const std::string selectedFile = Query<IFilename>(static_cast<ISlideShowObject*>(selectedBefore))->GetFileName();
    form.SortBy(1);
    top = form.GetBrowserApplication()->GetSlideShow()->Objects();
    ASSERT_EQ(form.GetBrowserApplication()->GetSelection()->GetCount(), 1);
    EXPECT_EQ(Query<IFilename>(static_cast<ISlideShowObject*>(form.GetBrowserApplication()->GetSelection()->Items(0)))
                  ->GetFileName(),
              selectedFile);
    EXPECT_NE(Query<IFilename>(static_cast<ISlideShowObject*>(top->Items(0)))->GetFileName().find("yellow"),
              std::string::npos);
    form.SortBy(0);

    // A picture added on disk reaches the catalog through the folder watch.
    {
      QImage image(64, 48, QImage::Format_RGB32);
      image.fill(qRgb(250, 250, 250));
      ASSERT_TRUE(image.save(QString::fromStdString((Pictures / "white.jpg").string()), "JPG"));
    }
    ASSERT_TRUE(WaitFor([&] { return AllThumbnailsDone(form, static_cast<int>(FixtureColours.size()) + 1); }));
    // The rescan made a new slideshow.
    top = form.GetBrowserApplication()->GetSlideShow()->Objects();
    const auto objectNamed = [&](const std::string& name) -> TSlideShowObject* {
      for (int i = 0; i < top->GetCount(); ++i)
        if (fs::path(Query<IFilename>(static_cast<ISlideShowObject*>(top->Items(i)))->GetFileName()).filename() == name)
          return top->Items(i);
      return nullptr;
    };

    // A picture written over in place (same name, same file, new content)
    // reaches the catalog through the folder watch too, with its new
    // thumbnail.
    {
      const fs::path blue = Pictures / "blue.jpg";
      const auto inode = [](const fs::path& path) {
        struct stat info {};
        return ::stat(path.c_str(), &info) == 0 ? info.st_ino : ino_t(0);
      };
      const ino_t before = inode(blue);
      const fs::path made = Root / "dark.jpg";
      QImage image(80, 60, QImage::Format_RGB32);
      image.fill(qRgb(40, 40, 40));
      ASSERT_TRUE(image.save(QString::fromStdString(made.string()), "JPG"));
      std::ifstream in(made, std::ios::binary);
      const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      std::ofstream(blue, std::ios::binary | std::ios::trunc) << bytes;
      ASSERT_EQ(inode(blue), before);
      const auto centreIsDark = [&] {
        top = form.GetBrowserApplication()->GetSlideShow()->Objects();
        IPtr<IThumbnail> thumbnail = Query<IThumbnail>(static_cast<ISlideShowObject*>(objectNamed("blue.jpg")));
        TOwnedObject<TBitmap32Imp> bitmap = thumbnail ? thumbnail->GetThumbnailBitmap(0, 0) : nullptr;
        if (!bitmap || bitmap->Width() == 0) return false;
        const TColor32 centre = bitmap->Pixel(bitmap->Width() / 2, bitmap->Height() / 2);
        return RedComponent(centre) < 60 && BlueComponent(centre) < 60;
      };
      EXPECT_TRUE(WaitFor(centreIsDark));
      ASSERT_TRUE(WaitFor([&] { return AllThumbnailsDone(form, static_cast<int>(FixtureColours.size()) + 1); }));
      top = form.GetBrowserApplication()->GetSlideShow()->Objects();
    }

    // Moving two pictures where one name is taken and the user keeps that
    // one: only the picture that moved leaves the catalog.
    const fs::path target = Root / "target";
    fs::create_directories(target);
    std::fclose(std::fopen((target / "yellow.jpg").c_str(), "w"));
    form.GetBrowserApplication()->UnselectAll(true);
    for (const char* name : {"red.jpg", "yellow.jpg"}) {
      TVirtualTreeDataNode* node = catalog->FindNodeOfObject(objectNamed(name));
      ASSERT_NE(node, nullptr) << name;
      catalog->SetSelected(node, true);
    }
    view->UpdateSelectionList();
    ASSERT_EQ(form.GetBrowserApplication()->GetSelection()->GetCount(), 2);
    const TFileQuestionHandler oldHandler =
        SetFileQuestionHandler([](const TFileQuestion&) { return TFileAnswer::No; });
    form.CopyOrMoveSelection(true, target.string());
    SetFileQuestionHandler(oldHandler);
    EXPECT_TRUE(fs::exists(target / "red.jpg"));
    EXPECT_FALSE(fs::exists(Pictures / "red.jpg"));
    EXPECT_TRUE(fs::exists(Pictures / "yellow.jpg"));
    EXPECT_EQ(top->GetCount(), 4);
    EXPECT_EQ(objectNamed("red.jpg"), nullptr);
    EXPECT_NE(objectNamed("yellow.jpg"), nullptr);

    // Copying through the chooser: it starts in the current folder the
    // first time, and the folder chosen is remembered.
    const fs::path chosen = Root / "chosen";
    fs::create_directories(chosen);
    form.GetBrowserApplication()->UnselectAll(true);
    catalog->SetSelected(catalog->FindNodeOfObject(objectNamed("yellow.jpg")), true);
    view->UpdateSelectionList();
    std::string preset;
    form.FolderChooserHook = [&](TVETDirectoryBox& box) {
      preset = box.Directory;
      box.Directory = chosen.string() + "/";
      return true;
    };
    form.CopyToAction->trigger();
    EXPECT_EQ(preset, Pictures.string());
    EXPECT_TRUE(fs::exists(chosen / "yellow.jpg"));
    EXPECT_TRUE(fs::exists(Pictures / "yellow.jpg"));

    // "Programm-Einstellungen" opens the dialog on the program's settings;
    // OK reaches the browser's apply step: the catalog takes the thumbnail
    // size and the file kinds set on the pages. Cancel leaves both.
    ASSERT_TRUE(form.ProgrammOptionenAction->isEnabled());
    const auto showPage = [](TProgramOptionsForm& dialog, const TClass* frameClass) {
      QCoreApplication::postEvent(dialog.PropertiesListFrame, new TSelectPageEvent(frameClass));
      QCoreApplication::sendPostedEvents(dialog.PropertiesListFrame, 0);
      return dialog.PropertiesListFrame->CurrentFrame();
    };
    const auto catalogSize = [&] {
      return form.GetBrowserApplication()->GetSlideShow()->ThumbnailProperties()->GetThumbnailWidth();
    };
    const std::int32_t sizeBefore = catalogSize();
    for (const bool ok : {false, true}) {
      TModalDialogDriver<TProgramOptionsForm> driver([&](TProgramOptionsForm& dialog) {
        ASSERT_NE(GetProgramProperties(), nullptr);
        EXPECT_GT(dialog.EditedList()->GetCount(), 0);
        EXPECT_EQ(dialog.EditedList()->GetCount(), GetProgramProperties()->GetCount()) << "copies of every setting";
        auto* thumbnails =
            dynamic_cast<TThumbnailPropertyEditorFrame*>(showPage(dialog, ClassOf<TThumbnailPropertyEditorFrame>()));
        ASSERT_NE(thumbnails, nullptr);
        thumbnails->SizeEdit->SetValue(sizeBefore + 30);
        auto* kinds =
            dynamic_cast<TPropertiesFileKindEditorFrame*>(showPage(dialog, ClassOf<TPropertiesFileKindEditorFrame>()));
        ASSERT_NE(kinds, nullptr);
        kinds->PicturesCheckBox->click();
        if (ok) dialog.BitBtn1Click();
        else dialog.reject();
      });
      if (ok) EXPECT_EQ(form.GetBrowserApplication()->ShowProgramOptions(nullptr), 1);
      else form.ProgrammOptionenAction->trigger();
      EXPECT_TRUE(driver.Shown());
      // Sounds only: the rescan finds none of the four pictures.
      EXPECT_EQ(form.GetBrowserApplication()->FileKindProperties->Kinds,
                ok ? fkSoundFiles : fkPictureFiles | fkSoundFiles);
      const int objects = ok ? 0 : 4;
      EXPECT_TRUE(WaitFor([&] { return AllThumbnailsDone(form, objects); })) << ok;
      EXPECT_EQ(catalogSize(), ok ? sizeBefore + 30 : sizeBefore);
    }
    // Back to pictures and sounds.
    form.GetBrowserApplication()->FileKindProperties->Kinds = fkPictureFiles | fkSoundFiles;
    form.GetBrowserApplication()->SetFolder(form.GetBrowserApplication()->GetLastFolder(), true);
    ASSERT_TRUE(WaitFor([&] { return AllThumbnailsDone(form, 4); }));

    // Docking switched off: the second start must find it so.
    form.FixedGUIAction->setChecked(true);
    form.FixedGUIActionExecute();
    form.close();
  }

  EXPECT_EQ(GetNotifyHintOwner(), nullptr);
  EXPECT_FALSE(SoundSystemExists());
  // Closing stored the thumbnails and the window's state.
  std::error_code error;
  ASSERT_TRUE(fs::is_directory(Caching->CacheFolder, error));
  EXPECT_FALSE(fs::is_empty(Caching->CacheFolder, error));
  {
    TRegistry registry;
    registry.SetRootKey(HKEY_CURRENT_USER);
    ASSERT_TRUE(registry.OpenKeyReadOnly(RegistryKey()));
    for (const char* value : {"CurrentView", "AllowDocking", "QeltFOLDERS", "QeltMRU"})
      EXPECT_TRUE(registry.ValueExists(value)) << value;
    EXPECT_FALSE(registry.ReadBool("AllowDocking"));
    EXPECT_TRUE(registry.KeyExists(RegistryKey() + "ProgProperties"));
  }

  // A second start without a folder: the last folder and the stored layout.
  GetBrowserMainApplicationProperties()->ResetToDefaults();
  fs::remove(ProgramFolder + "Presets/Views/0/Standard.view");
  StartWith({"brisvue"});
  {
    TMainForm form;
    form.UserViewsFolderOverride = (Root / "data/views/").string();
    GetFolderManager()->LoadFromString("");
    form.show();
    ASSERT_TRUE(WaitFor([&] { return !form.IsFormCreated(); }));
    EXPECT_NE(CatalogOf(form), nullptr);
    EXPECT_FALSE(form.GetViewManager()->GetAllowDocking());
    // The copy's chooser starts where the last one ended.
    TVETDirectoryBox probe(&form);
    probe.setObjectName("VETDirectoryBox");
    GetFolderManager()->PrepareFolderDialog(&probe, "/", "");
    EXPECT_EQ(probe.Directory, (Root / "chosen").string());
    EXPECT_TRUE(form.FixedGUIAction->isChecked());
    EXPECT_EQ(form.GetBrowserApplication()->GetLastFolder(), Pictures.string() + "/");
    // blue, green, yellow and white.
    ASSERT_TRUE(WaitFor([&] { return AllThumbnailsDone(form, 4); }));
    form.close();
  }
}

// The folder entry starts the program with "-ADD" before the folder (the
// desktops' file managers offer it for every folder): the option is passed
// over and the folder opened.
TEST_F(MainWindowStartTest, TheFolderEntrysCommandLineOpensTheFolder) {
  StartWith({"brisvue", "-ADD", Pictures.string()});
  TMainForm form;
  ASSERT_TRUE(ShowMainForm(form));
  EXPECT_EQ(form.GetBrowserApplication()->GetLastFolder(), Pictures.string() + "/");
  ASSERT_TRUE(WaitFor([&] { return AllThumbnailsDone(form, static_cast<int>(FixtureColours.size())); }));
  form.close();
}

// A folder opened selects and focuses its first picture, and the views
// (which show the shared selection) follow, whichever control has the keys
// when the folder changes: the catalog, or the address box the folder was
// typed into.
TEST_F(MainWindowStartTest, ANewFolderSelectsItsFirstPictureWhoeverHasTheKeys) {
  StartWith({"brisvue", (Pictures / "sub").string()});
  TMainForm form;
  ASSERT_TRUE(ShowMainForm(form));
  TBrowserCatalogView* view = CatalogOf(form);
  ASSERT_NE(view, nullptr);
  struct TKeysCase {
    const char* Name;
    QWidget* Holder;
  };
  const TKeysCase cases[] = {{"the catalog", view->Catalog}, {"the address box", form.GetRecentDirComboBox()}};
  for (const TKeysCase& keys : cases) {
    SCOPED_TRACE(keys.Name);
    keys.Holder->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(WaitFor([&] { return keys.Holder->hasFocus(); }));
    form.GetBrowserApplication()->SetFolder(Pictures.string(), false);
    ASSERT_TRUE(WaitFor([&] { return AllThumbnailsDone(form, static_cast<int>(FixtureColours.size())); }));
    // A new folder brings a new slideshow and a new shared list.
    const auto shared = [&] { return form.GetBrowserApplication()->GetSelection(); };
    ASSERT_TRUE(WaitFor([&] { return shared()->GetCount() == 1; })) << shared()->GetCount() << " shared";
    EXPECT_EQ(shared()->Items(0), form.GetBrowserApplication()->GetSlideShow()->Objects()->Items(0));
    EXPECT_EQ(view->Catalog->FocusedNode(), view->Catalog->GetFirst());
    // Back to the empty folder: nothing to select, nothing shared.
    form.GetBrowserApplication()->SetFolder((Pictures / "sub").string(), false);
    EXPECT_TRUE(WaitFor([&] { return shared()->GetCount() == 0; })) << shared()->GetCount() << " shared";
  }
  form.close();
}

// SIGTERM (a logout) quits as the user's own quit does: a box that is open
// is cancelled, the program's window closes, and the window, freed when the
// program's event loop ends, saves its state. A placement stored cut short
// is not used, and what the quit stores in its place reads back.
TEST_F(MainWindowStartTest, ATerminationSignalQuitsAndSavesTheState) {
  {
    TRegistry registry;
    registry.SetRootKey(HKEY_CURRENT_USER);
    ASSERT_TRUE(registry.OpenKey(RegistryKey() + "MainForm", true));
    const char shortPlacement[] = {'\x01', '\xd9', '\xd0', '\xcb', '\x00', '\x03', '\x00', '\x00', '\x00', '\x00'};
    registry.WriteBinaryData("Geometry", shortPlacement, sizeof shortPlacement);
  }
  StartWith({"brisvue", Pictures.string()});
  ASSERT_TRUE(InstallTerminationSignals(QuitOnTerminationSignal));
  ASSERT_TRUE(CreateMainWindow());
  QPointer<TMainForm> form = MainForm();
  ASSERT_NE(form, nullptr);
  ASSERT_TRUE(WaitFor([&] { return !form->IsFormCreated(); }));
  EXPECT_EQ(form->size(), QSize(1000, 720)) << "the window's own size, not the damaged one";
  // A size that fits the screen, which a restored window would be cut to.
  form->resize(700, 560);
  ASSERT_TRUE(WaitFor([&] { return AllThumbnailsDone(*form, static_cast<int>(FixtureColours.size())); }));
  form->GetBrowserApplication()->SaveThumbnailCache();
  ASSERT_FALSE(fs::is_empty(Caching->CacheFolder));

  // The signal comes while the question whether to delete the thumbnail
  // caches waits for an answer.
  QTimer::singleShot(0, qApp, [] { std::raise(SIGTERM); });
  form->DeleteThumbsActionExecute();
  EXPECT_EQ(ReceivedTerminationSignal(), SIGTERM);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_FALSE(fs::is_empty(Caching->CacheFolder)) << "cancelled, not answered";
  ASSERT_TRUE(WaitFor([&] { return !form->isVisible(); }));
  RemoveTerminationSignals();
  // What the program's loop does when it ends on the closed window.
  delete form.data();
  EXPECT_EQ(MainForm(), nullptr);

  TRegistry registry;
  registry.SetRootKey(HKEY_CURRENT_USER);
  ASSERT_TRUE(registry.OpenKeyReadOnly(RegistryKey()));
  for (const char* value : {"CurrentView", "AllowDocking", "QeltFOLDERS", "QeltMRU"})
    EXPECT_TRUE(registry.ValueExists(value)) << value;
  EXPECT_NE(registry.ReadString("QeltMRU").find(Pictures.string() + "/"), std::string::npos);
  EXPECT_TRUE(registry.KeyExists(RegistryKey() + "ProgProperties"));
  ASSERT_TRUE(registry.OpenKeyReadOnly(RegistryKey() + "MainForm"));
  const std::vector<std::uint8_t> stored = registry.ReadBinaryData("Geometry");
  TMainForm next;
  EXPECT_TRUE(next.RestorePlacement(
      QByteArray(reinterpret_cast<const char*>(stored.data()), static_cast<qsizetype>(stored.size()))));
  EXPECT_EQ(next.size(), QSize(700, 560));
}
