/*
 * Shows a modal box with product texts, a scaled logo and one or two buttons, and fades it out on
 * closing. ShowAboutDialog creates the form, hands it the action, information and resource name,
 * and runs it; these must be set before the box appears, because showEvent calls FillIn, which
 * reads them for the texts, the logo and the button places. OK and reject both end in done, which
 * runs the fade and then closes. The form on show is kept in showingForm, which is how a second
 * request finds it.
 */
#include "browser/mainwindow/frmGenericAbout.h"

#include "browser/widgets/URL.h"
#include "framework/GlobalPaths.h"
#include "framework/HostApplicationInt.h"
#include "framework/InterfaceFactoryTools.h"
#include "framework/Localizer.h"
#include "framework/ModuleInstance.h"
#include "framework/StreamImp.h"
#include "framework/ui/MessageBoxes.h"
#include "framework/vcl/Graphic.h"
#include "framework/vcl/Picture.h"
#include "pictures/BitmapTools.h"
#include "platform/Clock.h"
#include "platform/ModuleResources.h"

#include <QAction>
#include <QApplication>
#include <QFont>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <thread>

namespace {
constexpr TResourceString SInfoCaption{"frmGenericAbout.SInfoCaption", "Info über ..."};
constexpr TResourceString SVersion{"frmGenericAbout.SVersion", "Version %s"};
constexpr TResourceString SFurtherCredits{"frmGenericAbout.SFurtherCredits", "Weitere Credits ..."};
constexpr TResourceString STechnologies{"frmGenericAbout.STechnologies",
                                        "Dieses Programm verwendet folgende Technologien:"};

constexpr int FormWidth = 340;
constexpr int FormHeight = 409;
constexpr int BottomPanelHeight = 41;
// Shared by FadeOut and FadeOutAlpha, so that the alpha reaches 0 just when the loop ends.
constexpr int FadeMs = 500;
// The filter of the picture tools' table used for the logo (a kernel resampler).
constexpr std::int32_t LogoResamplerIndex = 6;
constexpr std::int32_t EnglishLanguageId = 9;

// The outside libraries the program links, with their makers and homes.
const char* const CreditLines[] = {
    "Qt - The Qt Company and the Qt Project - https://www.qt.io",
    "libjpeg-turbo - The libjpeg-turbo Project and the Independent JPEG Group - https://libjpeg-turbo.org",
    "LibTIFF - Sam Leffler, Silicon Graphics and the LibTIFF developers - https://libtiff.gitlab.io/libtiff/",
    "zlib - Jean-loup Gailly and Mark Adler - https://zlib.net",
    "Fontconfig - Keith Packard and the Fontconfig developers - https://www.freedesktop.org/wiki/Software/fontconfig/",
    "libbacktrace - Ian Lance Taylor and the GCC developers - https://github.com/ianlancetaylor/libbacktrace",
    "FFmpeg (libavformat, libavcodec, libswscale, libavutil) - the FFmpeg developers - https://ffmpeg.org",
};

// Turns null by itself if the form is destroyed by its parent.
QPointer<Tfrm_GenericAbout> showingForm;
TAboutDialogRunner& Runner() {
  static TAboutDialogRunner runner;
  return runner;
}

QLabel* NewCentredLabel(QWidget* parent, int top, int height) {
  auto* label = new QLabel(parent);
  // 20 on the left and a width of 300 leave 20 on the right of the 340 wide form.
  label->setGeometry(20, top, 300, height);
  label->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
  label->setWordWrap(true);
  label->setAttribute(Qt::WA_TranslucentBackground);
  return label;
}

// A JPEG logo from the program's raw-data resources; nil when it is missing
// or cannot be read.
std::unique_ptr<TBitmap32> LoadLogoResource(const std::string& name) {
  IPtr<TResourceStreamImp> stream = MakeRef<TResourceStreamImp>();
  if (!stream->LoadFromResourceName(HInstance(), name, RT_RCDATA)) return nullptr;
  // The JPEG class is looked up by its extension; without a registered one the logo counts as
  // missing. A failure while reading the stream may throw, which LoadLogo catches for each name.
  TGraphicClass jpegClass = TPicture::FindGraphicClass("jpg");
  if (jpegClass == nullptr) return nullptr;
  std::unique_ptr<TGraphic> graphic(CreateAs<TGraphic>(jpegClass));
  graphic->LoadFromStream(stream.get());
  return GraphicToBitmap32(graphic.get());
}

// The main window, else the active one; nil before either exists.
QWidget* AboutOwner() {
  // A hidden main window is passed over, so the box is not tied to a window the user cannot see.
  if (IPtr<IHostApplication> host = TryCreateInterface<IHostApplication>())
    if (QWidget* main = host->GetMainForm(); main != nullptr && main->isVisible()) return main;
  return QApplication::activeWindow();
}

std::unique_ptr<TBitmap32> LoadLogoFile(const std::string& fileName) {
  TPicture picture;
  picture.LoadFromFile(fileName);
  return GraphicToBitmap32(picture.GetGraphic());
}
}  // namespace

