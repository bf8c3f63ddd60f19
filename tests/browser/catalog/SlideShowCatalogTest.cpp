// The slideshow catalog on small offscreen grids whose objects carry known
// thumbnails: the thumbnail states, the decoded-thumbnail cache and its key,
// cell sizes, the deferred re-keying, the disabled overlay and the drag and
// drop formats the switches decide.
#include "browser/catalog/SlideShowCatalog.h"

#include "browser/services/HostServices.h"
#include "framework/ClipboardFormats.h"
#include "framework/FileNameInt.h"
#include "framework/InterfaceFactoryTools.h"
#include "framework/StreamDragDrop.h"
#include "framework/StringListImp.h"
#include "framework/ui/ClipboardFormatRegistration.h"
#include "framework/vcl/OwnedObject.h"
#include "pictures/Bitmap32Imp.h"
#include "pictures/SystemColors.h"
#include "slideshow/SlideShowObjectClipboardFormat.h"
#include "slideshow/SlideShowTestObjects.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// Returns a bitmap filled with a single colour, so a test can compare sampled pixels with that
// colour instead of with picture content.
IPtr<IBitmap32> SolidBitmap(std::int32_t width, std::int32_t height, TColor32 color) {
  IPtr<IBitmap32> bitmap = CreateInterfaceAs<IBitmap32>();
  bitmap->SetSize(width, height);
  bitmap->Clear(color);
  return bitmap;
}

// The two colours lie far apart in red and green, well beyond the tolerance of Near(), so a
// sampled pixel tells icon from thumbnail. Neither counts as light or dark in AreaHasShade(): the
// icon's green is 0xA0 and the thumbnail's red 0xC0, both between the limits 0x30 and 0xD0. Text
// found on top of them is therefore really text.
constexpr TColor32 kIconColor = 0xFF20A040;
constexpr TColor32 kThumbColor = 0xFFC02020;

}  // namespace

// A picture stand-in: a file name, a thumbnail that the test sets (nil while
// it is "being made") with its time stamp, and a solid class icon.
class TCatalogThumbObject : public TSlideShowObject, public IThumbnail, public IFilename {
  BV_CLASS(TCatalogThumbObject, TSlideShowObject)
  BV_INTERFACES(TSlideShowObject, IThumbnail, IFilename)
public:
  TCatalogThumbObject() = default;

  void GetBigIconBitmap(IPtr<IBitmap32>& bitmap) override { bitmap = SolidBitmap(32, 32, kIconColor); }

  // With HasThumb and Thumb a test sets three states: HasThumb false is still loading, HasThumb
  // true with a nil Thumb is failed, and both set is ready.
  bool CanHaveThumbnail() override { return true; }
  bool IsStillPicture() override { return true; }
  // Gives no bitmap, so the picture can come only through GetThumbnailInterface(), where the
  // fetches are counted.
  TOwnedObject<TBitmap32Imp> GetThumbnailBitmap(std::int32_t, std::int32_t) override { return nullptr; }
  // Counts each request and records the size asked for, which lets a test tell a cached repaint
  // (count unchanged) from a new fetch. The caller receives a clone, so Thumb stays the test's own
  // bitmap.
  void GetThumbnailInterface(std::int32_t width, std::int32_t height, IPtr<IBitmap32>& bitmap) override {
    ++Fetches;
    LastWidth = width;
    LastHeight = height;
    bitmap = Thumb ? Thumb->Clone() : nullptr;
  }
  void InvalidateThumbnail() override {}
  bool MakeThumbnail(TThumbnailInfo*) override { return false; }
  bool IsThumbnailValid(TThumbnailInfo*) override { return HasThumb; }
  bool HasThumbnail() override { return HasThumb; }
  TThumbnailHelper* GetThumbnailData() override { return nullptr; }
  bool WriteThumbnail(TOrvStream*) override { return true; }
  bool ReadThumbnail(TOrvStream*) override { return true; }
  void FreeThumbnail() override {}
  // The time stamp the tests move on to make a cached bitmap out of date. It changes only through
  // SetThumb() or a direct write, so repaints alone do not age the cache.
  std::uint32_t GetThumbnailLastUsed() override { return Stamp; }
  bool CanMakeThumbnailInThread() override { return false; }

  std::string GetFileName() override { return File; }
  void SetFileName(const std::string& name) override { File = name; }
  // An object without a file gives an empty list rather than a list holding an empty name.
  IPtr<IStringList> GetFileNames() override {
    IPtr<IStringList> list(NewObject<TInterfacedStringList>());
    if (!File.empty()) list->Add(File);
    return list;
  }
  void ReplaceFileName(const std::string&, const std::string&) override {}
  IPtr<IStringList> GetStoredFileNames() override { return GetFileNames(); }
  std::string GetSortFileName() override { return File; }
  void SetStoredFileName(const std::string&) override {}
  bool IsDocumentFile() override { return true; }

  // Ready: a thumbnail of the given colour, stamped.
  void SetThumb(TColor32 color, std::uint32_t stamp, std::int32_t width = 160, std::int32_t height = 120) {
    // All three fields change together; setting HasThumb alone would leave the failed state. To
    // replace a thumbnail that was already painted, pass a larger stamp than before, as 100 and
    // then 200.
    Thumb = SolidBitmap(width, height, color);
    HasThumb = true;
    Stamp = stamp;
  }

  // Nil while loading and also after a failure; HasThumb tells the two apart.
  IPtr<IBitmap32> Thumb;
  bool HasThumb = false;
  std::uint32_t Stamp = 0;
  std::string File;
  // Number of GetThumbnailInterface() calls since construction. It is not reset, so tests compare
  // it with running totals.
  int Fetches = 0;
  // The size of the latest request; -1 means that none has been made.
  std::int32_t LastWidth = -1;
  std::int32_t LastHeight = -1;
};

