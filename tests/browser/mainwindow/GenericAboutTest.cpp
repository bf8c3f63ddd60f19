/*
 * Tests the about box and its parts: labels, second button, place over the main window, logo,
 * fading out and the link label. Most dialog tests go through ShowAboutDialog with a fake
 * application's details. A runner set beforehand takes the place of the modal loop, shows the
 * form, lets the test look at it and hides it again. The runner, the program folder and the
 * handlers for messages and addresses are global and are put back after use, while the
 * computations for logo and fading are tested directly without a dialog.
 */
#include "browser/mainwindow/frmGenericAbout.h"
#include "browser/services/HostServices.h"
#include "browser/widgets/URL.h"
#include "framework/GlobalPaths.h"
#include "framework/InterfaceImp.h"
#include "framework/ui/MessageBoxes.h"
#include "framework/vcl/Bitmap.h"
#include "platform/Clock.h"

#include <QAction>
#include <QLabel>
#include <QMainWindow>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Answers with fixed texts that differ from getter to getter. "3", "3.1" and "3.1b", for instance,
// let a label's text show which version the dialog asked for.
class TFakeApplicationInfo : public TInterfaceImp, public IApplicationInfo {
  BV_CLASS(TFakeApplicationInfo, TInterfaceImp)
  BV_INTERFACES(TInterfaceImp, IApplicationInfo)
public:
  std::string GetCompanyName() override { return "Maker"; }
  std::string GetProductName() override { return "Produkt"; }
  std::string GetCopyright() override { return "(c) 2026 Maker & Co"; }
  std::string GetHomepageURL() override { return "https://produkt.example/start"; }
  std::string GetHomepageHost() override { return "produkt.example"; }
  std::string GetMajorVersion() override { return "3"; }
  std::string GetMainVersion() override { return "3.1"; }
  std::string GetVersionSuffix() override { return "b"; }
  std::string GetVersion() override { return "3.1b"; }
  std::string GetRegistryKey() override { return {}; }
  std::string GetDataSubPath() override { return {}; }
  void CheckTempFolder() override {}
  std::string GetHelpFile() override { return {}; }
  std::string GetProductPictureFile() override { return PictureFile; }
  std::string GetProductFolderName() override { return {}; }
  std::string GetContactAddress() override { return {}; }
  std::string GetPluginFolder() override { return {}; }

  // The one answer a test may change. It is a bare file name, and the tests place the file in
  // ProgramFolder.
  std::string PictureFile = "Brisvue.jpg";
};

// Writes a bitmap of the size as the product picture into folder.
void WritePicture(const fs::path& file, int width, int height) {
  // Nothing is painted into the bitmap, since the tests look only at the size the logo ends up
  // with.
  std::unique_ptr<TBitmap> bitmap(NewObject<TBitmap>());
  bitmap->SetPixelFormat(pf24bit);
  bitmap->SetSize(width, height);
  bitmap->SaveToFile(file.string());
}

class GenericAboutTest : public ::testing::Test {
protected:
  void SetUp() override {
    Info = MakeRef<TFakeApplicationInfo>();
    SavedProgramFolder = ProgramFolder;
    // The process number keeps test processes that run at the same time out of each other's
    // folder.
    Folder = fs::temp_directory_path() / ("bv-about-" + std::to_string(::getpid()));
    fs::create_directories(Folder);
    ProgramFolder = Folder.string() + "/";
  }
  void TearDown() override {
    // The runner refers to variables of a test that has ended, so it must not stay set.
    SetAboutDialogRunner(nullptr);
    ProgramFolder = SavedProgramFolder;
    std::error_code error;
    // With the error code, a folder that cannot be removed does not throw and so does not fail the
    // test.
    fs::remove_all(Folder, error);
  }

  // Shows the dialog through the entry point; check runs while it shows.
  void Show(QAction* action, std::int32_t flags, const std::function<void(Tfrm_GenericAbout&)>& check,
            const std::string& resourceName = {}) {
    int runs = 0;
    SetAboutDialogRunner([&](Tfrm_GenericAbout& form) {
      ++runs;
      form.show();  // fills the dialog as its modal loop would
      check(form);
      form.hide();
    });
    // The call returns after the runner has finished. Exactly one run shows that check really took
    // place, and afterwards no dialog may be registered as showing.
    ShowAboutDialog(Info.get(), resourceName, action, flags);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(ShowingAboutDialog(), nullptr);
  }

