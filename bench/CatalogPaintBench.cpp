// Scrolling the slideshow catalog against Qt's own icon view, frame by frame,
// at 1920 × 1080 on one thread (offscreen).
//
//   catalog: a TSlideShowCatalog of 10,000 objects whose 160 × 120
//            thumbnails are ready (bench objects that hand out a copy of a
//            finished bitmap, as an object does once its thumbnail is made),
//            file names shown under the pictures.
//   peer:    a QListView in icon mode over a QStandardItemModel with the same
//            10,000 captions and icons already scaled to 160 × 120, its grid
//            set to the catalog's cell size, so both lay out the same rows.
//
// A frame is one scroll step and the repaint it causes, then the widget
// rendered into a 1920 × 1080 QImage (QWidget::render: the paint event of
// each widget; for the catalog, the back buffer painted as needed and drawn
// onto the image). Both widgets are rendered the same way, into the same
// image, scrolled by the same pixel offsets, taking turns of a few dozen
// frames so that the machine's busy moments fall on both alike:
//
//   (a) small steps (12 px) up and down inside the first row, each frame a
//       whole-page repaint; every picture on the page stays in the catalog's
//       decoded cache after the first laps, which are not timed. Beside it
//       the same page repainted without a step, which tells the cells' cost
//       from the step's (the catalog shifts its back buffer, the peer has no
//       buffer of its own to shift when rendered).
//   (b) straight through the catalog from the top to the bottom in steps of
//       a tenth of the height (the wheel's step): the catalog shifts its back
//       buffer and paints the entering rows, whose thumbnails are resampled
//       into the cache. (b, whole page) repaints the whole page on every
//       step as well, like the peer's render does.
//
// Printed: ms per frame, median and 95th percentile (wall) and the median
// CPU time, for both sides, the ratios catalog / peer, how many thumbnails
// the catalog fetched from the objects in each run (0 in (a) shows the cache
// held the page), and the decoded cache's item count and bytes at the end.
//
// Usage: CatalogPaintBench [frames in (a), default 400 [prefix]]
//        with a prefix, the first page of each side is written to
//        prefix-catalog.png and prefix-peer.png, to see what is compared.

#include "BenchTiming.h"

#include "browser/catalog/SlideShowCatalog.h"
#include "browser/scan/ThumbnailCache.h"
#include "browser/startup/BrowserUnits.h"
#include "framework/FrameworkUnits.h"
#include "framework/ImageListInt.h"
#include "framework/RectTools.h"
#include "framework/StringListImp.h"
#include "framework/ui/FrameworkUiUnits.h"
#include "pictures/Bitmap32Imp.h"
#include "pictures/PicturesUnits.h"
#include "platform/MainThread.h"
#include "slideshow/SlideShowObject.h"
#include "slideshow/SlideShowObjectInterfaces.h"
#include "slideshow/SlideshowUnits.h"
#include "slideshow/ui/SlideshowUiUnits.h"
#include "views/ViewsUnits.h"

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QListView>
#include <QPixmap>
#include <QScrollBar>
#include <QStandardItemModel>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kObjectCount = 10000;
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kThumbWidth = 160;
constexpr int kThumbHeight = 120;
// Distinct pictures the objects share (a thumbnail per object would take
// 750 MB and measure the memory, not the painting).
constexpr int kPictureVariants = 16;
constexpr int kSmallStep = 12;

// A 160 × 120 picture: gradients, blocks and a little noise, each variant
// its own.
std::unique_ptr<TBitmap32Imp> MakeThumbnail(int n) {
  auto bitmap = std::make_unique<TBitmap32Imp>();
  bitmap->SetSize(kThumbWidth, kThumbHeight);
  for (int y = 0; y < kThumbHeight; ++y) {
    TColor32* row = bitmap->ScanLine(y);
    for (int x = 0; x < kThumbWidth; ++x) {
      std::uint32_t hash = std::uint32_t(x + 31 * n) * 2654435761u ^ std::uint32_t(y) * 40503u;
      hash ^= hash >> 15;
      const bool block = ((x / (9 + n)) + (y / 11)) % 2 == 0;
      const int r = block ? 190 + int(hash & 31) : 30 + int(hash & 63);
      const int g = (x * 255) / (kThumbWidth - 1);
      const int b = int(127.5 + 127.5 * std::sin((x * x + y * y) * 3e-4 + n));
      row[x] = Color32(std::uint8_t(r), std::uint8_t(g), std::uint8_t(b));
    }
  }
  return bitmap;
}

