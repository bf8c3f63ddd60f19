// libFuzzer target: the view manager's dock-tree record, read into a tree
// over a site with a few named views.
//
// Properties:
// (a) Reading never raises or crashes, whatever the bytes; a record that is
//     refused leaves the tree as it was.
// (b) A record that is read saves, reads into a fresh tree and saves again to
//     the same bytes.
// (c) The zone operations work on every tree a record gives: a relayout at
//     another size, hit tests, a splitter drag, hiding, showing and removing
//     each view never raise.
//
// With BRISVUE_WRITE_SEEDS=<folder> the binary writes its seeds (records
// saved from a few layouts) into that folder and exits:
//   BRISVUE_WRITE_SEEDS=fuzz/seeds/DockTreeRecordFuzzer build/hdockfuzz/fuzz/DockTreeRecordFuzzer

#include "fuzz/FuzzFault.h"

#include "framework/vcl/MemoryStream.h"
#include "views/docking/ViewManagerDockTree.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace {

struct View : TDockTreeClient {
  std::string Name;
  bool Visible = true;
  TRect Bounds = Rect(0, 0, 300, 200);
  int Flags = 3;

  std::string GetName() const override { return Name; }
  bool IsVisible() const override { return Visible; }
  void SetVisible(bool visible) override { Visible = visible; }
  TRect GetBounds() const override { return Bounds; }
  void SetBounds(const TRect& bounds) override { Bounds = bounds; }
  std::int32_t GetUndockedWidth() const override { return 300; }
  std::int32_t GetUndockedHeight() const override { return 200; }
  int GetResizeFlags() const override { return Flags; }
  void SetDockOrientation(TDockOrientation) override {}
  std::string GetCaption() const override { return Name; }
  std::string GetWindowText() const override { return Name; }
  bool IsForm() const override { return false; }
};

// Views owns the five clients for the site's whole life; Docked holds plain pointers into it, in
// the order of adoption. Each input gets new sites, so nothing carries over from one run to the
// next.
struct Site : TDockTreeSite {
  TRect Client = Rect(0, 0, 800, 600);
  std::vector<std::unique_ptr<View>> Views;
  std::vector<View*> Docked;

  Site() {
    const char* names[] = {"A", "B", "C", "D", "E"};
    for (int i = 0; i < 5; ++i) {
      Views.push_back(std::make_unique<View>());
      Views.back()->Name = names[i];
      // Gives A to E the flags 0, 1, 2, 3, 0, so one tree mixes all four values.
      Views.back()->Flags = i % 4;
    }
  }
  TRect GetAdjustedClientRect() const override { return Client; }
  std::vector<TDockTreeClient*> GetDockClients() const override { return {Docked.begin(), Docked.end()}; }
  bool IsAutoSize() const override { return false; }
  bool GrabbersOnLeft() const override { return false; }
  void RequestRepaint() override {}
  bool IsLoading() const override { return false; }
  // Searches all five views, docked or not, so a name can be resolved before its view is adopted.
  // Any other name gives nullptr.
  TDockTreeClient* FindClient(const std::string& name) const override {
    for (const auto& view : Views)
      if (view->Name == name) return view.get();
    return nullptr;
  }
  void AdoptClient(TDockTreeClient* client) override {
    auto* view = static_cast<View*>(client);
    // Adopting a view twice keeps one entry; the cast relies on every client being a View.
    if (std::find(Docked.begin(), Docked.end(), view) == Docked.end()) Docked.push_back(view);
  }
};

std::string Save(const TViewManagerDockTree& tree) {
  TMemoryStream stream;
  tree.SaveToStream(&stream);
  return std::string(static_cast<const char*>(stream.Memory()), static_cast<std::size_t>(stream.GetSize()));
}

bool Load(TViewManagerDockTree& tree, const std::string& bytes) {
  TMemoryStream stream;
  if (!bytes.empty()) stream.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  // Writing leaves the position at the end, so without the rewind the tree would find nothing to
  // read.
  stream.SetPosition(0);
  return tree.LoadFromStream(&stream);
}