  IPtr<TFakeApplicationInfo> Info;
  std::string SavedProgramFolder;
  fs::path Folder;
};

TEST_F(GenericAboutTest, LabelsShowTheApplicationInformation) {
  Show(nullptr, 0, [](Tfrm_GenericAbout& form) {
    EXPECT_EQ(form.windowTitle().toStdString(), "Info über ...");
    // The title is the product name alone, without version.
    EXPECT_EQ(form.ApplicationTitleLabel->text().toStdString(), "Produkt");
    EXPECT_EQ(form.VersionLabel->text().toStdString(), "Version 3.1b");
    EXPECT_EQ(form.CopyrightLabel->text().toStdString(), "(c) 2026 Maker & Co");
    // The label shows the host alone, while the address behind it is the complete one.
    EXPECT_EQ(form.URL->text().toStdString(), "produkt.example");
    EXPECT_EQ(form.URL->GetURL(), "https://produkt.example/start");
    EXPECT_EQ(form.size(), QSize(340, 409));
  });
}

TEST_F(GenericAboutTest, OneDialogAtATime) {
  QAction other(QStringLiteral("Anders"));
  int inner = 0;
  Show(nullptr, 0, [&](Tfrm_GenericAbout& form) {
    ASSERT_EQ(ShowingAboutDialog(), &form);
    // A second request while it shows only raises it: its arguments are ignored.
    SetAboutDialogRunner([&](Tfrm_GenericAbout&) { ++inner; });
    // Each argument differs from those of the first call, so any that were taken over would show
    // in the checks below. No application details are passed either, so the request cannot rely on
    // them.
    ShowAboutDialog(nullptr, "Anderes", &other, AboutShowCreditsButton);
    EXPECT_EQ(form.GetFlags(), 0);
    EXPECT_EQ(form.GetAction(), nullptr);
    EXPECT_EQ(form.GetResourceName(), "");
    EXPECT_TRUE(form.ActionButton->isHidden());
  });
  // The replacement runner was never called, so no second dialog was run.
  EXPECT_EQ(inner, 0);
}

TEST_F(GenericAboutTest, SecondButtonShowsWithAnActionOrTheCreditsFlag) {
  QAction action(QStringLiteral("Registrieren ..."));
  int triggered = 0;
  QObject::connect(&action, &QAction::triggered, [&] { ++triggered; });
  struct Case {
    const char* name;
    QAction* action;
    std::int32_t flags;
    bool visible;
    std::string caption;
  };
  // The button keeps the credits caption while it is hidden. An action of its own makes it visible
  // without the flag and supplies the caption, and a flag bit other than the credits one changes
  // nothing.
  const Case cases[] = {
      {"neither", nullptr, 0, false, "Weitere Credits ..."},
      {"credits flag", nullptr, AboutShowCreditsButton, true, "Weitere Credits ..."},
      {"other flag bits only", nullptr, 2, false, "Weitere Credits ..."},
      {"own action", &action, 0, true, "Registrieren ..."},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    Show(test.action, test.flags, [&](Tfrm_GenericAbout& form) {
      EXPECT_EQ(!form.ActionButton->isHidden(), test.visible);
      EXPECT_EQ(form.ActionButton->text().toStdString(), test.caption);
    });
  }

  // The button runs the caller's action, not the credits.
  std::string boxText;
  TMessageBoxHandler previousBox = SetMessageBoxHandler([&](const std::string& text, TMsgDlgType, TMsgDlgButtons) {
    boxText = text;
    return mrOk;
  });
  // The action is triggered once and no box appears. The same click without an action, below,
  // opens the credits instead.
  Show(&action, 0, [](Tfrm_GenericAbout& form) { form.ActionButton->click(); });
  EXPECT_EQ(triggered, 1);
  EXPECT_EQ(boxText, "");
  Show(nullptr, AboutShowCreditsButton, [](Tfrm_GenericAbout& form) { form.ActionButton->click(); });
  SetMessageBoxHandler(previousBox);
  // Searching backwards from position 0 can match only at the start, so a result of 0 means that
  // the text begins with these lines. What follows them is left open here.
  EXPECT_EQ(boxText.rfind("Produkt 3.1b - (c) 2026 Maker & Co\n\nDieses Programm verwendet folgende Technologien:\n\n", 0),
            0u)
      << boxText;
  // Every outside library the program links is named.
  for (const char* library : {"Qt", "libjpeg-turbo", "LibTIFF", "zlib", "Fontconfig", "libbacktrace", "FFmpeg"})
    EXPECT_NE(boxText.find(std::string("\n") + library + " "), std::string::npos) << library;
}

