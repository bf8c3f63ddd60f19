// Commands of the main window as the user meets them after the program's
// start: help (F1 and the options dialog's button), the wallpaper on a
// desktop the program cannot set it on, the mail without a mail program, and
// the options dialog, whose texts show whole with the fonts Linux has and
// whose sound page names the outputs there are.
#include "browser/StartFixture.h"
#include "tests/RecordingXdgOpen.h"
#include "tests/framework/ui/ModalDialogDriver.h"
#include "tests/views/FakeDesktopLauncher.h"

#include "browser/catalog/BrowserCatalogViewUnit.h"
#include "browser/mainwindow/MainUnit.h"
#include "framework/AfterInitializationInt.h"
#include "framework/GlobalPaths.h"
#include "framework/ui/MessageBoxes.h"
#include "framework/ui/PropertyEditorFrame.h"
#include "slideshow/SlideShow.h"
#include "slideshow/SlideShowObjectList.h"
#include "views/desktop/Wallpaper.h"
#include "views/options/ProgramOptions.h"
#include "views/options/PropertiesListFrameUnit.h"
#include "views/options/SoundSystemPropertyEditorFrameUnit.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTreeView>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using start_fixture::WaitFor;

namespace {

class MainWindowCommandsTest : public StartFixture {
protected:
  void SetUp() override {
    StartFixture::SetUp();
    // What the program's start runs once its units are up: among others the
    // settings of the sound, the wallpaper and the update check join the
    // program's settings, and so the options dialog.
    GetAfterInitialization()->Execute(true);
    SetMessageBoxHandler([this](const std::string& text, TMsgDlgType, TMsgDlgButtons) {
      Messages.push_back(text);
      return mrOk;
    });
  }
  void TearDown() override {
    SetMessageBoxHandler({});
    StartFixture::TearDown();
  }

  bool Start(TMainForm& form) {
    StartWith({"brisvue", Pictures.string()});
    form.UserViewsFolderOverride = (Root / "data/views/").string();
    form.resize(1000, 720);
    form.show();
    return WaitFor([&] { return !form.IsFormCreated(); });
  }

  std::vector<std::string> Messages;
};

// Where the widget's text does not show whole: it is wider (or, wrapped,
// taller) than the room it has, or it reaches out of a widget it lies in.
std::string ClippedText(QWidget* widget, QWidget* top) {
  QString text;
  int needWidth = 0;
  int needHeight = 0;
  if (auto* label = qobject_cast<QLabel*>(widget)) {
    text = label->text();
    if (text.isEmpty() || label->pixmap().isNull() == false) return {};
    const QMargins m = label->contentsMargins();
    if (label->wordWrap())
      needHeight = label->heightForWidth(label->width());
    else
      needWidth = label->fontMetrics().horizontalAdvance(text) + m.left() + m.right() + 2 * label->margin();
  } else if (qobject_cast<QCheckBox*>(widget) || qobject_cast<QRadioButton*>(widget) ||
             qobject_cast<QPushButton*>(widget)) {
    text = static_cast<QAbstractButton*>(widget)->text();
    needWidth = widget->sizeHint().width();
  } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
    text = group->title();
    needWidth = group->fontMetrics().horizontalAdvance(text) + 16;
  } else {
    return {};
  }
  if (text.isEmpty()) return {};
  const std::string name = "\"" + text.toStdString() + "\"";
  if (widget->width() < needWidth)
    return name + " needs " + std::to_string(needWidth) + " pixels, has " + std::to_string(widget->width());
  if (widget->height() < needHeight)
    return name + " needs " + std::to_string(needHeight) + " pixels high, has " + std::to_string(widget->height());
  for (QWidget* outer = widget->parentWidget(); outer && outer != top->parentWidget(); outer = outer->parentWidget()) {
    const QRect inOuter(widget->mapTo(outer, QPoint(0, 0)), widget->size());
    if (!outer->rect().contains(inOuter))
      return name + " reaches out of " + outer->metaObject()->className() + " " + outer->objectName().toStdString();
  }
  return {};
}

}  // namespace

// "Hilfe" (F1) and the options dialog's "Hilfe": the help file through the
// desktop when it is there, else the note that there is none.
TEST_F(MainWindowCommandsTest, HelpShowsTheHelpFileOrSaysThereIsNone) {
  TMainForm form;
  ASSERT_TRUE(Start(form));
  ASSERT_TRUE(form.HelpContentAction->isEnabled());
  EXPECT_EQ(form.HelpContentAction->shortcut(), QKeySequence(Qt::Key_F1));

  form.HelpContentAction->trigger();
  EXPECT_EQ(Messages, std::vector<std::string>{"Keine Hilfe verfügbar"});

  Messages.clear();
  {
    TModalDialogDriver<TProgramOptionsForm> driver([&](TProgramOptionsForm& dialog) {
      ASSERT_TRUE(dialog.BitBtn3->isEnabled());
      dialog.BitBtn3->click();
    });
    form.ProgrammOptionenAction->trigger();
    EXPECT_TRUE(driver.Shown());
  }
  EXPECT_EQ(Messages, std::vector<std::string>{"Keine Hilfe verfügbar"});

  // With a help file beside the program, the desktop shows it.
  const std::string helpFile = ProgramFolder + "brisvue_de.chm";
  std::ofstream(helpFile) << "ITSF";
  TRecordingXdgOpen desktop;
  ASSERT_TRUE(desktop.IsValid());
  Messages.clear();
  form.HelpContentAction->trigger();
  desktop.WaitUntilAllFinished();
  EXPECT_EQ(desktop.Recorded(), (std::vector<std::string>{"1", helpFile}));
  EXPECT_TRUE(Messages.empty());
  // A desktop without a viewer for it: no help after all.
  ASSERT_TRUE(desktop.WriteScript("exit 3"));
  form.HelpContentAction->trigger();
  desktop.WaitUntilAllFinished();
  EXPECT_EQ(Messages, std::vector<std::string>{"Keine Hilfe verfügbar"});
  form.close();
}