QImage ToQImage(TBitmap32Imp* bitmap) {
  QImage image(bitmap->Width(), bitmap->Height(), QImage::Format_RGB32);
  for (int y = 0; y < bitmap->Height(); ++y) {
    const TColor32* src = bitmap->ScanLine(y);
    auto* dst = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
    for (int x = 0; x < bitmap->Width(); ++x) dst[x] = 0xFF000000u | (std::uint32_t(src[x]) & 0xFFFFFFu);
  }
  return image;
}

std::string CaptionOf(int i) {
  char name[32];
  std::snprintf(name, sizeof name, "picture-%05d.jpg", i);
  return name;
}

// A picture object whose thumbnail is made: it hands out a copy of a ready
// bitmap and counts how often it was asked.
class TBenchThumbnailObject : public TSlideShowObject, public IThumbnail, public IFilename {
  BV_CLASS(TBenchThumbnailObject, TSlideShowObject)
  BV_INTERFACES(TSlideShowObject, IThumbnail, IFilename)
public:
  TBenchThumbnailObject() = default;

  static inline long Fetches = 0;
  TBitmap32Imp* Thumbnail = nullptr;  // shared, not owned
  std::string FileName;

  // --- IThumbnail ---
  bool CanHaveThumbnail() override { return true; }
  bool IsStillPicture() override { return true; }
  TOwnedObject<TBitmap32Imp> GetThumbnailBitmap(std::int32_t width, std::int32_t height) override {
    ++Fetches;
    TOwnedObject<TBitmap32Imp> copy(NewObject<TBitmap32Imp>());
    if (width > 0 && height > 0 && (Thumbnail->Width() > width || Thumbnail->Height() > height)) {
      TRect fitted;
      FitRectInto(Rect(0, 0, Thumbnail->Width(), Thumbnail->Height()), Rect(0, 0, width, height), false, fitted);
      copy->SetSize(fitted.Width(), fitted.Height());
      Thumbnail->SetDrawMode(dmOpaque);
      static_cast<TBitmap32*>(copy.get())
          ->Draw(Rect(0, 0, fitted.Width(), fitted.Height()), Rect(0, 0, Thumbnail->Width(), Thumbnail->Height()),
                 static_cast<const TBitmap32*>(Thumbnail));
    } else {
      copy->SetSize(Thumbnail->Width(), Thumbnail->Height());
      for (int y = 0; y < Thumbnail->Height(); ++y)
        std::copy_n(Thumbnail->ScanLine(y), Thumbnail->Width(), copy->ScanLine(y));
    }
    return copy;
  }
  void GetThumbnailInterface(std::int32_t width, std::int32_t height, IPtr<IBitmap32>& bitmap) override {
    bitmap = GetBitmap32Interface(GetThumbnailBitmap(width, height).release());
  }
  void InvalidateThumbnail() override {}
  bool MakeThumbnail(TThumbnailInfo*) override { return true; }
  bool IsThumbnailValid(TThumbnailInfo*) override { return true; }
  bool HasThumbnail() override { return true; }
  TThumbnailHelper* GetThumbnailData() override { return nullptr; }
  bool WriteThumbnail(TOrvStream*) override { return false; }
  bool ReadThumbnail(TOrvStream*) override { return false; }
  void FreeThumbnail() override {}
  std::uint32_t GetThumbnailLastUsed() override { return 1; }
  bool CanMakeThumbnailInThread() override { return false; }

  // --- IFilename ---
  std::string GetFileName() override { return FileName; }
  void SetFileName(const std::string& name) override { FileName = name; }
  IPtr<IStringList> GetFileNames() override { return GetStoredFileNames(); }
  void ReplaceFileName(const std::string& oldName, const std::string& newName) override {
    if (FileName == oldName) FileName = newName;
  }
  IPtr<IStringList> GetStoredFileNames() override {
    IPtr<IStringList> list(NewObject<TInterfacedStringList>());
    if (!FileName.empty()) list->Add(FileName);
    return list;
  }
  std::string GetSortFileName() override { return FileName; }
  void SetStoredFileName(const std::string& name) override { FileName = name; }
  bool IsDocumentFile() override { return true; }
};

// --- frames ---

struct TFrameStats {
  double Median = -1, P95 = -1, CpuMedian = -1;
  int Frames = 0;
  long Fetches = -1;  // thumbnails asked from the objects; -1: not counted
};

