// Writes a container of mixed chunks and values (about 300 MB, or the number
// of MB given as the first argument) and reads it back completely, through a
// file in a temporary folder (best of three rounds) and twice in memory, and
// prints the throughput of each direction. The memory runs show what the
// container layer costs by itself. The file runs are set beside plain
// write() and read() loops of 64 KB blocks that move the same bytes through
// a file of the same folder (fsync included, as the container file's Close
// does): their ratio shows what the file streams cost.

#include "framework/FrameworkUnits.h"
#include "framework/OrvStreamWinTypes.h"
#include "framework/vcl/MemoryStream.h"
#include "platform/MainThread.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr std::int32_t kRecordChunk = 257;
constexpr std::int32_t kListChunk = 258;

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// A checksum over every value, so the reader proves it read what was written.
struct TSum {
  // Add xors a value in and then multiplies, so the result depends on order as well as content:
  // WriteRecord and ReadRecord must add the same values in the same sequence. Overflow wraps, as
  // unsigned arithmetic does.
  std::uint64_t Value = 1469598103934665603ull;
  std::uint64_t Values = 0;
  void Add(std::uint64_t v) {
    Value = (Value ^ v) * 1099511628211ull;
    ++Values;
  }
  // A string goes in byte by byte but counts as one value. An empty one leaves Value as it was and
  // shows up only in Values, which is why Check compares both. The unsigned char keeps bytes above
  // 127 from being sign-extended.
  void Add(const std::string& s) {
    for (unsigned char c : s) Value = (Value ^ c) * 1099511628211ull;
    ++Values;
  }
};

// Copies the bit pattern, so the sum compares doubles exactly, with no rounding or tolerance.
std::uint64_t Bits(double d) {
  std::uint64_t u;
  std::memcpy(&u, &d, sizeof u);
  return u;
}

// The casts through uint32 keep a negative coordinate, such as the Top of -i that WriteRecord
// uses, from filling the upper half with sign bits. The shifts bind tighter than the xors.
std::uint64_t RectSum(const TRect& r) {
  return std::uint64_t(std::uint32_t(r.Left)) ^ std::uint64_t(std::uint32_t(r.Top)) << 8 ^
         std::uint64_t(std::uint32_t(r.Right)) << 16 ^ std::uint64_t(std::uint32_t(r.Bottom)) << 32;
}

// The product is unsigned and wraps at 32 bits, so the size looks irregular but is the same in
// every run. It lies between 1024 and 8191: record 0 gives 1024, record 1 gives 1024 + 3505 =
// 4529.
std::int32_t BufferSize(std::int32_t record) { return 1024 + (record * 2654435761u) % 7168; }

const std::vector<std::uint8_t>& Pattern() {
  // Built on the first call and shared by later ones. Its 8192 bytes cover the largest BufferSize,
  // 8191; raising that range without enlarging this block would make WriteBuffer read past its
  // end.
  static std::vector<std::uint8_t> bytes = [] {
    std::vector<std::uint8_t> b(8192);
    for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>(i * 31 + 7);
    return b;
  }();
  return bytes;
}

TFont RecordFont(std::int32_t record) {
  TFont font;
  font.Name = "Liberation Sans";
  // Sizes run from 8 to 47; record 48 gives 8 + 8 = 16.
  font.Size = 8 + record % 40;
  font.Style = TFontStyles::FromByte(static_cast<std::uint8_t>(record % 16));
  font.Color = static_cast<TColor>(record * 997);
  return font;
}

