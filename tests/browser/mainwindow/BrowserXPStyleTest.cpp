/*
 * The tests check how action bars are painted with a background picture and how the glyphs of
 * disabled entries look. The pixel routines come first: tiling, fading and tinting are compared
 * with a direct calculation or with the image list's own routines. After that come the picture
 * kept for each bar and the style that ApplyBrowserXPStyle passes on to buttons and menus. The
 * last tests render a real tool bar and a menu item into images and look for the colours the pixel
 * routines predict.
 */
#include "browser/mainwindow/BrowserXPStyleActnCtrls.h"

#include "framework/vcl/ImgList.h"
#include "pictures/Bitmap32.h"
#include "pictures/BitmapTools.h"

#include <QAction>
#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QStyleOption>
#include <QToolBar>
#include <QToolButton>

#include <memory>

#include <gtest/gtest.h>

namespace {

// The default colour 0 is fully transparent. The caller owns the bitmap.
std::unique_ptr<TBitmap32> MakeBitmap(std::int32_t width, std::int32_t height, TColor32 color = 0) {
  std::unique_ptr<TBitmap32> bitmap(NewObject<TBitmap32>());
  bitmap->SetSize(width, height);
  bitmap->Clear(color);
  return bitmap;
}

// A picture whose pixels tell their place: red = x, green = y.
std::unique_ptr<TBitmap32> PlacePicture(std::int32_t width, std::int32_t height) {
  // Pixel (2, 1) gets red 2, green 1 and blue 0x80, so a shift by one pixel changes the colour.
  // The casts wrap at 256, so places stay distinct only up to that width and height.
  auto picture = MakeBitmap(width, height);
  for (std::int32_t y = 0; y < height; ++y)
    for (std::int32_t x = 0; x < width; ++x)
      picture->SetPixel(x, y, Color32(std::uint8_t(x), std::uint8_t(y), 0x80));
  return picture;
}

// Only one pixmap is supplied, at the size the bar uses for its icons. Nothing is scaled, and a
// disabled look has to come from the style.
QIcon SolidIcon(QColor color) {
  QPixmap pixmap(16, 16);
  pixmap.fill(color);
  return QIcon(pixmap);
}

// The same picture in the program's image list, for comparing with its
// routines.
std::unique_ptr<TCustomImageList> ListOf(const TBitmap32& picture) {
  // The list's entry size equals the picture's, so the whole picture becomes the single entry 0
  // that the callers ask for.
  auto list = std::make_unique<TCustomImageList>(picture.Width(), picture.Height());
  auto bitmap = Bitmap32ToBitmap(&picture);
  list->Add(bitmap.get(), nullptr);
  return list;
}

}  // namespace

TEST(BrowserXPStyle, TilesLineUpFromTheBarsTopLeft) {
  auto picture = PlacePicture(3, 2);
  // No shift, a shift past the picture's size, a negative one and one many tiles away.
  const struct {
    std::int32_t Left, Top;
  } offsets[] = {{0, 0}, {4, 1}, {-1, -3}, {300, 7}};
  for (const auto& o : offsets) {
    auto target = MakeBitmap(5, 4);
    TileActionBarBackground(*target, *picture, o.Left, o.Top);
    for (std::int32_t y = 0; y < 4; ++y)
      for (std::int32_t x = 0; x < 5; ++x) {
        // In C++ the remainder of a negative number is negative, hence the addition and second
        // remainder. With Left -1 and x 0, -1 % 3 is -1, plus 3 is 2, so column 2 is expected;
        // with Top -3 and y 0 the row is 1.
        const std::int32_t px = (((x + o.Left) % 3) + 3) % 3, py = (((y + o.Top) % 2) + 2) % 2;
        ASSERT_EQ(target->Pixel(x, y), picture->Pixel(px, py)) << o.Left << "," << o.Top << " at " << x << "," << y;
      }
  }
  auto target = MakeBitmap(2, 2, 0xFF123456);
  // A picture without pixels has nothing to repeat and would mean a remainder by zero, so the
  // target must stay as it was.
  auto empty = MakeBitmap(0, 0);
  TileActionBarBackground(*target, *empty, 0, 0);
  EXPECT_EQ(target->Pixel(1, 1), 0xFF123456u);
}

