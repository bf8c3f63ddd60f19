// libFuzzer target: the column size list as stored in a view state, read and
// applied to a fixed tree of three columns, 400 px wide.
//
// The first byte picks the form: even = the plain stream (LoadFromStream,
// header-less), odd = inside a chunk of a container (LoadFromOrvStream),
// where the chunk's end limits the read. The rest is the stored list.
// Properties:
// (a) Reading never raises or crashes, whatever the bytes.
// (b) A refused read leaves the list empty.
// (c) An accepted list has only finite values, took exactly 4 + 17 x count
//     bytes (the chunk form is left right behind them), and saves back to
//     those very bytes.
// (d) Applying the list never crashes (no overflowing conversion of a huge
//     value) and leaves every section between 0 and the header's maximum.
//
// With BRISVUE_WRITE_SEEDS=<folder> the binary writes its seeds into that
// folder and exits:
//   BRISVUE_WRITE_SEEDS=fuzz/seeds/ColumnSizeListFuzzer build/hcachefuzz/fuzz/ColumnSizeListFuzzer

#include "fuzz/FuzzFault.h"

#include "browser/catalog/VirtualTreeColumnSizeManager.h"
#include "framework/FrameworkUnits.h"
#include "framework/OrvStream.h"
#include "framework/vcl/MemoryStream.h"
#include "framework/vcl/OwnedObject.h"
#include "platform/MainThread.h"

#include <QApplication>
#include <QHeaderView>
#include <QResizeEvent>
#include <QStandardItemModel>
#include <QTreeView>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr const char* kTarget = "ColumnSizeListFuzzer";
constexpr std::int32_t kChunkId = 77;

using Bytes = std::vector<std::uint8_t>;

void Check(bool ok, const char* what) {
  if (!ok) FuzzFault(kTarget, what);
}

// The tree is never shown (showing costs time per input); the resize a shown
// tree would get is sent by hand, which lays out its viewport.
struct TFixedTree {
  QStandardItemModel model{1, 3};
  QTreeView tree;
  TVirtualTreeColumnSizeManager manager;
  TFixedTree() {
    tree.setModel(&model);
    tree.setFrameShape(QFrame::NoFrame);
    tree.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tree.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tree.resize(400, 100);
    QResizeEvent resize(QSize(400, 100), QSize());
    QApplication::sendEvent(&tree, &resize);
    manager.SetVirtualTree(&tree);
  }
  void ResetWidths() {
    const int widths[] = {100, 100, 200};
    for (int i = 0; i < 3; ++i) tree.header()->resizeSection(i, widths[i]);
  }
};

TFixedTree* fixedTree = nullptr;

Bytes Contents(TMemoryStream* memory) {
  const auto* data = static_cast<const std::uint8_t*>(memory->Memory());
  return Bytes(data, data + memory->GetSize());
}

Bytes SavePlain(TColumnSizeList* list) {
  TOwnedObject<TMemoryStream> memory(NewObject<TMemoryStream>());
  list->SaveToStream(memory.get());
  return Contents(memory.get());
}

// A container whose only chunk holds the bytes.
Bytes InChunk(const std::uint8_t* data, std::size_t size) {
  TOwnedObject<TMemoryStream> memory(NewObject<TMemoryStream>());
  {
    TOwnedObject<TOrvStream> stream(NewObject<TOrvStream>(memory.get(), omCreate));
    stream->BeginWriteChunk(kChunkId);
    if (size > 0) stream->WriteBuffer(data, static_cast<std::int64_t>(size));
    stream->EndWriteChunk();
    stream->Close();
  }
  return Contents(memory.get());
}

