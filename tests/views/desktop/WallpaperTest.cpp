// The wallpaper settings (one bare byte after the base's data) and the
// wallpaper itself: the BMP file and the desktops' setters, with the desktop
// launcher replaced.
#include "views/FakeDesktopLauncher.h"
#include "views/SettingsTestTools.h"

#include "browser/mainwindow/BrowserCommandHooks.h"
#include "framework/InterfaceFactoryTools.h"
#include "framework/TempFolder.h"
#include "pictures/Bitmap32Imp.h"
#include "pictures/BmpFormat.h"
#include "slideshow/PicSlideShowObject.h"
#include "slideshow/SlideShow.h"
#include "slideshow/SlideShowObjectList.h"
#include "slideshow/SoundSlideShowObject.h"
#include "views/desktop/Wallpaper.h"

#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

using namespace viewstest;

TEST(WallpaperProperties, TheFlagIsOneBareByte) {
  TOwnedObject<TWallpaperProperties> settings(NewObject<TWallpaperProperties>());
  EXPECT_TRUE(settings->UpdateUserProfile);
  EXPECT_EQ(StoredForm(settings.get()), Bytes{1});
  settings->UpdateUserProfile = false;
  EXPECT_EQ(StoredForm(settings.get()), Bytes{0});

  struct Case {
    Bytes stored;
    bool loads;
    bool flag;
  };
  for (const Case& c : {Case{{0}, true, false}, Case{{1}, true, true}, Case{{2}, true, true},
                        Case{{0, 9, 9}, true, false}, Case{{}, false, true}}) {
    TOwnedObject<TWallpaperProperties> read(NewObject<TWallpaperProperties>());
    EXPECT_EQ(LoadStored(read.get(), c.stored), c.loads) << c.stored.size();
    EXPECT_EQ(read->UpdateUserProfile, c.flag) << c.stored.size();
  }
  std::string names;
  settings->GetEditorFrameClassNames(names);
  EXPECT_EQ(names, "");
}

TEST(WallpaperProperties, TheRegistryValueHoldsTheFlagWithoutASubChunk) {
  TScopedRegistryFolder folder;
  TWallpaperProperties* settings = GetWallpaperProperties();
  ASSERT_NE(settings, nullptr);
  RegisterWallpaperProperties();
  TPropertiesListItem* item = GetProgramProperties()->FindItemByClass(ClassOf<TWallpaperProperties>());
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->Properties, settings);
  EXPECT_EQ(item->Caption, "Grundeinstellungen");
  EXPECT_FALSE(item->OwnsProperties);

  settings->UpdateUserProfile = false;
  ASSERT_TRUE(SaveProgramPropertiesToRegistry());
  TRegistry registry;
  ASSERT_TRUE(registry.OpenKeyReadOnly(GetProgramPropertiesRegistryKey()));
  EXPECT_EQ(registry.ReadBinaryData("TWallpaperProperties"), Bytes{0});
  registry.CloseKey();

  settings->UpdateUserProfile = true;
  ASSERT_TRUE(LoadProgramPropertiesFromRegistry());
  EXPECT_FALSE(settings->UpdateUserProfile);
  settings->UpdateUserProfile = true;
}

namespace {

// A data folder whose name needs quoting, and the desktop the test names.
class WallpaperTest : public ::testing::Test {
protected:
  void SetUp() override {
    GetInterfaceFactory()->RegisterCreator(IIDOf<IBitmap32>(), IPtr<ICreator>(NewObject<TIBitmap32Creator>()).get(),
                                           HInstance());
    DataHome = Folder / "data it's \"odd\"";
    std::filesystem::create_directories(DataHome);
    Data = std::make_unique<TScopedEnvironment>("XDG_DATA_HOME", DataHome.c_str());
  }

  void TearDown() override { GetInterfaceFactory()->UnregisterInterface(IIDOf<IBitmap32>()); }

  void UseDesktop(const char* names) {
    Desktop.reset();
    Desktop = std::make_unique<TScopedEnvironment>("XDG_CURRENT_DESKTOP", names);
  }

  static void MakeSmall(TBitmap32& bitmap) {
    bitmap.SetSize(4, 3);
    bitmap.Clear(0xFF336699);
  }

