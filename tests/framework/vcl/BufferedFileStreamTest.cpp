/*
 * Replays the same list of stream calls on a plain file stream and on a buffered one, and requires
 * equal answers, equal exceptions and equal bytes on disk. The calls are plain data, so one list
 * can run against a pair of files, against a safe writer underneath the buffer, or come from a
 * random generator. Apply turns the outcome of a call into text and Compare walks both streams in
 * step, stopping at the first mismatch. The last two tests leave the comparison aside: they force
 * writes to fail and check at which call the error comes out.
 */
#include "framework/vcl/BufferedFileStream.h"

#include "framework/FileSizeLimit.h"
#include "framework/TempFolder.h"
#include "framework/vcl/SafeFileStream.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Offsets written in terms of Block keep hitting the edges of the buffer even if its size changes.
constexpr std::int64_t Block = TBufferedFileStream::BufferSize;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

std::string Pattern(std::int64_t count, int seed) {
  std::string bytes(static_cast<std::size_t>(count), '\0');
  // Without the i >> 8 term the bytes would repeat every 256, and data misplaced by a multiple of
  // 256 would go unnoticed. With seed 1, byte 0 is 31 and byte 256 is 31 + 1792 + 1, which is 32
  // in the low eight bits.
  for (std::int64_t i = 0; i < count; ++i) bytes[i] = static_cast<char>(seed * 31 + i * 7 + (i >> 8));
  return bytes;
}

// One call on a stream. Write: A bytes of pattern B; Read: A bytes;
// Seek: offset A from origin B; SetSize: A.
enum class TOpKind { Write, Read, Seek, Size, Position, SetSize };
struct TOp {
  TOpKind Kind;
  std::int64_t A = 0;
  int B = 0;
};

TOp W(std::int64_t count, int seed = 1) { return {TOpKind::Write, count, seed}; }
TOp R(std::int64_t count) { return {TOpKind::Read, count}; }
TOp S(std::int64_t offset, TSeekOrigin origin = soBeginning) { return {TOpKind::Seek, offset, origin}; }
TOp Size() { return {TOpKind::Size}; }
TOp Pos() { return {TOpKind::Position}; }
TOp Resize(std::int64_t size) { return {TOpKind::SetSize, size}; }

std::string Describe(const TOp& op) {
  // Indexed by the value of the kind, so the order must follow TOpKind.
  static const char* const names[] = {"Write", "Read", "Seek", "Size", "Position", "SetSize"};
  return std::string(names[static_cast<int>(op.Kind)]) + "(" + std::to_string(op.A) + ", " + std::to_string(op.B) +
         ")";
}

// What the caller sees of one call: the answer, the bytes read (as a hash),
// or that it raised.
std::string Apply(TStream& stream, const TOp& op) {
  // Any error derived from EStreamError counts as the same answer, whatever its class or message.
  // Other exceptions pass through and end the test.
  try {
    switch (op.Kind) {
      case TOpKind::Write: {
        const std::string bytes = Pattern(op.A, op.B);
        return std::to_string(stream.Write(bytes.data(), op.A));
      }
      case TOpKind::Read: {
        std::string bytes(static_cast<std::size_t>(op.A), '\0');
        const std::int64_t count = stream.Read(bytes.data(), op.A);
        // Only the bytes delivered go into the hash, not the zeros left behind them. The lower
        // bound of 0 keeps a negative count from turning into a huge size; the count itself still
        // appears in the answer.
        bytes.resize(static_cast<std::size_t>(std::max<std::int64_t>(count, 0)));
        return std::to_string(count) + " #" + std::to_string(std::hash<std::string>()(bytes));
      }
      // For a Seek, B carries the origin as an int and is cast back here.
      case TOpKind::Seek: return std::to_string(stream.Seek(op.A, static_cast<TSeekOrigin>(op.B)));
      case TOpKind::Size: return std::to_string(stream.GetSize());
      case TOpKind::Position: return std::to_string(stream.GetPosition());
      case TOpKind::SetSize: stream.SetSize(op.A); return "resized";
    }
  } catch (const EStreamError&) {
    return "raises";
  }
  return "?";
}