// The faded glyph is the program's overlay of an image-list entry: colour,
// then grey, each at 75 of 255, over the background.
TEST(BrowserXPStyle, FadedGlyphMatchesTheImageListOverlay) {
  // One pixel is opaque, one about half transparent and one fully transparent. The last still has
  // blue in its colour bits, which would show if alpha were ignored.
  auto glyph = MakeBitmap(3, 1);
  glyph->SetPixel(0, 0, 0xFFFF0000);
  glyph->SetPixel(1, 0, 0x8000FF00);
  glyph->SetPixel(2, 0, 0x000000FF);
  auto background = PlacePicture(3, 1);
  background->SetPixel(1, 0, 0xFF204060);

  auto faded = FadedGlyph(*glyph, *background);
  auto list = ListOf(*glyph);
  auto expected = OverlayImageListBitmap32(list.get(), 0, background.get());
  // Both results are dereferenced below, so a missing one has to end the test here.
  ASSERT_TRUE(faded && expected);
  for (std::int32_t x = 0; x < 3; ++x) EXPECT_EQ(faded->Pixel(x, 0), expected->Pixel(x, 0)) << x;
  // Faded, not gone and not the colour itself; a transparent pixel leaves the background.
  EXPECT_NE(faded->Pixel(0, 0), background->Pixel(0, 0));
  EXPECT_NE(faded->Pixel(0, 0), 0xFFFF0000u);
  EXPECT_EQ(faded->Pixel(2, 0), background->Pixel(2, 0));
}

// Where the glyph is opaque the tint is the program's tinted image-list
// entry; the glyph's shape stays in alpha instead of a square of the colour.
TEST(BrowserXPStyle, TintedGlyphKeepsTheShape) {
  auto glyph = MakeBitmap(3, 1);
  glyph->SetPixel(0, 0, 0xFFFF0000);
  glyph->SetPixel(1, 0, 0xFFFFFFFF);
  glyph->SetPixel(2, 0, 0x00000000);
  // The channels rise from red to blue, which the last check of this test relies on.
  const TColor32 tint = 0xFFE0E4F0;

  auto tinted = TintedGlyph(*glyph, tint);
  auto list = ListOf(*glyph);
  auto expected = GetTintedImageListBitmap32(list.get(), 0, Color32ToWinColor(tint));
  ASSERT_TRUE(tinted && expected);
  EXPECT_EQ(tinted->Pixel(0, 0), expected->Pixel(0, 0));
  EXPECT_EQ(tinted->Pixel(1, 0), expected->Pixel(1, 0));
  // Only alpha is compared, as the colour of a fully transparent pixel cannot be seen.
  EXPECT_EQ(AlphaComponent(tinted->Pixel(2, 0)), 0);
  // Grey under the tint: red and white come out different greys.
  EXPECT_NE(tinted->Pixel(0, 0), tinted->Pixel(1, 0));
  const TColor32 red = tinted->Pixel(0, 0);
  // The glyph's pure red must not dominate any more. The channels have to follow the order of the
  // tint, with a margin of 10 between red and green.
  EXPECT_TRUE(RedComponent(red) < GreenComponent(red) + 10 && GreenComponent(red) <= BlueComponent(red));
}

