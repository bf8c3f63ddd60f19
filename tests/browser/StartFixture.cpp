/*
 * Gives each main-window test a private home below Root and drives the real window in it. SetUp
 * redirects the environment before it touches registry or settings, so what is read and written
 * afterwards lands below Root; TearDown stops services and threads first, then restores settings,
 * arguments and environment, and removes the folder last. The static helpers work on a form the
 * test made itself or got from RunProgram. Those that need a reaction of the program wait through
 * WaitFor, which runs the main-thread queue together with Qt's events and watches for modal
 * windows that would block it.
 */
#include "StartFixture.h"

#include "browser/catalog/BrowserCatalogViewUnit.h"
#include "browser/catalog/SlideShowCatalog.h"
#include "browser/mainwindow/MainUnit.h"
#include "browser/scan/BrowserThread.h"
#include "browser/services/HostServices.h"
#include "browser/startup/AppStart.h"
#include "browser/startup/ParameterParser.h"
#include "framework/FileNameInt.h"
#include "framework/ApplicationInfoInt.h"
#include "framework/GlobalPaths.h"
#include "platform/MainThread.h"
#include "platform/Registry.h"
#include "playback/designer/SlideShowPreviewWindowView.h"
#include "slideshow/SlideShow.h"
#include "slideshow/SlideShowObjectInterfaces.h"
#include "slideshow/SlideShowObjectList.h"
#include "views/docking/ViewManager.h"
#include "views/docking/ViewPlugin.h"
#include "views/preview/FileTreePreviewFormUnit.h"
#include "views/preview/FileTreePreviewFrameUnit.h"
#include "views/settings/MainPropertiesUnit.h"
#include "views/settings/ThumbnailCachingProperties.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QImage>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace start_fixture {

// Cuts the known suffix off the corpora path: "/w/src/../shared/corpora" gives "/w/src". With
// another ending the result is an empty path, and names appended to it become relative to the
// working directory.
fs::path SourceDir() {
  const std::string corpora = BRISVUE_CORPORA_DIR;
  const std::string suffix = "/../shared/corpora";
  return corpora.ends_with(suffix) ? fs::path(corpora.substr(0, corpora.size() - suffix.size())) : fs::path();
}

namespace {

// How deep waits are nested: only the innermost one watches for modal
// windows (an outer one may be waiting in a dialog's loop on purpose).
int waitDepth = 0;

// A modal window that opens while a wait runs its events runs a loop of its
// own inside the wait: the wait never looks at its condition again. A timer
// fires in that loop too: one that stays open (a test answers its own
// dialogs at once) fails the test and is closed, so the wait goes on.
class TModalWatch {
public:
  // Takes the next nesting level and remembers the modal window already open, if there is one;
  // that window belongs to the caller and is never reported.
  TModalWatch() : FDepth(++waitDepth), FBefore(QApplication::activeModalWidget()) {
    FTimer.setInterval(200);
    QObject::connect(&FTimer, &QTimer::timeout, [this] { Look(); });
    FTimer.start();
  }
  ~TModalWatch() { --waitDepth; }
  bool Failed() const { return FFailed; }

private:
  // Runs every 200 ms, also inside a modal window's own loop. The first sighting of a window only
  // starts its clock; a later look at the same window after 20 seconds reports it and closes it.
  void Look() {
    QWidget* modal = QApplication::activeModalWidget();
    if (FDepth != waitDepth || modal == nullptr || modal == FBefore) return;
    const auto now = std::chrono::steady_clock::now();
    // FSeen is a QPointer and turns null when its window is destroyed, so a new window at the same
    // address starts a new clock instead of inheriting the old one.
    if (modal != FSeen) {
      FSeen = modal;
      FSince = now;
      return;
    }
    if (now - FSince < 20s) return;
    ADD_FAILURE() << "a modal window (" << modal->metaObject()->className() << " \""
                  << modal->windowTitle().toStdString() << "\") opened while the test waited and stayed open";
    FFailed = true;
    // Forgetting the window gives it another full 20 seconds if it refuses to close, rather than a
    // new failure on each tick.
    FSeen = nullptr;
    if (auto* dialog = qobject_cast<QDialog*>(modal))
      dialog->reject();
    else
      modal->close();
  }

  const int FDepth;
  const QPointer<QWidget> FBefore;
  QPointer<QWidget> FSeen;
  std::chrono::steady_clock::time_point FSince;
  bool FFailed = false;
  // The timer's lambda holds this. As a member the timer goes with the watch, so no tick can reach
  // a destroyed one.
  QTimer FTimer;
};

}  // namespace