// Runs the calls on both streams; answers false at the first difference.
bool Compare(TStream& plain, TStream& buffered, const std::vector<TOp>& ops) {
  for (std::size_t i = 0; i < ops.size(); ++i) {
    const std::string expected = Apply(plain, ops[i]);
    const std::string seen = Apply(buffered, ops[i]);
    if (expected != seen) {
      ADD_FAILURE() << "call " << i << ", " << Describe(ops[i]) << ": plain " << expected << ", buffered " << seen;
      // After a mismatch the two streams may differ in position or content, so later differences
      // would only be consequences of this one.
      return false;
    }
  }
  return true;
}

// One scenario: both files start with InitialSize bytes of the same pattern, are opened with Mode
// and then receive Ops in order.
struct TCase {
  const char* Name;
  std::int64_t InitialSize;
  std::uint16_t Mode;
  std::vector<TOp> Ops;
};

// Built once, on the first call, and shared by the tests. Two rows have empty lists in the table
// because loops fill them afterwards.
const std::vector<TCase>& Cases() {
  static const std::vector<TCase> cases = [] {
    std::vector<TCase> list = {
        {"read after write at the same position", 0, fmOpenReadWrite,
         {W(10), S(-10, soCurrent), R(10), Pos(), Size(), W(3, 2), S(-5, soEnd), R(20)}},
        {"small writes across blocks, then read back", 0, fmOpenReadWrite, {}},
        {"overwrite inside what was read", 3 * Block, fmOpenReadWrite,
         {R(1000), S(500), W(50, 3), S(480), R(100), S(0), R(2000), S(Block - 20), W(40, 4), S(Block - 30), R(60)}},
        {"seek beyond the end, then write: zeros in the gap", 10, fmOpenReadWrite,
         {S(70000), Size(), R(4), W(5, 5), Size(), Pos(), S(20), R(100), S(69990), R(100), S(0, soEnd), Pos()}},
        {"seek beyond the end inside the buffered block", 0, fmOpenReadWrite,
         {W(100), S(300), W(10, 6), S(50), R(400), Size()}},
        {"a chunk header patched before the block being written", 0, fmOpenReadWrite, {}},
        {"a write that runs from before the buffered bytes into them", 0, fmOpenReadWrite,
         {S(100), W(100), S(90), W(20, 2), S(0), R(300), S(Block + 50), W(10, 3), S(Block - 10), W(20, 4), S(0),
          R(2 * Block)}},
        {"long reads and writes go past the buffer", 1000, fmOpenReadWrite,
         {S(5), W(200000, 7), Pos(), S(3), R(150000), R(150000), S(1000), W(70000, 8), S(-3 * Block, soEnd),
          R(2 * Block + 7), Size()}},
        {"size changes", 0, fmOpenReadWrite,
         {W(1000), Resize(300), Pos(), Size(), S(0), R(1000), W(10, 9), Resize(100000), Pos(), Size(), S(99990),
          R(20), S(250), R(100)}},
        {"seeks before the start and negative sizes are refused", 100, fmOpenReadWrite,
         {S(40), S(-1), Pos(), S(-41, soCurrent), Pos(), S(-101, soEnd), Pos(), S(-100, soEnd), R(5), W(3),
          Resize(-1), Size(), Pos()}},
        {"a file opened for reading takes no writes", 2 * Block + 17, fmOpenRead,
         {R(10), W(10), Pos(), R(Block), S(0), R(100), Resize(10), Size(), S(0, soEnd), R(1)}},
        {"a file opened for writing gives no reads", 100, fmOpenWrite,
         {W(10), S(0), R(10), Pos(), W(Block, 2), S(0), R(Block), Size()}},
    };
    // Rows are found by index, here and for list[5] below, so a row inserted further up must shift
    // these numbers. The lengths cycle through 1 to 97: 20 full rounds of 4753 bytes plus 1 to 60
    // make 96890 bytes in all.
    for (int i = 0; i < 2000; ++i) list[1].Ops.push_back(W(1 + i % 97, i));
    // The last seek and read take nine bytes across the first block edge, from Block - 3 to Block
    // + 5.
    list[1].Ops.insert(list[1].Ops.end(), {Size(), Pos(), S(0), R(3 * Block), S(Block - 3), R(9)});
    // Chunks that end in the next block patch their start and return.
    auto& patch = list[5].Ops;
    for (int chunk = 0; chunk < 40; ++chunk) {
      const std::int64_t start = chunk * 9000;
      // Header and body make 12 + 8988 = 9000 bytes, which is why chunk n starts at n * 9000. The
      // header is then overwritten with another seed, so a lost patch shows in the final read, and
      // the seek to the end puts the next chunk in its place.
      patch.insert(patch.end(), {W(12, 0), W(8988, chunk), S(start), W(12, 100 + chunk), S(0, soEnd)});
    }
    // The file holds 40 * 9000 = 360000 bytes, so the read of 400000 must also answer a short
    // count.
    patch.insert(patch.end(), {S(0), W(32, 99), S(0, soEnd), Size(), S(0), R(400000)});
    return list;
  }();
  return cases;
}

