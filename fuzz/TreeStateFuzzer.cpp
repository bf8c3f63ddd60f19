// libFuzzer target: the tree-data control's saved view state, loaded onto a
// fixed tree (paths read through IPath.LoadFromStream).
//
// The input is the sub-chunk as LoadState reads it (length, entries,
// offsets). Properties:
// (a) Loading never raises or crashes, whatever the bytes.
// (b) The tree stays whole: indexes run 0, 1, ... under every parent; the
//     selection count is the number of selected nodes; the focused node and
//     the anchor are nodes of the tree with the matching bits.
// (c) The offsets lie within 0 .. content size minus view size.
// (d) The state saved after the load, loaded onto a fresh fixed tree and
//     saved again, gives the same bytes.
//
// With BRISVUE_WRITE_SEEDS=<folder> the binary writes its seeds (states
// saved from the fixed tree in a few shapes) into that folder and exits:
//   BRISVUE_WRITE_SEEDS=fuzz/seeds/TreeStateFuzzer build/ftree/fuzz/TreeStateFuzzer

#include "fuzz/FuzzFault.h"

#include "browser/catalog/VirtualTreeData.h"
#include "browser/startup/BrowserUnits.h"
#include "framework/FrameworkUnits.h"
#include "framework/OrvStream.h"
#include "framework/vcl/MemoryStream.h"
#include "framework/vcl/OwnedObject.h"
#include "pictures/PicturesUnits.h"
#include "platform/MainThread.h"
#include "slideshow/SlideshowUnits.h"

#include <QApplication>
#include <QMimeData>
#include <QResizeEvent>
#include <QWidget>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr const char* kTarget = "TreeStateFuzzer";
constexpr std::int32_t kRow = 20;

using Bytes = std::vector<std::uint8_t>;

void Check(bool ok, const char* what) {
  if (!ok) FuzzFault(kTarget, what);
}

// One 20-px row per shown node, 100 px wide.
class TRowTree : public TVirtualTreeData {
public:
  explicit TRowTree(QWidget* owner) : TVirtualTreeData(owner) {
    // Top-level nodes 1 and 3 have three children, their children two each.
    OnInitNode = [this](TObject*, TVirtualTreeDataNode* parent, TVirtualTreeDataNode* node) {
      if ((parent == RootNode() && (node->Index == 1 || node->Index == 3)) ||
          (parent != RootNode() && parent->Parent == RootNode()))
        node->States |= nsHasChildren;
    };
    OnInitChildren = [this](TObject*, TVirtualTreeDataNode* node, std::int32_t& count) {
      count = node->Parent == RootNode() ? 3 : 2;
    };
  }

  std::vector<TVirtualTreeDataNode*> Shown() {
    std::vector<TVirtualTreeDataNode*> shown;
    for (TVirtualTreeDataNode* n = GetFirst(); n != nullptr; n = GetNext(n))
      if (IsVisible(n)) shown.push_back(n);
    return shown;
  }
  std::int32_t RowOf(TVirtualTreeDataNode* node) {
    std::int32_t row = 0;
    for (TVirtualTreeDataNode* n : Shown()) {
      if (n == node) return row;
      ++row;
    }
    return -1;
  }
  TRect GetNodeRect(TVirtualTreeDataNode* node) override {
    const std::int32_t row = RowOf(node);
    return row < 0 ? TRect{} : Rect(0, row * kRow, 100, row * kRow + kRow);
  }
  TVirtualTreeDataNode* GetNodeAt(std::int32_t x, std::int32_t y) override {
    if (x < 0 || x >= 100 || y < 0) return nullptr;
    std::vector<TVirtualTreeDataNode*> shown = Shown();
    const std::size_t row = static_cast<std::size_t>(y / kRow);
    return row < shown.size() ? shown[row] : nullptr;
  }
  TVirtualTreeDataNode* GetNodeAtPoint(std::int32_t x, std::int32_t y, bool client, std::int32_t& left,
                                       std::int32_t& top) override {
    TVirtualTreeDataNode* node = client ? GetNodeAt(ClientToContentX(x), ClientToContentY(y)) : GetNodeAt(x, y);
    left = top = -1;
    return node;
  }

protected:
  void BuildVisibleNodeCache() override {
    if (Updating()) return;
    VisibleNodeCache().Invalidate();
    std::int32_t row = 0;
    for (TVirtualTreeDataNode* n : Shown()) {
      const TRect rect = Rect(0, row * kRow, 100, row * kRow + kRow);
      if (rect.Bottom > ViewRect().Top && rect.Top < ViewRect().Bottom)
        VisibleNodeCache().Add(n, ContentToClientRect(rect));
      ++row;
    }
    VisibleNodeCache().SetValid();
  }
  std::int32_t ComputeContentHeight() override { return static_cast<std::int32_t>(Shown().size()) * kRow; }
  std::int32_t ComputeContentWidth() override { return 100; }
  std::int32_t GetHitPart(std::int32_t, std::int32_t, TVirtualTreeDataNode*) override { return hpNode; }
  void PrepareDragData(QMimeData*) override {}
  TVirtualTreeDataAttachMode GetAttachMode(TVirtualTreeDataNode*, TPoint, const TRect&) override {
    return amInsertAfter;
  }
  TVirtualTreeDataNode* GetNodeAtViewOrigin(const TRect& view) override { return GetNodeAt(view.Left, view.Top); }
};