// The box opens over the main window wherever that stands, and stays on the
// screen when the main window reaches past its edge.
TEST_F(GenericAboutTest, OpensOverTheMainWindow) {
  // Has its counterpart in FinalizeHostServices at the end of the test.
  InitializeHostServices();
  // Held by pointer, because the last part of the test destroys the window while the dialog is
  // showing.
  auto main = std::make_unique<QMainWindow>();
  const QRect area = main->screen()->availableGeometry();
  // Larger than the dialog's 340 × 409 by 160 and 41 pixels, so the dialog can lie completely
  // inside the window.
  const QSize size(500, 450);
  struct Case {
    const char* name;
    QPoint at;
  };
  // The last position starts 200 pixels before the right edge. At a width of 500, about 300 pixels
  // of the window lie beyond the available area.
  const Case cases[] = {
      {"top left", area.topLeft() + QPoint(10, 10)},
      {"bottom right", area.bottomRight() - QPoint(size.width() + 10, size.height() + 10)},
      {"past the right edge", QPoint(area.right() - 200, area.top() + 20)},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    main->setGeometry(QRect(test.at, size));
    main->show();
    Show(nullptr, 0, [&](Tfrm_GenericAbout& form) {
      EXPECT_EQ(form.parentWidget(), main.get());
      const QRect box = form.frameGeometry();
      const QRect owner = main->frameGeometry();
      // Qt keeps the client area on the screen; the frame may reach past by a border.
      EXPECT_TRUE(area.contains(form.geometry()));
      // When the whole main window is on the screen, the box must lie inside it and be centred.
      // Otherwise centring could push the box off the screen, so it need only overlap the window.
      if (area.contains(owner)) {
        EXPECT_TRUE(owner.contains(box));
        // Floating-point centres avoid rounding to whole pixels. An odd difference in width and
        // one in height move the centre by half a pixel each, 0.5 + 0.5 = 1.0 together.
        EXPECT_LE((QRectF(box).center() - QRectF(owner).center()).manhattanLength(), 1.0);
      } else {
        EXPECT_TRUE(owner.intersects(box));
      }
    });
  }

  // Should the main window go while the box shows, the box goes with it and
  // is freed once.
  SetAboutDialogRunner([&](Tfrm_GenericAbout& form) {
    form.show();
    // The dialog is a child of the main window and is destroyed with it, so form must not be
    // touched after this. That is why the runner is set directly here: Show would still call
    // hide().
    main.reset();
  });
  ShowAboutDialog(Info.get(), {}, nullptr, 0);
  EXPECT_EQ(ShowingAboutDialog(), nullptr);
  FinalizeHostServices();
}

TEST_F(GenericAboutTest, ButtonsAreCentredAloneOrAsAPair) {
  Show(nullptr, AboutShowCreditsButton, [](Tfrm_GenericAbout& form) {
    // Which of the two buttons stands on the left is not prescribed. They are sorted by position
    // before the gap and the margins are measured.
    QPushButton* left = form.ActionButton->x() < form.OKButton->x() ? form.ActionButton : form.OKButton;
    QPushButton* right = left == form.ActionButton ? form.OKButton : form.ActionButton;
    const int gap = right->x() - (left->x() + left->width());
    EXPECT_GT(gap, 0);
    const int leftMargin = left->x();
    const int rightMargin = form.BottomPanel->width() - (right->x() + right->width());
    // When the space left over is odd, the margins cannot be equal, so a difference of one pixel
    // is allowed.
    EXPECT_LE(std::abs(leftMargin - rightMargin), 1);
  });
  Show(nullptr, 0, [](Tfrm_GenericAbout& form) {
    const int leftMargin = form.OKButton->x();
    const int rightMargin = form.BottomPanel->width() - (form.OKButton->x() + form.OKButton->width());
    EXPECT_LE(std::abs(leftMargin - rightMargin), 1);
  });
}