namespace {

// Exposes the drag data preparation.
class TTestCatalog : public TSlideShowCatalog {
public:
  using TSlideShowCatalog::PrepareDragData;
  using TSlideShowCatalog::TSlideShowCatalog;
};

// Compares the four bytes one by one, alpha included, and fails on the first that differs by more
// than the tolerance. With the default of 3, a green of 0xA0 matches 0xA3 but not 0xA4. Used where
// scaling or blending may round a channel differently.
bool Near(TColor32 a, TColor32 b, int tolerance = 3) {
  for (int shift = 0; shift < 32; shift += 8) {
    const int ca = int((a >> shift) & 0xFF);
    const int cb = int((b >> shift) & 0xFF);
    if (std::abs(ca - cb) > tolerance) return false;
  }
  return true;
}

// Eight hex digits for failure messages; with the closing zero they take 9 of the 16 characters.
std::string Hex(TColor32 c) {
  char text[16];
  std::snprintf(text, sizeof text, "%08X", c);
  return text;
}

// Collects the MIME types of a data format in the order MimeTypesOf() gives them, as a QStringList
// that can be compared and sorted.
QStringList TypesOf(const TClass* dataFormatClass) {
  QStringList types;
  for (const QString& t : MimeTypesOf(dataFormatClass)) types << t;
  return types;
}

// Sets up a 400 x 300 catalog inside a window and keeps the objects it shows. A test adds objects
// with AddObject(), creates their nodes with Show(), sets the cell size and then calls PaintAll(),
// after which Pixel() reads the result from the catalog's buffer.
class SlideShowCatalogTest : public ::testing::Test {
protected:
  void SetUp() override {
    InitializeHostServices();
    SetProgramClipboardFormatNames();
    RegisterClipboardFormats();
    window = std::make_unique<QWidget>();
    window->resize(400, 300);
    // The window is the parent and deletes the catalog, so the fixture must not delete it itself.
    catalog = new TTestCatalog(window.get());
    catalog->setGeometry(0, 0, 400, 300);
    // Binds a node to its object when the tree initialises it. Only direct children of the root
    // are handled: Index counts within one parent, so a nested node with index 0 would otherwise
    // receive the first top-level object.
    catalog->OnInitNode = [this](TObject*, TVirtualTreeDataNode* parent, TVirtualTreeDataNode* node) {
      auto* shown = dynamic_cast<TSlideShowCatalogNode*>(node);
      if (shown == nullptr || parent != catalog->RootNode()) return;
      if (node->Index >= 0 && node->Index < static_cast<std::int32_t>(shownObjects.size()))
        shown->Object = shownObjects[static_cast<std::size_t>(node->Index)];
    };
    window->show();
  }
  void TearDown() override {
    // The window goes first and takes the catalog with it, because the nodes hold plain pointers
    // to the objects freed on the next line. The formats and host services are closed last, in the
    // reverse order of SetUp(). If a test has already reset the window, this does nothing.
    window.reset();
    objects.clear();
    FinalizeClipboardFormats();
    FinalizeHostServices();
  }

  // Creates an object owned by the fixture and returns a plain pointer to it. The pointer stays
  // good when the vector grows, since only the owning handles move. No node is made here; that
  // takes a later Show() or Bind().
  TCatalogThumbObject* AddObject(const std::string& file = std::string()) {
    objects.emplace_back(NewObject<TCatalogThumbObject>());
    auto* obj = static_cast<TCatalogThumbObject*>(objects.back().get());
    obj->File = file;
    shownObjects.push_back(obj);
    return obj;
  }
  void Show() { Bind(catalog, static_cast<std::int32_t>(shownObjects.size())); }
  // Nodes for the first count objects, bound at once (painting would bind
  // them through OnInitNode as well).
  void Bind(TSlideShowCatalog* target, std::int32_t count) {
    // Creates the root nodes first and then walks them by NextSibling, pairing node i with
    // shownObjects[i]. Nodes beyond the end of shownObjects stay unbound. A catalog without the
    // fixture's OnInitNode, such as the one in the drag test, gets its objects only this way.
    target->SetRootNodeCount(count);
    std::size_t i = 0;
    for (TVirtualTreeDataNode* n = target->GetFirst(); n != nullptr; n = n->NextSibling, ++i)
      if (auto* shown = dynamic_cast<TSlideShowCatalogNode*>(n); shown != nullptr && i < shownObjects.size())
        shown->Object = shownObjects[i];
  }

  // 160 x 120 thumbnails, no captions: cells of 180 x 141, two columns with
  // a left margin of 20, so cell 0 is (20, 0, 200, 141) and its inner area
  // (30, 10, 190, 131).
  void PlainCells() {
    // Width is 160 + 2 * 10 = 180 and height 120 + 2 * 10 + 1 = 141. A width of 400 holds two such
    // columns and leaves 40, half of it on the left. Fixed pixel positions in the tests rest on
    // these numbers, so changing the size, the border or the window moves them all.
    catalog->SetShowFilenames(false);
    catalog->SetThumbnailSize(160, 120);
  }

  // Number of bitmaps in the thumbnail cache, or -1 if the cache does not offer IImageNames, which
  // keeps that case apart from an empty cache.
  std::int32_t CacheCount() {
    IPtr<IImageNames> names = Query<IImageNames>(catalog->ThumbnailCache());
    return names ? names->GetCount() : -1;
  }