// The wallpaper command names what it does, and on a desktop whose setter
// the program does not know it says so and where the picture lies.
TEST_F(MainWindowCommandsTest, TheWallpaperOnAnUnknownDesktopSaysWhereThePictureIs) {
  viewstest::TScopedEnvironment desktop("XDG_CURRENT_DESKTOP", "LXQt");
  TFakeDesktopLauncher launcher;
  TMainForm form;
  ASSERT_TRUE(Start(form));
  EXPECT_EQ(form.Action1->text().toStdString().find("Windows"), std::string::npos) << form.Action1->text().toStdString();
  EXPECT_EQ(form.Action1->toolTip().toStdString().find("Windows"), std::string::npos);
  ASSERT_TRUE(WaitFor([&] { return AllThumbnailsDone(form, 4); }));
  TBrowserMainApplication* app = form.GetBrowserApplication();
  app->SetFocusedObject(app->GetSlideShow()->Objects()->Items(0), true);
  ASSERT_NE(app->GetFocusedObject(), nullptr);

  form.Action1->trigger();
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_NE(Messages[0].find(WallpaperFileName()), std::string::npos) << Messages[0];
  EXPECT_EQ(Messages[0].find("Fehler beim Erstellen"), std::string::npos) << Messages[0];
  EXPECT_TRUE(fs::is_regular_file(WallpaperFileName()));

  // The mail without a mail program says so without Windows' words.
  Messages.clear();
  launcher.StartSucceeds = false;
  form.Action5->trigger();
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_EQ(Messages[0].find("MAPI"), std::string::npos) << Messages[0];
  form.close();
}

// Every page of "Programm-Einstellungen": the page tree shows its captions
// whole, and so does every page its texts; the sound page offers the sound
// library's outputs.
TEST_F(MainWindowCommandsTest, TheOptionsDialogShowsEveryTextWhole) {
  TMainForm form;
  ASSERT_TRUE(Start(form));
  std::vector<std::string> clipped;
  std::vector<std::string> pages;
  std::vector<std::string> outputs;
  TModalDialogDriver<TProgramOptionsForm> driver([&](TProgramOptionsForm& dialog) {
    TPropertiesListFrame* frame = dialog.PropertiesListFrame;
    QTreeView* tree = frame->Tree;
    auto* model = static_cast<QStandardItemModel*>(tree->model());
    // Each caption from where its row starts (indented under its group).
    const auto captionFits = [&](const QModelIndex& index) {
      const int needed = tree->visualRect(index).left() + tree->sizeHintForIndex(index).width();
      if (needed > tree->viewport()->width())
        clipped.push_back("the page tree's \"" + index.data().toString().toStdString() + "\" needs " +
                          std::to_string(needed) + " pixels, has " + std::to_string(tree->viewport()->width()));
    };
    for (int group = 0; group < model->rowCount(); ++group) {
      const QModelIndex groupIndex = model->index(group, 0);
      captionFits(groupIndex);
      for (int page = 0; page < model->rowCount(groupIndex); ++page) {
        const QModelIndex index = model->index(page, 0, groupIndex);
        captionFits(index);
        tree->setCurrentIndex(index);
        QCoreApplication::processEvents();
        TPropertyEditorFrame* shown = frame->CurrentFrame();
        if (!shown) continue;
        pages.push_back(index.data().toString().toStdString());
        for (QWidget* widget : shown->findChildren<QWidget*>()) {
          if (!widget->isVisibleTo(shown)) continue;
          const std::string problem = ClippedText(widget, shown);
          if (!problem.empty()) clipped.push_back(pages.back() + ": " + problem);
        }
        if (auto* sound = dynamic_cast<TSoundSystemPropertyEditorFrame*>(shown))
          for (QRadioButton* button : sound->findChildren<QRadioButton*>())
            if (button->isVisibleTo(sound)) outputs.push_back(button->text().toStdString());
      }
    }
    dialog.reject();
  });
  form.ProgrammOptionenAction->trigger();
  ASSERT_TRUE(driver.Shown());
  EXPECT_GE(pages.size(), 10u) << ::testing::PrintToString(pages);
  EXPECT_EQ(clipped, std::vector<std::string>{});
  ASSERT_FALSE(outputs.empty());
  for (const std::string& output : outputs) {
    EXPECT_EQ(output.find("Windows"), std::string::npos) << output;
    EXPECT_EQ(output.find("DirectSound"), std::string::npos) << output;
  }
  form.close();
}