TEST(BufferedFileStreamTest, AnswersAndLeavesTheFileAsThePlainFileStreamDoes) {
  for (const TCase& c : Cases()) {
    SCOPED_TRACE(c.Name);
    TTempFolder folder;
    const std::string initial = Pattern(c.InitialSize, 42);
    const std::string plainName = folder.Write("plain.bin", initial);
    const std::string bufferedName = folder.Write("buffered.bin", initial);
    {
      std::unique_ptr<TFileStream> plain(NewObject<TFileStream>(plainName, c.Mode));
      std::unique_ptr<TBufferedFileStream> buffered(NewObject<TBufferedFileStream>(bufferedName, c.Mode));
      // The continue destroys both streams and skips the file comparisons, which would only repeat
      // the failure.
      if (!Compare(*plain, *buffered, c.Ops)) continue;
      // The files are compared twice: after Flush with the streams still open, and after their
      // destructors have run, which must not change the result.
      buffered->Flush();
      EXPECT_EQ(ReadFile(bufferedName), ReadFile(plainName));
    }
    EXPECT_EQ(ReadFile(bufferedName), ReadFile(plainName)) << "after destruction";
  }
}

TEST(BufferedFileStreamTest, OverASafeWriterCommitsWhatThePlainFileStreamWrites) {
  for (const TCase& c : Cases()) {
    // The plain stream below starts from an empty file, so only the cases that start empty and
    // both read and write can be compared.
    if (c.InitialSize != 0 || c.Mode != fmOpenReadWrite) continue;
    SCOPED_TRACE(c.Name);
    TTempFolder folder;
    const std::string plainName = folder / "plain.bin";
    const std::string safeName = folder.Write("safe.bin", "the old content");
    std::unique_ptr<TFileStream> plain(NewObject<TFileStream>(plainName, fmCreate));
    std::unique_ptr<TSafeFileStream> safe(NewObject<TSafeFileStream>(safeName));
    // With soReference the safe stream stays owned by its own pointer. It is declared earlier and
    // so outlives the buffer that writes into it.
    std::unique_ptr<TBufferedFileStream> buffered(NewObject<TBufferedFileStream>(safe.get(), soReference));
    if (!Compare(*plain, *buffered, c.Ops)) continue;
    // Flush has to come before Commit, since bytes still waiting in the buffer would be missing
    // from the committed file.
    buffered->Flush();
    EXPECT_FALSE(safe->Failed());
    EXPECT_TRUE(safe->Commit());
    EXPECT_EQ(ReadFile(safeName), ReadFile(plainName));
  }
}

