/*
 * Extends the simple player window with a storyboard button, further keys, a logo and the rules by
 * which the mouse brings back the pointer and the navigation bar. The constructor builds the
 * toolbar additions while the pointer timer stands, and Init starts the timer once the base has
 * its settings. Pointer movement arrives through MouseMoved and TimerPointerMoved, which share the
 * last position and the pointer's visibility. The button and its keys meet in CatalogBtnClick,
 * which pauses a playing show around the choice and then jumps.
 */
#include "playback/player/StandardSlideShowPlayerWindow.h"

#include "framework/GlobalPaths.h"
#include "framework/Localizer.h"
#include "framework/ui/MessageBoxes.h"
#include "platform/Clock.h"
#include "playback/player/PlayerStoryboardChooser.h"
#include "slideshow/StandardSlideShowPlayerProperties.h"

#include <QAction>
#include <QLabel>
#include <QToolBar>

#include <exception>

namespace {

constexpr TResourceString SCatalogBtnHint{"StandardSlideShowPlayerWindow.SCatalogBtnHint", "Storyboard aufrufen"};

// German, and the languages that get the German logo as well.
bool UsesGermanPlayerLogo(std::int32_t language) { return language == 7 || language == 14 || language == 1038; }

}  // namespace

TStandardSlideShowPlayerWindowForm::TStandardSlideShowPlayerWindowForm() {
  setObjectName(QStringLiteral("StandardSlideShowPlayerWindowForm"));
  // Runs from Init on: before it the window knows no settings.
  MouseVisibleTimer.stop();
  CatalogSeparator = ToolBar->insertSeparator(Separator1);
  CatalogSeparator->setObjectName(QStringLiteral("CatalogSeparator"));
  const std::string hint = LoadResString(SCatalogBtnHint);
  CatalogBtn = AddButton("CatalogBtn", hint, 4, [this] { CatalogBtnClick(); });
  // AddButton appends: move it before the music button's separator.
  ToolBar->removeAction(CatalogBtn);
  // The bar now reads CatalogSeparator, CatalogBtn, Separator1. removeAction takes the action off
  // the bar without deleting it, so it can be inserted again.
  ToolBar->insertAction(Separator1, CatalogBtn);
  try {
    LoadLogo(UsesGermanPlayerLogo(GetLocalizer().GetCurrentLanguage()) ? "GERMANPLAYERLOGOPNG" : "INTLPLAYERLOGOPNG");
  } catch (const std::exception&) {
    // The bar works without its logo.
  }
}

void TStandardSlideShowPlayerWindowForm::Init(TSlideShowPlayer* player, TSlideShow* show, int height, int width,
                                              TSlideShowPlayerProperties* settings) {
  TSimpleSlideShowPlayerWindowForm::Init(player, show, height, width, settings);
  MouseVisibleTimer.start();
}

void TStandardSlideShowPlayerWindowForm::SetButtonVisibility(std::uint8_t bits) {
  TSimpleSlideShowPlayerWindowForm::SetButtonVisibility(bits);
  // Without a storyboard form the button would do nothing.
  CatalogBtn->setVisible((bits & TStandardSlideShowPlayerProperties::StoryboardButton) &&
                         bool(PlayerStoryboardChooser()));
}

bool TStandardSlideShowPlayerWindowForm::HandleKey(std::intptr_t key) {
  switch (key) {
    case 33: PrevBtnClick(); return true;
    case 34: NextBtnClick(); return true;
    case 'A':
    case 'K': CatalogBtnClick(); return true;
    default: return TSimpleSlideShowPlayerWindowForm::HandleKey(key);
  }
}

void TStandardSlideShowPlayerWindowForm::MouseMoved(const QPoint& at) {
  if (!MovedFromLast(at)) return;
  // Noted before the first-move check, so the first move counts as activity although it shows
  // nothing.
  LastActivity = TickCountMs();
  if (FFirstMove) {
    // The pointer where the window opened is no movement of the user's.
    FFirstMove = false;
    LastMouseX = at.x();
    LastMouseY = at.y();
    return;
  }
  if (CursorShown) {
    LastMouseX = at.x();
    LastMouseY = at.y();
  } else {
    ShowMousePointer();
  }
  // In this mode a movement anywhere in the window brings the bar, whereas TimerPointerMoved wants
  // the pointer inside the bar's area.
  if (StandardSettings()->NavigationMode == 2 && !IsNavigationBarVisible()) ShowNavigationBar(false);
}

// Unlike MouseMoved, this leaves LastActivity and the first-move flag alone.
void TStandardSlideShowPlayerWindowForm::TimerPointerMoved(const QPoint& at) {
  if (!MovedFromLast(at)) return;
  if (!CursorShown) ShowMousePointer();
  if (StandardSettings()->NavigationMode == 2 && !IsNavigationBarVisible() && NavigationBarArea().contains(at))
    ShowNavigationBar(false);
}

void TStandardSlideShowPlayerWindowForm::CatalogBtnClick() {
  // The keys get here even when the button is hidden, so the setting and the chooser are checked
  // again.
  if (!Player || !(StandardSettings()->Buttons & TStandardSlideShowPlayerProperties::StoryboardButton)) return;
  const TPlayerStoryboardChooser chooser = PlayerStoryboardChooser();
  if (!chooser) return;
  const bool wasPaused = Player->Paused;
  if (!wasPaused) Player->Pause(false);
  TSlideShowObject* chosen = nullptr;
  // The text is copied because the exception is gone after its handler. It is shown last, when the
  // show is running again.
  std::string failure;
  try {
    chosen = chooser(this, Show);
  } catch (const std::exception& error) {
    failure = error.what();
  }
  // Resumed before the jump, so that GoToTime finds Paused as it was before the choice: a playing
  // show goes on from the chosen object, a paused one stays at its start.
  if (!wasPaused) Player->Resume(false);
  if (chosen) Player->GoToObject(chosen, false);
  FlushInputMessages();
  if (!failure.empty()) ShowMessageBox(failure, mtError, MsgDlgButtons(mbOK), this);
}

void TStandardSlideShowPlayerWindowForm::LogoImageClick() {
  const IPtr<IApplicationInfo> info = FindApplicationInfo();
  if (info) OpenUrl(info->GetHomepageURL());
}