void Exercise(Site& site, TViewManagerDockTree& tree) {
  tree.Relayout();
  site.Client = Rect(0, 0, 1100, 500);
  tree.ResetBounds(false);
  // Probes 21 x 14 points, up to (1060, 481). Drags happen during the scan, so later points meet
  // the layout that earlier drags left.
  for (int y = 0; y < 500; y += 37)
    for (int x = 0; x < 1100; x += 53) {
      const TDockHit hit = tree.HitTest(Point(x, y));
      if (hit.Kind == TDockHitKind::Splitter && !tree.IsSizing()) {
        tree.BeginSplitterDrag(Point(x, y));
        // From the last point the drag goes to (1157, 542), outside the 1100 x 500 client area, so
        // targets beyond the edge are tried too.
        tree.MoveSplitter(Point(x + 97, y + 61));
        tree.EndSplitterDrag();
      }
    }
  // Iterates over a copy, because an AdoptClient call from the tree could grow Docked and
  // invalidate the iterators.
  for (View* view : std::vector<View*>(site.Docked)) {
    // The flag changes before the tree is told. Two flips report both directions and restore the
    // visibility the view started with.
    view->Visible = !view->Visible;
    tree.ClientVisibilityChanged(view);
    view->Visible = !view->Visible;
    tree.ClientVisibilityChanged(view);
    tree.PositionDockRect(view, view, alTop);
  }
  tree.Relayout();
  for (View* view : std::vector<View*>(site.Docked)) tree.RemoveControl(view);
}

void WriteSeeds(const char* folder) {
  struct Layout {
    const char* name;
    void (*build)(Site&, TViewManagerDockTree&);
  };
  const Layout layouts[] = {
      {"empty", [](Site&, TViewManagerDockTree&) {}},
      {"one", [](Site& site, TViewManagerDockTree& tree) {
         View* view = site.Views[0].get();
         site.AdoptClient(view);
         tree.InsertControl(view, alLeft, nullptr);
       }},
      {"nested", [](Site& site, TViewManagerDockTree& tree) {
         // Each entry is view, side and the view it is docked onto, -1 meaning none. The target
         // must have been inserted by an earlier entry: B goes right of A, C below B, D right of
         // C, then E at the top with no target.
         for (auto [index, side, onto] : {std::tuple{0, alLeft, -1}, {1, alRight, 0}, {2, alBottom, 1},
                                          {3, alRight, 2}, {4, alTop, -1}}) {
           View* view = site.Views[index].get();
           site.AdoptClient(view);
           tree.InsertControl(view, side, onto < 0 ? nullptr : site.Views[onto].get());
         }
         // Hides C, so this seed is saved from a tree with a hidden view in it.
         site.Views[2]->Visible = false;
         tree.ClientVisibilityChanged(site.Views[2].get());
         tree.Relayout();
       }},
  };
  for (const Layout& layout : layouts) {
    Site site;
    TViewManagerDockTree tree(&site);
    layout.build(site, tree);
    // The file is the bare record, since the target hands its whole input to Load.
    std::ofstream(std::string(folder) + "/" + layout.name + ".bin", std::ios::binary) << Save(tree);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (const char* folder = std::getenv("BRISVUE_WRITE_SEEDS")) {
    WriteSeeds(folder);
    std::exit(0);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  Site site;
  // Declared after its site, so it is destroyed first and its site pointer stays valid throughout.
  TViewManagerDockTree tree(&site);
  const std::string before = Save(tree);
  // Load runs outside any try, so an exception from reading ends the run as a crash.
  if (!Load(tree, input)) {
    if (Save(tree) != before) FuzzFault("DockTreeRecordFuzzer", "a refused record changed the tree");
    return 0;
  }
  std::string first;
  try {
    first = Save(tree);
  } catch (const EDockTreeError&) {
    FuzzFault("DockTreeRecordFuzzer", "a loaded tree could not be saved");
  }
  // A second site with the same five names lets the saved record resolve without sharing views
  // with the first tree.
  Site otherSite;
  TViewManagerDockTree other(&otherSite);
  if (!Load(other, first)) FuzzFault("DockTreeRecordFuzzer", "a saved record was refused");
  // Compares the two saves, not the input: an accepted record may save as different bytes, but
  // from then on they must stay the same.
  if (Save(other) != first) FuzzFault("DockTreeRecordFuzzer", "save, load, save changed the bytes");
  // Comes last because it rearranges the tree and finally removes its views.
  Exercise(site, tree);
  return 0;
}
