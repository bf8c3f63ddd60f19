/*
 * Adapts the simple player window to the browser: the constructor hides the logo and builds a
 * panel at the end of the navigation bar, and Init hides three buttons once the base has set up
 * the window. The panel's texts come from the application info and are read once, at construction;
 * a click on the homepage label goes to OpenUrl.
 */
#include "playback/player/BrowserSlideShowPlayerWindow.h"

#include "framework/GlobalPaths.h"
#include "framework/ui/DesignScaling.h"
#include "framework/ui/MessageBoxes.h"
#include "playback/player/SlideShowPlayer.h"

#include <QAction>
#include <QBoxLayout>
#include <QFontMetrics>
#include <QLabel>
#include <QToolBar>
#include <QVBoxLayout>

#include <exception>

namespace {
constexpr int DesignAdvertisingPanelWidth = 460;
}  // namespace

TBrowserSlideShowPlayerWindowForm::TBrowserSlideShowPlayerWindowForm() {
  setObjectName(QStringLiteral("BrowserSlideShowPlayerWindowForm"));
  setWindowTitle(QStringLiteral("BrowserSlideShowPlayerWindowForm"));
  LogoImage->hide();
  Separator1->setVisible(false);
  try {
    LoadLogo("PLAYERLOGOPNG");
  } catch (const std::exception&) {
    // No logo: the bar works without.
  }

  AdvertisingPanel = new QWidget(NavigationBar);
  AdvertisingPanel->setObjectName(QStringLiteral("AdvertisingPanel"));
  // The width of 460 is a design length, scaled by this window's factor like the other design
  // metrics.
  AdvertisingPanel->setFixedWidth(ScaleDesignLength(DesignAdvertisingPanelWidth, DesignScaleFactor(this)));
  auto* lines = new QVBoxLayout(AdvertisingPanel);
  lines->setContentsMargins(4, 0, 4, 0);
  lines->setSpacing(0);
  auto* top = new QHBoxLayout();
  // A nested row takes its parent's spacing, 0 here: product and maker would
  // read as one word.
  top->setSpacing(QFontMetrics(AdvertisingPanel->font()).horizontalAdvance(QLatin1Char(' ')) * 2);
  ProductLabel = new QLabel(AdvertisingPanel);
  ProductLabel->setObjectName(QStringLiteral("ProductLabel"));
  MakerLabel = new QLabel(AdvertisingPanel);
  MakerLabel->setObjectName(QStringLiteral("MakerLabel"));
  for (QLabel* label : {ProductLabel, MakerLabel}) {
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
  }
  top->addWidget(ProductLabel);
  top->addWidget(MakerLabel);
  top->addStretch(1);
  lines->addLayout(top);
  LinkLabel = new QLabel(AdvertisingPanel);
  LinkLabel->setObjectName(QStringLiteral("LinkLabel"));
  LinkLabel->setCursor(Qt::PointingHandCursor);
  LinkLabel->setTextFormat(Qt::RichText);
  LinkLabel->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
  // QLabel opens no link by itself by default; it emits linkActivated, and the handler passes the
  // address on.
  QObject::connect(LinkLabel, &QLabel::linkActivated, this, [](const QString& link) { OpenUrl(link.toStdString()); });
  lines->addWidget(LinkLabel);
  if (auto* bar = qobject_cast<QBoxLayout*>(NavigationBar->layout())) bar->addWidget(AdvertisingPanel);

  const IPtr<IApplicationInfo> info = FindApplicationInfo();
  // Missing info counts as an empty homepage, so the else branch below, reached only with a
  // non-empty one, can use info without another check.
  const std::string homepage = info ? info->GetHomepageURL() : std::string();
  if (homepage.empty()) {
    AdvertisingPanel->hide();
  } else {
    ProductLabel->setText(QString::fromStdString(info->GetProductName()));
    MakerLabel->setText(QString::fromStdString(info->GetCompanyName()));
    // The label shows rich text, so characters such as an ampersand or a quote must be escaped or
    // they could break the anchor. The one arg call fills both places, the target and the visible
    // text.
    const QString address = QString::fromStdString(homepage).toHtmlEscaped();
    LinkLabel->setText(QStringLiteral("<a href=\"%1\">%1</a>").arg(address));
  }
}

TBrowserSlideShowPlayerWindowForm::~TBrowserSlideShowPlayerWindowForm() {
  // Runs before the base destructor, while Player can still be read.
  if (Player) Player->ResumeIfPaused();
}

void TBrowserSlideShowPlayerWindowForm::Init(TSlideShowPlayer* player, TSlideShow* show, int height, int width,
                                             TSlideShowPlayerProperties* settings) {
  // The base goes first, so the hiding below has the last word on these buttons here.
  TSimpleSlideShowPlayerWindowForm::Init(player, show, height, width, settings);
  MusicBtn->setVisible(false);
  SoundBtn->setVisible(false);
  InfoBtn->setVisible(false);
  // Their separator would now stand alone.
  TidySeparators();
}