TEST(BufferedFileStreamTest, ARandomWalkOfCallsMatchesThePlainFileStream) {
  // The fixed seed gives the same calls on every run with the same standard library, so a reported
  // call number can be found again.
  std::mt19937 random(20240601);
  auto pick = [&](std::int64_t low, std::int64_t high) {
    return std::uniform_int_distribution<std::int64_t>(low, high)(random);
  };
  std::vector<TOp> ops;
  std::int64_t size = 5 * Block + 123;  // roughly followed, to keep seeks near the data
  for (int i = 0; i < 3000; ++i) {
    const std::int64_t roll = pick(0, 99);
    // The last digit of the roll picks the length and the whole roll picks the call. A roll of 37
    // reads 17 to 5000 bytes; a roll of 9 writes a length between just under one block and just
    // over two.
    const std::int64_t count = roll % 10 < 7 ? pick(1, 16) : roll % 10 < 9 ? pick(17, 5000) : pick(Block - 8, 2 * Block + 8);
    if (roll < 35) {
      ops.push_back(W(count, static_cast<int>(i)));
      // The position is not tracked, so the estimate pretends that the write starts in the middle:
      // with size 1000, 600 bytes give 1100, while 300 leave 1000.
      size = std::max(size, size / 2 + count);
    } else if (roll < 70) {
      ops.push_back(R(count));
    } else if (roll < 85) {
      ops.push_back(S(pick(0, std::min<std::int64_t>(size + Block, 1 << 20))));
    } else if (roll < 92) {
      // May lead to before the start of the file; both streams must then refuse in the same way.
      ops.push_back(S(pick(-Block, Block), soCurrent));
    } else if (roll < 97) {
      ops.push_back(S(pick(-2 * Block, 100), soEnd));
    } else if (roll < 99) {
      ops.push_back(roll % 2 ? Size() : Pos());
    } else {
      size = pick(0, size + Block);
      ops.push_back(Resize(size));
    }
  }
  TTempFolder folder;
  const std::string initial = Pattern(5 * Block + 123, 42);
  const std::string plainName = folder.Write("plain.bin", initial);
  const std::string bufferedName = folder.Write("buffered.bin", initial);
  {
    std::unique_ptr<TFileStream> plain(NewObject<TFileStream>(plainName, fmOpenReadWrite));
    std::unique_ptr<TBufferedFileStream> buffered(NewObject<TBufferedFileStream>(bufferedName, fmOpenReadWrite));
    // Leaves the test on a mismatch, so the files below are compared only after 3000 equal
    // answers.
    ASSERT_TRUE(Compare(*plain, *buffered, ops));
  }
  // There was no Flush here: the destructor alone has to write out what was waiting.
  EXPECT_EQ(ReadFile(bufferedName), ReadFile(plainName));
}

TEST(BufferedFileStreamTest, AWriteErrorSurfacesWhenTheBufferIsWrittenOut) {
  // On Linux, every write to this device fails as if the disk were full.
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  // Unbuffered, the failure shows at once.
  std::unique_ptr<TFileStream> plain(NewObject<TFileStream>("/dev/full", fmOpenWrite));
  EXPECT_EQ(plain->Write("abcd", 4), 0);

  std::unique_ptr<TBufferedFileStream> full(NewObject<TBufferedFileStream>("/dev/full", fmOpenReadWrite));
  // Four bytes fit into the buffer, so this call succeeds and the error waits for Flush.
  full->WriteBuffer("abcd", 4);
  EXPECT_THROW(full->Flush(), EWriteError);

  // Small writes fill the buffer; the one that needs it written out fails.
  std::int64_t taken = 0;
  try {
    // The counter grows only after a write that returned. The bound of two blocks ends the loop if
    // no error ever comes, and the check against Block then fails.
    for (; taken <= 2 * Block; taken += 4) full->WriteBuffer("abcd", 4);
  } catch (const EWriteError&) {
  }
  EXPECT_LE(taken, Block);
  EXPECT_GT(taken, Block - 8);

  // A read that needs the buffer written out first raises the write error.
  full->SetPosition(Block);
  full->WriteBuffer("abcd", 4);
  full->SetPosition(0);
  char byte;
  EXPECT_THROW(full->Read(&byte, 1), EWriteError);

  // A long write goes straight to the file and answers what it took.
  const std::string big = Pattern(2 * Block, 1);
  // Write reports a failure by its count, whereas WriteBuffer raises.
  EXPECT_EQ(full->Write(big.data(), 2 * Block), 0);
}

TEST(BufferedFileStreamTest, AFailedFlushMarksTheSafeWriterFailedAndTheOldFileStays) {
  TTempFolder folder;
  const std::string name = folder.Write("doc.orv", "the old content");
  std::unique_ptr<TSafeFileStream> safe(NewObject<TSafeFileStream>(name));
  {
    std::unique_ptr<TBufferedFileStream> buffered(NewObject<TBufferedFileStream>(safe.get(), soReference));
    const std::string data = Pattern(5000, 3);
    buffered->WriteBuffer(data.data(), 5000);  // all of it waits in the buffer
    EXPECT_FALSE(safe->Failed());
    // The 5000 waiting bytes exceed the limit of 1000. The limit is declared after the buffer and
    // so goes first; whatever the buffer's destructor then does, the safe stream must still count
    // as failed.
    TFileSizeLimit limit(1000);
    EXPECT_THROW(buffered->Flush(), EWriteError);
  }
  EXPECT_TRUE(safe->Failed());
  EXPECT_THROW(safe->Commit(), EWriteError);
  EXPECT_EQ(ReadFile(name), "the old content");
  // Exactly one entry in the folder: no temporary file remains beside the old document, even while
  // the safe stream still exists.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1);
}

}  // namespace