double Percentile(std::vector<double> values, double p) {
  if (values.empty()) return -1;
  std::sort(values.begin(), values.end());
  const std::size_t index = std::min(values.size() - 1, std::size_t(std::ceil(p * double(values.size())) - 1));
  return values[index];
}

// One side of a comparison: how it scrolls, what is rendered, and the
// times of its frames so far.
struct TSide {
  TSide(std::function<void(int)> scroll, QWidget* widget, bool countFetches = false)
      : Scroll(std::move(scroll)), Widget(widget), CountFetches(countFetches) {}

  std::function<void(int)> Scroll;
  QWidget* Widget = nullptr;
  bool CountFetches = false;
  std::vector<double> Walls, Cpus;
  long Fetches = 0;

  // One frame per offset: the scroll step, then the widget rendered.
  void Run(const std::vector<int>& offsets, std::size_t from, std::size_t to, QImage& target) {
    const long fetches = TBenchThumbnailObject::Fetches;
    for (std::size_t i = from; i < to; ++i) {
      const double cpu = CpuMilliseconds();
      const BenchClock::time_point start = BenchClock::now();
      Scroll(offsets[i]);
      Widget->render(&target);
      Walls.push_back(MillisecondsSince(start));
      Cpus.push_back(CpuMilliseconds() - cpu);
    }
    Fetches += TBenchThumbnailObject::Fetches - fetches;
  }
  TFrameStats Stats() const {
    TFrameStats stats;
    stats.Median = Median(Walls);
    stats.P95 = Percentile(Walls, 0.95);
    stats.CpuMedian = Median(Cpus);
    stats.Frames = int(Walls.size());
    if (CountFetches) stats.Fetches = Fetches;
    return stats;
  }
};

// Every side runs the same offsets, in turns of a few dozen frames, so a
// busy moment of the machine falls on all of them alike.
constexpr std::size_t kTurn = 40;

void RunInTurns(const std::vector<int>& offsets, std::vector<TSide*> sides, QImage& target) {
  for (std::size_t from = 0; from < offsets.size(); from += kTurn) {
    const std::size_t to = std::min(offsets.size(), from + kTurn);
    for (TSide* side : sides) side->Run(offsets, from, to, target);
  }
}

// Up and down inside the first row: every offset shows the same rows, so
// the page's pictures all fit into the decoded cache.
std::vector<int> SmallSteps(int rowHeight, int frames) {
  std::vector<int> lap;
  for (int y = 0; y < rowHeight; y += kSmallStep) lap.push_back(y);
  for (int i = int(lap.size()) - 2; i > 0; --i) lap.push_back(lap[std::size_t(i)]);
  std::vector<int> offsets;
  while (int(offsets.size()) < frames) offsets.push_back(lap[offsets.size() % lap.size()]);
  return offsets;
}

std::vector<int> StraightThrough(int contentHeight) {
  std::vector<int> offsets;
  const int step = kHeight / 10;
  for (int y = step; y <= contentHeight - kHeight + step - 1; y += step)
    offsets.push_back(std::min(y, contentHeight - kHeight));
  return offsets;
}

void PrintRow(const char* name, const TFrameStats& s) {
  std::printf("%-34s %7d %9.2f %9.2f %9.2f", name, s.Frames, s.Median, s.P95, s.CpuMedian);
  if (s.Fetches >= 0) std::printf(" %9ld", s.Fetches);
  std::printf("\n");
}

void PrintRatio(const char* name, const TFrameStats& catalog, const TFrameStats& peer) {
  std::printf("%-34s %7s %9.2f %9.2f %9.2f\n", name, "", catalog.Median / peer.Median, catalog.P95 / peer.P95,
              catalog.CpuMedian / peer.CpuMedian);
}

}  // namespace