// Alternates between testing the condition and running about 5 ms of queue work and Qt events, for
// at most 120 seconds. The deadline is looked at only between rounds, so a condition or handler
// that blocks is not cut short by it.
bool WaitFor(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + 120s;
  // Modal widgets exist only under a QApplication; with a plain QCoreApplication, or none, the
  // wait runs without a watch.
  const bool gui = qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
  std::unique_ptr<TModalWatch> watch = gui ? std::make_unique<TModalWatch>() : nullptr;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline || (watch && watch->Failed())) return false;
    WaitDrainingFor([] { return false; }, 5ms);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
  }
  // The condition may come true just because the watch closed a window. The answer is still false
  // then, so the caller does not go on from a forced state.
  return !(watch && watch->Failed());
}

const std::map<std::string, QRgb>& FixtureColours() {
  // The keys double as the file names SetUp writes. The map iterates in name order, from blue.jpg
  // to yellow.jpg.
  static const std::map<std::string, QRgb> colours = {
      {"blue.jpg", qRgb(20, 40, 220)},
      {"green.jpg", qRgb(30, 200, 40)},
      {"red.jpg", qRgb(220, 30, 30)},
      {"yellow.jpg", qRgb(230, 220, 30)},
  };
  return colours;
}

}  // namespace start_fixture

namespace {

// TMPDIR too: the program's undo steps lie there, and a long run's many steps
// would take the names that other test processes, whose random sequence starts
// alike, claim in the shared folder.
const std::pair<const char*, const char*> EnvironmentFolders[] = {
    {"HOME", "home"},           {"XDG_CONFIG_HOME", "config"},        {"XDG_DATA_HOME", "data"},
    {"XDG_CACHE_HOME", "cache"}, {"BRISVUE_REGISTRY_DIR", "registry"}, {"TMPDIR", "tmp"}};

}  // namespace

