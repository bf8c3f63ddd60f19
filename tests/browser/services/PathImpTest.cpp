// The tree path: ordering of paths and the stored form of a path.
#include "browser/services/PathImp.h"

#include "framework/OrvStream.h"
#include "framework/vcl/MemoryStream.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace {

IPtr<IPath> PathImpOf(std::initializer_list<std::int32_t> values) {
  IPtr<IPath> path = NewPath();
  for (std::int32_t v : values) path->Add(v);
  return path;
}

std::vector<std::int32_t> PathValuesOf(IIntegerList* list) {
  std::vector<std::int32_t> values;
  for (int i = 0; i < list->GetCount(); ++i) values.push_back(list->GetItem(i));
  return values;
}

// Copies from the start of the buffer to its full size, whatever the stream's position is.
std::vector<std::uint8_t> PathBytesOf(TMemoryStream* memory) {
  const auto* data = static_cast<const std::uint8_t*>(memory->Memory());
  return std::vector<std::uint8_t>(data, data + memory->GetSize());
}

// Writing leaves the position behind the last byte, so it is set back to 0 for the reader. The
// caller owns the returned stream and must keep it longer than any reader placed on it.
TOwnedObject<TMemoryStream> MemoryOf(const std::vector<std::uint8_t>& bytes) {
  TOwnedObject<TMemoryStream> memory(NewObject<TMemoryStream>());
  if (!bytes.empty()) memory->WriteBuffer(bytes.data(), std::int64_t(bytes.size()));
  memory->SetPosition(0);
  return memory;
}

// The first differing value decides, whatever the lengths: {2} comes after {1, 5} because 2 > 1.
// If one path begins with the whole other one, the shorter comes first. The results must be
// exactly -1, 0 or 1, not just of the right sign.
TEST(PathTest, ComparePathsOrdersInPreOrder) {
  struct Case {
    std::initializer_list<std::int32_t> A, B;
    int Expected;
  };
  const Case cases[] = {
      {{1, 2}, {1, 2, 0}, -1},  // the parent first
      {{1, 2, 0}, {1, 2}, 1},
      {{2}, {1, 5}, 1},
      {{0, 9, 9}, {1}, -1},
      {{1, 2}, {1, 2}, 0},  // distinct but equal
      {{}, {}, 0},
      {{}, {0}, -1},
      {{-1}, {0}, -1},
      {{INT_MIN}, {INT_MAX}, -1},  // no subtraction overflow
  };
  for (const Case& c : cases) {
    IPtr<IPath> a = PathImpOf(c.A);
    IPtr<IPath> b = PathImpOf(c.B);
    EXPECT_EQ(ComparePaths(a.get(), b.get()), c.Expected) << "case " << (&c - cases);
  }
  IPtr<IPath> same = PathImpOf({4, 1});
  EXPECT_EQ(ComparePaths(same.get(), same.get()), 0);
}

// Each number takes four bytes, lowest byte first. {1, 2} becomes the count 2 and then 1 and 2,
// twelve bytes in all.
TEST(PathTest, StoredFormIsTheCountThenTheValues) {
  IPtr<IPath> path = PathImpOf({1, 2});
  TOwnedObject<TMemoryStream> memory(NewObject<TMemoryStream>());
  {
    // The writer lives only in this block, so it is gone before the bytes are compared and the
    // memory is read again.
    TOwnedObject<TOrvStream> stream(NewObject<TOrvStream>(memory.get(), omEmbedded));
    // Also through the persistence interface, which is the same operation.
    IPtr<IOrvStreamPersistent> persistent = Query<IOrvStreamPersistent>(path);
    ASSERT_TRUE(persistent);
    EXPECT_TRUE(persistent->SaveToStream(stream.get()));
  }
  EXPECT_EQ(PathBytesOf(memory.get()),
            (std::vector<std::uint8_t>{2, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0}));

  memory->SetPosition(0);
  TOwnedObject<TOrvStream> reader(NewObject<TOrvStream>(memory.get(), omEmbeddedRead));
  // Filled with other values first, so the result shows that loading replaces the content instead
  // of adding to it.
  IPtr<IPath> read = PathImpOf({7, 7, 7});
  EXPECT_TRUE(read->LoadFromStream(reader.get()));
  EXPECT_EQ(PathValuesOf(read.get()), (std::vector<std::int32_t>{1, 2}));
}

TEST(PathTest, LoadingCutOffDataFailsAndKeepsWhatWasRead) {
  struct Case {
    std::vector<std::uint8_t> Bytes;
    std::vector<std::int32_t> Kept;
  };
  const Case cases[] = {
      {{3, 0, 0, 0}, {}},                          // ends after the count
      {{3, 0, 0, 0, 5, 0, 0, 0, 6, 0}, {5}},       // ends inside a value
      {{0xFF, 0xFF, 0xFF, 0x7F, 1, 0, 0, 0}, {1}},  // a huge count allocates nothing up front
      {{1, 0}, {}},                                // not even a count
  };
  // Each path starts as {9}, and the 9 is gone even though loading fails. In the second row the
  // count says 3, the 5 is read whole, only two bytes of the next value are left, and {5} remains.
  for (const Case& c : cases) {
    TOwnedObject<TMemoryStream> memory = MemoryOf(c.Bytes);
    TOwnedObject<TOrvStream> reader(NewObject<TOrvStream>(memory.get(), omEmbeddedRead));
    IPtr<IPath> path = PathImpOf({9});
    EXPECT_FALSE(path->LoadFromStream(reader.get())) << "case " << (&c - cases);
    EXPECT_EQ(PathValuesOf(path.get()), c.Kept) << "case " << (&c - cases);
  }
  // A negative count is no length at all.
  TOwnedObject<TMemoryStream> memory = MemoryOf({0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0});
  TOwnedObject<TOrvStream> reader(NewObject<TOrvStream>(memory.get(), omEmbeddedRead));
  // The four 0xFF bytes read as -1. The complete value 1 behind them is not taken, and the old 9
  // is dropped as well.
  IPtr<IPath> path = PathImpOf({9});
  EXPECT_FALSE(path->LoadFromStream(reader.get()));
  EXPECT_EQ(path->GetCount(), 0);
}

}  // namespace
