// The player program's show, in the process (offscreen, on the test clock):
// the command line as the program reads it, the show read from its file
// (today's format and the older one), the player made (the standard player
// for one that does not load), the show played until Escape; a missing,
// foreign or cut file, an empty show or a player without a window ends with
// its message and the failed status; no show gives the usage. In the
// standard player's window "A" opens the storyboard, "nach Objekten Suchen"
// finds a picture by its file name, and choosing the hit plays the show from
// there. Pictures of the show that are FIFOs are passed over at once.
#include "PlayerProgramInProcess.h"

#include "browser/services/HostServices.h"
#include "browser/startup/ParameterParser.h"
#include "framework/Plugins.h"
#include "framework/ui/MessageBoxes.h"
#include "framework/vcl/ClassRegistry.h"
#include "pictures/ui/WinPntBx32.h"
#include "platform/Clock.h"
#include "playback/player/AskSlideShowEndFormUnit.h"
#include "playback/player/PlayerModuleLoading.h"
#include "playback/player/PlayerProgram.h"
#include "playback/player/PlayerWindow.h"
#include "playback/player/SlideShowPlayer.h"
#include "playback/player/SlideShowPlayerCatalogUnit.h"
#include "playback/player/StandardSlideShowPlayer.h"
#include "playback/player/StandardSlideShowPlayerWindow.h"
#include "slideshow/OldSlideShowWriter.h"
#include "slideshow/PicSlideShowObject.h"
#include "slideshow/SlideShow.h"
#include "slideshow/SlideShowLogoProperties.h"
#include "slideshow/SlideShowObjectList.h"
#include "slideshow/SlideShowProperties.h"
#include "views/docking/ViewManager.h"
#include "views/info/SlideShowControlInterfaces.h"
#include "views/info/SlideShowTree.h"
#include "views/search/SearchResultsViewUnit.h"
#include "views/search/SimpleSearchUnit.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QItemSelectionModel>
#include <QImage>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A player in a module that is not there.
class TPlayerProgramMissingModulePlayer : public TDummySlideShowPlayer {
  BV_CLASS(TPlayerProgramMissingModulePlayer, TDummySlideShowPlayer)
public:
  std::string PlayerFilename() override { return "MissingPlayerModule.so"; }
  std::string RealPlayerClassName() override { return "TMissingPlayer"; }
};

// A player whose class names no window: it would play nothing.
class TPlayerProgramWindowlessPlayer : public TSlideShowPlayer {
  BV_CLASS(TPlayerProgramWindowlessPlayer, TSlideShowPlayer)
public:
  TPlayerProgramWindowlessPlayer() = default;
};

std::string WritePlayerProgramPicture(const TTempFolder& folder, const std::string& name, QRgb colour) {
  QImage image(400, 300, QImage::Format_RGB32);
  image.fill(colour);
  const std::string path = folder / name;
  image.save(QString::fromStdString(path), "PNG");
  return path;
}

// A show of one picture per colour, each on for ten seconds (or the
// duration), without transitions or logo, ending by the end action (0: it
// starts again), written to name.
std::string WritePlayerProgramShow(const TTempFolder& folder, const std::string& name,
                                   const std::vector<std::pair<std::string, QRgb>>& pictures,
                                   const TClass* playerClass = nullptr, std::int32_t duration = 10000,
                                   std::uint8_t endAction = 0) {
  TOwnedObject<TSlideShow> show(NewObject<TSlideShow>());
  show->LogoProperties()->LogoKind = lkNone;
  show->SlideShowProperties()->PlayerClass = playerClass;
  show->SlideShowProperties()->EndAction = endAction;
  for (const auto& [file, colour] : pictures) {
    auto* picture = NewObject<TExtPicSlideShowObject>();
    picture->SetFileName(WritePlayerProgramPicture(folder, file, colour));
    picture->SetDuration(duration);
    picture->SetTransition(nullptr);
    show->Objects()->Add(picture);
  }
  const std::string path = folder / name;
  EXPECT_TRUE(show->SaveSlideShowToFile(path));
  return path;
}

// The program's command line for this test.
void StartPlayerProgramWith(const std::vector<std::string>& arguments) {
  std::vector<std::string> items{"brisvue-player"};
  items.insert(items.end(), arguments.begin(), arguments.end());
  SetProcessArguments(items);
  FreeParameterParser();
}