// Times outside 0 to 500 are clamped. 0 gives 255, 250 gives 127.5 and rounds to 128, 500 gives 0.
std::int32_t FadeOutAlpha(std::int64_t elapsedMs) {
  const std::int64_t t = std::clamp<std::int64_t>(elapsedMs, 0, FadeMs);
  const double alpha = std::round((1.0 - static_cast<double>(t) / FadeMs) * 255.0);
  return static_cast<std::int32_t>(std::clamp(alpha, 0.0, 255.0));
}

std::vector<std::string> LogoResourceCandidates(const std::string& resourceName, std::int32_t languageId) {
  if (resourceName.empty()) return {};
  // On language 9 the name LOGO gives LOGO_EN, then LOGO, so the plain picture still serves when
  // there is no English one.
  if (languageId == EnglishLanguageId) return {resourceName + "_EN", resourceName};
  return {resourceName};
}

TLogoPlacement FitLogo(std::int32_t pictureWidth, std::int32_t pictureHeight, std::int32_t boundsWidth,
                       std::int32_t boundsHeight) {
  TLogoPlacement placement;
  // Keeps zero out of the divisions below; the caller sees the all-zero placement and draws
  // nothing.
  if (pictureWidth <= 0 || pictureHeight <= 0 || boundsWidth <= 0 || boundsHeight <= 0) return placement;
  // Compare the aspects in 64 bits: which side limits the fit.
  if (static_cast<std::int64_t>(pictureWidth) * boundsHeight >= static_cast<std::int64_t>(pictureHeight) * boundsWidth) {
    // The width limits. A 600 x 300 picture in 300 x 225: 135000 >= 90000, so the width is 300,
    // the height 150 and Top (225 - 150) / 2 = 37. The minimum of 1 keeps a very flat picture from
    // vanishing: 1000 x 1 would round to a height of 0.
    placement.Width = boundsWidth;
    placement.Height = static_cast<std::int32_t>(
        std::max<std::int64_t>(1, std::llround(static_cast<double>(pictureHeight) * boundsWidth / pictureWidth)));
  } else {
    // The height limits. A 300 x 600 picture in the same bounds gets the height 225, the width
    // 112.5 rounded to 113, and Left 93.
    placement.Height = boundsHeight;
    placement.Width = static_cast<std::int32_t>(
        std::max<std::int64_t>(1, std::llround(static_cast<double>(pictureWidth) * boundsHeight / pictureHeight)));
  }
  placement.Left = (boundsWidth - placement.Width) / 2;
  placement.Top = (boundsHeight - placement.Height) / 2;
  return placement;
}

// --- Tfrm_GenericAbout ---