TEST_F(GenericAboutTest, LogoIsTheProductPictureFittedIntoItsPlace) {
  // A wide picture fills the width of the 300 × 225 place.
  Info->PictureFile = "logo.bmp";
  // The width limits: 300 / 480 = 0.625, and 300 × 0.625 = 187.5 gives the expected height of 188.
  WritePicture(Folder / "logo.bmp", 480, 300);
  Show(nullptr, 0, [](Tfrm_GenericAbout& form) {
    const QPixmap logo = form.LogoImage->pixmap();
    ASSERT_FALSE(logo.isNull());
    EXPECT_EQ(logo.size(), QSize(300, 188));
  });

  // A JPEG photo (100 × 78), as the program ships its picture: the height limits.
  const fs::path photos = fs::path(BRISVUE_CORPORA_DIR) / "exif-samples" / "jpg";
  if (!fs::exists(photos / "Kodak_CX7530.jpg")) GTEST_SKIP() << "the test corpora are missing: " << photos;
  ProgramFolder = photos.string() + "/";
  Info->PictureFile = "Kodak_CX7530.jpg";
  Show(nullptr, 0, [](Tfrm_GenericAbout& form) {
    const QPixmap logo = form.LogoImage->pixmap();
    ASSERT_FALSE(logo.isNull());
    // Filling the width would need a height of 234, more than the 225 there are. The height gives
    // the scale instead: 100 × 225 / 78 = 288.5, cut to 288 in the expected size.
    EXPECT_EQ(logo.size(), QSize(288, 225));
  });
}

TEST_F(GenericAboutTest, UnloadableLogoLeavesThePlaceEmpty) {
  { std::ofstream(Folder / "broken.jpg") << "no picture at all"; }
  // A file that is no picture, one that does not exist and no name at all. In each case the dialog
  // must still open and fill in its title.
  for (const char* file : {"broken.jpg", "missing.jpg", ""}) {
    SCOPED_TRACE(file);
    Info->PictureFile = file;
    Show(
        nullptr, 0,
        [](Tfrm_GenericAbout& form) {
          EXPECT_TRUE(form.LogoImage->pixmap().isNull());
          EXPECT_EQ(form.ApplicationTitleLabel->text().toStdString(), "Produkt");
        },
        "NoSuchLogo");
  }
}

TEST(GenericAboutLogoTest, EnglishTriesTheSuffixedResourceFirst) {
  struct Case {
    const char* name;
    std::int32_t language;
    std::vector<std::string> expected;
  };
  // The numbers are the primary language identifiers of Windows. Only English puts a suffixed name
  // in front, and the plain name remains as the second choice.
  const Case cases[] = {
      {"English", 9, {"Logo_EN", "Logo"}},
      {"German", 7, {"Logo"}},
      {"French", 12, {"Logo"}},
  };
  for (const Case& test : cases) EXPECT_EQ(LogoResourceCandidates("Logo", test.language), test.expected) << test.name;
  // Without a name there is nothing to try, not even a bare suffix for English.
  EXPECT_TRUE(LogoResourceCandidates("", 9).empty());
}