  // Reads the buffer as the last paint left it; call PaintAll() after a change before sampling.
  TColor32 Pixel(std::int32_t x, std::int32_t y) { return catalog->Buffer()->Pixel(x, y); }
  // Whether some pixel of the area has exactly the colour.
  bool AreaHas(const TRect& area, TColor32 color) {
    // Right and bottom are exclusive, and an empty area gives false.
    for (std::int32_t y = area.Top; y < area.Bottom; ++y)
      for (std::int32_t x = area.Left; x < area.Right; ++x)
        if (Pixel(x, y) == color) return true;
    return false;
  }

  // Whether some pixel of the area is close to white (light) or to black;
  // small text is antialiased, so few of its pixels are pure.
  bool AreaHasShade(const TRect& area, bool light) {
    // All three channels must pass together: at least 0xD0 for light, at most 0x30 for dark. A
    // saturated colour such as 0xC02020 is neither, because its red is too high for dark and its
    // green too low for light.
    for (std::int32_t y = area.Top; y < area.Bottom; ++y)
      for (std::int32_t x = area.Left; x < area.Right; ++x) {
        const TColor32 c = Pixel(x, y);
        const int r = int((c >> 16) & 0xFF), g = int((c >> 8) & 0xFF), b = int(c & 0xFF);
        if (light ? (r >= 0xD0 && g >= 0xD0 && b >= 0xD0) : (r <= 0x30 && g <= 0x30 && b <= 0x30)) return true;
      }
    return false;
  }