void StartFixture::SetUp() {
  // mkdtemp writes the chosen letters over the X's, so the string has to be modifiable and holds
  // the real name afterwards. The base folder is asked for before TMPDIR is redirected.
  std::string pattern = (fs::temp_directory_path() / "bvmainXXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  Root = pattern;
  for (const auto& [name, folder] : EnvironmentFolders) {
    Environment.push_back(std::make_unique<viewstest::TScopedEnvironment>(name, (Root / folder).c_str()));
    fs::create_directories(Root / folder);
  }
  // Whatever the registry cached so far came from the former folder; it has to be dropped before
  // the settings below are read.
  ResetRegistryCache();

  // The program folder with the layout the program ships.
  SavedProgramFolder = ProgramFolder;
  const fs::path program = Root / "program";
  fs::create_directories(program / "Presets/Views/0");
  fs::copy_file(start_fixture::SourceDir() / "data/Presets/Views/0/Standard.view",
                program / "Presets/Views/0/Standard.view");
  ProgramFolder = program.string() + "/";

  Pictures = Root / "pictures";
  fs::create_directories(Pictures / "sub");
  for (const auto& [name, colour] : start_fixture::FixtureColours()) {
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(colour);
    ASSERT_TRUE(image.save(QString::fromStdString((Pictures / name).string()), "JPG"));
  }
  std::FILE* note = std::fopen((Pictures / "note.txt").c_str(), "w");
  ASSERT_NE(note, nullptr);
  std::fputs("not a picture\n", note);
  std::fclose(note);

  GetBrowserMainApplicationProperties()->ResetToDefaults();
  Caching = RegisterThumbnailCachingProperties();
  // The values follow the member order of OldCaching. They are taken before the changes below,
  // since TearDown writes them back into the same global object.
  OldCaching = {Caching->CachingActive, Caching->StorePerFolder, Caching->CacheFolder};
  Caching->CachingActive = true;
  Caching->StorePerFolder = false;
  Caching->CacheFolder = (Root / "cache/thumbnails/").string();
  OldPictureClass = GetMainProperties()->PictureObjectClassName;
  // Comes last, so the services start with the redirected folders and the test's settings in
  // place.
  InitializeHostServices();
}

// Also runs when SetUp stopped at a failed ASSERT. Services and browser threads end first, as they
// may still use the folders and settings that are put back below.
void StartFixture::TearDown() {
  FinalizeHostServices();
  WaitForAbandonedBrowserThreads(30s);
  // Null when SetUp ended before it registered the caching properties; there is nothing to put
  // back then.
  if (Caching != nullptr) {
    Caching->CachingActive = OldCaching.CachingActive;
    Caching->StorePerFolder = OldCaching.StorePerFolder;
    Caching->CacheFolder = OldCaching.CacheFolder;
  }
  GetMainProperties()->PictureObjectClassName = OldPictureClass;
  GetBrowserMainApplicationProperties()->ResetToDefaults();
  ProgramFolder = SavedProgramFolder;
  SetProcessArguments({});
  FreeParameterParser();
  Environment.clear();
  // Has to follow Environment.clear(): only then does the next registry read go to the restored
  // folder.
  ResetRegistryCache();
  std::error_code error;
  // With the error code, a file that cannot be removed neither throws nor fails the test.
  fs::remove_all(Root, error);
}

// The parser is dropped together with the old arguments, so that the next one is built from the
// new ones. Call this before the window reads its command line.
void StartFixture::StartWith(const std::vector<std::string>& arguments) {
  SetProcessArguments(arguments);
  FreeParameterParser();
}

TBrowserCatalogView* StartFixture::CatalogOf(TMainForm& form) {
  return dynamic_cast<TBrowserCatalogView*>(form.GetViewManager()->FindView("TBrowserCatalogView"));
}

bool StartFixture::ShowMainForm(TMainForm& form) {
  form.UserViewsFolderOverride = (Root / "data/views/").string();
  form.resize(1000, 720);
  form.move(0, 0);
  form.show();
  // Despite its name, IsFormCreated has to turn false here: that is what ends the wait for the
  // window's creation.
  return start_fixture::WaitFor([&] { return !form.IsFormCreated(); });
}

// activateWindow only asks the window system, which answers later through events; hence the wait.
bool StartFixture::ActivateMainForm(TMainForm& form) {
  form.activateWindow();
  return start_fixture::WaitFor([&] { return QApplication::activeWindow() == &form; });
}

void StartFixture::ClickFirstCell(TMainForm& form, TBrowserCatalogView* view) {
  ASSERT_TRUE(ActivateMainForm(form));
  TSlideShowCatalog* catalog = view->Catalog;
  // Node rectangles are in content coordinates, which scrolling shifts against the widget; the
  // click needs client ones. The catalog must already hold a node, as GetFirst is not checked.
  const TRect first = catalog->ContentToClientRect(catalog->GetNodeRect(catalog->GetFirst()));
  QTest::mouseClick(catalog, Qt::LeftButton, Qt::NoModifier,
                    QPoint((first.Left + first.Right) / 2, (first.Top + first.Bottom) / 2));
}

TPreviewWindowView* StartFixture::DockPreviewView(TMainForm& form, TBrowserCatalogView* catalogView) {
  QAction* previewAction = nullptr;
  // The loop has no break, so if several actions lead to this view class the last one wins.
  for (QAction* action : form.ViewActions())
    if (TViewPlugin* plugin = ViewPluginOfAction(action);
        plugin && plugin->ViewPluginClassType()->ViewClass() == ClassOf<TPreviewWindowView>())
      previewAction = action;
  if (previewAction == nullptr) return nullptr;
  previewAction->trigger();
  auto* view = dynamic_cast<TPreviewWindowView*>(form.GetViewManager()->FindView("TPreviewWindowView"));
  if (view == nullptr || !view->ManualDock(form.GetViewManager(), catalogView, alRight)) return nullptr;
  // A floating view is a window of its own. Only when window() answers the form has the docking
  // really taken place.
  if (!start_fixture::WaitFor([&] { return view->window() == &form && view->isVisible(); })) return nullptr;
  return ActivateMainForm(form) ? view : nullptr;
}

std::string StartFixture::FileNameOfObject(TSlideShowObject* obj) {
  const IPtr<IFilename> file = obj != nullptr ? Query<IFilename>(static_cast<ISlideShowObject*>(obj)) : nullptr;
  return file ? fs::path(file->GetFileName()).filename().string() : std::string();
}

// Searches the top level only and takes the first object of that name. It neither activates the
// window nor scrolls, so the cell has to lie in view; an object without a node counts as not
// found.
bool StartFixture::ClickCatalogCell(TMainForm& form, TBrowserCatalogView* catalogView, const std::string& fileName) {
  TSlideShowObjectList* objects = form.GetBrowserApplication()->GetSlideShow()->Objects();
  for (int i = 0; i < objects->GetCount(); ++i) {
    if (FileNameOfObject(objects->Items(i)) != fileName) continue;
    TSlideShowCatalog* catalog = catalogView->Catalog;
    TSlideShowCatalogNode* node = catalog->FindNodeOfObject(objects->Items(i));
    if (node == nullptr) return false;
    const TRect cell = catalog->ContentToClientRect(catalog->GetNodeRect(node));
    QTest::mouseClick(catalog, Qt::LeftButton, Qt::NoModifier,
                      QPoint((cell.Left + cell.Right) / 2, (cell.Top + cell.Bottom) / 2));
    return true;
  }
  return false;
}

// Queues the steps before exec(), so they start once the loop runs. The lambdas may capture locals
// by reference because exec() keeps this frame alive until the loop ends.
void StartFixture::RunProgram(const std::function<void(TMainForm&)>& steps, std::chrono::minutes limit) {
  InstallMainWindowHook();
  ASSERT_TRUE(CreateMainWindowHook && CreateMainWindowHook());
  QPointer<TMainForm> form = MainForm();
  ASSERT_NE(form, nullptr);
  // Work posted from other threads must run on the main one, so the wakeup only queues a Drain
  // there instead of calling it directly.
  SetMainThreadWakeup([] { QMetaObject::invokeMethod(qApp, [] { Drain(); }, Qt::QueuedConnection); });
  // Holds a QPointer copy, so it does nothing once the window is gone. It follows the steps even
  // when an ASSERT left them early, and serves the hang guard too.
  const auto end = [form] {
    if (form && form->isVisible()) form->close();
  };
  QTimer::singleShot(0, qApp, [&] {
    steps(*form);
    end();
  });
  QTimer hangGuard;
  hangGuard.setSingleShot(true);
  QObject::connect(&hangGuard, &QTimer::timeout, qApp, [&] {
    ADD_FAILURE() << "the program ran on for good";
    end();
  });
  hangGuard.start(limit);
  QApplication::exec();
  SetMainThreadWakeup({});
  // The program's loop frees the window when it ends.
  EXPECT_EQ(form, nullptr);
}

void StartFixture::SetPreviewGrid(int rows, int cols) {
  TRegistry registry;
  registry.SetRootKey(HKEY_CURRENT_USER);
  // The form's name is appended without a separator, so RegistryKey() has to end in one. The true
  // makes the key if it is not there yet.
  ASSERT_TRUE(registry.OpenKey(RegistryKey() + "TFileTreePreviewForm", true));
  registry.WriteInteger("Rows", rows);
  registry.WriteInteger("Cols", cols);
}

void StartFixture::CheckOriginalViewOfFirstCell(TMainForm& form, TBrowserCatalogView* view,
                                                const std::function<void(TFileTreePreviewForm&)>& check) {
  ASSERT_NO_FATAL_FAILURE(ClickFirstCell(form, view));
  ASSERT_TRUE(start_fixture::WaitFor([&] { return view->GetSelectedCount() == 1; }));
  ASSERT_TRUE(form.Action3->isEnabled());
  bool checked = false;
  // The preview runs its own event loop: the check runs from inside it.
  QTimer::singleShot(0, &form, [&] {
    auto* preview = dynamic_cast<TFileTreePreviewForm*>(QApplication::activeModalWidget());
    if (!preview) return;
    // Set before the check runs, so a check that fails is not reported as a missing preview as
    // well.
    checked = true;
    check(*preview);
    QTest::keyClick(preview->Frame, Qt::Key_Escape);
  });
  form.Action3->trigger();
  EXPECT_TRUE(checked) << "no preview opened";
}

// Meant to be polled with WaitFor: false while objects are still arriving, while one lacks its
// thumbnail, or while the threads still run. More objects than count also give false, for good if
// none leaves.
bool StartFixture::AllThumbnailsDone(TMainForm& form, int count) {
  TBrowserMainApplication* app = form.GetBrowserApplication();
  TSlideShowObjectList* top = app->GetSlideShow()->Objects();
  if (top->GetCount() != count) return false;
  for (int i = 0; i < top->GetCount(); ++i) {
    IPtr<IThumbnail> thumbnail = Query<IThumbnail>(static_cast<ISlideShowObject*>(top->Items(i)));
    if (!thumbnail || !thumbnail->HasThumbnail()) return false;
  }
  return !app->ThumbnailThreadsRunning();
}

std::string StartFixture::RegistryKey() const { return FindApplicationInfo()->GetRegistryKey(); }