TEST(BrowserXPStyle, BackgroundsLiveWithTheirBar) {
  QToolBar bar;
  auto picture = PlacePicture(4, 4);
  SetActionBarBackground(&bar, picture.get());
  const TBitmap32* kept = ActionBarBackground(&bar);
  ASSERT_NE(kept, nullptr);
  EXPECT_NE(kept, picture.get());  // a copy
  EXPECT_EQ(kept->Pixel(3, 2), picture->Pixel(3, 2));
  // Wiping the source shows that the bar does not share its pixels, so a caller may free the
  // picture right after the call.
  picture->Clear(clBlack32);
  EXPECT_NE(ActionBarBackground(&bar)->Pixel(3, 2), clBlack32);

  QAction* action = bar.addAction(QString::fromUtf8("Eins"));
  QWidget* button = bar.widgetForAction(action);
  ASSERT_NE(button, nullptr);
  // The search starts at a child widget and goes up to the bar that has a picture.
  EXPECT_EQ(ActionBarWithBackground(button), &bar);
  // A popup menu is a window of its own and never shows the bar's picture.
  QMenu popup(&bar);
  EXPECT_EQ(ActionBarWithBackground(&popup), nullptr);

  auto empty = MakeBitmap(0, 0);
  // An empty picture counts as none and also removes the one kept before.
  SetActionBarBackground(&bar, empty.get());
  EXPECT_EQ(ActionBarBackground(&bar), nullptr);
  // Gives the bar a picture again, so that the null in the next call has something to remove. The
  // temporary dies at the end of this statement.
  SetActionBarBackground(&bar, PlacePicture(2, 2).get());
  SetActionBarBackground(&bar, nullptr);
  EXPECT_EQ(ActionBarBackground(&bar), nullptr);
  EXPECT_EQ(ActionBarWithBackground(button), nullptr);
  SetActionBarBackground(nullptr, picture.get());  // nothing happens
}

TEST(BrowserXPStyle, TheStyleReachesWhatIsAddedLater) {
  QToolBar bar;
  QMenu menu;
  QAction* withMenu = bar.addAction(QString::fromUtf8("Menü"));
  // This menu is attached before the style is applied; the ones further down come afterwards and
  // reach it by another way.
  withMenu->setMenu(&menu);
  ApplyBrowserXPStyle(&bar);
  TBrowserXPStyleActionBars* style = BrowserXPStyleActionBars();
  EXPECT_EQ(style->objectName(), QString::fromUtf8("Browser XP Style"));
  EXPECT_EQ(bar.style(), style);
  EXPECT_EQ(menu.style(), style);
  EXPECT_EQ(bar.widgetForAction(withMenu)->style(), style);

  bar.show();
  QAction* later = bar.addAction(QString::fromUtf8("Später"));
  QApplication::processEvents();
  QWidget* button = bar.widgetForAction(later);
  ASSERT_NE(button, nullptr);
  // A widget gets its final style set-up when it is polished, usually on first show. Forcing it
  // keeps the check independent of whether the button was shown yet.
  button->ensurePolished();
  EXPECT_EQ(button->style(), style);

  QMenu laterMenu;
  QAction* laterHeading = bar.addAction(QString::fromUtf8("Noch ein Menü"));
  laterHeading->setMenu(&laterMenu);
  // No events are processed in between: the menu must have the style as soon as it is attached.
  EXPECT_EQ(laterMenu.style(), style);
  ApplyBrowserXPStyle(nullptr);
}