// The tree in a window that is never shown (showing one per input costs
// time and piles up platform events); the resize a shown window would get is
// sent by hand.
struct TFixedTree {
  QWidget window;
  TRowTree* tree;
  TFixedTree() : tree(new TRowTree(&window)) {
    window.resize(100, 60);
    tree->setGeometry(0, 0, 100, 60);
    QResizeEvent resize(QSize(100, 60), QSize());
    QApplication::sendEvent(tree, &resize);
    tree->SetRootNodeCount(6);
  }
};

Bytes Save(TVirtualTreeData* tree) {
  TOwnedObject<TMemoryStream> memory(NewObject<TMemoryStream>());
  {
    TOwnedObject<TOrvStream> stream(NewObject<TOrvStream>(memory.get(), omEmbedded));
    tree->SaveState(stream.get());
  }
  const auto* data = static_cast<const std::uint8_t*>(memory->Memory());
  return Bytes(data, data + memory->GetSize());
}

void Load(TVirtualTreeData* tree, const std::uint8_t* data, std::size_t size) {
  TOwnedObject<TMemoryStream> memory(NewObject<TMemoryStream>());
  if (size > 0) memory->WriteBuffer(data, static_cast<std::int64_t>(size));
  memory->SetPosition(0);
  TOwnedObject<TOrvStream> stream(NewObject<TOrvStream>(memory.get(), omEmbeddedRead));
  tree->LoadState(stream.get());
}

void CheckWhole(TRowTree* tree) {
  std::int32_t selected = 0;
  bool focusedFound = tree->FocusedNode() == nullptr;
  bool anchorFound = tree->SelectionAnchor() == nullptr;
  for (TVirtualTreeDataNode* n = tree->GetFirst(); n != nullptr; n = tree->GetNext(n)) {
    const std::int32_t expected = n->PrevSibling != nullptr ? n->PrevSibling->Index + 1 : 0;
    Check(n->Index == expected, "sibling indexes run consecutively");
    if (n->HasState(nsSelected)) ++selected;
    if (n == tree->FocusedNode()) focusedFound = n->HasState(nsFocused);
    if (n == tree->SelectionAnchor()) anchorFound = true;
  }
  Check(selected == tree->SelectedCount(), "the selection count matches the selected nodes");
  Check(focusedFound, "the focused node is in the tree with its bit");
  Check(anchorFound, "the anchor is in the tree");
  const std::int32_t maxY = std::max(0, tree->GetContentHeight() - 60);
  const std::int32_t maxX = std::max(0, tree->GetContentWidth() - 100);
  Check(tree->GetOffsetY() >= 0 && tree->GetOffsetY() <= maxY, "the vertical offset stays inside the content");
  Check(tree->GetOffsetX() >= 0 && tree->GetOffsetX() <= maxX, "the horizontal offset stays inside the content");
}

TVirtualTreeDataNode* Child(TVirtualTreeDataNode* node, std::int32_t index) {
  TVirtualTreeDataNode* child = node->FirstChild;
  for (std::int32_t i = 0; i < index && child != nullptr; ++i) child = child->NextSibling;
  return child;
}

void WriteSeeds(const std::string& folder) {
  struct Shape {
    const char* Name;
    bool Expand;
    bool Select;
    std::int32_t OffsetY;
  };
  const Shape shapes[] = {{"plain", false, false, 0},
                          {"selected", false, true, 0},
                          {"expanded", true, true, 40},
                          {"scrolled", true, false, 120}};
  for (const Shape& shape : shapes) {
    TFixedTree fixed;
    TRowTree* tree = fixed.tree;
    if (shape.Expand) tree->ExpandAll(nullptr);
    if (shape.Select) {
      tree->SetSelected(tree->GetFirst(), true);
      TVirtualTreeDataNode* second = Child(tree->RootNode(), 1);
      tree->SetSelected(Child(second, 0) != nullptr ? Child(second, 0) : second, true);
      tree->SetFocusedNode(tree->GetLast());
    }
    tree->SetOffsetY(shape.OffsetY);
    const Bytes bytes = Save(tree);
    std::ofstream out(folder + "/" + shape.Name + ".state", std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  InitMainThread();
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "TreeStateFuzzer";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);
  InitializeFramework();
  InitializePictures();
  InitializeSlideshow();
  if (const char* folder = std::getenv("BRISVUE_WRITE_SEEDS")) {
    WriteSeeds(folder);
    std::exit(0);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TFixedTree fixed;
  Load(fixed.tree, data, size);
  CheckWhole(fixed.tree);
  const Bytes once = Save(fixed.tree);
  TFixedTree fresh;
  Load(fresh.tree, once.data(), once.size());
  CheckWhole(fresh.tree);
  Check(Save(fresh.tree) == once, "a saved state loads back to the same state");
  return 0;
}
