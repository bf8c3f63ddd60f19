#pragma once
// The program's about dialog: logo, product name, version, copyright and a
// link to the home page, with an optional second button (by default the
// further credits). One dialog at a time: asking again while it shows only
// brings it to the front. Main thread only.

#include "framework/ApplicationInfoInt.h"
#include "framework/vcl/Interface.h"

#include <QDialog>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QAction;
class QFrame;
class QLabel;
class QPushButton;
class QWidget;
class TURL;

// Flag bit: show the second button even without an action of the caller.
inline constexpr std::int32_t AboutShowCreditsButton = 1;

class Tfrm_GenericAbout : public QDialog {
public:
  explicit Tfrm_GenericAbout(QWidget* parent = nullptr);
  ~Tfrm_GenericAbout() override;

  QFrame* ClientPanel = nullptr;
  QLabel* LogoImage = nullptr;
  QLabel* ApplicationTitleLabel = nullptr;
  QLabel* CopyrightLabel = nullptr;
  QLabel* VersionLabel = nullptr;
  TURL* URL = nullptr;
  QWidget* BottomPanel = nullptr;
  QPushButton* OKButton = nullptr;
  QPushButton* ActionButton = nullptr;
  // The second button's own action: the further credits.
  QAction* ButtonAction = nullptr;

  std::int32_t GetFlags() const { return FFlags; }
  void SetFlags(std::int32_t flags) { FFlags = flags; }
  // The second button runs action instead of the further credits; the
  // dialog does not own it. Nil goes back to the further credits.
  void SetAction(QAction* action);
  QAction* GetAction() const { return FAction; }
  // Nil: the program's application information from the factory.
  void SetApplicationInfo(IApplicationInfo* info) { FApplicationInfo = IPtr<IApplicationInfo>(info); }
  // The logo resource tried when the product picture file is missing.
  void SetResourceName(const std::string& name) { FResourceName = name; }
  const std::string& GetResourceName() const { return FResourceName; }

  // Fills the texts and the logo and places the buttons; done each time the
  // dialog is shown.
  void FillIn();
  // The product picture file of the program folder, else the logo resource;
  // an unloadable picture leaves the logo empty.
  void LoadLogo();
  // Centres the visible buttons, as a pair with their gap when both show.
  void ArrangeButtons();
  // The text of the further-credits box.
  std::string FurtherCreditsText();
  void ShowFurtherCredits();

  // Lowers the window's opacity from opaque to clear over 500 ms of the
  // program clock, calling pump between the steps.
  void FadeOut(const std::function<void()>& pump);

protected:
  void showEvent(QShowEvent* event) override;
  // Fades out before the dialog closes.
  void done(int result) override;
  // Escape closes as OK does.
  void reject() override;

private:
  IPtr<IApplicationInfo> ApplicationInfo();
  void ActionChanged();

  std::int32_t FFlags = 0;
  QAction* FAction = nullptr;
  IPtr<IApplicationInfo> FApplicationInfo;
  std::string FResourceName;
  bool FClosing = false;
};

// The window alpha (0..255) t milliseconds into the fade-out.
std::int32_t FadeOutAlpha(std::int64_t elapsedMs);

// The logo resources to try, in order: with "_EN" first on an English user
// interface (language 9). Empty for an empty name.
std::vector<std::string> LogoResourceCandidates(const std::string& resourceName, std::int32_t languageId);

// The largest rectangle of the picture's aspect that fits the bounds,
// centred in them; empty for an empty picture.
struct TLogoPlacement {
  std::int32_t Left = 0;
  std::int32_t Top = 0;
  std::int32_t Width = 0;
  std::int32_t Height = 0;
};
TLogoPlacement FitLogo(std::int32_t pictureWidth, std::int32_t pictureHeight, std::int32_t boundsWidth,
                       std::int32_t boundsHeight);

// Shows the about dialog modally, centred over the main window (else the
// active window) and kept on the screen; when it already shows, brings it to
// the front and ignores the arguments. The second button shows when an action
// is given or flags has AboutShowCreditsButton.
void ShowAboutDialog(IApplicationInfo* appInfo, const std::string& resourceName, QAction* action,
                     std::int32_t flags);
// The dialog while ShowAboutDialog shows it, else nil.
Tfrm_GenericAbout* ShowingAboutDialog();

// Runs the prepared dialog in place of its modal loop (an empty runner
// restores the loop); answers the runner before. For tests.
using TAboutDialogRunner = std::function<void(Tfrm_GenericAbout& form)>;
TAboutDialogRunner SetAboutDialogRunner(TAboutDialogRunner runner);