// The picture runs on behind every button, disabled ones too; the disabled
// glyph is faded into it, the enabled one drawn as it is.
TEST(BrowserXPStyle, ABarShowsItsPictureBehindAllButtons) {
  QToolBar bar;
  bar.setIconSize(QSize(16, 16));
  bar.setMovable(false);
  QAction* first = bar.addAction(SolidIcon(Qt::red), QString::fromUtf8("Eins"));
  QAction* disabled = bar.addAction(SolidIcon(Qt::red), QString::fromUtf8("Zwei"));
  QAction* third = bar.addAction(SolidIcon(Qt::red), QString::fromUtf8("Drei"));
  disabled->setEnabled(false);
  // Larger than the bar's 200 by 32, so the picture does not repeat and each place in the bar has
  // its own colour.
  auto picture = PlacePicture(250, 40);
  SetActionBarBackground(&bar, picture.get());
  ApplyBrowserXPStyle(&bar);
  bar.resize(200, 32);
  // Away from the pointer, which offscreen rests at the screen's origin.
  bar.move(400, 400);
  bar.show();
  QApplication::processEvents();
  const QImage shot = bar.grab().toImage().convertToFormat(QImage::Format_ARGB32);
  // At another ratio widget coordinates would not be image pixels, and the comparisons below would
  // read the wrong places.
  ASSERT_EQ(shot.devicePixelRatio(), 1.0);

  const auto backgroundAt = [&](QPoint p) { return picture->Pixel(p.x() % 250, p.y() % 40); };
  for (QAction* action : {first, disabled, third}) {
    QWidget* button = bar.widgetForAction(action);
    ASSERT_NE(button, nullptr);
    const QRect r = button->geometry();
    // The button has to be wider than its icon, or the corner points below would hit the glyph
    // instead of the background.
    ASSERT_GT(r.width(), 16);
    for (const QPoint corner : {r.topLeft() + QPoint(1, 1), r.bottomRight() - QPoint(1, 1),
                                QPoint(r.right() - 1, r.top() + 1), QPoint(r.left() + 1, r.bottom() - 1)})
      EXPECT_EQ(shot.pixel(corner), backgroundAt(corner)) << action->text().toStdString();
  }
  const QPoint enabledCentre = bar.widgetForAction(first)->geometry().center();
  EXPECT_EQ(shot.pixel(enabledCentre), 0xFFFF0000u);

  const QPoint centre = bar.widgetForAction(disabled)->geometry().center();
  // Repeats the fading for a single pixel, with the background colour expected under the button's
  // centre. This relies on each pixel being faded independently of its neighbours.
  auto red = MakeBitmap(1, 1, 0xFFFF0000);
  auto under = MakeBitmap(1, 1, backgroundAt(centre));
  EXPECT_EQ(shot.pixel(centre), FadedGlyph(*red, *under)->Pixel(0, 0));
}

// A disabled menu item with a picture shows it tinted with the menu's
// colour; one without shows none.
TEST(BrowserXPStyle, DisabledMenuItemsShowTintedGlyphs) {
  TBrowserXPStyleActionBars* style = BrowserXPStyleActionBars();
  QMenu menu;
  menu.setStyle(style);
  const QColor window = menu.palette().color(QPalette::Window);
  auto redGlyph = MakeBitmap(1, 1, 0xFFFF0000);
  // The menu's own window colour is the tint, so the expected value is worked out from the palette
  // and holds under any colour scheme.
  const TColor32 tinted = TintedGlyph(*redGlyph, Color32(window.red(), window.green(), window.blue()))->Pixel(0, 0);

  // Calls the style directly with a hand-made option, so no menu has to be opened and both states
  // can be drawn under the same conditions.
  const auto paint = [&](const QIcon& icon, bool enabled) {
    QStyleOptionMenuItem option;
    option.initFrom(&menu);
    option.rect = QRect(0, 0, 200, 28);
    option.menuItemType = QStyleOptionMenuItem::Normal;
    option.text = QString::fromUtf8("Eintrag");
    option.icon = icon;
    option.maxIconWidth = 20;
    // initFrom() has already copied the menu's state, so the enabled flag is set or cleared
    // explicitly for either case.
    option.state = enabled ? (option.state | QStyle::State_Enabled) : (option.state & ~QStyle::State_Enabled);
    QImage image(200, 28, QImage::Format_ARGB32);
    image.fill(window);
    QPainter painter(&image);
    style->drawControl(QStyle::CE_MenuItem, &option, &painter, &menu);
    // The painter must let go of the image before it is returned, as both are locals of this
    // function.
    painter.end();
    return image;
  };
  const auto count = [](const QImage& image, QRgb color) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) n += image.pixel(x, y) == color ? 1 : 0;
    return n;
  };
  // A full 16 by 16 glyph has 256 pixels. Asking for more than 50 proves a filled area without
  // fixing its exact size or edges.
  EXPECT_GT(count(paint(SolidIcon(Qt::red), false), tinted), 50);
  EXPECT_EQ(count(paint(SolidIcon(Qt::red), false), 0xFFFF0000u), 0);
  EXPECT_GT(count(paint(SolidIcon(Qt::red), true), 0xFFFF0000u), 50);
  // Without an icon the tint colour must not turn up at all, not even as an empty square.
  EXPECT_EQ(count(paint(QIcon(), false), tinted), 0);
}
