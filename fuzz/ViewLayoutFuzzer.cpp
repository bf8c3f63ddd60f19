// libFuzzer target: a view layout (container of file type 3073) read into a
// view manager whose OnNeedView makes a plain view for any class name but
// "TIMetaDataView", which gets the metadata view with its own block (the
// expanded list names and the column sizes).
//
// Properties:
// (a) Reading answers true or false and never raises or crashes, whatever
//     the bytes; the posted clean-up work that follows runs as well.
// (b) A refused layout leaves the manager's layout as it was, or cleared
//     (a container of another file type, or one without chunks): never half
//     read.
// (c) A layout that loads saves; that saved layout loads into a fresh
//     manager and saves to the same bytes (but for the bounds of hidden
//     views, which keep whatever size they had when they were hidden).
//
// With BRISVUE_WRITE_SEEDS=<folder> the binary writes its seeds (layouts
// saved from a few arrangements of views) into that folder and exits:
//   BRISVUE_WRITE_SEEDS=fuzz/seeds/ViewLayoutFuzzer build/hCfuzz/fuzz/ViewLayoutFuzzer

#include "fuzz/FuzzFault.h"

#include "framework/FrameworkUnits.h"
#include "framework/ui/FrameworkUiUnits.h"
#include "framework/vcl/ClassRegistry.h"
#include "framework/vcl/MemoryStream.h"
#include "pictures/PicturesUnits.h"
#include "platform/MainThread.h"
#include "slideshow/SlideshowUnits.h"
#include "views/ViewsUnits.h"
#include "views/docking/ViewManager.h"
#include "views/info/IMetaDataViewUnit.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

namespace {

constexpr const char* kTarget = "ViewLayoutFuzzer";

void Check(bool ok, const char* what) {
  if (!ok) FuzzFault(kTarget, what);
}

// An owner window with a manager in it; views are made in the owner.
class TManagerSetUp {
public:
  TManagerSetUp() : FOwner(std::make_unique<QWidget>()) {
    FOwner->resize(800, 600);
    Manager = new TViewManager(FOwner.get());
    Manager->setGeometry(0, 0, 800, 600);
    // Shown, as in the program: hidden tab widgets put off their layout, so
    // tabs would keep whatever size they had before.
    FOwner->show();
    // Component names are unique among the owner's components: a second
    // view of a name is not made (here every class name gives a TView, so
    // two views of one name could not be told apart in a saved layout).
    Manager->OnNeedView = [this](TViewManager* sender, const std::string& className, const std::string& name,
                                 TView*& view) {
      for (TView* listed : sender->Views().ToVector())
        if (listed->GetName() == name) return;
      if (className == "TIMetaDataView")
        view = NewObject<TIMetaDataView>(FOwner.get());
      else
        view = NewObject<TView>(FOwner.get());
      view->setObjectName(QString::fromStdString(name));
    };
  }
  ~TManagerSetUp() {
    Manager->Clear();
    Settle();
    FOwner.reset();
    Settle();
  }
  TManagerSetUp(const TManagerSetUp&) = delete;
  TManagerSetUp& operator=(const TManagerSetUp&) = delete;

