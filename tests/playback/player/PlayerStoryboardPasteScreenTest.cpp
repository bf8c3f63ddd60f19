// A paste into the multi-line text fields of the player program's
// storyboard, on a real X server from the program's own start, while no
// program owns the clipboard or the selection: the text of a show's text in
// "Text" and the keywords of its picture in "Stichworte", by every way the
// user pastes (Ctrl+V, Shift+Insert, a middle click, the context menu's
// paste, a drop of data without text). The program lives and the text typed
// stays; another program's text is pasted. Every editable multi-line field
// the storyboard shows is walked.
//
// Runs only on the xcb platform; CTest starts it through xvfb-run (see
// tests/CMakeLists.txt) and skips it where xvfb-run is missing.
#include "PlayerProgramInProcess.h"
#include "browser/mainwindow/PasteWalk.h"
#include "browser/mainwindow/XTestInput.h"

#include "browser/startup/ParameterParser.h"
#include "framework/vcl/OwnedObject.h"
#include "platform/Clock.h"
#include "platform/MainThread.h"
#include "playback/player/PlayerProgram.h"
#include "playback/player/PlayerWindow.h"
#include "playback/player/SlideShowPlayerCatalogUnit.h"
#include "slideshow/PicSlideShowObject.h"
#include "slideshow/SlideShow.h"
#include "slideshow/SlideShowLogoProperties.h"
#include "slideshow/SlideShowObjectList.h"
#include "slideshow/SlideShowProperties.h"
#include "slideshow/TextSlideShowObject.h"
#include "views/docking/ViewManager.h"
#include "views/info/IKeywordsViewUnit.h"
#include "views/info/ITextViewUnit.h"
#include "views/info/SlideShowControlInterfaces.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <iostream>
#include <set>
#include <string>
#include <vector>