TEST(GenericAboutLogoTest, FitKeepsTheAspectAndCentres) {
  struct Case {
    int pictureWidth, pictureHeight;
    int left, top, width, height;
  };
  // Sizes are rounded and offsets cut to whole pixels. 480 × 300 becomes 187.5, so 188 high, with
  // (225 - 188) / 2 = 18.5, so 18 above it. For 100 × 200 the width is 112.5, so 113, and the left
  // offset 93. The sliver's height of 0.03 is raised to 1.
  const Case cases[] = {
      {480, 300, 0, 18, 300, 188},   // wide: limited by the width
      {100, 200, 93, 0, 113, 225},   // tall: limited by the height
      {300, 225, 0, 0, 300, 225},    // same aspect: the whole place
      {4, 3, 0, 0, 300, 225},        // small pictures are enlarged
      {10000, 1, 0, 112, 300, 1},    // a sliver keeps one row
      {0, 10, 0, 0, 0, 0},           // empty picture: nothing
  };
  for (const Case& test : cases) {
    const TLogoPlacement place = FitLogo(test.pictureWidth, test.pictureHeight, 300, 225);
    EXPECT_EQ((std::vector<int>{place.Left, place.Top, place.Width, place.Height}),
              (std::vector<int>{test.left, test.top, test.width, test.height}))
        << test.pictureWidth << " x " << test.pictureHeight;
  }
}

TEST(GenericAboutFadeTest, AlphaFallsLinearlyAndIsClamped) {
  struct Case {
    std::int64_t elapsed;
    std::int32_t alpha;
  };
  // The fade lasts 500 ms: alpha is 255 × (500 - elapsed) / 500, rounded. After 1 ms that is
  // 254.49, so 254, and after 250 ms 127.5, so 128. Times before the start count as 0 ms and times
  // after the end stay at 0.
  const Case cases[] = {{-20, 255}, {0, 255}, {1, 254}, {250, 128}, {499, 1}, {500, 0}, {5000, 0}};
  for (const Case& test : cases) EXPECT_EQ(FadeOutAlpha(test.elapsed), test.alpha) << test.elapsed;
}

TEST(GenericAboutFadeTest, FadeStepsOnTheProgramClockUntilClear) {
  Tfrm_GenericAbout form;
  // The clock stands still from here on and moves only when the callback advances it, so the steps
  // do not depend on the speed of the machine.
  SetTestClock(1000);
  std::vector<int> alphas;
  // The callback takes the opacity set for the current step and then moves the clock on by 150 ms.
  // Without that advance the elapsed time would stay at 0 and the fade would not reach its end.
  form.FadeOut([&] {
    alphas.push_back(static_cast<int>(std::lround(form.windowOpacity() * 255)));
    AdvanceTestClock(150);
  });
  ClearTestClock();
  // Steps at 0, 150, 300 and 450 ms pump; the last step, capped at 500 ms, ends clear.
  // The window keeps its opacity in whole steps of 1/255.
  const std::vector<int> expected{255, 179, 102, 26};
  // Four calls: at 150 ms 255 × 350 / 500 = 178.5, at 300 ms 102 and at 450 ms 25.5. The next
  // reading, 600 ms, is past the end, so the callback is not called again. The sizes must agree
  // before the loop indexes both lists.
  ASSERT_EQ(alphas.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(alphas[i], expected[i], 1) << i;
  EXPECT_NEAR(form.windowOpacity(), 0.0, 1.0 / 255);
}

TEST(URLTest, ClickOpensTheAddress) {
  std::vector<std::string> opened;
  TOpenUrlHandler previous = SetOpenUrlHandler([&](const std::string& url) {
    opened.push_back(url);
    return true;
  });
  TURL label;
  label.resize(100, 20);
  EXPECT_TRUE(label.font().underline());
  EXPECT_EQ(label.palette().color(QPalette::WindowText), QColor(0x80, 0, 0));
  EXPECT_EQ(label.cursor().shape(), Qt::PointingHandCursor);
  QTest::mouseClick(&label, Qt::LeftButton);  // no address yet: nothing opens
  // The space has to reach the handler as it is, so the label passes the address on without
  // encoding it.
  label.SetURL("https://example.org/a b");
  QTest::mouseClick(&label, Qt::LeftButton);
  // Must open nothing. The single expected entry covers this click and the one made before an
  // address was set.
  QTest::mouseClick(&label, Qt::RightButton);
  // Put back before the comparison, because the handler refers to the local list.
  SetOpenUrlHandler(previous);
  EXPECT_EQ(opened, std::vector<std::string>{"https://example.org/a b"});
}

}  // namespace