// The colour in the middle of the player's picture; 0 without a window.
QRgb PlayerProgramCentre() {
  TPlayerWindowForm* window = TPlayerWindowForm::Active();
  if (window == nullptr || !window->isVisible() || window->PaintBox == nullptr) return 0;
  window->PaintBox->repaint();
  const QImage shot = window->PaintBox->grab().toImage();
  return shot.isNull() ? 0 : shot.pixel(shot.width() / 2, shot.height() / 2) & 0xFFFFFF;
}

void PostPlayerProgramKey(QWidget* target, int key) {
  QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier));
  QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier));
}

class PlayerProgramTest : public PlayerProgramInProcessTest {
protected:
  // Runs the show of the command line; step runs every 5 ms of real time
  // inside the player's loops (the test clock moves 100 ms after each call)
  // until the show ends; a show still playing after 3000 steps is ended.
  int Play(const std::function<void()>& step) {
    int ticks = 0;
    QTimer driver;
    driver.setInterval(5);
    QObject::connect(&driver, &QTimer::timeout, [&] {
      if (++ticks > 3000) {
        EndStuckPlayerProgram();
        return;
      }
      step();
      AdvanceTestClock(100);
    });
    driver.start();
    const int status = PlayShowOfCommandLine();
    driver.stop();
    return status;
  }
};