Tfrm_GenericAbout::Tfrm_GenericAbout(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QString::fromStdString(LoadResString(SInfoCaption)));
  // This call replaces the window type too: without Qt::Dialog a form with a parent would become a
  // plain child widget inside it.
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint);
  setFixedSize(FormWidth, FormHeight);
  setWindowOpacity(1.0);

  // The widgets made from here on have the dialog or one of its panels as parent, so Qt frees them
  // and the fields are plain pointers.
  ClientPanel = new QFrame(this);
  ClientPanel->setFrameShape(QFrame::StyledPanel);
  ClientPanel->setGeometry(0, 0, FormWidth, FormHeight - BottomPanelHeight);

  LogoImage = new QLabel(ClientPanel);
  LogoImage->setGeometry(20, 19, 300, 225);
  LogoImage->setAlignment(Qt::AlignCenter);

  ApplicationTitleLabel = NewCentredLabel(ClientPanel, 252, 28);
  QFont titleFont(QStringLiteral("Arial"), 16);
  titleFont.setBold(true);
  ApplicationTitleLabel->setFont(titleFont);
  VersionLabel = NewCentredLabel(ClientPanel, 282, 18);
  CopyrightLabel = NewCentredLabel(ClientPanel, 302, 34);

  URL = new TURL(ClientPanel);
  URL->setGeometry(20, 338, 300, 20);
  URL->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
  QFont urlFont = URL->font();
  urlFont.setBold(true);
  URL->setFont(urlFont);
  QPalette urlPalette = URL->palette();
  urlPalette.setColor(QPalette::WindowText, QColor(0, 0, 0xFF));
  URL->setPalette(urlPalette);

  BottomPanel = new QWidget(this);
  BottomPanel->setGeometry(0, FormHeight - BottomPanelHeight, FormWidth, BottomPanelHeight);

  ActionButton = new QPushButton(BottomPanel);
  ActionButton->setGeometry(60, 8, 130, 25);
  OKButton = new QPushButton(QStringLiteral("OK"), BottomPanel);
  OKButton->setGeometry(200, 8, 75, 25);
  OKButton->setDefault(true);
  // OK answers the dialog, Escape as well: both give the OK result.
  connect(OKButton, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });

  ButtonAction = new QAction(QString::fromStdString(LoadResString(SFurtherCredits)), this);
  connect(ButtonAction, &QAction::triggered, this, [this] { ShowFurtherCredits(); });
  connect(ActionButton, &QPushButton::clicked, this, [this] {
    // The action is chosen at the click, so SetAction needs no new connection to the button.
    if (QAction* action = FAction ? FAction : ButtonAction) action->trigger();
  });
  // ButtonAction must exist by now: without an action of the caller, ActionChanged takes the
  // caption and enabled state from it.
  SetAction(nullptr);

  // Left unmoved, so that showing centres the dialog over its owner and keeps
  // it on that screen (the middle of the screen could lie beside the program
  // or on another monitor); a dialog without owner is centred on the screen.
}

Tfrm_GenericAbout::~Tfrm_GenericAbout() = default;

void Tfrm_GenericAbout::SetAction(QAction* action) {
  // Without this a replaced action would go on calling ActionChanged, and setting the same one
  // twice would connect it twice. The action is held as a plain pointer, so the caller must keep
  // it alive while it is set.
  if (FAction) disconnect(FAction, &QAction::changed, this, nullptr);
  FAction = action;
  if (FAction) connect(FAction, &QAction::changed, this, [this] { ActionChanged(); });
  ActionChanged();
}

// Only caption and enabled state follow the action; whether the button shows is settled in
// ShowAboutDialog.
void Tfrm_GenericAbout::ActionChanged() {
  QAction* action = FAction ? FAction : ButtonAction;
  ActionButton->setText(action->text());
  ActionButton->setEnabled(action->isEnabled());
}

IPtr<IApplicationInfo> Tfrm_GenericAbout::ApplicationInfo() {
  // The information from the factory is not stored, so each call looks it up again; the result can
  // be null and callers test it.
  if (FApplicationInfo) return FApplicationInfo;
  return FindApplicationInfo();
}