int main(int argc, char** argv) {
  const int smallFrames = argc > 1 ? std::max(10, std::atoi(argv[1])) : 400;
  const QString picturePrefix = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
  InitMainThread();
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  InitializeFramework();
  InitializePictures();
  InitializeSlideshow();
  InitializeFrameworkUi();
  InitializeSlideshowUi();
  InitializeViews();
  InitializeBrowser();

  std::vector<std::unique_ptr<TBitmap32Imp>> thumbnails;
  std::vector<QPixmap> icons;
  for (int n = 0; n < kPictureVariants; ++n) {
    thumbnails.push_back(MakeThumbnail(n));
    icons.push_back(QPixmap::fromImage(ToQImage(thumbnails.back().get())));
  }
  std::vector<TOwnedObject<TBenchThumbnailObject>> objects;
  objects.reserve(kObjectCount);
  for (int i = 0; i < kObjectCount; ++i) {
    objects.emplace_back(NewObject<TBenchThumbnailObject>());
    objects.back()->Thumbnail = thumbnails[std::size_t(i % kPictureVariants)].get();
    objects.back()->FileName = "/home/user/Bilder/Urlaub/" + CaptionOf(i);
  }

  // The same target for both sides: the screen's pixel format.
  QImage target(kWidth, kHeight, QImage::Format_RGB32);
  int status = 0;
  {
    // --- the catalog ---
    const auto makeCatalog = [&objects]() {
      auto catalog = std::make_unique<TSlideShowCatalog>();
      catalog->setAttribute(Qt::WA_DontShowOnScreen);
      catalog->resize(kWidth, kHeight);
      catalog->OnInitNode = [&objects](TObject*, TVirtualTreeDataNode*, TVirtualTreeDataNode* node) {
        if (auto* catalogNode = dynamic_cast<TSlideShowCatalogNode*>(node))
          catalogNode->Object = objects[std::size_t(node->Index)].get();
      };
      catalog->SetThumbnailSize(kThumbWidth, kThumbHeight);
      catalog->SetRootNodeCount(kObjectCount);
      catalog->show();
      QApplication::processEvents();
      return catalog;
    };
    auto catalog = makeCatalog();
    const int cellWidth = catalog->NodeWidth();
    const int cellHeight = catalog->NodeHeight();
    const int contentHeight = catalog->GetContentHeight();
    catalog->render(&target);  // the first page, untimed

    // --- the peer, on the same grid ---
    QStandardItemModel model;
    for (int i = 0; i < kObjectCount; ++i)
      model.appendRow(new QStandardItem(QIcon(icons[std::size_t(i % kPictureVariants)]),
                                        QString::fromStdString(CaptionOf(i))));
    QListView peer;
    peer.setAttribute(Qt::WA_DontShowOnScreen);
    peer.setViewMode(QListView::IconMode);
    peer.setMovement(QListView::Static);
    peer.setResizeMode(QListView::Adjust);
    peer.setUniformItemSizes(true);
    peer.setWordWrap(false);
    peer.setTextElideMode(Qt::ElideRight);
    peer.setIconSize(QSize(kThumbWidth, kThumbHeight));
    peer.setGridSize(QSize(cellWidth, cellHeight));
    peer.setSpacing(0);
    peer.setFrameShape(QFrame::NoFrame);
    peer.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The catalog's scroll bars live outside it: none on either side.
    peer.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    peer.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    peer.setModel(&model);
    peer.resize(kWidth, kHeight);
    peer.show();
    QApplication::processEvents();
    peer.doItemsLayout();
    peer.render(&target);
    if (!picturePrefix.isEmpty()) {
      target.save(picturePrefix + "-peer.png");
      catalog->DirtyAll();
      catalog->render(&target);
      target.save(picturePrefix + "-catalog.png");
    }

    std::printf("Catalog scrolling, %d objects with %d x %d thumbnails, %d x %d, cells %d x %d, %d columns, "
                "%d rows per page, content %d px (peer: %d px)\n",
                kObjectCount, kThumbWidth, kThumbHeight, kWidth, kHeight, cellWidth, cellHeight, catalog->Columns(),
                catalog->RowsPerPage(), contentHeight, peer.verticalScrollBar()->maximum() + kHeight);

    const auto scrollCatalog = [&](int y) { catalog->SetOffsetY(y); };
    // The step as above, and then the whole page painted anew.
    const auto scrollCatalogWhole = [&](int y) {
      catalog->SetOffsetY(y);
      catalog->DirtyAll();
    };
    const auto scrollPeer = [&](int y) { peer.verticalScrollBar()->setValue(y); };

    // (a) One untimed lap first fills the decoded cache.
    const std::vector<int> small = SmallSteps(cellHeight, smallFrames);
    TSide catalogSmall{scrollCatalogWhole, catalog.get(), true};
    TSide peerSmall{scrollPeer, &peer};
    {
      TSide catalogWarm{scrollCatalogWhole, catalog.get()}, peerWarm{scrollPeer, &peer};
      RunInTurns(SmallSteps(cellHeight, 120), {&catalogWarm, &peerWarm}, target);
    }
    RunInTurns(small, {&catalogSmall, &peerSmall}, target);
    // The same page repainted without any scrolling: what the cells cost
    // without the step.
    TSide catalogRepaint{[&](int) { catalog->DirtyAll(); }, catalog.get(), true};
    TSide peerRepaint{[](int) {}, &peer};
    RunInTurns(small, {&catalogRepaint, &peerRepaint}, target);

    // (b) From the top. The whole-page variant scrolls a catalog of its own
    // alongside: taking turns on one catalog would jump back a few pages at
    // every turn.
    auto catalog2 = makeCatalog();
    const std::vector<int> through = StraightThrough(contentHeight);
    scrollCatalog(0);
    catalog->render(&target);
    catalog2->render(&target);
    scrollPeer(0);
    peer.render(&target);
    TSide catalogThrough{scrollCatalog, catalog.get(), true};
    TSide catalogWhole{[&](int y) {
                         catalog2->SetOffsetY(y);
                         catalog2->DirtyAll();
                       },
                       catalog2.get(), true};
    TSide peerThrough{scrollPeer, &peer};
    RunInTurns(through, {&catalogThrough, &catalogWhole, &peerThrough}, target);

    std::printf("%-34s %7s %9s %9s %9s %9s\n", "ms per frame", "frames", "median", "p95", "cpu", "fetched");
    PrintRow("(a) catalog, small steps", catalogSmall.Stats());
    PrintRow("(a) peer QListView", peerSmall.Stats());
    PrintRow("    catalog, repaint alone", catalogRepaint.Stats());
    PrintRow("    peer, render alone", peerRepaint.Stats());
    PrintRow("(b) catalog, straight through", catalogThrough.Stats());
    PrintRow("(b) catalog, whole page each step", catalogWhole.Stats());
    PrintRow("(b) peer QListView", peerThrough.Stats());
    std::printf("%-34s %7s %9s %9s %9s\n", "ratio catalog / peer", "", "median", "p95", "cpu");
    PrintRatio("(a)", catalogSmall.Stats(), peerSmall.Stats());
    PrintRatio("    repaint alone", catalogRepaint.Stats(), peerRepaint.Stats());
    PrintRatio("(b)", catalogThrough.Stats(), peerThrough.Stats());
    PrintRatio("(b, whole page)", catalogWhole.Stats(), peerThrough.Stats());
    std::printf("aim: (a) at most 1.0\n");

    // The decoded cache after scrolling through everything.
    IThumbnailCache* cache = catalog->ThumbnailCache();
    IPtr<IBaseImageList> images = Query<IBaseImageList>(cache);
    IPtr<IImageNames> names = Query<IImageNames>(cache);
    long long bytes = 0;
    const std::int32_t count = images && names ? names->GetCount() : -1;
    // Fetching by index makes the image the most recent, which moves the
    // ones in front of it back by one: walking up the indexes still meets
    // every image once.
    for (std::int32_t i = 0; i < count; ++i) {
      IPtr<IBitmap32> bitmap;
      images->GetBitmap(i, bitmap);
      if (bitmap) bytes += 4LL * bitmap->GetWidth() * bitmap->GetHeight();
    }
    const int bound = (catalog->RowsPerPage() + 2) * catalog->Columns();
    std::printf("decoded cache: %d items, %.2f MB of pixels (maximum %d, bound (rows per page + 2) x columns = %d)\n",
                count, double(bytes) / (1024.0 * 1024.0), cache->GetMaxCount(), bound);
    IPtr<IImageNames> names2 = Query<IImageNames>(catalog2->ThumbnailCache());
    const std::int32_t count2 = names2 ? names2->GetCount() : -1;
    if (count2 > bound) std::printf("the whole-page catalog's cache holds %d items, above the bound\n", count2);
    const long smallFetches = catalogSmall.Fetches + catalogRepaint.Fetches;
    if (count > bound || count2 > bound || smallFetches != 0) status = 1;
    if (smallFetches != 0)
      std::printf("(a) fetched %ld thumbnails from the objects: the page did not stay in the cache\n",
                  smallFetches);
    catalog2.reset();
  }
  objects.clear();

  FinalizeBrowser();
  FinalizeViews();
  FinalizeSlideshowUi();
  FinalizeFrameworkUi();
  FinalizeSlideshow();
  FinalizePictures();
  FinalizeFramework();
  return status;
}