  // Runs the posted work (frees, dissolves, relayouts) as the event loop would.
  static void Settle() {
    for (int i = 0; i < 4; ++i) {
      QCoreApplication::sendPostedEvents();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
  }

  std::string Save() {
    TMemoryStream stream;
    if (!Manager->SaveToStream(&stream)) return {};
    return std::string(static_cast<const char*>(stream.Memory()), static_cast<std::size_t>(stream.GetSize()));
  }

  bool Load(const std::uint8_t* data, std::size_t size) {
    TMemoryStream stream;
    if (size > 0) stream.WriteBuffer(data, static_cast<std::int64_t>(size));
    stream.SetPosition(0);
    const bool result = Manager->LoadFromStream(&stream);
    Settle();
    return result;
  }
  bool Load(const std::string& bytes) {
    return Load(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  }

  TView* Dock(const char* name, TView* dropOn, TAlign side, bool metaData = false) {
    TView* view = metaData ? NewObject<TIMetaDataView>(FOwner.get()) : NewObject<TView>(FOwner.get());
    view->setObjectName(name);
    view->resize(300, 200);
    view->UndockWidth = 300;
    view->UndockHeight = 200;
    Manager->Views().Add(view);
    view->ManualDock(Manager, dropOn, side);
    Settle();
    return view;
  }

  TViewManager* Manager;

private:
  std::unique_ptr<QWidget> FOwner;
};

void WriteSeeds(const std::string& folder) {
  struct TLayout {
    const char* Name;
    void (*Build)(TManagerSetUp&);
  };
  const TLayout layouts[] = {
      {"empty", [](TManagerSetUp&) {}},
      {"two", [](TManagerSetUp& s) { s.Dock("B", s.Dock("A", nullptr, alLeft), alRight); }},
      {"nested",
       [](TManagerSetUp& s) {
         TView* a = s.Dock("A", nullptr, alLeft);
         TView* b = s.Dock("B", a, alRight);
         s.Dock("C", b, alBottom)->SetResizeFlags(ResizeWidthFlag);
         s.Dock("D", nullptr, alTop);
       }},
      {"floating",
       [](TManagerSetUp& s) {
         s.Dock("A", nullptr, alLeft);
         TView* view = NewObject<TView>(s.Manager->parentWidget());
         view->setObjectName("F");
         s.Manager->Views().Add(view);
         view->ManualFloat(Rect(100, 100, 400, 300));
         TManagerSetUp::Settle();
       }},
      {"tabs",
       [](TManagerSetUp& s) {
         TView* a = s.Dock("A", nullptr, alLeft);
         TView* b = s.Dock("B", a, alRight);
         const TViewClass* join = dynamic_cast<const TViewClass*>(GetClass("TPageControlJoinView"));
         if (!join) return;
         TView* tabs = join->CreateView(s.Manager->parentWidget());
         tabs->setObjectName(QString::fromStdString(NextInternalViewName()));
         s.Manager->Views().Add(tabs);
         tabs->ManualDock(s.Manager, b, alBottom);
         TManagerSetUp::Settle();
         for (const char* name : {"T1", "T2", "T3"}) {
           TView* view = NewObject<TView>(s.Manager->parentWidget());
           view->setObjectName(name);
           s.Manager->Views().Add(view);
           view->ManualDock(tabs->SubViewDockSite(), nullptr, alClient);
         }
         TManagerSetUp::Settle();
       }},
      {"metadata",
       [](TManagerSetUp& s) {
         auto* view = static_cast<TIMetaDataView*>(s.Dock("M", s.Dock("A", nullptr, alLeft), alRight, true));
         view->ExpandedNames().SetText("Exif\r\nDatei-Informationen\r\n");
         TManagerSetUp::Settle();
       }},
      {"join",
       [](TManagerSetUp& s) {
         // Two views one above the other in a join view beside A.
         TView* a = s.Dock("A", nullptr, alLeft);
         const TViewClass* joinClass = dynamic_cast<const TViewClass*>(GetClass("TJoinView"));
         if (!joinClass) return;
         TView* join = joinClass->CreateView(s.Manager->parentWidget());
         join->setObjectName(QString::fromStdString(NextInternalViewName()));
         s.Manager->Views().Add(join);
         join->ManualDock(s.Manager, a, alRight);
         TView* first = nullptr;
         for (const char* name : {"J1", "J2"}) {
           TView* view = NewObject<TView>(s.Manager->parentWidget());
           view->setObjectName(name);
           s.Manager->Views().Add(view);
           view->ManualDock(join->SubViewDockSite(), first, first ? alBottom : alClient);
           first = view;
         }
         TManagerSetUp::Settle();
       }},
  };
  for (const TLayout& layout : layouts) {
    TManagerSetUp setUp;
    layout.Build(setUp);
    std::ofstream(folder + "/" + layout.Name + ".view", std::ios::binary) << setUp.Save();
  }
}

std::uint32_t ReadUInt32(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<std::uint8_t>(bytes[at + i]);
  return value;
}

// A saved layout with the bounds of hidden views cleared: a hidden view
// keeps whatever size it had when it was hidden, which no layout restores.
std::string WithoutHiddenBounds(std::string bytes) {
  const std::uint32_t count = ReadUInt32(bytes, 16);
  std::size_t pos = 32;
  for (std::uint32_t i = 0; i < count && pos + 12 <= bytes.size(); ++i) {
    const std::uint32_t id = ReadUInt32(bytes, pos + 4);
    const std::uint32_t length = ReadUInt32(bytes, pos + 8);
    if (id == 256) {
      std::size_t field = pos + 12;
      field += 4 + ReadUInt32(bytes, field);  // class name
      field += 4 + ReadUInt32(bytes, field);  // component name
      if (bytes[field] == 0) std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(field + 2), 16, '\0');
    }
    pos += length;
  }
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  InitMainThread();
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "ViewLayoutFuzzer";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);
  InitializeFramework();
  InitializePictures();
  InitializeSlideshow();
  InitializeFrameworkUi();
  InitializeViews();
  if (const char* folder = std::getenv("BRISVUE_WRITE_SEEDS")) {
    WriteSeeds(folder);
    std::exit(0);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TManagerSetUp setUp;
  setUp.Dock("Kept", nullptr, alLeft);
  const std::string before = setUp.Save();
  Check(!before.empty(), "the starting layout saves");
  if (!setUp.Load(data, size)) {
    static const std::string empty = TManagerSetUp().Save();
    const std::string after = setUp.Save();
    Check(after == before || after == empty, "a refused layout changed the views without clearing them");
    return 0;
  }
  const std::string first = setUp.Save();
  Check(!first.empty(), "a loaded layout saves");
  TManagerSetUp fresh;
  Check(fresh.Load(first), "a saved layout loads");
  const std::string again = fresh.Save();
  if (WithoutHiddenBounds(again) != WithoutHiddenBounds(first)) {
    // Both layouts in hex, for a difference that does not repeat.
    for (const std::string* bytes : {&first, &again}) {
      for (unsigned char c : *bytes) std::fprintf(stderr, "%02x", c);
      std::fprintf(stderr, "\n");
    }
    FuzzFault(kTarget, "save, load, save changed the bytes");
  }
  return 0;
}