TEST_F(PlayerProgramTest, ShowsThatPlayAndShowsThatCannotEndAsTheySay) {
  const std::string today = WritePlayerProgramShow(Folder, "heute.qelt", {{"rot.png", 0xFF0000}});
  oldshow::TOldSlideShowWriter older(513);
  oldshow::TOldPicture picture;
  picture.FileName = WritePlayerProgramPicture(Folder, "blau.png", 0x0000FF);
  picture.ShowCaption = false;
  oldshow::TOldDetails details;
  details.TransitionIndex = 0;
  details.PictureRect = {0.0L, 0.0L, 1.0L, 1.0L};
  details.SoundFile.clear();
  oldshow::TOldSettings settings;
  settings.LogoKind = 0;
  settings.MusicFiles.clear();
  const std::string old = older.Settings(settings).Pictures({picture}).Details({details}).SaveTo(Folder / "alt.qel");
  // Cut in the middle of the picture list.
  std::string bytes;
  {
    std::ifstream in(today, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  const std::string cut = Folder.Write("kaputt.qelt", bytes.substr(0, bytes.size() / 2));
  const std::string foreign = Folder.Write("bild.qelt", "\x89PNG\r\n\x1a\n not a show");
  const std::string missing = Folder / "fehlt.qelt";
  const std::string empty = WritePlayerProgramShow(Folder, "leer.qelt", {});
  // Opened through a link beside which its picture is not: the picture lies
  // beside the show the link points to, which moved away from where it was
  // made.
  const std::string linked = Folder / "Verweis.qelt";
  {
    TTempFolder made;
    WritePlayerProgramShow(made, "montra.qelt", {{"lila.png", 0xFF00FF}});
    fs::rename(made.Path(), Folder / "Montra");
    fs::create_symlink("Montra/montra.qelt", linked);
  }

  struct Case {
    std::string file;
    QRgb colour;  // the picture that plays; 0: none
    std::string message;
    // The player the show names, a plug-in while the show is read; the show
    // is written then, with a green picture.
    const TPluginClass* player = nullptr;
  };
  const Case cases[] = {
      {today, 0xFF0000, ""},
      // A show whose player lies in a module that is not there plays in the
      // standard player.
      {Folder / "modul.qelt", 0x00FF00, "", ClassOf<TPlayerProgramMissingModulePlayer>()},
      {old, 0x0000FF, ""},
      {linked, 0xFF00FF, ""},
      {empty, 0, "Die Montra \"" + empty + "\" kann nicht abgespielt werden."},
      {Folder / "fensterlos.qelt", 0, "Die Montra \"" + Folder / "fensterlos.qelt" + "\" kann nicht abgespielt werden.",
       ClassOf<TPlayerProgramWindowlessPlayer>()},
      {missing, 0, "Die Montra \"" + missing + "\" wurde nicht gefunden."},
      {Folder.Path(), 0, "\"" + Folder.Path() + "\" ist ein Ordner, keine Montra."},
      {foreign, 0,
       "Die Datei \"" + foreign +
           "\" kann nicht als Montra gelesen werden: sie hat ein anderes Format, ist beschädigt oder nicht lesbar."},
      {cut, 0,
       "Die Datei \"" + cut +
           "\" kann nicht als Montra gelesen werden: sie hat ein anderes Format, ist beschädigt oder nicht lesbar."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Messages.clear();
    if (c.player != nullptr) {
      RegisterClass(c.player);
      PluginRegistry->RegisterPlugin(c.player);
      WritePlayerProgramShow(Folder, fs::path(c.file).filename(), {{"gruen.png", 0x00FF00}}, c.player);
    }
    StartPlayerProgramWith({"-w", c.file});
    bool seen = false;
    bool standardWindow = false;
    const int status = Play([&] {
      if (PlayerProgramCentre() != c.colour || c.colour == 0) return;
      seen = true;
      TPlayerWindowForm* window = TPlayerWindowForm::Active();
      standardWindow = dynamic_cast<TStandardSlideShowPlayerWindowForm*>(window) != nullptr;
      EXPECT_FALSE(window->isFullScreen()) << "-w plays in a window";
      PostPlayerProgramKey(window, Qt::Key_Escape);
    });
    if (c.colour != 0) {
      EXPECT_EQ(status, PlayerProgramPlayed);
      EXPECT_TRUE(seen) << "the picture was not shown";
      EXPECT_TRUE(standardWindow);
      EXPECT_TRUE(Messages.empty()) << testing::PrintToString(Messages);
    } else {
      EXPECT_EQ(status, PlayerProgramShowFailed);
      EXPECT_EQ(Messages, std::vector<std::string>{c.message});
    }
    EXPECT_EQ(TPlayerWindowForm::Active(), nullptr);
    if (c.player != nullptr) {
      PluginRegistry->UnregisterPlugin(c.player);
      UnRegisterClass(c.player);
    }
  }

  // Without a show: how the program is used.
  Messages.clear();
  StartPlayerProgramWith({"-w"});
  EXPECT_EQ(RunPlayerProgram(), PlayerProgramUsage);
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_EQ(Messages[0].rfind("Aufruf: brisvue-player [-l<Sprache>] [-w] MONTRA", 0), 0u) << Messages[0];
}

TEST_F(PlayerProgramTest, TheStoryboardsSearchChoosesWhereTheShowGoesOn) {
  const std::string show = WritePlayerProgramShow(
      Folder, "urlaub.qelt", {{"strand.png", 0xFF0000}, {"berge.png", 0x00FF00}, {"leuchtturm.png", 0x0000FF}});
  StartPlayerProgramWith({show, "-w"});
  enum { Playing, Storyboard, Searching, Results, Chosen, Done } stage = Playing;
  const int status = Play([&] {
    QWidget* modal = QApplication::activeModalWidget();
    auto* storyboard = dynamic_cast<TSlideShowPlayerCatalogForm*>(modal);
    switch (stage) {
      case Playing:
        if (PlayerProgramCentre() != 0xFF0000) return;
        stage = Storyboard;
        PostPlayerProgramKey(TPlayerWindowForm::Active(), Qt::Key_A);
        return;
      case Storyboard:
        if (!storyboard || !storyboard->isVisible() || !storyboard->TreeControl) return;
        EXPECT_TRUE(TPlayerWindowForm::Active()->Player->Paused) << "the show waits while the storyboard is open";
        EXPECT_EQ(storyboard->SearchAction->text().toStdString(), "nach Objekten Suchen");
        // The first picture selected before the search, as after a click on it.
        storyboard->TreeControl->SelectObject(storyboard->SlideShow->Objects()->Items(0), false);
        stage = Searching;
        QMetaObject::invokeMethod(storyboard->SearchAction, &QAction::trigger, Qt::QueuedConnection);
        return;
      case Searching:
        if (auto* search = dynamic_cast<TSimpleSearchForm*>(modal)) {
          search->SearchWordEdit->setCurrentText("leuchtturm");
          stage = Results;
          QMetaObject::invokeMethod(search, [search] { search->OkClicked(); }, Qt::QueuedConnection);
        }
        return;
      case Results: {
        if (!storyboard) return;
        auto* results = dynamic_cast<TSearchResultsView*>(storyboard->ViewManager->FindView("TSearchResultsView"));
        if (!results || results->Tree->model()->rowCount() == 0) return;
        // The one hit, under its separator: chosen as the user clicks it.
        const QModelIndex separator = results->Tree->model()->index(0, 0);
        ASSERT_EQ(results->Tree->model()->rowCount(separator), 1);
        results->Tree->selectionModel()->setCurrentIndex(results->Tree->model()->index(0, 0, separator),
                                                          QItemSelectionModel::ClearAndSelect |
                                                              QItemSelectionModel::Rows);
        stage = Chosen;
        EXPECT_TRUE(storyboard->PlayAtAction->isEnabled()) << "the hit is selected in the storyboard";
        // The hit alone: whatever was selected before (the picture playing
        // when the storyboard opened) is not chosen with it.
        EXPECT_EQ(storyboard->TreeControl->GetSelectedCount(), 1);
        EXPECT_EQ(storyboard->TreeControl->GetFirstSelected(), storyboard->TreeControl->GetFocusedObject());
        QMetaObject::invokeMethod(storyboard->PlayAtAction, &QAction::trigger, Qt::QueuedConnection);
        return;
      }
      case Chosen:
        // The storyboard closed; the show goes on at the chosen picture.
        if (storyboard != nullptr || PlayerProgramCentre() != 0x0000FF) return;
        stage = Done;
        PostPlayerProgramKey(TPlayerWindowForm::Active(), Qt::Key_Escape);
        return;
      case Done:
        return;
    }
  });
  EXPECT_EQ(stage, Done);
  EXPECT_EQ(status, PlayerProgramPlayed);
  EXPECT_TRUE(Messages.empty()) << testing::PrintToString(Messages);
}

// The program's own player reads its pictures and drawings aside, as the
// program's start sets it up (the player's own tests switch that on
// themselves): for a show that names no player and one that names the
// standard player.
TEST_F(PlayerProgramTest, TheProgramsPlayerReadsItsPicturesAside) {
  const TClass* const playerClasses[] = {nullptr, ClassOf<TStandardSlideShowPlayer>()};
  for (const TClass* playerClass : playerClasses) {
    SCOPED_TRACE(playerClass ? "the standard player" : "no player named");
    const std::string show =
        WritePlayerProgramShow(Folder, "aside.qelt", {{"rot.png", 0xFF0000}}, playerClass, 60000, 1);
    StartPlayerProgramWith({show, "-w"});
    bool seen = false;
    const int status = Play([&] {
      TPlayerWindowForm* window = TPlayerWindowForm::Active();
      if (seen || window == nullptr || window->Player == nullptr || !window->isVisible()) return;
      seen = true;
      EXPECT_TRUE(window->Player->ReadsAside);
      PostPlayerProgramKey(window, Qt::Key_Escape);
    });
    EXPECT_TRUE(seen) << "no player window";
    EXPECT_EQ(status, PlayerProgramPlayed);
    EXPECT_TRUE(Messages.empty()) << testing::PrintToString(Messages);
  }
}

// Pictures a show names that are gone: the program says which, once, before
// the show plays (the first twenty names and how many more), and the show
// plays what it finds, also when it starts again.
TEST_F(PlayerProgramTest, TheFilesAShowCannotFindAreNamedOnce) {
  std::vector<std::pair<std::string, QRgb>> pictures{{"rot.png", 0xFF0000}};
  std::vector<std::string> gone;
  for (int i = 1; i <= 22; ++i) {
    const std::string name = "fehlt" + std::to_string(i) + ".png";
    pictures.push_back({name, 0x808080});
    gone.push_back(Folder / name);
    if (i == 11) pictures.push_back({"gruen.png", 0x00FF00});
  }
  const std::string show = WritePlayerProgramShow(Folder, "luecken.qelt", pictures, nullptr, 1000, 0);
  for (const std::string& file : gone) fs::remove(file);
  StartPlayerProgramWith({"-w", show});
  std::vector<QRgb> shown;
  const int status = Play([&] {
    // Whatever stands in for a missing picture is not looked at.
    const QRgb centre = PlayerProgramCentre();
    if ((centre != 0xFF0000 && centre != 0x00FF00) || (!shown.empty() && shown.back() == centre)) return;
    shown.push_back(centre);
    // Red, green, and red again: the show started over.
    if (shown.size() >= 3 && shown[shown.size() - 1] == 0xFF0000 && shown[shown.size() - 2] == 0x00FF00)
      PostPlayerProgramKey(TPlayerWindowForm::Active(), Qt::Key_Escape);
  });
  EXPECT_EQ(status, PlayerProgramPlayed);
  ASSERT_GE(shown.size(), 3u) << "the show did not start over";
  EXPECT_EQ(std::vector<QRgb>(shown.end() - 3, shown.end()), (std::vector<QRgb>{0xFF0000, 0x00FF00, 0xFF0000}));
  std::string expected = "Diese Dateien der Montra \"" + show + "\" wurden nicht gefunden:\n";
  for (std::size_t i = 0; i < 20; ++i) expected += "\n" + gone[i];
  expected += "\nund 2 weitere";
  EXPECT_EQ(Messages, std::vector<std::string>{expected});
}

}  // namespace

// Pictures of a show that are FIFOs (a name in a show can point anywhere):
// each kind's reader refuses them at once and the show goes on to the next
// picture. Opening one for reading waited for a writer for good.
TEST_F(PlayerProgramTest, PicturesThatAreFifosArePassedOverNotWaitedFor) {
  const std::vector<std::string> kinds{"jpg", "bmp", "png", "gif", "jp2", "wmf", "emf", "tif"};
  std::vector<std::pair<std::string, QRgb>> pictures;
  for (const std::string& kind : kinds) pictures.push_back({"fifo." + kind, 0xFF0000});
  pictures.push_back({"blau.png", 0x0000FF});
  const std::string show = WritePlayerProgramShow(Folder, "fifos.qelt", pictures);
  for (const std::string& kind : kinds) {
    fs::remove(Folder / ("fifo." + kind));
    ASSERT_EQ(::mkfifo((Folder / ("fifo." + kind)).c_str(), 0600), 0) << kind;
  }
  StartPlayerProgramWith({"-w", show});
  bool seen = false;
  const int status = Play([&] {
    if (PlayerProgramCentre() != 0x0000FF) return;
    seen = true;
    PostPlayerProgramKey(TPlayerWindowForm::Active(), Qt::Key_Escape);
  });
  EXPECT_TRUE(seen) << "the picture after the FIFOs was not shown";
  EXPECT_EQ(status, PlayerProgramPlayed);
}

// A show of two pictures of 2 s through the program's start, on the test
// clock, which moves on only while the player's window rests (nothing to
// do until a later time): the end comes in the step after the show's time,
// 4001 ms after its clock started, whether it closes the program, starts the show
// again or asks; not a rest of the loop later.
TEST_F(PlayerProgramTest, TheShowEndsAtItsEndWhetherItClosesStartsAgainOrAsks) {
  constexpr std::int64_t ClockStepMs = 10;
  struct Case {
    const char* Name;
    std::uint8_t EndAction;
  };
  for (const Case& c : {Case{"closes", 1}, Case{"starts again", 0}, Case{"asks", 2}}) {
    SCOPED_TRACE(c.Name);
    const std::string show = WritePlayerProgramShow(Folder, std::string(c.Name) + ".qelt",
                                                    {{"rot.png", 0xFF0000}, {"gruen.png", 0x00FF00}}, nullptr, 2000,
                                                    c.EndAction);
    StartPlayerProgramWith({"-w", show});
    std::int64_t started = -1, ended = -1, lastShowTime = 0;
    int ticks = 0;
    QTimer driver;
    driver.setInterval(5);
    QObject::connect(&driver, &QTimer::timeout, [&] {
      if (++ticks > 20000) {
        EndStuckPlayerProgram();
        return;
      }
      // The question: the end has come; answered "Beenden".
      if (auto* ask = dynamic_cast<TAskSlideShowEndForm*>(QApplication::activeModalWidget())) {
        if (ended < 0) ended = TickCountMs();
        ask->Button1->click();
        return;
      }
      TPlayerWindowForm* window = TPlayerWindowForm::Active();
      if (window == nullptr || window->Player == nullptr || window->FirstIdle) return;
      // The show's clock stands at 0 until the first picture is read (on a
      // worker) and then runs: the show's time counts from there.
      const std::int64_t showTime = window->Player->GetExactShowTime();
      if (started < 0 && showTime > 0) started = TickCountMs() - showTime;
      // The show started again; Escape ends it.
      if (showTime < lastShowTime && ended < 0) {
        ended = TickCountMs();
        PostPlayerProgramKey(window, Qt::Key_Escape);
      }
      lastShowTime = showTime;
      if (window->Resting()) AdvanceTestClock(ClockStepMs);
    });
    driver.start();
    const int status = PlayShowOfCommandLine();
    driver.stop();
    if (ended < 0) ended = TickCountMs();
    EXPECT_EQ(status, PlayerProgramPlayed);
    ASSERT_GE(started, 0) << "the show did not start";
    EXPECT_GE(ended - started, 4001);
    EXPECT_LE(ended - started, 4001 + 3 * ClockStepMs) << "the end came late";
    EXPECT_TRUE(Messages.empty()) << testing::PrintToString(Messages);
  }
}