// Reads the list; answers the result and how many bytes of the list's data it took.
bool Read(TColumnSizeList* list, bool inChunk, const std::uint8_t* data, std::size_t size, std::int64_t& used) {
  TOwnedObject<TMemoryStream> memory(NewObject<TMemoryStream>());
  used = 0;
  if (!inChunk) {
    if (size > 0) memory->WriteBuffer(data, static_cast<std::int64_t>(size));
    memory->SetPosition(0);
    const bool ok = list->LoadFromStream(memory.get());
    used = memory->GetPosition();
    return ok;
  }
  const Bytes container = InChunk(data, size);
  memory->WriteBuffer(container.data(), static_cast<std::int64_t>(container.size()));
  memory->SetPosition(0);
  TOwnedObject<TOrvStream> stream(NewObject<TOrvStream>(memory.get(), omRead));
  TChunkHeader header;
  stream->BeginReadChunk(header);
  const std::int64_t start = stream->GetPosition();
  const bool ok = list->LoadFromOrvStream(stream.get());
  used = stream->GetPosition() - start;
  return ok;
}

void WriteSeed(const std::string& folder, const std::string& name, std::uint8_t form, const Bytes& list) {
  std::ofstream out(folder + "/" + name, std::ios::binary);
  out.put(static_cast<char>(form));
  out.write(reinterpret_cast<const char*>(list.data()), static_cast<std::streamsize>(list.size()));
}

void WriteSeeds(const std::string& folder) {
  struct Item {
    double Value;
    std::int32_t MinWidth;
    std::uint8_t Mode;
  };
  const struct {
    const char* Name;
    std::vector<Item> Items;
  } shapes[] = {
      {"empty", {}},
      {"filler", {{0.25, 20, 1}, {0.25, 20, 1}, {0.5, 20, 2}}},
      {"fixed", {{120, 10, 0}, {0.3, 10, 1}, {0.2, 150, 2}}},
      {"two-items", {{0.5, 10, 1}, {0.5, 10, 2}}},
      {"odd-mode", {{1e9, -5, 0}, {-3.5, 10, 1}, {0.1, 10, 7}}},
  };
  for (const auto& shape : shapes) {
    TOwnedObject<TColumnSizeList> list(NewObject<TColumnSizeList>());
    for (const Item& i : shape.Items) {
      TColumnSizeItem* item = list->AddItem();
      item->Value = i.Value;
      item->MinWidth = i.MinWidth;
      item->Mode = i.Mode;
    }
    const Bytes bytes = SavePlain(list.get());
    WriteSeed(folder, std::string(shape.Name) + ".plain", 0, bytes);
    WriteSeed(folder, std::string(shape.Name) + ".chunk", 1, bytes);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  InitMainThread();
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "ColumnSizeListFuzzer";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);
  InitializeFramework();
  if (const char* folder = std::getenv("BRISVUE_WRITE_SEEDS")) {
    WriteSeeds(folder);
    std::exit(0);
  }
  fixedTree = new TFixedTree;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool inChunk = (data[0] & 1) != 0;
  const std::uint8_t* listData = data + 1;
  const std::size_t listSize = size - 1;

  TColumnSizeList* list = fixedTree->manager.Items();
  list->AddItem();  // a read must not keep what was there
  // Reset while the list does not match the columns, so nothing is recaptured.
  fixedTree->ResetWidths();
  std::int64_t used = 0;
  const bool ok = Read(list, inChunk, listData, listSize, used);
  if (!ok) {
    Check(list->GetCount() == 0, "a refused read left items");
    return 0;
  }
  const std::int64_t expected = 4 + TColumnSizeList::StoredItemSize * list->GetCount();
  Check(used == expected, "the read took other than 4 + 17 bytes per item");
  for (int i = 0; i < list->GetCount(); ++i) Check(std::isfinite(list->Items(i)->Value), "a value is not finite");
  const Bytes saved = SavePlain(list);
  Check(static_cast<std::int64_t>(saved.size()) == expected &&
            std::memcmp(saved.data(), listData, saved.size()) == 0,
        "the list does not save back to the bytes it was read from");

  fixedTree->manager.ApplyColumns();
  QHeaderView* header = fixedTree->tree.header();
  for (int i = 0; i < header->count(); ++i)
    Check(header->sectionSize(i) >= 0 && header->sectionSize(i) <= header->maximumSectionSize(),
          "a section width out of range");
  list->Clear();
  return 0;
}