// Writes one record chunk and adds to the sum what ReadRecord will add when it reads the chunk
// back. The field order here is the format, so a change needs the same change there.
void WriteRecord(TOrvStreamWinTypes& s, std::int32_t i, TSum& sum) {
  char name[32];
  std::snprintf(name, sizeof name, "Bild_%06d.jpg", i);
  s.BeginWriteChunk(kRecordChunk);
  s.WriteInteger(i);
  s.WriteString(name);
  s.WriteDouble(i * 0.5);
  s.WriteInt64(std::int64_t(i) * 1000003);
  s.WriteBoolean(i & 1);
  sum.Add(std::uint64_t(i));
  sum.Add(std::string(name));
  sum.Add(Bits(i * 0.5));
  sum.Add(std::uint64_t(std::int64_t(i) * 1000003));
  sum.Add(std::uint64_t(i & 1));

  s.BeginWriteSubChunk();
  // The flag goes into the stream ahead of the optional title, so the reader decides by the flag
  // and not by the record number.
  const bool titled = i % 4 == 0;
  s.WriteBoolean(titled);
  if (titled) {
    s.WriteWideString("Titel für Bild Nr. " + std::to_string(i));
    sum.Add("Titel für Bild Nr. " + std::to_string(i));
  }
  const TRect rect{i, -i, i + 640, i + 480};
  s.WriteRect(rect);
  s.WriteCardinal(0xC0000000u + i);
  // Only the low 16 bits are kept, so record 65536 writes 0. The sum below takes the same cut
  // value, because that is what GetWord can return.
  s.WriteWord(static_cast<std::uint16_t>(i));
  s.WriteSingle(i * 0.25f);
  s.WriteExtended(i / 3.0L);
  s.EndWriteSubChunk();
  // Added after the sub-chunk is closed, but still in the order in which the reader meets them:
  // rectangle, cardinal, word. The single and the extended stay out of the sum on both sides.
  sum.Add(RectSum(rect));
  sum.Add(0xC0000000u + i);
  sum.Add(static_cast<std::uint16_t>(i));

  // Opened while the record chunk is still open, so the list nests inside it; the next
  // EndWriteChunk closes the list and the last one closes the record.
  s.BeginWriteChunk(kListChunk);
  s.WriteInteger(8);
  for (std::int32_t k = 0; k < 8; ++k) {
    s.WriteInteger(i + k);
    s.WriteDouble(k * 1.5);
    sum.Add(std::uint64_t(i + k));
    sum.Add(Bits(k * 1.5));
  }
  s.EndWriteChunk();

  const std::int32_t size = BufferSize(i);
  s.WriteInteger(size);
  s.WriteBuffer(Pattern().data(), size);
  // The sum takes the length of the buffer, not its bytes, and ReadRecord does the same.
  sum.Add(std::uint64_t(size));

  // Nothing in the stream announces the font, so this condition must stay equal to the one in
  // ReadRecord, or the reader loses its place.
  if (i % 16 == 0) {
    TFont font = RecordFont(i);
    s.WriteFont(&font);
    sum.Add(font.Name);
  }
  s.EndWriteChunk();
}

// Takes the fields in the order WriteRecord put them. The buffer belongs to the caller, so its
// memory is reused from record to record.
void ReadRecord(TOrvStreamWinTypes& s, TSum& sum, std::vector<std::uint8_t>& buffer) {
  TChunkHeader h;
  s.BeginReadChunk(h);
  if (h.Id != kRecordChunk) throw Exception("unexpected chunk");
  const std::int32_t i = s.GetInteger();
  sum.Add(std::uint64_t(i));
  sum.Add(s.GetString());
  sum.Add(Bits(s.GetDouble()));
  sum.Add(std::uint64_t(s.GetInt64()));
  sum.Add(std::uint64_t(s.GetBoolean()));

  s.BeginReadSubChunk();
  if (s.GetBoolean()) sum.Add(s.GetWideString());
  TRect r;
  s.ReadRect(r);
  sum.Add(RectSum(r));
  sum.Add(s.GetCardinal());
  sum.Add(s.GetWord());
  (void)s.GetSingle();
  (void)s.GetExtended();
  s.EndReadSubChunk();

  s.BeginReadChunk(h);
  const std::int32_t count = s.GetInteger();
  for (std::int32_t k = 0; k < count; ++k) {
    sum.Add(std::uint64_t(s.GetInteger()));
    sum.Add(Bits(s.GetDouble()));
  }
  s.EndReadChunk();

  const std::int32_t size = s.GetInteger();
  // The size comes from the stream, so it is checked before memory is set aside for it.
  s.CheckRemaining(size);
  buffer.resize(static_cast<std::size_t>(size));
  s.ReadBuffer(buffer.data(), size);
  sum.Add(std::uint64_t(size));

  if (i % 16 == 0) {
    std::optional<TFont> font;
    s.ReadFont(font);
    // A missing font adds an empty string, which differs from the name the writer added, so Check
    // notices it.
    sum.Add(font ? font->Name : std::string());
  }
  s.EndReadChunk();
}