  // Owns the catalog through the Qt parent relation, so resetting it also ends the catalog.
  std::unique_ptr<QWidget> window;
  // Not owned; it dangles once the window is reset.
  TTestCatalog* catalog = nullptr;
  // Owns the top-level objects and must outlive the nodes that point to them.
  std::vector<TOwnedObject<TSlideShowObject>> objects;
  // Element i is the object of root node i, so the order of adding is the order of the cells.
  std::vector<TSlideShowObject*> shownObjects;
};

// --- cell size ---

TEST_F(SlideShowCatalogTest, ThumbnailSizeGivesTheCellSize) {
  // The caption line is as high as the buffer's font, which depends on the system, so the expected
  // height is worked out from it. The height is taken absolute because a font height can be
  // negative.
  const std::int32_t font = std::abs(catalog->Buffer()->Font().Height());
  struct Case {
    bool names;
    std::int32_t border, width, height, cellWidth, cellHeight;
  };
  // Without captions a cell is the thumbnail plus twice the border, and one more pixel in height:
  // 160 + 30 = 190 and 120 + 30 + 1 = 151. With captions that one pixel gives way to the font
  // height plus 5. A thumbnail of 0 x 0 leaves the border alone, 20 x 21.
  const Case cases[] = {
      {false, 15, 160, 120, 190, 151},
      {true, 15, 160, 120, 190, 150 + font + 5},
      {false, 10, 80, 60, 100, 81},
      {false, 10, 0, 0, 20, 21},
  };
  for (const Case& c : cases) {
    catalog->SetShowFilenames(c.names);
    catalog->SetBorder(c.border);
    catalog->SetThumbnailSize(c.width, c.height);
    EXPECT_EQ(catalog->NodeWidth(), c.cellWidth) << c.width << " names " << c.names;
    EXPECT_EQ(catalog->NodeHeight(), c.cellHeight) << c.height << " names " << c.names;
    // SetThumbnailSize() moves the key size at once, unlike RecalcLayout(), which leaves that to
    // the timer.
    EXPECT_EQ(catalog->CacheKeyWidth(), c.cellWidth);
    EXPECT_EQ(catalog->CacheKeyHeight(), c.cellHeight);
  }
}

TEST_F(SlideShowCatalogTest, CacheMaximumFollowsEveryResize) {
  PlainCells();  // 180 x 141
  struct Case {
    int width, height, columns, rowsPerPage;
  };
  // Only whole cells count, but at least one each way: 300 / 141 gives 2 rows, while 100 x 100
  // holds no full cell and still counts as 1 by 1. The cache maximum adds two rows to a page, so
  // these sizes give 8, 24, 3 and 12 bitmaps.
  const Case cases[] = {{400, 300, 2, 2}, {800, 600, 4, 4}, {100, 100, 1, 1}, {720, 141, 4, 1}};
  for (const Case& c : cases) {
    catalog->resize(c.width, c.height);
    EXPECT_EQ(catalog->Columns(), c.columns) << c.width;
    EXPECT_EQ(catalog->RowsPerPage(), c.rowsPerPage) << c.height;
    EXPECT_EQ(catalog->ThumbnailCache()->GetMaxCount(), (c.rowsPerPage + 2) * c.columns) << c.width;
  }
}

// --- thumbnail states ---

TEST_F(SlideShowCatalogTest, LoadingShowsTheIconWithTextThenTheThumbnailAfterARepaint) {
  TCatalogThumbObject* obj = AddObject();
  Show();
  PlainCells();
  // The object has no thumbnail yet, so the one fetch returns nil and the class icon is drawn
  // instead.
  catalog->PaintAll();
  EXPECT_EQ(obj->Fetches, 1);
  EXPECT_EQ(obj->LastWidth, 160);
  // The inner height is 141 - 20 = 121, one more than the 120 that was set, because the cell's
  // extra pixel falls to the picture.
  EXPECT_EQ(obj->LastHeight, 121);
  // The icon stretched over the whole inner area, "lade..." on it in white
  // over a black shadow.
  EXPECT_TRUE(Near(Pixel(110, 100), kIconColor)) << Hex(Pixel(110, 100));
  // Both points lie outside the 32 x 32 square an unscaled icon would cover in the middle of the
  // area, so they prove the stretching.
  EXPECT_TRUE(Near(Pixel(40, 120), kIconColor)) << Hex(Pixel(40, 120));
  // The top-left corner of the picture, where the loading text is drawn. The same area serves
  // later to prove that the text is gone.
  const TRect textArea = Rect(33, 12, 90, 30);
  EXPECT_TRUE(AreaHasShade(textArea, true));
  EXPECT_TRUE(AreaHasShade(textArea, false));
  EXPECT_EQ(CacheCount(), 1) << "the icon is cached under the object's key";

  // The thumbnail is ready: the cached icon is older than nothing, but the
  // object now has a thumbnail with a newer stamp.
  obj->SetThumb(kThumbColor, 100);
  // The cached icon must not be taken for the finished picture, so this paint has to fetch again.
  catalog->PaintAll();
  EXPECT_EQ(obj->Fetches, 2);
  EXPECT_EQ(Pixel(110, 70), kThumbColor);
  EXPECT_FALSE(AreaHasShade(textArea, true)) << "no loading text any more";
  // 160 x 120 in 160 x 121: one spare row, split downwards.
  EXPECT_EQ(Pixel(30, 10), kThumbColor);
  EXPECT_EQ(Pixel(189, 129), kThumbColor);
  // The spare row halves to 0 above and 1 below, so the picture covers rows 10 to 129 and row 130
  // keeps the background.
  EXPECT_NE(Pixel(189, 130), kThumbColor);
}

TEST_F(SlideShowCatalogTest, AFailedThumbnailShowsTheCrossAndFehler) {
  TCatalogThumbObject* obj = AddObject();
  // Thumb stays nil, so the object reports a thumbnail but the fetch yields no bitmap. That
  // combination alone separates a failure from loading.
  obj->HasThumb = true;  // made, but it cannot be shown
  Show();
  PlainCells();
  catalog->PaintAll();
  const TColor32 ink = ColorToColor32(clWindowText);
  // The cross runs corner to corner of the picture rectangle (30, 10, 190,
  // 131).
  EXPECT_EQ(Pixel(30, 10), ink);
  EXPECT_EQ(Pixel(189, 130), ink);
  EXPECT_EQ(Pixel(189, 10), ink);
  EXPECT_EQ(Pixel(30, 130), ink);
  // "Fehler" in the middle, haloed in the window colour.
  EXPECT_TRUE(AreaHas(Rect(85, 60, 135, 80), ColorToColor32(clWindow)));
  EXPECT_FALSE(AreaHasShade(Rect(33, 12, 90, 30), true)) << "no loading text";
}

TEST_F(SlideShowCatalogTest, CachedBitmapIsReusedUntilTheThumbnailStampMovesOn) {
  TCatalogThumbObject* obj = AddObject();
  obj->SetThumb(kThumbColor, 100);
  Show();
  PlainCells();
  catalog->PaintAll();
  catalog->PaintAll();
  // The stamp is still 100, so the bitmap made by the first paint remains good.
  EXPECT_EQ(obj->Fetches, 1) << "the second repaint draws the cached bitmap";
  EXPECT_EQ(Pixel(110, 70), kThumbColor);

  // The file changed: a new thumbnail with a newer stamp under the same key.
  obj->SetThumb(0xFF2020C0, 200);
  catalog->PaintAll();
  EXPECT_EQ(obj->Fetches, 2);
  EXPECT_EQ(Pixel(110, 70), 0xFF2020C0u);
  EXPECT_EQ(CacheCount(), 1) << "the remade bitmap replaced the old one";
  // One more paint proves that the remade bitmap took over the stamp 200; with the old one it
  // would be fetched again on each paint.
  catalog->PaintAll();
  EXPECT_EQ(obj->Fetches, 2);
}

TEST_F(SlideShowCatalogTest, CacheKeyIsTheSerialAndTheCellSize) {
  TCatalogThumbObject* obj = AddObject("/bilder/a.jpg");
  PlainCells();
  // The serial is read from the object, since its value depends on how many were created before.
  const QString serial = QString::number(obj->GetSerial());
  // The key holds the cell size, 180 x 141, not the thumbnail's 160 x 120. The file name is not
  // part of it, so a changed file keeps its key and is noticed by the stamp.
  EXPECT_EQ(catalog->CacheKey(obj, false), serial + "_180_141");
  // With captions the key ends in T, which keeps bitmaps made for the two cell layouts apart.
  EXPECT_EQ(catalog->CacheKey(obj, true), serial + "_180_141T");
  // A second object never shares the key, whatever its address.
  TCatalogThumbObject* other = AddObject();
  EXPECT_NE(catalog->CacheKey(other, false), catalog->CacheKey(obj, false));
}

TEST_F(SlideShowCatalogTest, CellsOfTheBorderAlonePaintWithoutAPicture) {
  for (int i = 0; i < 5; ++i) AddObject("/bilder/" + std::to_string(i) + ".jpg")->SetThumb(kThumbColor, 1);
  Show();
  // Captions change the cell height, so both layouts are tried with no room for a picture.
  for (bool names : {false, true}) {
    catalog->SetShowFilenames(names);
    catalog->SetThumbnailSize(0, 0);
    catalog->PaintAll();
  }
  // With a picture area of zero size the catalog must not even ask for a thumbnail.
  for (auto& obj : objects) EXPECT_EQ(static_cast<TCatalogThumbObject*>(obj.get())->Fetches, 0);
  EXPECT_FALSE(AreaHas(catalog->GetClientRect(), kThumbColor));
}

TEST_F(SlideShowCatalogTest, SelectedPictureLetsTheHighlightShowThrough) {
  TCatalogThumbObject* obj = AddObject();
  obj->SetThumb(kThumbColor, 1);
  Show();
  PlainCells();
  catalog->PaintAll();
  EXPECT_EQ(Pixel(110, 70), kThumbColor);
  // Row 132 is the last the highlight reaches: the picture ends before row 130, and 130, 131 and
  // 132 are the 3 px. Row 133 is the first that must stay as it was, so both are sampled before
  // selecting.
  const TColor32 insideBefore = Pixel(110, 132);
  const TColor32 outsideBefore = Pixel(110, 133);
  catalog->SetSelected(catalog->GetFirst(), true);
  catalog->PaintAll();
  const TColor32 highlight = ColorToColor32(clHighlight);
  // One channel of the picture laid over the highlight with a weight of 180 out of 255; adding 127
  // rounds to nearest. A thumbnail red of 192 over a highlight red of 0 gives (34560 + 127) / 255
  // = 136.
  auto mix = [](TColor32 front, TColor32 back, int shift) {
    const int f = int((front >> shift) & 0xFF), b = int((back >> shift) & 0xFF);
    return TColor32((f * 180 + b * 75 + 127) / 255) << shift;
  };
  const TColor32 expected =
      0xFF000000 | mix(kThumbColor, highlight, 16) | mix(kThumbColor, highlight, 8) | mix(kThumbColor, highlight, 0);
  EXPECT_TRUE(Near(Pixel(110, 70), expected)) << Hex(Pixel(110, 70)) << " expected " << Hex(expected);
  // The highlight reaches 3 px beyond the picture, under the shadow.
  EXPECT_NE(Pixel(110, 132), insideBefore);
  EXPECT_EQ(Pixel(110, 133), outsideBefore);
}

TEST_F(SlideShowCatalogTest, CaptionIsTheFileNameUnderThePictureAndPartOfTheKey) {
  TCatalogThumbObject* obj = AddObject("/bilder/urlaub/strand.jpg");
  obj->SetThumb(kThumbColor, 1);
  Show();
  // Captions are on without being switched on here, which the key ending in T confirms below.
  catalog->SetThumbnailSize(160, 120);
  catalog->PaintAll();
  IPtr<IImageList> cache = Query<IImageList>(catalog->ThumbnailCache());
  // Found under the caption key and missing under the plain one: the paint stored a single
  // variant.
  EXPECT_GE(cache->IndexOf(catalog->CacheKey(obj, true).toStdString()), 0);
  EXPECT_LT(cache->IndexOf(catalog->CacheKey(obj, false).toStdString()), 0);
  // The cell's extra line leaves the picture the room it has without a
  // caption: 160 x 121 available, the picture at (30, 10, 190, 130).
  const std::int32_t font = std::abs(catalog->Buffer()->Font().Height());
  // The cell is 120 + 20 + font + 5 high. Taking off the borders, the font and 4 leaves 121, the
  // same picture height as without a caption.
  EXPECT_EQ(catalog->NodeHeight() - 20 - font - 4, 121);
  const std::int32_t pictureBottom = 130;
  EXPECT_EQ(Pixel(110, pictureBottom - 1), kThumbColor);
  EXPECT_NE(Pixel(110, pictureBottom), kThumbColor);
  // Dark caption text below the picture, inside the cell.
  EXPECT_TRUE(AreaHasShade(Rect(30, pictureBottom + 7, 190, catalog->NodeHeight()), false));
}

// --- deferred resize ---

TEST_F(SlideShowCatalogTest, SliderResizesAtOnceAndRekeysTheCacheWhenTheTimerFires) {
  TCatalogThumbObject* obj = AddObject();
  obj->SetThumb(kThumbColor, 100);
  Show();
  PlainCells();
  catalog->PaintAll();
  // The starting point for the counts below; if it were wrong they would prove nothing.
  ASSERT_EQ(obj->Fetches, 1);
  EXPECT_FALSE(catalog->CacheSizeTimerActive());

  // A burst of slider moves: the cells follow each at once, the key stays.
  const std::int32_t sizes[][2] = {{100, 75}, {90, 68}, {80, 60}};
  // Each step moves the cell size at once, as 100 x 75 to 120 x 96, while the key stays at 180 x
  // 141. A key that followed each slider move would have all visible thumbnails made anew each
  // time.
  for (const auto& size : sizes) {
    catalog->RecalcLayout(size[0], size[1]);
    EXPECT_EQ(catalog->NodeWidth(), size[0] + 20);
    EXPECT_EQ(catalog->NodeHeight(), size[1] + 21);
    EXPECT_EQ(catalog->CacheKeyWidth(), 180);
    EXPECT_EQ(catalog->CacheKeyHeight(), 141);
    EXPECT_TRUE(catalog->CacheSizeTimerActive());
  }
  EXPECT_EQ(catalog->Columns(), 4) << "the resize ran: 400 / 100";
  // The maximum follows the new layout at once, without waiting for the timer: 300 / 81 gives 3
  // rows, so (3 + 2) * 4 = 20.
  EXPECT_EQ(catalog->ThumbnailCache()->GetMaxCount(), (catalog->RowsPerPage() + 2) * 4);

  // Meanwhile the old bitmap is drawn scaled into the new cell.
  catalog->PaintAll();
  // The old key still finds the old bitmap, so nothing is fetched and no second entry appears.
  EXPECT_EQ(obj->Fetches, 1);
  EXPECT_EQ(CacheCount(), 1);
  // Cell 0 of 100 x 81 at (0, 0) (margin 0): inner (10, 10, 90, 71).
  EXPECT_EQ(Pixel(50, 40), kThumbColor);

  // Calls what the timer would run, so the test need not wait. It ends the timer and sets the key
  // to the current cell size, 100 x 81.
  catalog->ApplyCacheSize();
  EXPECT_FALSE(catalog->CacheSizeTimerActive());
  EXPECT_EQ(catalog->CacheKeyWidth(), 100);
  EXPECT_EQ(catalog->CacheKeyHeight(), 81);
  catalog->PaintAll();
  EXPECT_EQ(obj->Fetches, 2) << "made anew at the new size";
  // The request follows the new inner area: 100 - 20 = 80 and 81 - 20 = 61.
  EXPECT_EQ(obj->LastWidth, 80);
  EXPECT_EQ(obj->LastHeight, 61);
}

TEST_F(SlideShowCatalogTest, CatalogFreedWithThePendingTimerLeavesNothingBehind) {
  AddObject()->SetThumb(kThumbColor, 1);
  Show();
  catalog->RecalcLayout(80, 60);
  ASSERT_TRUE(catalog->CacheSizeTimerActive());
  // Deletes the catalog while its timer is still running. The pointer is cleared because it would
  // dangle, and TearDown() then finds the window already gone.
  window.reset();
  catalog = nullptr;
  // Would deliver a timer event left behind by the deleted catalog. The test passes by getting
  // through this call.
  QApplication::processEvents();
}

// --- overlay ---

TEST_F(SlideShowCatalogTest, SwitchedOffObjectShowsTheDisabledPictureAtTheButtons) {
  ASSERT_NE(catalog->DisabledPicture(), nullptr);
  TCatalogThumbObject* obj = AddObject();
  obj->SetThumb(kThumbColor, 1);
  Show();
  PlainCells();
  catalog->PaintAll();
  // The buttons' origin of cell 0 is its top-left moved by (4, 4).
  const std::int32_t x0 = 20 + 4, y0 = 4;
  IBitmap32* overlay = catalog->DisabledPicture();
  const std::int32_t cx = overlay->GetWidth() / 2, cy = overlay->GetHeight() / 2;
  // The pixel without the overlay, needed both to see the sign appear and to see it vanish again.
  const TColor32 before = Pixel(x0 + cx, y0 + cy);

  obj->SetActive(false);
  catalog->PaintAll();
  const TColor32 sign = overlay->GetPixel(cx, cy);
  // Only an opaque centre covers what lies beneath; a translucent one would blend with the
  // thumbnail and the exact comparison below would not hold.
  ASSERT_EQ(sign >> 24, 0xFFu) << "the sign's centre is opaque";
  EXPECT_EQ(Pixel(x0 + cx, y0 + cy), sign);
  EXPECT_NE(Pixel(x0 + cx, y0 + cy), before);

  // Switching back on must bring the old pixel back, so the sign must not have been painted into
  // the cached bitmap.
  obj->SetActive(true);
  catalog->PaintAll();
  EXPECT_EQ(Pixel(x0 + cx, y0 + cy), before);
}

// --- nodes ---

TEST_F(SlideShowCatalogTest, FindNodeOfObject) {
  TCatalogThumbObject* a = AddObject();
  TCatalogThumbObject* b = AddObject();
  TCatalogThumbObject* c = AddObject();
  Show();
  TSlideShowCatalogNode* node = catalog->FindNodeOfObject(b);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->Object, b);
  EXPECT_EQ(node->Index, 1);
  EXPECT_EQ(catalog->FindNodeOfObject(a)->Index, 0);
  EXPECT_EQ(catalog->FindNodeOfObject(c)->Index, 2);
  // An object that was never given to the catalog; the lookup must give nil rather than some other
  // node.
  TOwnedObject<TCatalogThumbObject> stranger(NewObject<TCatalogThumbObject>());
  EXPECT_EQ(catalog->FindNodeOfObject(stranger.get()), nullptr);
  EXPECT_EQ(catalog->FindNodeOfObject(nullptr), nullptr);
}