  TTempFolder Folder;
  std::string DataHome;
  std::unique_ptr<TScopedEnvironment> Data;
  std::unique_ptr<TScopedEnvironment> Desktop;
  TFakeDesktopLauncher Launcher;
};

TEST_F(WallpaperTest, TheFileLiesInTheUsersDataFolder) {
  EXPECT_EQ(WallpaperFileName(), DataHome + "/Vantora/Brisvue/Vantora Brisvue Hintergrundbild.bmp");
  UseDesktop("GNOME");
  TBitmap32 bitmap;
  MakeSmall(bitmap);
  ASSERT_TRUE(SaveBitmapAsWallpaper(&bitmap));
  std::ifstream in(WallpaperFileName(), std::ios::binary);
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
  TBitmap32 read;
  ReadBmp(bytes, read);
  EXPECT_EQ(read.Width(), 4);
  EXPECT_EQ(read.Height(), 3);
  EXPECT_EQ(read.Pixel(3, 2), 0xFF336699u);
}

// Each desktop gets the picture through its own setter, with a file URI that
// cannot break the quoting around it; any other desktop gives False.
TEST_F(WallpaperTest, EachDesktopGetsItsOwnSetter) {
  const std::string uri =
      "file://" + DataHome.substr(0, DataHome.rfind('/')) +
      "/data%20it%27s%20%22odd%22/Vantora/Brisvue/Vantora%20Brisvue%20Hintergrundbild.bmp";
  const std::string quoted = "'" + uri + "'";
  using TArgv = TFakeDesktopLauncher::TArgv;
  TBitmap32 bitmap;
  MakeSmall(bitmap);

  UseDesktop("ubuntu:GNOME");
  EXPECT_TRUE(SaveBitmapAsWallpaper(&bitmap));
  EXPECT_EQ(Launcher.Runs,
            (std::vector<TArgv>{{"gsettings", "set", "org.gnome.desktop.background", "picture-uri", quoted},
                                {"gsettings", "set", "org.gnome.desktop.background", "picture-uri-dark", quoted}}));

  // Without the dark key (before GNOME 42) the light one still counts; a
  // failing light one does not.
  Launcher.Runs.clear();
  Launcher.RunAnswer = [](const TArgv& argv) { return TProgramResult{argv[3] == "picture-uri" ? 0 : 1, {}}; };
  EXPECT_TRUE(SaveBitmapAsWallpaper(&bitmap));
  Launcher.RunAnswer = [](const TArgv&) { return TProgramResult{1, {}}; };
  EXPECT_FALSE(SaveBitmapAsWallpaper(&bitmap));
  EXPECT_EQ(Launcher.Runs.size(), 3u);

  // XFCE: every backdrop's last image, as a plain path.
  UseDesktop("XFCE");
  Launcher.Runs.clear();
  Launcher.RunAnswer = [](const TArgv& argv) {
    return TProgramResult{0, argv.back() == "-l" ? "/backdrop/screen0/monitor0/workspace0/last-image\n"
                                                   "/backdrop/screen0/monitor0/workspace0/image-style\n"
                                                   "/backdrop/screen0/monitorHDMI-1/workspace0/last-image\n"
                                                 : ""};
  };
  EXPECT_TRUE(SaveBitmapAsWallpaper(&bitmap));
  const std::string file = WallpaperFileName();
  EXPECT_EQ(Launcher.Runs,
            (std::vector<TArgv>{
                {"xfconf-query", "-c", "xfce4-desktop", "-l"},
                {"xfconf-query", "-c", "xfce4-desktop", "-p", "/backdrop/screen0/monitor0/workspace0/last-image", "-s",
                 file},
                {"xfconf-query", "-c", "xfce4-desktop", "-p", "/backdrop/screen0/monitorHDMI-1/workspace0/last-image",
                 "-s", file}}));
  // No backdrop to set is no success.
  Launcher.RunAnswer = [](const TArgv&) { return TProgramResult{0, "/general/version\n"}; };
  EXPECT_FALSE(SaveBitmapAsWallpaper(&bitmap));

  // Plasma: its shell's script call, the URI inside a string literal.
  UseDesktop("KDE");
  Launcher.Runs.clear();
  EXPECT_TRUE(SaveBitmapAsWallpaper(&bitmap));
  ASSERT_EQ(Launcher.BusCalls.size(), 1u);
  const TSessionBusCall& call = Launcher.BusCalls[0];
  EXPECT_EQ(call.Service, "org.kde.plasmashell");
  EXPECT_EQ(call.Path, "/PlasmaShell");
  EXPECT_EQ(call.Interface, "org.kde.PlasmaShell");
  EXPECT_EQ(call.Method, "evaluateScript");
  ASSERT_EQ(call.Arguments.size(), 1u);
  EXPECT_NE(call.Arguments[0].find("d.writeConfig(\"Image\", \"" + uri + "\");"), std::string::npos)
      << call.Arguments[0];
  Launcher.BusAnswer = false;
  EXPECT_FALSE(SaveBitmapAsWallpaper(&bitmap));

  for (const char* other : {"LXQt", "", "X-Cinnamon"}) {
    UseDesktop(other);
    EXPECT_FALSE(SaveBitmapAsWallpaper(&bitmap)) << other;
  }
  UseDesktop(nullptr);
  EXPECT_FALSE(SaveBitmapAsWallpaper(&bitmap));
  EXPECT_TRUE(Launcher.Runs.empty());
  EXPECT_EQ(Launcher.BusCalls.size(), 2u);
}

// The picture is written also where it cannot be set; the caller learns
// which of the two kept it from the desktop, and the user where it lies.
TEST_F(WallpaperTest, APictureWrittenButNotSetSaysWhyAndWhere) {
  TBitmap32 bitmap;
  MakeSmall(bitmap);
  UseDesktop("LXQt");
  EXPECT_EQ(WriteBitmapAsWallpaper(&bitmap), wrNoSetter);
  EXPECT_TRUE(std::filesystem::is_regular_file(WallpaperFileName()));
  UseDesktop("GNOME");
  Launcher.RunAnswer = [](const TFakeDesktopLauncher::TArgv&) { return TProgramResult{1, {}}; };
  EXPECT_EQ(WriteBitmapAsWallpaper(&bitmap), wrSetterFailed);
  for (const TWallpaperResult result : {wrNoSetter, wrSetterFailed}) {
    const std::string text = WallpaperNotSetText(result);
    EXPECT_NE(text.find("\n" + WallpaperFileName() + "\n"), std::string::npos) << text;
  }
  EXPECT_NE(WallpaperNotSetText(wrNoSetter), WallpaperNotSetText(wrSetterFailed));
}

// A data folder that cannot be made gives no file and no wallpaper.
TEST_F(WallpaperTest, NoDataFolderGivesFalse) {
  UseDesktop("GNOME");
  const std::string blocker = Folder.Write("not a folder");
  TScopedEnvironment data("XDG_DATA_HOME", blocker.c_str());
  TBitmap32 bitmap;
  MakeSmall(bitmap);
  EXPECT_FALSE(SaveBitmapAsWallpaper(&bitmap));
  EXPECT_TRUE(Launcher.Runs.empty());
}

// A picture object is drawn at the screen's size, its relative file found
// beside its slideshow; a sound gives False without writing anything.
TEST_F(WallpaperTest, APictureObjectBecomesTheWallpaperASoundDoesNot) {
  UseDesktop("GNOME");
  QImage image(40, 30, QImage::Format_RGB32);
  image.fill(QColor(200, 20, 20));
  std::filesystem::create_directories(Folder / "shows");
  ASSERT_TRUE(image.save(QString::fromStdString(Folder / "shows/pic.png")));
  TOwnedObject<TSlideShow> show(NewObject<TSlideShow>());
  show->SetFileName(Folder / "shows/show.qelt");
  auto* picture = NewObject<TPicSlideShowObject>();
  picture->SetFileName("pic.png");
  show->Objects()->Add(picture);
  auto* sound = NewObject<TSoundSlideShowObject>();
  sound->SetFileName(Folder / "shows/pic.png");
  show->Objects()->Add(sound);

  EXPECT_FALSE(SetObjectAsWallpaper(sound));
  EXPECT_FALSE(std::filesystem::exists(WallpaperFileName()));
  EXPECT_TRUE(Launcher.Runs.empty());

  // The browser's command reaches the same.
  ASSERT_TRUE(BrowserCommandHooks().SetObjectAsWallpaper);
  ASSERT_TRUE(BrowserCommandHooks().SetObjectAsWallpaper(picture));
  std::ifstream in(WallpaperFileName(), std::ios::binary);
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
  TBitmap32 read;
  ReadBmp(bytes, read);
  const QScreen* screen = QGuiApplication::primaryScreen();
  ASSERT_NE(screen, nullptr);
  const QSize size = screen->geometry().size() * screen->devicePixelRatio();
  EXPECT_EQ(read.Width(), size.width());
  EXPECT_EQ(read.Height(), size.height());
  EXPECT_EQ(read.Pixel(size.width() / 2, size.height() / 2) & 0xFFFFFFu, 0xC81414u);
  EXPECT_EQ(Launcher.Runs.size(), 2u);
  // The object itself is untouched: a copy was drawn.
  EXPECT_EQ(picture->GetOwnerList(), show->Objects());
  EXPECT_EQ(show->Objects()->GetCount(), 2);
}

// The real launcher without a session bus: the call fails, nothing hangs.
TEST(DesktopLauncher, ASessionBusCallFailsCleanlyWithoutABus) {
  TScopedEnvironment noBus("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/brisvue-test-bus");
  TScopedEnvironment noDisplay("DISPLAY", nullptr);
  EXPECT_FALSE(DefaultDesktopLauncher().CallSessionBus(
      {"org.kde.plasmashell", "/PlasmaShell", "org.kde.PlasmaShell", "evaluateScript", {"1"}}));
  // A program that is not there is an exit code of -1, not an exception.
  EXPECT_EQ(DefaultDesktopLauncher().Run({"/nonexistent/brisvue-tool"}).ExitCode, -1);
  const TProgramResult echo = DefaultDesktopLauncher().Run({"sh", "-c", "printf '%s' \"$1\"; exit 3", "sh", "a b"});
  EXPECT_EQ(echo.ExitCode, 3);
  EXPECT_EQ(echo.Output, "a b");
}

}  // namespace