void Tfrm_GenericAbout::FillIn() {
  // Without information the labels keep the text they had, while logo and buttons are still
  // handled. The link shows the host but opens the full address.
  if (IPtr<IApplicationInfo> info = ApplicationInfo()) {
    VersionLabel->setText(QString::fromStdString(LoadResString(SVersion, info->GetVersion())));
    ApplicationTitleLabel->setText(QString::fromStdString(info->GetProductName()));
    CopyrightLabel->setText(QString::fromStdString(info->GetCopyright()));
    URL->setText(QString::fromStdString(info->GetHomepageHost()));
    URL->SetURL(info->GetHomepageURL());
  }
  LoadLogo();
  ArrangeButtons();
}

void Tfrm_GenericAbout::LoadLogo() {
  // Cleared first, so each early return below leaves the place empty instead of showing an older
  // logo.
  LogoImage->clear();
  std::unique_ptr<TBitmap32> picture;
  try {
    IPtr<IApplicationInfo> info = ApplicationInfo();
    const std::string pictureFile = info ? info->GetProductPictureFile() : std::string();
    std::error_code error;
    // The two parts are joined as they stand, so the folder has to bring its own closing
    // delimiter.
    const std::string fileName = ProgramFolder + pictureFile;
    // A picture file that exists but cannot be read does not lead on to the resources: its
    // exception goes to the outer handler.
    if (!pictureFile.empty() && std::filesystem::is_regular_file(fileName, error)) {
      picture = LoadLogoFile(fileName);
    } else {
      for (const std::string& name : LogoResourceCandidates(FResourceName, GetLocalizer().GetCurrentLanguage())) {
        // Caught for each name, so a damaged English logo still gives the plain one its turn.
        try {
          picture = LoadLogoResource(name);
        } catch (const std::exception&) {
          picture.reset();
        }
        if (picture && !picture->Empty()) break;
      }
    }
  } catch (const std::exception&) {
    picture.reset();  // an unreadable logo leaves the place empty
  }
  if (!picture || picture->Empty()) return;

  const QRect bounds = LogoImage->contentsRect();
  const TLogoPlacement place = FitLogo(picture->Width(), picture->Height(), bounds.width(), bounds.height());
  if (place.Width <= 0 || place.Height <= 0) return;
  // Set on the source before it is drawn, as the scaling happens in DrawTo.
  SetBitmap32Resampler(picture.get(), LogoResamplerIndex);
  TBitmap32 scaled;
  scaled.SetSize(place.Width, place.Height);
  // Only the size of the placement is used; the label's own alignment centres the pixmap.
  picture->DrawTo(&scaled, Rect(0, 0, place.Width, place.Height));

  QImage image(place.Width, place.Height, QImage::Format_ARGB32);
  // A new QImage has undefined pixels, which would show through where the logo is transparent.
  image.fill(Qt::transparent);
  {
    // The inner block ends the painter before the image is turned into a pixmap.
    QPainter painter(&image);
    scaled.DrawToPainter(painter, 0, 0);
  }
  LogoImage->setPixmap(QPixmap::fromImage(image));
}

void Tfrm_GenericAbout::ArrangeButtons() {
  const int panelWidth = BottomPanel->width();
  // isHidden tells the button's own setting, so it is right even before the dialog is on screen,
  // when isVisible would be false for both buttons.
  if (!ActionButton->isHidden()) {
    QPushButton* first = ActionButton->x() <= OKButton->x() ? ActionButton : OKButton;
    QPushButton* second = first == ActionButton ? OKButton : ActionButton;
    // From the starting places the gap is 200 - (60 + 130) = 10, the total 215 and left (340 -
    // 215) / 2 = 62, which puts the second button at 202. The gap is kept, so a repeated call
    // moves nothing.
    const int gap = second->x() - (first->x() + first->width());
    const int total = first->width() + gap + second->width();
    const int left = (panelWidth - total) / 2;
    first->move(left, first->y());
    second->move(left + first->width() + gap, second->y());
  } else {
    OKButton->move((panelWidth - OKButton->width()) / 2, OKButton->y());
  }
}

std::string Tfrm_GenericAbout::FurtherCreditsText() {
  std::string text;
  // Without information the text starts with the blank lines before the technologies heading.
  if (IPtr<IApplicationInfo> info = ApplicationInfo())
    text = info->GetProductName() + " " + info->GetMainVersion() + info->GetVersionSuffix() + " - " +
           info->GetCopyright();
  text += "\n\n" + LoadResString(STechnologies) + "\n\n";
  for (const char* line : CreditLines) text += std::string(line) + "\n";
  return text;
}