TEST_F(SlideShowCatalogTest, CollectionsCountAsFoldersForTheDropPosition) {
  AddObject();
  // Added by hand because AddObject() makes only pictures. Both vectors must grow together, one to
  // own the object and one to give it a cell.
  objects.emplace_back(NewObject<TTestCollection>());
  shownObjects.push_back(objects.back().get());
  Show();
  PlainCells();
  TVirtualTreeDataNode* picture = catalog->GetNodeByVisibleIndex(0);
  TVirtualTreeDataNode* folder = catalog->GetNodeByVisibleIndex(1);
  ASSERT_NE(folder, nullptr);
  // GetAttachMode() works on the rectangle passed in, so a cell 100 wide lets x be read as a
  // percentage of the width.
  const TRect cell = Rect(0, 0, 100, 80);
  struct Case {
    std::int32_t x;
    TVirtualTreeDataAttachMode picture, folder;
  };
  // A picture splits in the middle: left inserts before, right after. A collection keeps only its
  // outer parts for that and takes a drop at 40 or 60 as a new last child.
  const Case cases[] = {{10, amInsertBefore, amInsertBefore},
                        {40, amInsertBefore, amAddChildLast},
                        {60, amInsertAfter, amAddChildLast},
                        {90, amInsertAfter, amInsertAfter}};
  for (const Case& c : cases) {
    EXPECT_EQ(catalog->GetAttachMode(picture, Point(c.x, 40), cell), c.picture) << c.x;
    EXPECT_EQ(catalog->GetAttachMode(folder, Point(c.x, 40), cell), c.folder) << c.x;
  }
}