namespace {

// Runs the program's events and queue until the condition holds; false
// after a minute (a hang's guard).
bool StoryboardWaitFor(const std::function<bool()>& condition) {
  QElapsedTimer timer;
  timer.start();
  while (!condition()) {
    if (timer.elapsed() > 60000) return false;
    Drain();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

class PlayerStoryboardPasteScreenTest : public PlayerProgramInProcessTest {};

}  // namespace

TEST_F(PlayerStoryboardPasteScreenTest, APasteOfNothingLeavesTheTextAndAnotherProgramsTextIsPasted) {
  if (QGuiApplication::platformName() != "xcb")
    GTEST_SKIP() << "needs an X server (the xcb platform); CTest runs it under xvfb-run";
  TXTestInput input;
  ASSERT_TRUE(input.IsValid()) << "needs the X libraries with XTest (libx11-6, libxtst6)";

  // A show of a picture and a text, each on for ten seconds.
  const std::string show = Folder / "notizen.qelt";
  {
    TOwnedObject<TSlideShow> written(NewObject<TSlideShow>());
    written->LogoProperties()->LogoKind = lkNone;
    written->SlideShowProperties()->EndAction = 0;
    QImage image(400, 300, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    const std::string picturePath = Folder / "wiese.png";
    ASSERT_TRUE(image.save(QString::fromStdString(picturePath), "PNG"));
    auto* picture = NewObject<TExtPicSlideShowObject>();
    picture->SetFileName(picturePath);
    picture->SetDuration(10000);
    picture->SetTransition(nullptr);
    written->Objects()->Add(picture);
    auto* note = NewObject<TTextSlideShowObject>();
    note->SetText("Gruß");
    note->SetDuration(10000);
    written->Objects()->Add(note);
    ASSERT_TRUE(written->SaveSlideShowToFile(show));
  }
  SetProcessArguments({"brisvue-player", show, "-w"});
  FreeParameterParser();

  std::vector<std::string> walked;
  enum { Playing, Storyboard, Walking, Closing, Done } stage = Playing;
  QTimer driver;
  driver.setInterval(5);
  int ticks = 0;
  QObject::connect(&driver, &QTimer::timeout, [&] {
    if (++ticks > 20000) {
      // Stuck: the storyboard first, then the player.
      EndStuckPlayerProgram();
      return;
    }
    auto* storyboard = dynamic_cast<TSlideShowPlayerCatalogForm*>(QApplication::activeModalWidget());
    switch (stage) {
      case Playing:
        if (TPlayerWindowForm* window = TPlayerWindowForm::Active(); window != nullptr && window->isVisible()) {
          stage = Storyboard;
          QCoreApplication::postEvent(window, new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier));
          QCoreApplication::postEvent(window, new QKeyEvent(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier));
        }
        break;
      case Storyboard: {
        if (storyboard == nullptr || !storyboard->isVisible() || !storyboard->TreeControl) break;
        // The walk runs the events itself: this timer waits meanwhile.
        stage = Walking;
        driver.stop();
        auto* text = dynamic_cast<TITextView*>(storyboard->ViewManager->FindView("TITextView"));
        auto* keywords = dynamic_cast<TIKeywordsView*>(storyboard->ViewManager->FindView("TIKeywordsView"));
        EXPECT_TRUE(text != nullptr && keywords != nullptr) << "the storyboard has no \"Text\" or \"Stichworte\"";
        TPasteWalk walk(input, StoryboardWaitFor);
        std::set<const QWidget*> walkedFields;
        struct TField {
          const char* Name;
          QPlainTextEdit* Edit;
          int Object;  // in the show
        };
        std::vector<TField> fields;
        if (text != nullptr) fields.push_back({"\"Text\"", text->WideTextEdit, 1});
        if (keywords != nullptr) fields.push_back({"\"Stichworte\"", keywords->KeywordsEdit, 0});
        for (const TField& field : fields) {
          // The object selected as after a click on it in the storyboard.
          const auto prepare = [&] {
            storyboard->activateWindow();
            storyboard->TreeControl->SelectObject(storyboard->SlideShow->Objects()->Items(field.Object), false);
            return StoryboardWaitFor([&] {
              return field.Edit->isVisible() && field.Edit->isEnabled() && !field.Edit->isReadOnly() &&
                     QApplication::activeWindow() == storyboard;
            });
          };
          walkedFields.insert(field.Edit);
          walk.PastesOfNothing(field.Edit, std::string(field.Name) + " in the storyboard", prepare);
          if (HasFatalFailure()) break;
          if (TOtherClipboardOwner::Available())
            walk.PastesOfAnotherProgram(field.Edit, std::string(field.Name) + " in the storyboard", prepare);
          if (HasFatalFailure()) break;
          // Every editable multi-line field on the screen was walked.
          for (QWidget* widget : QApplication::allWidgets()) {
            auto* plain = qobject_cast<QPlainTextEdit*>(widget);
            auto* rich = qobject_cast<QTextEdit*>(widget);
            if (widget->isVisible() &&
                ((plain != nullptr && !plain->isReadOnly()) || (rich != nullptr && !rich->isReadOnly())) &&
                walkedFields.count(widget) == 0 &&
                std::none_of(fields.begin(), fields.end(), [&](const TField& f) { return f.Edit == widget; }))
              ADD_FAILURE() << "an editable text field the walk did not paste into: "
                            << widget->metaObject()->className() << " \"" << widget->objectName().toStdString()
                            << "\"";
          }
        }
        walked = walk.Walked;
        stage = Closing;
        storyboard->reject();
        driver.start();
        break;
      }
      case Closing:
        if (storyboard != nullptr) break;
        if (TPlayerWindowForm* window = TPlayerWindowForm::Active()) {
          stage = Done;
          QCoreApplication::postEvent(window, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
          QCoreApplication::postEvent(window, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier));
        }
        break;
      default:
        break;
    }
    AdvanceTestClock(100);
  });
  driver.start();
  PlayShowOfCommandLine();
  driver.stop();
  EXPECT_EQ(stage, Done) << "the show did not come to its storyboard and end";
  std::cout << "walked " << walked.size() << " cases:\n";
  for (const std::string& line : walked) std::cout << "  " << line << "\n";
  if (!TOtherClipboardOwner::Available())
    GTEST_SKIP() << "xclip (tools/install-deps.sh) is missing: the context menu's paste and another program's "
                    "text were not tried";
}