void Tfrm_GenericAbout::ShowFurtherCredits() { ShowMessageBox(FurtherCreditsText(), mtInformation, MsgDlgButtons(mbOK)); }

void Tfrm_GenericAbout::FadeOut(const std::function<void()>& pump) {
  const std::int64_t start = TickCountMs();
  for (;;) {
    // The opacity follows the clock, not the number of steps: a slow pump gives a coarser fade of
    // about the same length. The cap makes the last step exactly 500, so the window is fully clear
    // before the loop ends.
    const std::int64_t elapsed = std::min<std::int64_t>(TickCountMs() - start, FadeMs);
    setWindowOpacity(FadeOutAlpha(elapsed) / 255.0);
    if (elapsed >= FadeMs) break;
    if (pump) pump();
  }
}

void Tfrm_GenericAbout::showEvent(QShowEvent* event) {
  FClosing = false;
  // The fade of an earlier closing left the opacity at 0; without this the box would be shown
  // invisible.
  setWindowOpacity(1.0);
  FillIn();
  QDialog::showEvent(event);
}

// QDialog calls this for the title bar's close button too, so that also fades out and gives
// Accepted.
void Tfrm_GenericAbout::reject() { done(QDialog::Accepted); }

void Tfrm_GenericAbout::done(int result) {
  // A close asked for while the fade runs is the same close.
  if (FClosing) return;
  // Set before the fade, because processEvents can deliver another click on OK and so enter done
  // again.
  FClosing = true;
  if (isVisible()) {
    try {
      FadeOut([] {
        QCoreApplication::processEvents();
        // Keeps the loop from spinning: at 10 ms a step the fade takes at most about 50 steps.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      });
    } catch (...) {
      // The fade is decoration: closing goes on whatever it met.
    }
  }
  QDialog::done(result);
  // Lets the same dialog be closed again after a later showing.
  FClosing = false;
}

// --- entry points ---

void ShowAboutDialog(IApplicationInfo* appInfo, const std::string& resourceName, QAction* action,
                     std::int32_t flags) {
  if (showingForm != nullptr) {
    showingForm->raise();
    showingForm->activateWindow();
    return;
  }
  // The box is its owner's child: should the owner go while the box shows,
  // the box goes with it and is not freed a second time here.
  QPointer<Tfrm_GenericAbout> form = new Tfrm_GenericAbout(AboutOwner());
  // Set before the dialog runs, so that a request made from its event loop finds it.
  showingForm = form;
  // A destructor does the clearing so that it also happens when the runner or the loop throws. If
  // the owner has already freed the box, the pointer is null and the delete does nothing.
  struct TShowingMark {
    QPointer<Tfrm_GenericAbout>& Form;
    ~TShowingMark() {
      showingForm = nullptr;
      delete Form.data();
    }
  } mark{form};
  form->SetFlags(flags);
  if (action) form->SetAction(action);
  form->SetApplicationInfo(appInfo);
  form->SetResourceName(resourceName);
  // Decided before the showing, since ArrangeButtons reads it. With no action, flags 1 shows the
  // further credits and flags 0 leaves OK alone in the middle.
  form->ActionButton->setHidden(!(action != nullptr || (flags & AboutShowCreditsButton) != 0));
  // A copy is run, so a runner may call SetAboutDialogRunner while it is at work. Texts and logo
  // are filled only if the runner shows the form or calls FillIn.
  if (TAboutDialogRunner runner = Runner())
    runner(*form);
  else
    form->exec();
}

Tfrm_GenericAbout* ShowingAboutDialog() { return showingForm.data(); }

TAboutDialogRunner SetAboutDialogRunner(TAboutDialogRunner runner) {
  // Handed back to the caller, who can set it again later to undo the change.
  TAboutDialogRunner previous = std::move(Runner());
  Runner() = std::move(runner);
  return previous;
}