// Seconds of 0 marks a result not yet filled, which KeepBest relies on; Values of 0 makes Print
// leave out the value rate.
struct TRun {
  double Seconds = 0;
  std::int64_t Bytes = 0;
  std::uint64_t Values = 0;
};

void Print(const char* what, const TRun& run) {
  const double mb = run.Bytes / 1e6;
  std::printf("  %-28s %8.1f MB in %6.2f s  %8.1f MB/s", what, mb, run.Seconds, mb / run.Seconds);
  if (run.Values > 0) std::printf("  %6.2f M checked values/s", run.Values / 1e6 / run.Seconds);
  std::printf("\n");
}

// Writes records until the container holds the target size.
TRun WriteAll(TOrvStreamWinTypes& s, std::int64_t target, TSum& sum, std::int32_t& records) {
  auto start = Clock::now();
  s.SetFileType(1287);
  s.SetFileVersion(256);
  // The position is tested between records, so the last one is finished even if it passes the
  // target. A target of 0 writes no records.
  records = 0;
  while (s.GetPosition() < target) WriteRecord(s, records++, sum);
  const std::int64_t size = s.GetSize();  // a file is closed by Close
  // Close comes before the clock is read in the return line, so its cost counts as part of
  // writing.
  s.Close();
  return {Seconds(start), size, sum.Values};
}

TRun ReadAll(TOrvStreamWinTypes& s, TSum& sum, std::int32_t records) {
  auto start = Clock::now();
  std::vector<std::uint8_t> buffer;
  s.SkipHeader();
  std::int32_t read = 0;
  // Stops at whichever comes first, the chunk count or the end of the stream; the comparison with
  // the number written then catches a container that ended early.
  for (std::int32_t i = 0; i < s.ChunkCount() && !s.EndOfStream(); ++i) {
    ReadRecord(s, sum, buffer);
    ++read;
  }
  if (read != records) throw Exception("records missing");
  return {Seconds(start), s.GetSize(), sum.Values};
}

// The same bytes through plain system calls of 64 KB blocks: created,
// written, flushed with fsync and closed; then read back to the end.
constexpr std::size_t kPlainBlock = 64 * 1024;

// perror reports errno, so this has to be called directly after the call that failed.
[[noreturn]] void Fail(const char* what) {
  std::perror(what);
  std::exit(1);
}

std::vector<std::uint8_t> FileBytes(const std::string& name) {
  int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) Fail("open");
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(::lseek(fd, 0, SEEK_END)));
  // pread takes its own offset, so it reads from the start although lseek left the position at the
  // end. A short count is treated as failure.
  if (::pread(fd, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size())) Fail("pread");
  ::close(fd);
  return bytes;
}

TRun PlainWrite(const std::string& name, const std::vector<std::uint8_t>& bytes) {
  auto start = Clock::now();
  int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) Fail("open");
  for (std::size_t done = 0; done < bytes.size();) {
    // write may take fewer bytes than offered, so the loop moves on by what it returned. With full
    // writes, 150000 bytes go out as 65536, 65536 and 18928.
    ssize_t n = ::write(fd, bytes.data() + done, std::min(kPlainBlock, bytes.size() - done));
    if (n <= 0) Fail("write");
    done += static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0) Fail("fsync");
  ::close(fd);
  return {Seconds(start), static_cast<std::int64_t>(bytes.size()), 0};
}

TRun PlainRead(const std::string& name) {
  auto start = Clock::now();
  int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) Fail("open");
  std::vector<std::uint8_t> block(kPlainBlock);
  std::int64_t total = 0;
  // A return of 0 is the end of the file. The bytes are counted and then overwritten by the next
  // block, so main can check only the total.
  for (ssize_t n; (n = ::read(fd, block.data(), block.size())) != 0; total += n)
    if (n < 0) Fail("read");
  ::close(fd);
  return {Seconds(start), total, 0};
}

constexpr int kRounds = 3;

void KeepBest(TRun& best, const TRun& run) {
  if (best.Seconds == 0 || run.Seconds < best.Seconds) best = run;
}