// --- drag and drop ---

TEST_F(SlideShowCatalogTest, SwitchesDecideTheDragFormats) {
  const QStringList objectTypes = TypesOf(ClassOf<TSlideShowObjectDataFormat>());
  const QStringList refTypes = TypesOf(ClassOf<TSlideShowObjectRefDataFormat>());
  const QStringList handleTypes = TypesOf(ClassOf<TApplicationHandleDataFormat>());
  const QStringList pointerTypes = TypesOf(ClassOf<TSlideShowPointerDataFormat>());
  // An empty list would let the comparisons below pass without testing that format.
  ASSERT_FALSE(objectTypes.isEmpty());
  ASSERT_FALSE(refTypes.isEmpty());
  ASSERT_FALSE(handleTypes.isEmpty());
  ASSERT_FALSE(pointerTypes.isEmpty());

  struct Case {
    const char* name;
    bool object, ref, handle, pointer, file;
  };
  const Case cases[] = {{"all", true, true, true, true, true},
                        {"files only", false, false, false, false, true},
                        {"objects and pointer", true, false, false, true, false},
                        {"none", false, false, false, false, false}};
  for (const Case& c : cases) {
    // A new catalog for each case, because the switches are set before Loaded() and must not carry
    // over. It is a local, so it is destroyed before the window that is its parent.
    TTestCatalog dragger(window.get());
    dragger.RegisterSlideShowObjectDragDataFormatAdapter = c.object;
    dragger.RegisterSlideShowObjectRefDragDataFormatAdapter = c.ref;
    dragger.RegisterApplicationHandleDragDataFormatAdapter = c.handle;
    dragger.RegisterSlideShowPointerDragDataFormatAdapter = c.pointer;
    dragger.RegisterFilenameDragDataFormatAdapter = c.file;
    // Only the first case adds the object; the later ones bind the same one to their own catalog.
    if (shownObjects.empty()) AddObject("/bilder/a.jpg");
    Bind(&dragger, 1);
    dragger.SetSelected(dragger.GetFirst(), true);

    QMimeData before;
    dragger.PrepareDragData(&before);
    EXPECT_TRUE(before.formats().isEmpty()) << c.name << ": nothing before Loaded";

    dragger.Loaded();
    QStringList expected;
    if (c.object) expected << objectTypes;
    if (c.ref) expected << refTypes;
    if (c.handle) expected << handleTypes;
    if (c.pointer) expected << pointerTypes;
    if (c.file) expected << "text/uri-list";
    // Compared unsorted, so the order of the formats counts too: object, reference, handle,
    // pointer, file names.
    EXPECT_EQ(dragger.DragMimeTypes(), expected) << c.name;
    QMimeData data;
    dragger.PrepareDragData(&data);
    QStringList offered = data.formats();
    // Here only the set of formats matters, so both lists are sorted before comparing.
    offered.sort();
    expected.sort();
    EXPECT_EQ(offered, expected) << c.name;
    EXPECT_TRUE(dragger.DropMimeTypes().size() > 0) << "the drop switches stay on";
  }
}