void PrintRatio(const char* what, const TRun& container, const TRun& plain) {
  // Compares throughputs, so above 1 the container is faster: 300 MB in 0.5 s against 0.4 s is 600
  // / 750 = 0.80.
  const double ratio = (container.Bytes / container.Seconds) / (plain.Bytes / plain.Seconds);
  std::printf("  %-28s %8.2f  (aim: at least 0.50)\n", what, ratio);
}

void Check(const TSum& written, const TSum& read) {
  if (written.Value != read.Value || written.Values != read.Values) {
    std::fprintf(stderr, "read back other values than were written\n");
    std::exit(1);
  }
}

}  // namespace

int main(int argc, char** argv) {
  InitMainThread();
  InitializeFramework();
  const std::int64_t megabytes = argc > 1 ? std::atoll(argv[1]) : 300;
  const std::int64_t target = megabytes * 1000 * 1000;
  int status = 0;
  // mkdtemp replaces the six X in place, so afterwards folder holds the name of the real
  // directory.
  std::string folder = (std::filesystem::temp_directory_path() / "brisvue-bench-XXXXXX").string();
  if (mkdtemp(folder.data()) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  try {
    std::printf("container of %lld MB of mixed chunks and values\n", static_cast<long long>(megabytes));
    const std::string file = folder + "/bench.orv";
    std::int32_t records = 0;
    {
      // Each figure is the best of a few rounds; the container file and the
      // plain loop take turns, so both meet the machine in the same state.
      const std::string plainFile = folder + "/plain.bin";
      std::vector<std::uint8_t> bytes;
      TRun w, r, pw, pr;
      for (int round = 0; round < kRounds; ++round) {
        TSum written, read;
        {
          TOrvFileWinTypes writer(file, omCreate);
          KeepBest(w, WriteAll(writer, target, written, records));
        }
        {
          TOrvFileWinTypes reader(file, omRead);
          KeepBest(r, ReadAll(reader, read, records));
        }
        Check(written, read);
        // Loaded once, outside the timed calls. Later rounds can reuse it because a record's
        // content depends only on its number and the target stays the same.
        if (bytes.empty()) bytes = FileBytes(file);
        KeepBest(pw, PlainWrite(plainFile, bytes));
        const TRun plainRead = PlainRead(plainFile);
        if (plainRead.Bytes != static_cast<std::int64_t>(bytes.size())) throw Exception("plain read came short");
        KeepBest(pr, plainRead);
      }
      std::printf("file (%s), best of %d rounds:\n", file.c_str(), kRounds);
      Print("write (with Close and fsync)", w);
      Print("read", r);
      std::printf("  %d records, %llu values checked\n", records, static_cast<unsigned long long>(w.Values));
      std::printf("plain 64 KB write() and read() of the same bytes:\n");
      Print("write (with fsync)", pw);
      Print("read", pr);
      std::printf("container file / plain loop:\n");
      PrintRatio("write", w, pw);
      PrintRatio("read", r, pr);
    }
    {
      // The first round pays for fresh memory pages (expensive on some virtual
      // machines); the second writes over the same block.
      TMemoryStream* memory = NewObject<TMemoryStream>();
      for (const char* round : {"memory, fresh pages:", "memory, pages reused:"}) {
        std::printf("%s\n", round);
        TSum written, read;
        // Rewinds the shared stream so that the second round overwrites the first instead of
        // appending to it.
        memory->Seek(0, soBeginning);
        {
          TOrvStreamWinTypes writer(memory, omCreate);
          Print("write", WriteAll(writer, target, written, records));
        }
        {
          TOrvStreamWinTypes reader(memory, omRead);
          Print("read", ReadAll(reader, read, records));
        }
        Check(written, read);
      }
      memory->Free();
    }
  } catch (const Exception& e) {
    std::fprintf(stderr, "failed: %s\n", e.Message().c_str());
    // Sets the status instead of returning, so the folder is still removed and the framework
    // finalized after an exception.
    status = 1;
  }
  std::error_code error;
  // The overload with an error code does not throw on a file system error, which would be outside
  // the try block here.
  std::filesystem::remove_all(folder, error);
  FinalizeFramework();
  return status;
}