TEST_F(SlideShowCatalogTest, FileNamesOfCollectionsFollowDepthFirst) {
  // a.jpg, then a collection holding b.jpg and a collection holding e.jpg,
  // then f.jpg; the collections have no file of their own.
  TCatalogThumbObject* a = AddObject("/bilder/a.jpg");
  objects.emplace_back(NewObject<TTestCollection>());
  auto* outer = static_cast<TTestCollection*>(objects.back().get());
  shownObjects.push_back(outer);
  auto* b = NewObject<TCatalogThumbObject>();
  b->File = "/bilder/b.jpg";
  // The nested objects hang only in the collections and not in the fixture's vectors, so Show()
  // makes nodes for just three objects: a, outer and f.
  outer->CreateChildList()->Add(b);
  auto* inner = NewObject<TTestCollection>();
  outer->CreateChildList()->Add(inner);
  auto* e = NewObject<TCatalogThumbObject>();
  e->File = "/bilder/tief/e.jpg";
  inner->CreateChildList()->Add(e);
  TCatalogThumbObject* f = AddObject("/bilder/f.jpg");
  (void)a;
  (void)f;
  Show();
  // With the other formats switched off, the file names are the only data offered. The switches
  // are set before Loaded(), as in the format test.
  catalog->RegisterSlideShowObjectDragDataFormatAdapter = false;
  catalog->RegisterSlideShowObjectRefDragDataFormatAdapter = false;
  catalog->RegisterApplicationHandleDragDataFormatAdapter = false;
  catalog->RegisterSlideShowPointerDragDataFormatAdapter = false;
  catalog->Loaded();
  // Selects the collection along with the two pictures; its files are expected at its own place
  // between a.jpg and f.jpg.
  catalog->SelectAll();

  QMimeData data;
  catalog->PrepareDragData(&data);
  QStringList files;
  for (const QUrl& url : data.urls()) {
    EXPECT_TRUE(url.isLocalFile()) << url.toString().toStdString();
    files << url.toLocalFile();
  }
  // The order is part of the check: b.jpg comes before e.jpg because the inner collection follows
  // b in the outer one, and all of outer comes before f.jpg.
  EXPECT_EQ(files, QStringList({"/bilder/a.jpg", "/bilder/b.jpg", "/bilder/tief/e.jpg", "/bilder/f.jpg"}));
}

TEST_F(SlideShowCatalogTest, DropSwitchesDecideTheAcceptedData) {
  const QStringList presetTypes = TypesOf(ClassOf<TToolBoxPresetDataFormat>());
  const QStringList objectTypes = TypesOf(ClassOf<TSlideShowObjectDataFormat>());
  ASSERT_FALSE(presetTypes.isEmpty());
  QMimeData files;
  files.setUrls({QUrl::fromLocalFile("/bilder/a.jpg")});
  QMimeData preset;
  // The right MIME type with contents that are no preset, to separate accepting by type from
  // reading the data.
  preset.setData(presetTypes.front(), QByteArray("kein Container"));
  QMimeData foreign;
  foreign.setText("nur Text");

  EXPECT_TRUE(catalog->DropMimeTypes().isEmpty()) << "nothing before Loaded";
  EXPECT_FALSE(catalog->AcceptsDropData(&files));

  // Set before Loaded(), so the file name format is left out while the object and preset formats
  // stay on.
  catalog->RegisterFilenameDropDataFormatAdapter = false;
  catalog->Loaded();
  const QStringList accepted = catalog->DropMimeTypes();
  EXPECT_TRUE(accepted.contains(objectTypes.front()));
  EXPECT_TRUE(accepted.contains(presetTypes.front()));
  EXPECT_FALSE(accepted.contains("text/uri-list"));
  EXPECT_FALSE(catalog->AcceptsDropData(&files));
  // Acceptance looks at the offered types only, so even unreadable contents pass here and are
  // turned down later by DroppedPreset().
  EXPECT_TRUE(catalog->AcceptsDropData(&preset));
  EXPECT_FALSE(catalog->AcceptsDropData(&foreign));
  EXPECT_FALSE(catalog->AcceptsDropData(nullptr));
  // Damaged preset data give no preset, and no crash.
  EXPECT_EQ(catalog->DroppedPreset(&preset), nullptr);
  EXPECT_EQ(catalog->DroppedPreset(&foreign), nullptr);
}

TEST_F(SlideShowCatalogTest, OnlyAcceptedDataReachTheOwnersDrop) {
  AddObject();
  Show();
  PlainCells();
  catalog->RegisterFilenameDropDataFormatAdapter = false;
  catalog->Loaded();
  int drops = 0;
  // Counts the drops that get through to the owner; what was dropped does not matter here.
  catalog->OnDrop = [&](TObject*, TShiftState, TVirtualTreeDataNode*, TVirtualTreeDataAttachMode, TPoint,
                        std::uint32_t&) { ++drops; };
  QMimeData files;
  files.setUrls({QUrl::fromLocalFile("/bilder/a.jpg")});
  QMimeData objectData;
  // The contents are not a real object; the type alone decides whether the drop reaches the
  // handler.
  objectData.setData(TypesOf(ClassOf<TSlideShowObjectDataFormat>()).front(), QByteArray("x"));
  struct Case {
    const char* name;
    QMimeData* data;
    bool accepted;
  };
  const Case cases[] = {{"files, switched off", &files, false}, {"objects", &objectData, true}};
  // Inside cell 0, which spans (20, 0, 200, 141).
  const QPoint at(100, 60);
  for (const Case& c : cases) {
    const int before = drops;
    // Enter, move and drop are sent in the order of a real drag. sendEvent() returns only after
    // delivery, so the results can be read straight away.
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, c.data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(catalog, &enter);
    QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction, c.data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(catalog, &move);
    EXPECT_EQ(move.isAccepted(), c.accepted) << c.name;
    QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction, c.data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(catalog, &drop);
    EXPECT_EQ(drop.isAccepted(), c.accepted) << c.name;
    // Counts only this case's drops: a refused one must not reach the handler, and an accepted one
    // must reach it exactly once.
    EXPECT_EQ(drops - before, c.accepted ? 1 : 0) << c.name;
  }
}

// --- the cache bound ---

TEST_F(SlideShowCatalogTest, ScrollingThroughTheCatalogKeepsTheCacheWithinTwoRowsBeyondAPage) {
  // The red channel wraps after 255, so object 256 has the same colour as object 0. That does no
  // harm, as the test counts bitmaps and compares no colours.
  for (int i = 0; i < 300; ++i) AddObject()->SetThumb(Color32(std::uint8_t(i), 80, 160), 1, 80, 60);
  Show();
  catalog->SetShowFilenames(false);
  catalog->SetThumbnailSize(80,
                            60);  // cells 100 x 81: 4 columns, 3 rows per page
  catalog->PaintAll();
  // (3 + 2) * 4 = 20. A view of 300 can touch five rows of 81 at once, three whole and two cut
  // off, so the bound is just enough for all cells on view.
  const std::int32_t bound = (catalog->RowsPerPage() + 2) * catalog->Columns();
  ASSERT_EQ(bound, 20);
  std::int32_t most = 0;
  // 300 objects in 4 columns make 75 rows, about 6075 px, so some 95 steps reach the end. The
  // limit of 400 only stops the loop if scrolling does not advance.
  for (int step = 0; step < 400 && catalog->ViewRect().Bottom < catalog->GetContentHeight(); ++step) {
    // A negative offset moves the view down. 61 is less than the row height of 81, so no row is
    // skipped and the cells are cut at changing places.
    catalog->ScrollBy(0, -61);
    catalog->PaintAll();
    ASSERT_LE(CacheCount(), bound) << "step " << step;
    most = std::max(most, CacheCount());
  }
  EXPECT_GE(catalog->ViewRect().Bottom, catalog->GetContentHeight()) << "scrolled to the end";
  // At the top, 300 px show four rows, the last one cut off, which is 4 * 4 = 16 cells. This keeps
  // the upper bound from being met by a cache that holds hardly anything.
  EXPECT_GE(most, 16) << "a page of cells was cached";
  // Everything the last page shows was taken from the cache on a repaint.
  int fetches = 0;
  // Totals over all 300 objects, so a new fetch by any of them would show up as a difference after
  // the repaint.
  for (auto& obj : objects) fetches += static_cast<TCatalogThumbObject*>(obj.get())->Fetches;
  catalog->PaintAll();
  int after = 0;
  for (auto& obj : objects) after += static_cast<TCatalogThumbObject*>(obj.get())->Fetches;
  EXPECT_EQ(after, fetches);
}

}  // namespace
