// The GIF model: items, lists, colour tables, the extension registries and
// the tolerant reader with its own LZW decoder.

#include "pictures/GIFImage.h"

#include "framework/vcl/Bitmap.h"
#include "framework/vcl/FileStream.h"
#include "framework/vcl/SafeFileStream.h"
#include "framework/vcl/PictureLimits.h"
#include "framework/vcl/Stream.h"
#include "pictures/GIFPainter.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cctype>
#include <cstring>

using namespace GIFMessages;

// The TGIFImage constructor copies these defaults into the new image's own fields, so changing one
// affects images created later and leaves existing ones as they are. GIFImageRenderOnLoad is
// different: a frame reads it at the moment it is loaded.
TGIFDrawOptions GIFImageDefaultDrawOptions = GIFDefaultDrawOptions;
int GIFImageDefaultReductionMethod = 6;
int GIFImageDefaultReductionBits = 8;
int GIFImageDefaultDitherMethod = 0;
int GIFImageDefaultEncoding = 0;
TGIFThreadPriority GIFImageDefaultThreadPriority = gtpNormal;
int GIFImageDefaultSpeed = 100;
bool GIFImageRenderOnLoad = false;
bool GIFImageOptimizeOnStream = false;
bool DoAutoDither = false;

namespace {

// Pixels over all frames of one image; a frame alone is held to the
// picture limits as well.
constexpr std::int64_t kMaxGIFTotalPixels = kMaxPicturePixels;

// Marked noreturn so that functions returning a value, such as TGIFImage::AddFrame, can end in a
// call to it without a return statement.
[[noreturn]] void Error(const char* message) { throw GIFException(message); }

// Reports the end of the stream as false instead of throwing, which leaves the caller to choose
// between tolerating the end and raising an error. ReadExact is the counterpart that throws.
bool ReadByte(TStream* stream, std::uint8_t& value) { return stream->Read(&value, 1) == 1; }

// A fixed-size read: a short one is "Premature end of data".
void ReadExact(TStream* stream, void* buffer, std::int64_t count) {
  if (stream->Read(buffer, count) != count)
    Error(SPrematureEnd);
}

// GIF stores numbers with the low byte first. Composing them from single bytes gives the same
// result on any host: the bytes 0x40 0x01 give 0x0140, which is 320.
std::uint16_t LE16(const std::uint8_t* p) { return std::uint16_t(p[0] | (p[1] << 8)); }
std::uint32_t LE32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}

// Skips count bytes by reading them (streams need not seek past their end).
void SkipBytes(TStream* stream, std::int64_t count) {
  std::uint8_t buffer[256];
  while (count > 0) {
    const std::int64_t chunk = std::min<std::int64_t>(count, sizeof(buffer));
    const std::int64_t got = stream->Read(buffer, chunk);
    // The end of the stream is not an error here. The caller's next read will notice it.
    if (got <= 0)
      return;
    count -= got;
  }
}

// Skips data sub-blocks up to and including the zero-size one (or the end
// of the stream).
void SkipSubBlocks(TStream* stream) {
  std::uint8_t size;
  // Testing the read first matters: at the end of the stream there is no size to look at, and the
  // loop stops as if the terminator had been found.
  while (ReadByte(stream, size) && size != 0)
    SkipBytes(stream, size);
}

// Lines of a text or comment extension: one per data sub-block.
void ReadStrings(TStream* stream, std::vector<std::string>& lines) {
  // Two kinds of early end are treated differently below: a stream that stops where a size byte
  // should be ends the list quietly, while one that stops inside a sub-block throws through
  // ReadExact.
  lines.clear();
  std::uint8_t size;
  if (!ReadByte(stream, size))
    return;
  while (size != 0) {
    std::string line(size, '\0');
    ReadExact(stream, line.data(), size);
    lines.push_back(std::move(line));
    if (!ReadByte(stream, size))
      break;
  }
}

// Both registries are built on first use by ExtensionList and AppExtensionList and freed by
// FinalizeGIFImage; gRegistryLock guards their creation and release. The lock is not recursive, so
// neither accessor may call the other while holding it.
std::unique_ptr<TExtensionList> gExtensionList;
std::unique_ptr<TAppExtensionList> gAppExtensionList;
std::mutex gRegistryLock;

// Shorter text is padded with zero bytes and longer text is cut, so identifiers compare byte for
// byte. "NETSCAPE2.0" has exactly the 11 characters that a file stores.
TGIFApplicationIdentifier IdentifierOf(const std::string& text) {
  TGIFApplicationIdentifier id{};
  std::memcpy(id.data(), text.data(), std::min<std::size_t>(text.size(), id.size()));
  return id;
}

// ---------------------------------------------------------------------------
// LZW decoding of one frame's data sub-blocks (GIF variable-length codes,
// least significant bit first).

constexpr int kMaxCodes = 4096;
// A code's chain can be at most as long as the table; anything longer is a
// cycle built by corrupt data.
constexpr int kMaxChain = kMaxCodes;

// Turns codes into pixels one at a time. Decode asks NextPixel for each pixel; NextPixel expands a
// code onto a stack and hands the stack out before reading another code through ReadCode and
// FillBits. Sub-blocks are loaded whole, so between loads the stream stands at a sub-block's size
// byte, which is what lets SkipToEnd carry on from there. One object decodes one frame, since the
// bit buffer and end flags are not reset.
class TGIFDecoder {
public:
  TGIFDecoder(TStream* stream, TGIFSubImage* frame) : FStream(stream), FFrame(frame) {}

  // Fills the frame's pixels; those without a code keep their fill value.
  void Decode(std::uint8_t* data, int width, int height, bool interlaced);

private:
  // Negative, so it cannot collide with a real code, which is 0 to 4095.
  enum { kNoCode = -1 };

  // The next code, or kNoCode when the data gave out.
  int ReadCode();
  bool FillBits(int needed);
  // The next pixel, or -1 at the end of the data (end code or no code).
  int NextPixel();
  void ResetTable();
  void SkipToEnd();

  // Neither pointer is owned. The frame is needed as the sender of warnings.
  TStream* FStream;
  TGIFSubImage* FFrame;

  // Holds one sub-block; its size comes from a single byte, so 255 bytes at most.
  std::uint8_t FBlock[256];
  int FBlockSize = 0;
  int FBlockPos = 0;
  // Bits not yet consumed, the next code in the lowest ones. FillBits adds a byte only while fewer
  // than 12 bits are present, so at most 19 of the 32 are in use.
  std::uint32_t FBits = 0;
  int FBitCount = 0;
  bool FDataEnded = false;    // the zero-size sub-block was read
  bool FStreamEnded = false;  // no more bytes at all

  // The values from here to FEndCode are fixed for the frame, while FCodeSize, FNextCode and
  // FLimit grow with the table and return to their start at a clear code. With a minimum code size
  // of 8, the clear code is 256, the end code 257, the first free code 258, and codes start at 9
  // bits.
  int FMinCodeSize = 0;
  int FClearCode = 0;
  int FEndCode = 0;
  int FCodeSize = 0;
  int FNextCode = 0;
  // The table size at which codes become one bit wider. It doubles up to 4096, where the width
  // stays at 12 bits.
  int FLimit = 0;
  // Makes the first call of NextPixel behave as if a clear code had been read, so data that lacks
  // the leading clear code decodes as well.
  bool FFirstRequest = true;
  // The first pixel of the string last expanded. It becomes the last pixel of the next table
  // entry, and it also completes a code that is not in the table yet.
  int FFirstCode = 0;
  int FPrevCode = 0;
  // Entries from the first free code up to FNextCode are those made since
  // the last clear; all others read as a cleared table would hold them (a
  // code below the clear code is itself, the rest 0), so a clear costs
  // nothing and corrupt codes beyond the table read zeros.
  std::uint16_t FPrefix[kMaxCodes];
  std::uint8_t FSuffix[kMaxCodes];
  // Pixels of an expanded code, last pixel at the bottom. The two spare places are needed: the
  // loop in NextPixel may push once more with kMaxChain pixels present, and the string's first
  // pixel is pushed after the loop, which makes 4098.
  std::uint8_t FStack[kMaxChain + 2];
  int FStackSize = 0;

  // The range check is what makes ResetTable cheap: entries left from before a clear lie at or
  // above FNextCode and read as 0 until they are written again.
  int Prefix(int code) const { return code >= FClearCode + 2 && code < FNextCode ? FPrefix[code] : 0; }
  int Suffix(int code) const {
    if (code < FClearCode)
      return code;
    return code >= FClearCode + 2 && code < FNextCode ? FSuffix[code] : 0;
  }
};

// Loads bytes until at least the needed number of bits is buffered. On false the leftover bits
// stay where they are, too few for a code.
bool TGIFDecoder::FillBits(int needed) {
  while (FBitCount < needed) {
    if (FBlockPos < FBlockSize) {
      // New bytes go above the bits still waiting, because GIF packs codes from the least
      // significant bit up. With 3 bits left over, the next byte is shifted left by 3.
      FBits |= std::uint32_t(FBlock[FBlockPos++]) << FBitCount;
      FBitCount += 8;
      continue;
    }
    if (FDataEnded || FStreamEnded) {
      // Warns only when the terminator came with nothing left in the buffer. A few padding bits
      // left over end the data silently.
      if (FDataEnded && FBitCount == 0)
        FFrame->Warn(gsWarning, SBitBufferUnderrun);
      return false;
    }
    std::uint8_t size;
    if (!ReadByte(FStream, size)) {
      FStreamEnded = true;
      return false;
    }
    if (size == 0) {
      FDataEnded = true;
      // Goes round again so that the check for ended data above decides about the warning and the
      // result.
      continue;
    }
    const std::int64_t got = FStream->Read(FBlock, size);
    // A short sub-block is still used for the bytes it delivered. The stream counts as ended at
    // once only if nothing came; otherwise the next size byte that cannot be read settles it.
    if (got < size) {
      FFrame->Warn(gsWarning, SPrematureEnd);
      if (got <= 0)
        FStreamEnded = true;
    }
    FBlockSize = int(std::max<std::int64_t>(got, 0));
    FBlockPos = 0;
  }
  return true;
}

int TGIFDecoder::ReadCode() {
  if (!FillBits(FCodeSize))
    return kNoCode;
  // The mask keeps the lowest FCodeSize bits: for a 9-bit code that is 0x1FF.
  const int code = int(FBits & ((1u << FCodeSize) - 1));
  FBits >>= FCodeSize;
  FBitCount -= FCodeSize;
  return code;
}

// Leaves FPrefix and FSuffix untouched. Lowering FNextCode is enough to make Prefix and Suffix
// ignore the old entries.
void TGIFDecoder::ResetTable() {
  FCodeSize = FMinCodeSize + 1;
  FLimit = 2 * FClearCode;
  FNextCode = FClearCode + 2;
  FStackSize = 0;
}

void TGIFDecoder::SkipToEnd() {
  // Skips only if the terminator has not been read yet. Decode calls this again after an end code
  // has already done so, and a second skip would swallow the blocks that follow the frame.
  if (!FDataEnded && !FStreamEnded)
    SkipSubBlocks(FStream);
  FDataEnded = true;
}

// Returns pending pixels first, then expands the next code by following its prefix chain from the
// last pixel back to the first. The stack reverses that order. Each code after the first one since
// a clear also adds a table entry: the previous string plus the first pixel of the current one.
int TGIFDecoder::NextPixel() {
  if (FStackSize > 0)
    return FStack[--FStackSize];

  int code;
  if (FFirstRequest) {
    FFirstRequest = false;
    code = FClearCode;
  } else {
    code = ReadCode();
  }
  if (code == kNoCode)
    return -1;

  if (code == FClearCode) {
    ResetTable();
    // Several clear codes in a row count as one. This is also where a leading clear code is taken
    // up after the simulated one.
    do {
      code = ReadCode();
      if (code == kNoCode)
        return -1;
    } while (code == FClearCode);
    if (code == FEndCode) {
      SkipToEnd();
      return -1;
    }
    // The first code after a clear stands for itself and adds no table entry, since there is no
    // previous string to extend.
    FFirstCode = code;
    FPrevCode = code;
    return std::uint8_t(code);
  }
  if (code == FEndCode) {
    SkipToEnd();
    return -1;
  }

  const int incoming = code;
  // The code may name the entry that is about to be made, whose string is the previous one
  // followed by its own first pixel. With a minimum size of 2, the codes 4, 1, 6 show it: 6 equals
  // FNextCode, so 1 is pushed, the previous code 1 is expanded, and the output is 1, 1, 1.
  if (code >= FNextCode) {
    FStack[FStackSize++] = std::uint8_t(FFirstCode);
    code = FPrevCode;
  }
  while (code >= FClearCode) {
    const int prefix = Prefix(code);
    // Stops chains that corrupt data has bent into a loop. An entry that points to itself is
    // caught at once, longer cycles once the stack is fuller than the table could make it.
    if (FStackSize > kMaxChain || prefix == code)
      Error(SCircularTableEntry);
    FStack[FStackSize++] = std::uint8_t(Suffix(code));
    code = prefix;
  }
  FFirstCode = Suffix(code);
  FStack[FStackSize++] = std::uint8_t(FFirstCode);

  // With 4096 entries the table is frozen, and decoding goes on with the existing ones until a
  // clear code arrives.
  if (FNextCode < kMaxCodes) {
    FPrefix[FNextCode] = std::uint16_t(FPrevCode);
    FSuffix[FNextCode] = std::uint8_t(FFirstCode);
    ++FNextCode;
    // The width grows as soon as the table fills the current one. With 9-bit codes, adding entry
    // 511 makes FNextCode 512, and the next code is read with 10 bits.
    if (FNextCode >= FLimit && FLimit < kMaxCodes) {
      FLimit *= 2;
      ++FCodeSize;
    }
  }
  // Keeps the code as it was read, not the one the chain walk ended at, because the next entry's
  // prefix must stand for the whole string.
  FPrevCode = incoming;
  return FStack[--FStackSize];
}

// Writes the rows in file order to their places in the bitmap. Missing codes end the loops early
// without an error, and the pixels not reached keep the fill value the caller put there. With a
// width or height of 0 nothing is written, so data may then be null, but the sub-blocks are still
// skipped.
void TGIFDecoder::Decode(std::uint8_t* data, int width, int height, bool interlaced) {
  std::uint8_t minCodeSize;
  if (!ReadByte(FStream, minCodeSize))
    return;
  // Codes are at most 12 bits wide; a larger start would index past the table.
  if (minCodeSize > 11)
    Error(SInvalidData);
  FMinCodeSize = minCodeSize;
  FClearCode = 1 << FMinCodeSize;
  FEndCode = FClearCode + 1;
  FCodeSize = FMinCodeSize + 1;
  FNextCode = FClearCode + 2;
  FLimit = 2 * FClearCode;

  bool complete = width > 0 && height > 0;
  if (complete) {
    // Start row and step of the interlace passes. For a height of 10 the stored rows go to 0, 8,
    // then 4, then 2, 6, then 1, 3, 5, 7, 9.
    static constexpr int kPassStart[4] = {0, 4, 2, 1};
    static constexpr int kPassStep[4] = {8, 8, 4, 2};
    const int passes = interlaced ? 4 : 1;
    for (int pass = 0; pass < passes && complete; ++pass) {
      const int start = interlaced ? kPassStart[pass] : 0;
      const int step = interlaced ? kPassStep[pass] : 1;
      for (int y = start; y < height && complete; y += step) {
        std::uint8_t* row = data + std::int64_t(y) * width;
        for (int x = 0; x < width; ++x) {
          const int pixel = NextPixel();
          if (pixel < 0) {
            complete = false;
            break;
          }
          row[x] = std::uint8_t(pixel);
        }
      }
    }
  }
  // A well-formed frame's next code is the end code, which skips to the
  // terminating sub-block.
  if (complete && FStackSize == 0)
    NextPixel();
  // Whatever the last code said, the frame's data ends at its terminating
  // sub-block, so that the next block is read from the right place.
  SkipToEnd();
}

}  // namespace

// ---------------------------------------------------------------------------
// Start-up and shut-down

void InitializeGIFImage() {
  // Automatic dithering is on only for a primary screen of 8 bits or fewer per pixel. The
  // application object must exist before this is called; without a QGuiApplication or a screen the
  // answer stays false.
  DoAutoDither = false;
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) {
    if (QScreen* screen = QGuiApplication::primaryScreen())
      DoAutoDither = screen->depth() < 9;
  }
}

void FinalizeGIFImage() {
  // Done before the lock is taken, so that gRegistryLock is not held while painters are being
  // ended.
  EndOrphanPainters();
  std::lock_guard<std::mutex> lock(gRegistryLock);
  // A later call of ExtensionList or AppExtensionList would build the registries again with the
  // built-in classes, without those added through RegisterExtension or RegisterAppExtension.
  gExtensionList.reset();
  gAppExtensionList.reset();
}

// ---------------------------------------------------------------------------
// Registries

void TExtensionList::Add(std::uint8_t label, TGIFExtensionClass cls) { FItems.push_back({label, cls}); }

// Searches from the newest entry back, so a class registered later takes over a label from a
// built-in one, and removing it brings the built-in one back.
TGIFExtensionClass TExtensionList::Find(std::uint8_t label) const {
  for (auto it = FItems.rbegin(); it != FItems.rend(); ++it)
    if (it->Label == label)
      return it->Class;
  return nullptr;
}

// Drops the class under each label it was registered for.
void TExtensionList::Remove(TGIFExtensionClass cls) {
  FItems.erase(std::remove_if(FItems.begin(), FItems.end(), [cls](const auto& item) { return item.Class == cls; }),
               FItems.end());
}

void TAppExtensionList::Add(const TGIFApplicationIdentifier& identifier, TGIFExtensionClass cls) {
  FItems.push_back({identifier, cls});
}

void TAppExtensionList::Add(const std::string& identifier, TGIFExtensionClass cls) {
  Add(IdentifierOf(identifier), cls);
}

// Newest first, as in TExtensionList::Find, so a later registration overrides NETSCAPE2.0 or
// ANIMEXTS1.0.
TGIFExtensionClass TAppExtensionList::Find(const TGIFApplicationIdentifier& identifier) const {
  for (auto it = FItems.rbegin(); it != FItems.rend(); ++it)
    if (it->Identifier == identifier)
      return it->Class;
  return nullptr;
}

void TAppExtensionList::Remove(TGIFExtensionClass cls) {
  FItems.erase(std::remove_if(FItems.begin(), FItems.end(), [cls](const auto& item) { return item.Class == cls; }),
               FItems.end());
}

TExtensionList& ExtensionList() {
  std::lock_guard<std::mutex> lock(gRegistryLock);
  if (!gExtensionList) {
    gExtensionList = std::make_unique<TExtensionList>();
    gExtensionList->Add(bsPlainTextExtension, ClassOf<TGIFTextExtension>());
    gExtensionList->Add(bsGraphicControlExtension, ClassOf<TGIFGraphicControlExtension>());
    gExtensionList->Add(bsCommentExtension, ClassOf<TGIFCommentExtension>());
    gExtensionList->Add(bsApplicationExtension, ClassOf<TGIFApplicationExtension>());
  }
  return *gExtensionList;
}

TAppExtensionList& AppExtensionList() {
  std::lock_guard<std::mutex> lock(gRegistryLock);
  if (!gAppExtensionList) {
    gAppExtensionList = std::make_unique<TAppExtensionList>();
    // Both identifiers lead to the same class, because their blocks carry the same loop data.
    gAppExtensionList->Add(std::string("NETSCAPE2.0"), ClassOf<TGIFAppExtNSLoop>());
    gAppExtensionList->Add(std::string("ANIMEXTS1.0"), ClassOf<TGIFAppExtNSLoop>());
  }
  return *gAppExtensionList;
}

void RegisterExtension(std::uint8_t label, TGIFExtensionClass cls) { ExtensionList().Add(label, cls); }

void RegisterAppExtension(const std::string& identifier, TGIFExtensionClass cls) {
  AppExtensionList().Add(identifier, cls);
}

// ---------------------------------------------------------------------------
// TGIFItem

void TGIFItem::Warn(TGIFSeverity severity, const std::string& message) {
  if (FImage != nullptr)
    FImage->Warn(this, severity, message);
}

void TGIFItem::SaveToFile(const std::string& fileName) {
  // Whole or not at all, as the picture itself is saved.
  std::unique_ptr<TSafeFileStream> file(NewObject<TSafeFileStream>(fileName));
  // An exception while writing skips the Commit below.
  SaveToStream(file.get());
  file->Commit();
}

void TGIFItem::LoadFromFile(const std::string& fileName) {
  std::unique_ptr<TFileStream> file(NewObject<TFileStream>(fileName, fmOpenRead | fmShareDenyWrite | fmRegularFileOnly));
  LoadFromStream(file.get());
}

// ---------------------------------------------------------------------------
// TGIFList

TGIFList::~TGIFList() { ClearItems(); }

void TGIFList::Warn(TGIFSeverity severity, const std::string& message) {
  if (FImage != nullptr)
    FImage->Warn(this, severity, message);
}

void TGIFList::SaveItems(TStream* stream) {
  for (TGIFItem* item : FItems)
    item->SaveToStream(stream);
}

// The list owns the item from here on: ClearItems, Delete and the destructor free it, while Remove
// hands it back to the caller.
int TGIFList::Add(TGIFItem* item) {
  FItems.push_back(item);
  return int(FItems.size()) - 1;
}

void TGIFList::Insert(int index, TGIFItem* item) {
  // An index equal to Count is allowed and appends.
  if (index < 0 || index > Count())
    throw GIFException("List index out of bounds (" + std::to_string(index) + ")");
  FItems.insert(FItems.begin() + index, item);
}

TGIFItem* TGIFList::Items(int index) const {
  if (index < 0 || index >= Count())
    throw GIFException("List index out of bounds (" + std::to_string(index) + ")");
  return FItems[std::size_t(index)];
}

int TGIFList::IndexOf(const TGIFItem* item) const {
  const auto it = std::find(FItems.begin(), FItems.end(), item);
  return it == FItems.end() ? -1 : int(it - FItems.begin());
}

void TGIFList::ClearItems() {
  // Taken out first: an extension removes itself from its list when freed.
  std::vector<TGIFItem*> items;
  items.swap(FItems);
  for (TGIFItem* item : items)
    delete item;
}

void TGIFList::Delete(int index) {
  TGIFItem* item = Items(index);
  // Erased before it is freed, because an extension's destructor calls Remove on the same list and
  // must no longer find itself there.
  FItems.erase(FItems.begin() + index);
  delete item;
}

// Takes the item out without freeing it and returns its former index, or -1 if it was not in the
// list.
int TGIFList::Remove(TGIFItem* item) {
  const int index = IndexOf(item);
  if (index >= 0)
    FItems.erase(FItems.begin() + index);
  return index;
}

// newIndex is the item's position after the move. For A B C D, moving 0 to 2 first leaves B C D
// and then gives B C A D. Both indexes are checked before anything is changed.
void TGIFList::Move(int curIndex, int newIndex) {
  TGIFItem* item = Items(curIndex);
  if (newIndex < 0 || newIndex >= Count())
    throw GIFException("List index out of bounds (" + std::to_string(newIndex) + ")");
  FItems.erase(FItems.begin() + curIndex);
  FItems.insert(FItems.begin() + newIndex, item);
}

TGIFSubImage* TGIFImageList::SubImages(int index) const { return static_cast<TGIFSubImage*>(Items(index)); }

// Reads frames until the trailer, the end of the stream or an unknown byte. A frame here is an
// image together with the extensions before it, so either introducer starts one. Zero bytes
// between blocks are passed over as padding. Whatever ends the loop is left unread for
// TGIFTrailer.
void TGIFImageList::LoadItems(TStream* stream) {
  auto skipZeros = [stream](std::uint8_t& b) {
    while (ReadByte(stream, b))
      if (b != 0)
        return true;
    return false;
  };
  std::uint8_t b;
  bool have = skipZeros(b);
  while (have && b != bsTrailer) {
    // The byte was only looked at; the frame reads it again as part of its first block.
    stream->Seek(-1, soCurrent);
    if (b != bsExtensionIntroducer && b != bsImageSeparator) {
      // The trailer check after the frames reads this byte and warns again.
      Warn(gsWarning, SUnknownBlockType);
      return;
    }
    auto* frame = new TGIFSubImage(FImage);
    try {
      frame->LoadFromStream(stream);
    } catch (...) {
      // The list does not own the frame until Add, so a frame that fails to load has to be freed
      // here.
      delete frame;
      throw;
    }
    Add(frame);
    const std::int64_t size = stream->GetSize();
    // Progress is the position within the whole stream: byte 30000 of 120000 reports 25. The clamp
    // keeps the value within a percentage before it is narrowed to a byte.
    if (size > 0)
      FImage->DoProgress(psRunning, std::uint8_t(std::clamp<std::int64_t>(stream->GetPosition() * 100 / size, 0, 100)),
                         SLoading);
    have = skipZeros(b);
  }
  // The trailer is read by the image.
  if (have)
    stream->Seek(-1, soCurrent);
}

TGIFExtensionList::TGIFExtensionList(TGIFSubImage* frame)
    : TGIFList(frame != nullptr ? frame->Image() : nullptr), FFrame(frame) {}

TGIFExtension* TGIFExtensionList::Extensions(int index) const { return static_cast<TGIFExtension*>(Items(index)); }

namespace {

// The class for the extension whose introducer was just read; the stream is
// left at the introducer.
TGIFExtensionClass FindExtensionClass(TStream* stream) {
  std::uint8_t label;
  if (!ReadByte(stream, label))
    Error(SPrematureEnd);
  // The position just after the label. Each ResolveClass call starts reading from here, and the
  // introducer lies two bytes before it.
  const std::int64_t labelEnd = stream->GetPosition();
  TGIFExtensionClass cls = ExtensionList().Find(label);
  // Each class may hand the block on to a more specific one; a handful of
  // rounds is plenty for any chain of registered classes.
  for (int round = 0; cls != nullptr && round < 16; ++round) {
    stream->SetPosition(labelEnd);
    TGIFExtensionClass next = cls->ResolveClass(stream);
    // A class that names itself accepts the block, which ends the search.
    if (next == cls)
      break;
    cls = next;
  }
  stream->SetPosition(labelEnd - 2);
  if (cls == nullptr)
    Error(SUnknownExtension);
  return cls;
}

}  // namespace

// Reads extensions until an image separator, a trailer, a foreign byte or the end of the stream.
// The byte that stopped the loop is put back, so the frame can look at it and decide whether an
// image follows.
void TGIFExtensionList::LoadItems(TStream* stream) {
  std::uint8_t b;
  if (!ReadByte(stream, b))
    return;
  while (b != bsImageSeparator && b != bsTrailer) {
    if (b != bsExtensionIntroducer) {
      Warn(gsWarning, SInvalidExtensionIntroducer);
      break;
    }
    // The class must be known before the object can be created, so the lookup reads ahead and then
    // returns to the introducer. The extension's LoadFromStream reads introducer and label once
    // more.
    TGIFExtensionClass cls = FindExtensionClass(stream);
    TGIFExtension* extension = cls->CreateFor(FFrame);
    try {
      extension->LoadFromStream(stream);
    } catch (...) {
      delete extension;
      throw;
    }
    Add(extension);
    if (!ReadByte(stream, b))
      return;
  }
  stream->Seek(-1, soCurrent);
}

// ---------------------------------------------------------------------------
// TGIFColorMap

void TGIFColorMap::Clear() {
  // Clearing keeps the vector's memory, so shrink_to_fit asks for its release and FCapacity starts
  // from 0 again.
  FColors.clear();
  FColors.shrink_to_fit();
  FCapacity = 0;
  FSorted = false;
}

void TGIFColorMap::Reserve(int count) {
  if (count <= FCapacity)
    return;
  // Grows in steps: up to 16 colours give 16, above that the next multiple of 32, at most 256. So
  // 17 gives 32 and 33 gives 64. A smaller request does not shrink the capacity.
  int capacity = count <= 16 ? 16 : ((count + 31) / 32) * 32;
  capacity = std::min(capacity, 256);
  FCapacity = std::max(FCapacity, capacity);
  FColors.reserve(std::size_t(FCapacity));
}

// The old colours go first, so a table cut short throws and leaves the map empty. The sorted flag
// is off afterwards; the caller sets it from its own descriptor, since the bit differs between the
// screen (0x08) and an image (0x20).
void TGIFColorMap::ReadTable(TStream* stream, int count) {
  Clear();
  count = std::clamp(count, 0, 256);
  Reserve(count);
  std::uint8_t bytes[256 * 3];
  ReadExact(stream, bytes, count * 3);
  FColors.resize(std::size_t(count));
  for (int i = 0; i < count; ++i)
    FColors[std::size_t(i)] = TGIFColor{bytes[i * 3], bytes[i * 3 + 1], bytes[i * 3 + 2]};
}

// With duplicate colours the result depends on the order: a sorted map returns the lowest matching
// index, an unsorted one the highest. Returns -1 if the colour is missing.
int TGIFColorMap::FindColor(const TGIFColor& color) const {
  if (FSorted) {
    for (int i = 0; i < Count(); ++i)
      if (FColors[std::size_t(i)] == color)
        return i;
  } else {
    for (int i = Count() - 1; i >= 0; --i)
      if (FColors[std::size_t(i)] == color)
        return i;
  }
  return -1;
}

int TGIFColorMap::AddColor(const TGIFColor& color) {
  // Pixels are single bytes, so index 255 is the last one that can be addressed.
  if (Count() >= 256)
    Error(SColorTableOverflow);
  Reserve(Count() + 1);
  FColors.push_back(color);
  // The new colour goes to the end, whatever order the table was sorted by.
  FSorted = false;
  NotifyChanged();
  return Count() - 1;
}

// A full table is an error only if the colour is not in it already.
int TGIFColorMap::AddUniqueColor(const TGIFColor& color) {
  const int index = FindColor(color);
  return index >= 0 ? index : AddColor(color);
}

void TGIFColorMap::DeleteColor(int index) {
  if (index < 0 || index >= Count())
    Error(SInvalidColorIndex);
  // Colours behind the deleted one move down by one index. Pixel values are not renumbered here.
  FColors.erase(FColors.begin() + index);
  FSorted = false;
  NotifyChanged();
}

TGIFColor TGIFColorMap::ColorAt(int index) {
  if (FColors.empty())
    Error(SColorTableEmpty);
  // Indexes read from a file may lie outside the table, so a bad one gives a warning and colour 0.
  // The setter and DeleteColor treat the same case as an error.
  if (index < 0 || index >= Count()) {
    Warn(gsWarning, SInvalidColorIndex);
    index = 0;
  }
  return FColors[std::size_t(index)];
}

void TGIFColorMap::SetColor(int index, const TGIFColor& color) {
  if (index < 0 || index >= Count())
    Error(SInvalidColorIndex);
  FColors[std::size_t(index)] = color;
}

// The smallest number of bits that can index the table, at least 1 unless it is empty: 2 colours
// give 1, 5 give 3 and 256 give 8.
int TGIFColorMap::BitCount() const {
  if (FColors.empty())
    return 0;
  int bits = 1;
  while ((1 << bits) < Count())
    ++bits;
  return bits;
}

void TGIFColorMap::LoadFromPalette(const TPaletteHandle& palette) {
  Clear();
  // A null palette leaves the map empty, and one with more than 256 entries is cut.
  if (palette) {
    const int count = std::min<int>(int(palette->size()), 256);
    Reserve(count);
    for (int i = 0; i < count; ++i) {
      const TPaletteEntry& e = (*palette)[std::size_t(i)];
      FColors.push_back(TGIFColor{e.peRed, e.peGreen, e.peBlue});
    }
  }
  NotifyChanged();
}

void TGIFColorMap::LoadFromRGBQuads(const TRGBQuad* quads, int count) {
  Clear();
  count = std::clamp(count, 0, 256);
  Reserve(count);
  for (int i = 0; i < count; ++i)
    FColors.push_back(TGIFColor{quads[i].rgbRed, quads[i].rgbGreen, quads[i].rgbBlue});
  NotifyChanged();
}

void TGIFColorMap::LoadFromRGBQuads(const std::vector<TRGBQuad>& quads) {
  LoadFromRGBQuads(quads.data(), int(std::min<std::size_t>(quads.size(), 256)));
}

void TGIFColorMap::LoadFromBitmap(const TBitmap& bitmap) { LoadFromRGBQuads(bitmap.GetPalette()); }

TPaletteHandle TGIFColorMap::CreatePaletteHandle() const {
  TPaletteEntries entries;
  entries.reserve(FColors.size());
  for (const TGIFColor& c : FColors)
    entries.push_back(TPaletteEntry{c.Red, c.Green, c.Blue, 4});
  return MakePaletteHandle(std::move(entries));
}

void TGIFColorMap::Assign(TPersistent* source) {
  if (auto* map = dynamic_cast<TGIFColorMap*>(source)) {
    if (map == this)
      return;
    // Copies the colours without calling NotifyChanged; the assignments of header and frame that
    // use this deal with cached state themselves.
    FColors = map->FColors;
    FCapacity = map->FCapacity;
    FSorted = map->FSorted;
    return;
  }
  TPersistent::Assign(source);
}

void TGIFGlobalColorMap::Warn(TGIFSeverity severity, const std::string& message) {
  if (FHeader != nullptr && FHeader->Image() != nullptr)
    FHeader->Image()->Warn(this, severity, message);
}

void TGIFGlobalColorMap::NotifyChanged() {
  if (FHeader != nullptr && FHeader->Image() != nullptr)
    FHeader->Image()->Changed();
}

void TGIFLocalColorMap::Warn(TGIFSeverity severity, const std::string& message) {
  if (FFrame != nullptr && FFrame->Image() != nullptr)
    FFrame->Image()->Warn(this, severity, message);
}

void TGIFLocalColorMap::NotifyChanged() {
  // The frame's cached palette was made from the old colours.
  if (FFrame != nullptr)
    FFrame->FLocalPalette.reset();
}

// ---------------------------------------------------------------------------
// TGIFHeader

TGIFHeader::TGIFHeader(TGIFImage* image) : TGIFItem(image), FColorMap(std::make_unique<TGIFGlobalColorMap>(this)) {}

TGIFHeader::~TGIFHeader() = default;

TColor TGIFHeader::BackgroundColor() const {
  // Without a global table the index points at nothing, so there is no background colour.
  if (FColorMap->Count() == 0)
    return clNone;
  return FColorMap->Colors(FDescriptor.BackgroundColorIndex);
}

void TGIFHeader::Clear() {
  FDescriptor = TLogicalScreenDescriptor{};
  FColorMap->Clear();
}

void TGIFHeader::Assign(TPersistent* source) {
  if (auto* header = dynamic_cast<TGIFHeader*>(source)) {
    if (header == this)
      return;
    FDescriptor = header->FDescriptor;
    FColorMap->Assign(header->FColorMap.get());
    return;
  }
  TGIFItem::Assign(source);
}

int TGIFHeader::RequiredVersion() const {
  // The sort flag and the pixel aspect ratio belong to GIF89a; a header without them can be
  // written as GIF87a.
  return FColorMap->Sorted() || FDescriptor.AspectRatio != 0 ? gvGIF89a : gvGIF87a;
}

// Accepts the signature at the current position or four bytes later, its letters in either case.
// The three version characters are read but not judged. The screen descriptor and, if announced,
// the global colour table follow, and the stream ends up at the first block.
void TGIFHeader::LoadFromStream(TStream* stream) {
  const std::int64_t start = stream->GetPosition();
  auto isGIF = [](const std::uint8_t* sig) {
    return std::toupper(sig[0]) == 'G' && std::toupper(sig[1]) == 'I' && std::toupper(sig[2]) == 'F';
  };
  std::uint8_t signature[6];
  if (stream->Read(signature, 6) != 6 || !isGIF(signature)) {
    // Some files carry 4 bytes before the signature.
    stream->SetPosition(start + 4);
    if (stream->Read(signature, 6) != 6 || !isGIF(signature))
      Error(SInvalidSignature);
  }
  std::uint8_t bytes[7];
  ReadExact(stream, bytes, 7);
  FDescriptor.ScreenWidth = LE16(bytes);
  FDescriptor.ScreenHeight = LE16(bytes + 2);
  FDescriptor.PackedFields = bytes[4];
  FDescriptor.BackgroundColorIndex = bytes[5];
  FDescriptor.AspectRatio = bytes[6];
  // The top bit announces a table and the lowest three bits give its size. For 0xF7 that is 2 <<
  // 7, or 256 colours in 768 bytes.
  if (FDescriptor.PackedFields & 0x80) {
    FColorMap->ReadTable(stream, 2 << (FDescriptor.PackedFields & 7));
    FColorMap->SetSorted((FDescriptor.PackedFields & 0x08) != 0);
  } else {
    FColorMap->Clear();
  }
}

// ---------------------------------------------------------------------------
// TGIFTrailer

void TGIFTrailer::LoadFromStream(TStream* stream) {
  std::uint8_t b;
  // A stream that ends without a trailer is accepted silently; a different byte in its place only
  // gives a warning.
  if (ReadByte(stream, b) && b != bsTrailer)
    Warn(gsWarning, SInvalidTrailer);
}

// ---------------------------------------------------------------------------
// TGIFSubImage

TGIFSubImage::TGIFSubImage(TGIFImage* image)
    : TGIFItem(image),
      FExtensions(std::make_unique<TGIFExtensionList>(this)),
      FColorMap(std::make_unique<TGIFLocalColorMap>(this)) {}

TGIFSubImage::~TGIFSubImage() {
  // Extensions reach back to the frame while they go.
  FExtensions->ClearItems();
  FGCE = nullptr;
  // Takes the frame's pixels off the image's running total, so the image must still be alive here.
  // TGIFImage's destructor ensures that by clearing its frames first.
  ReleaseData();
}

// The frame's own table wins, then the image's global one. If both are empty, the empty local map
// is returned, so callers get a map and not null.
TGIFColorMap* TGIFSubImage::EffectiveColorMap() const {
  if (FColorMap->Count() > 0)
    return FColorMap.get();
  if (FImage != nullptr && FImage->GlobalColorMap()->Count() > 0)
    return FImage->GlobalColorMap();
  return FColorMap.get();
}

void TGIFSubImage::CheckAllocation(std::int64_t width, std::int64_t height) const {
  if (!PictureSizeAllowed(width, height))
    Error(SPictureTooLarge);
  // The frame's present pixels are about to be replaced and do not count. Going from 100 × 100 to
  // 200 × 100 is checked as the other frames plus 20000 pixels, not plus 30000.
  const std::int64_t others = FImage != nullptr ? FImage->FAllocatedPixels - DataSize() : 0;
  if (others + width * height > kMaxGIFTotalPixels)
    Error(SPictureTooLarge);
}

// FAllocatedPixels holds the sum over the image's frames. Subtract before the data is cleared,
// because DataSize must still give the old amount.
void TGIFSubImage::ReleaseData() {
  if (FImage != nullptr)
    FImage->FAllocatedPixels -= DataSize();
  FData.clear();
  FData.shrink_to_fit();
}

void TGIFSubImage::AllocateData(std::uint8_t fill) {
  const std::int64_t count = std::int64_t(FDescriptor.Width) * FDescriptor.Height;
  // Checked before the old data is released, so a frame that would be too large throws with its
  // pixels intact.
  CheckAllocation(FDescriptor.Width, FDescriptor.Height);
  ReleaseData();
  if (count == 0)
    return;
  FData.assign(std::size_t(count), fill);
  if (FImage != nullptr)
    FImage->FAllocatedPixels += count;
}

void TGIFSubImage::SetData(std::vector<std::uint8_t> data) {
  const std::int64_t count = std::int64_t(FDescriptor.Width) * FDescriptor.Height;
  // The data must match the descriptor's size exactly, or be empty, which leaves the frame without
  // pixels.
  if (std::int64_t(data.size()) != count && !data.empty())
    Error(SInvalidData);
  ReleaseData();
  FData = std::move(data);
  if (FImage != nullptr)
    FImage->FAllocatedPixels += DataSize();
  // The rendered bitmap shows the old pixels.
  FreeBitmap();
}

// Moving a frame keeps its pixels; changing its size discards them and allocates new ones set to
// index 0. If the frame reaches beyond the logical screen, the screen grows: on a screen 100 wide,
// left 90 and width 20 make it 110.
void TGIFSubImage::SetBounds(int left, int top, int width, int height) {
  if (left < 0 || top < 0 || width < 0 || height < 0)
    Error(SInvalidPixelCoordinates);
  if (std::int64_t(left) + width > kMaxPictureDimension || std::int64_t(top) + height > kMaxPictureDimension)
    Error(SPictureTooLarge);
  if (width != FDescriptor.Width || height != FDescriptor.Height) {
    CheckAllocation(width, height);
    FreeBitmap();
    ReleaseData();
    FDescriptor.Width = std::uint16_t(width);
    FDescriptor.Height = std::uint16_t(height);
    AllocateData(0);
  }
  FDescriptor.Left = std::uint16_t(left);
  FDescriptor.Top = std::uint16_t(top);

  if (FImage == nullptr)
    return;
  TGIFHeader* header = FImage->Header();
  bool grew = false;
  if (left + width > header->Width()) {
    // A width of 0 means that no screen size was set yet, so there is nothing that was too small.
    if (header->Width() != 0)
      Warn(gsWarning, SScreenWidthTooSmall);
    header->SetWidth(left + width);
    grew = true;
  }
  if (top + height > header->Height()) {
    if (header->Height() != 0)
      Warn(gsWarning, SScreenHeightTooSmall);
    header->SetHeight(top + height);
    grew = true;
  }
  if (grew)
    Warn(gsWarning, SExceedsScreen);
}

void TGIFSubImage::SetBoundsRect(const TRect& rect) { SetBounds(rect.Left, rect.Top, rect.Width(), rect.Height()); }

TRect TGIFSubImage::BoundsRect() const {
  return TRect{FDescriptor.Left, FDescriptor.Top, FDescriptor.Left + FDescriptor.Width,
               FDescriptor.Top + FDescriptor.Height};
}

void TGIFSubImage::SetLeft(int left) { SetBounds(left, Top(), Width(), Height()); }
void TGIFSubImage::SetTop(int top) { SetBounds(Left(), top, Width(), Height()); }
void TGIFSubImage::SetWidth(int width) { SetBounds(Left(), Top(), width, Height()); }
void TGIFSubImage::SetHeight(int height) { SetBounds(Left(), Top(), Width(), height); }

void TGIFSubImage::SetInterlaced(bool interlaced) {
  if (interlaced)
    FDescriptor.PackedFields |= 0x40;
  else
    FDescriptor.PackedFields &= std::uint8_t(~0x40);
}

std::uint8_t TGIFSubImage::Pixels(int x, int y) const {
  if (x < 0 || y < 0 || x >= Width() || y >= Height())
    Error(SInvalidPixelCoordinates);
  if (FData.empty())
    Error(SImageEmpty);
  // Rows lie one after another without padding, so pixel (x, y) is at y * width + x. In a frame 10
  // wide, (3, 2) is at 23.
  return FData[std::size_t(std::int64_t(y) * Width() + x)];
}

void TGIFSubImage::SetPixel(int x, int y, std::uint8_t value) {
  if (x < 0 || y < 0 || x >= Width() || y >= Height())
    Error(SInvalidPixelCoordinates);
  if (FData.empty())
    Error(SImageEmpty);
  FData[std::size_t(std::int64_t(y) * Width() + x)] = value;
  FreeBitmap();
}

// Gives direct access to the row's pixels, valid until the data is replaced. Unlike SetPixel, it
// does not drop the rendered bitmap, so a caller who writes through the pointer has to see to
// that.
std::uint8_t* TGIFSubImage::ScanLine(int y) {
  if (y < 0 || y >= Height())
    Error(SInvalidPixelCoordinates);
  if (FData.empty())
    Error(SImageEmpty);
  return FData.data() + std::int64_t(y) * Width();
}

void TGIFSubImage::Clear() {
  FExtensions->ClearItems();
  FGCE = nullptr;
  FColorMap->Clear();
  ReleaseData();
  FDescriptor = TImageDescriptor{};
  FTransparent = false;
  FreeBitmap();
  FLocalPalette.reset();
}

void TGIFSubImage::AssignFrame(const TGIFSubImage* source) {
  if (source == this || source == nullptr) {
    if (source == nullptr)
      Clear();
    return;
  }
  // Also releases this frame's pixels, so the check that follows compares the image's other frames
  // with the new size alone.
  Clear();
  CheckAllocation(source->Width(), source->Height());
  FDescriptor = source->FDescriptor;
  FTransparent = source->FTransparent;
  ReleaseData();
  FData = source->FData;
  if (FImage != nullptr)
    FImage->FAllocatedPixels += DataSize();
  FColorMap->Assign(source->FColorMap.get());
  for (int i = 0; i < source->FExtensions->Count(); ++i) {
    TGIFExtension* from = source->FExtensions->Extensions(i);
    // Creates the same class as the source extension, but bound to this frame. A graphic control
    // extension enters itself as the frame's FGCE while it is constructed, so the pointer is not
    // copied from the source.
    TGIFExtension* copy = from->ClassTypeAs<TGIFExtensionMeta>()->CreateFor(this);
    try {
      copy->Assign(from);
    } catch (...) {
      delete copy;
      throw;
    }
    FExtensions->Add(copy);
  }
  // An already rendered bitmap and its mask are copied along, which saves rendering the same
  // pixels again.
  if (source->FBitmap) {
    FBitmap = std::make_unique<TBitmap>();
    FBitmap->Assign(source->FBitmap.get());
    if (source->FMask) {
      FMask = std::make_unique<TBitmap>();
      FMask->Assign(source->FMask.get());
    }
    FNeedMask = source->FNeedMask;
  }
}

int TGIFSubImage::RequiredVersion() const {
  // Extensions and sorted local tables both need GIF89a.
  return FColorMap->Sorted() || FExtensions->Count() > 0 ? gvGIF89a : gvGIF87a;
}

// The order follows the file and matters for decoding: extensions come first because the
// transparent index sets the fill value, and the image's header must already be loaded because a
// zero size falls back to the screen's.
void TGIFSubImage::LoadFromStream(TStream* stream) {
  Clear();
  FExtensions->LoadItems(stream);

  std::uint8_t next;
  if (!ReadByte(stream, next))
    return;
  stream->Seek(-1, soCurrent);
  if (next == bsTrailer || next == 0)
    return;  // extensions after the last image: a frame without pixels

  std::uint8_t bytes[10];
  ReadExact(stream, bytes, 10);
  FDescriptor.Separator = bytes[0];
  FDescriptor.Left = LE16(bytes + 1);
  FDescriptor.Top = LE16(bytes + 3);
  FDescriptor.Width = LE16(bytes + 5);
  FDescriptor.Height = LE16(bytes + 7);
  FDescriptor.PackedFields = bytes[9];
  // A descriptor with a zero width or height takes that dimension from the logical screen, so that
  // such a file still shows its pixels.
  if ((FDescriptor.Width == 0 || FDescriptor.Height == 0) && FImage != nullptr) {
    if (FDescriptor.Width == 0)
      FDescriptor.Width = std::uint16_t(FImage->Header()->Width());
    if (FDescriptor.Height == 0)
      FDescriptor.Height = std::uint16_t(FImage->Header()->Height());
    Warn(gsWarning, SExceedsScreen);
  }
  // The bit for a local table; the size uses the same formula as the global one, while the sort
  // flag is bit 0x20 here.
  if (FDescriptor.PackedFields & 0x80) {
    FColorMap->ReadTable(stream, 2 << (FDescriptor.PackedFields & 7));
    FColorMap->SetSorted((FDescriptor.PackedFields & 0x20) != 0);
  }

  Decompress(stream);
  if (GIFImageRenderOnLoad && !Empty())
    RenderBitmap();
}

void TGIFSubImage::Decompress(TStream* stream) {
  // Pixels the data does not reach keep this value. In a transparent frame, a cut image therefore
  // ends in see-through pixels and not in colour 0.
  const std::uint8_t fill = FTransparent && FGCE != nullptr ? std::uint8_t(FGCE->TransparentColorIndex()) : 0;
  AllocateData(fill);
  TGIFDecoder decoder(stream, this);
  decoder.Decode(Data(), Width(), Height(), Interlaced());
}

// ---------------------------------------------------------------------------
// Extensions

TGIFExtension::TGIFExtension(TGIFSubImage* frame)
    : TGIFItem(frame != nullptr ? frame->Image() : nullptr), FFrame(frame) {}

TGIFExtension::~TGIFExtension() {
  // Lets an extension be deleted directly without leaving a dangling pointer in its frame's list.
  // If the list has already let go of it, Remove finds nothing and does nothing.
  if (FFrame != nullptr)
    FFrame->Extensions()->Remove(this);
}

void TGIFExtension::Assign(TPersistent* source) { TGIFItem::Assign(source); }

// Checks the two bytes that open an extension block. Derived classes call this first and then read
// on from the block size.
void TGIFExtension::LoadFromStream(TStream* stream) {
  std::uint8_t bytes[2];
  ReadExact(stream, bytes, 2);
  if (bytes[0] != bsExtensionIntroducer)
    Error(SInvalidExtensionIntroducer);
  if (bytes[1] != ExtensionLabel())
    Error(SExtensionLabelMismatch);
}

TGIFGraphicControlExtension::TGIFGraphicControlExtension(TGIFSubImage* frame) : TGIFExtension(frame) {
  // The first graphic control extension made for a frame becomes its FGCE, and later ones do not
  // replace it.
  if (FFrame != nullptr && FFrame->FGCE == nullptr)
    FFrame->FGCE = this;
}

TGIFGraphicControlExtension::~TGIFGraphicControlExtension() {
  // Never leave the frame pointing at a freed extension.
  if (FFrame != nullptr && FFrame->FGCE == this) {
    if (Transparent())
      FFrame->FTransparent = false;
    FFrame->FGCE = nullptr;
  }
}

void TGIFGraphicControlExtension::Assign(TPersistent* source) {
  if (auto* gce = dynamic_cast<TGIFGraphicControlExtension*>(source)) {
    FBlock = gce->FBlock;
    return;
  }
  TGIFExtension::Assign(source);
}

void TGIFGraphicControlExtension::SetTransparent(bool transparent) {
  if (transparent)
    FBlock.PackedFields |= 0x01;
  else
    FBlock.PackedFields &= std::uint8_t(~0x01);
  // The frame holds its own copy of the flag, which has to follow the one in the block.
  if (FFrame != nullptr)
    FFrame->FTransparent = transparent;
}

void TGIFGraphicControlExtension::SetTransparentColorIndex(int index) {
  // The limit is the size of the table the frame really uses, or 256 if there is none. With 16
  // colours, index 20 gives a warning and becomes 0.
  int count = 256;
  if (FFrame != nullptr && FFrame->EffectiveColorMap()->Count() > 0)
    count = FFrame->EffectiveColorMap()->Count();
  if (index < 0 || index >= count) {
    Warn(gsWarning, SInvalidColorIndex);
    index = 0;
  }
  FBlock.TransparentColorIndex = std::uint8_t(index);
}

TColor TGIFGraphicControlExtension::TransparentColor() const {
  if (FFrame == nullptr)
    return clNone;
  return FFrame->EffectiveColorMap()->Colors(FBlock.TransparentColorIndex);
}

void TGIFGraphicControlExtension::SetUserInput(bool userInput) {
  if (userInput)
    FBlock.PackedFields |= 0x02;
  else
    FBlock.PackedFields &= std::uint8_t(~0x02);
}

void TGIFGraphicControlExtension::SetDisposal(int disposal) {
  // The disposal method sits in bits 2 to 4 and the other flags stay as they are. Method 2 is
  // stored as 0x08.
  FBlock.PackedFields = std::uint8_t((FBlock.PackedFields & ~0x1C) | ((disposal & 7) << 2));
}

void TGIFGraphicControlExtension::LoadFromStream(TStream* stream) {
  TGIFExtension::LoadFromStream(stream);
  std::uint8_t bytes[6];
  // A block cut short gives a warning and leaves the fields as they were, instead of failing the
  // whole load. The sixth byte is the block's terminator, so no sub-blocks remain to be skipped.
  if (stream->Read(bytes, 6) != 6) {
    Warn(gsWarning, SPrematureEnd);
    return;
  }
  FBlock.BlockSize = bytes[0];
  FBlock.PackedFields = bytes[1];
  FBlock.DelayTime = LE16(bytes + 2);
  FBlock.TransparentColorIndex = bytes[4];
  FBlock.Terminator = bytes[5];
  if (Transparent() && FFrame != nullptr)
    FFrame->FTransparent = true;
}

void TGIFTextExtension::Assign(TPersistent* source) {
  if (auto* text = dynamic_cast<TGIFTextExtension*>(source)) {
    FBlock = text->FBlock;
    FText = text->FText;
    return;
  }
  TGIFExtension::Assign(source);
}

void TGIFTextExtension::LoadFromStream(TStream* stream) {
  TGIFExtension::LoadFromStream(stream);
  std::uint8_t bytes[13];
  ReadExact(stream, bytes, 13);
  FBlock.BlockSize = bytes[0];
  FBlock.Left = LE16(bytes + 1);
  FBlock.Top = LE16(bytes + 3);
  FBlock.Width = LE16(bytes + 5);
  FBlock.Height = LE16(bytes + 7);
  FBlock.CharWidth = bytes[9];
  FBlock.CharHeight = bytes[10];
  FBlock.ForegroundColorIndex = bytes[11];
  FBlock.BackgroundColorIndex = bytes[12];
  // The fixed part has no terminator of its own; the text follows directly as sub-blocks.
  ReadStrings(stream, FText);
}

void TGIFCommentExtension::Assign(TPersistent* source) {
  if (auto* comment = dynamic_cast<TGIFCommentExtension*>(source)) {
    FComment = comment->FComment;
    return;
  }
  TGIFExtension::Assign(source);
}

void TGIFCommentExtension::LoadFromStream(TStream* stream) {
  TGIFExtension::LoadFromStream(stream);
  ReadStrings(stream, FComment);
}

// Chooses the class by the identifier, which needs a size byte of 11. An identifier nobody
// registered, or a size of 10, gives TGIFUnknownAppExtension, which keeps the data. For other
// sizes, or if the identifier is cut short, the result is null and FindExtensionClass raises an
// error.
TGIFExtensionClass TGIFApplicationExtension::ResolveClass(TStream* stream) {
  std::uint8_t size;
  if (!ReadByte(stream, size))
    return nullptr;
  if (size == 11) {
    TGIFApplicationIdentifier id;
    if (stream->Read(id.data(), 11) == 11) {
      TGIFExtensionClass cls = AppExtensionList().Find(id);
      return cls != nullptr ? cls : ClassOf<TGIFUnknownAppExtension>();
    }
  } else if (size == 10) {
    std::uint8_t bytes[10];
    if (stream->Read(bytes, 10) == 10)
      return ClassOf<TGIFUnknownAppExtension>();
  }
  return nullptr;
}

std::string TGIFApplicationExtension::IdentifierText() const {
  return std::string(reinterpret_cast<const char*>(FIdentifier.data()), FIdentifier.size());
}

void TGIFApplicationExtension::SetIdentifierText(const std::string& text) { FIdentifier = IdentifierOf(text); }

void TGIFApplicationExtension::Assign(TPersistent* source) {
  // The classes must match exactly; a shared base is not enough, since it holds just the
  // identifier and not the data of the derived class.
  if (auto* app = dynamic_cast<TGIFApplicationExtension*>(source); app != nullptr && app->ClassType() == ClassType()) {
    FIdentifier = app->FIdentifier;
    return;
  }
  TGIFExtension::Assign(source);
}

void TGIFApplicationExtension::LoadFromStream(TStream* stream) {
  TGIFExtension::LoadFromStream(stream);
  std::uint8_t size;
  ReadExact(stream, &size, 1);
  if (size == 10) {
    // A writer that counted 10: the 11th byte read is the first sub-block's size.
    FIdentifier.fill(0);
    ReadExact(stream, FIdentifier.data(), 11);
    stream->Seek(-1, soCurrent);
  } else if (size < 11) {
    Error(SUnsupportedAppBlockSize);
  } else {
    ReadExact(stream, FIdentifier.data(), 11);
    // Bytes of the header beyond the identifier are passed over, so that ReadBlocks starts at the
    // first sub-block's size.
    SkipBytes(stream, size - 11);
  }
  // Overrides must read through the terminating zero-size sub-block, because TGIFExtensionList
  // looks for the next introducer right after it.
  ReadBlocks(stream);
}

void TGIFApplicationExtension::ReadBlocks(TStream* stream) {
  // An application block of unusual size: its data is passed over.
  SkipSubBlocks(stream);
}

void TGIFBlock::LoadFromStream(TStream* stream) {
  std::uint8_t size;
  FData.clear();
  if (!ReadByte(stream, size))
    return;
  FData.resize(size);
  const std::int64_t got = stream->Read(FData.data(), size);
  // Shrinks the data to what really arrived, so a cut block holds no invented zero bytes.
  FData.resize(std::size_t(std::max<std::int64_t>(got, 0)));
}

void TGIFUnknownAppExtension::Assign(TPersistent* source) {
  if (auto* app = dynamic_cast<TGIFUnknownAppExtension*>(source)) {
    FIdentifier = app->FIdentifier;
    FBlocks.clear();
    // Copies the blocks themselves, as each extension owns its own.
    for (const auto& block : app->FBlocks)
      FBlocks.push_back(std::make_unique<TGIFBlock>(block->Data()));
    return;
  }
  TGIFApplicationExtension::Assign(source);
}

void TGIFUnknownAppExtension::ReadBlocks(TStream* stream) {
  FBlocks.clear();
  std::uint8_t size;
  while (ReadByte(stream, size) && size != 0) {
    std::vector<std::uint8_t> data(size);
    const std::int64_t got = stream->Read(data.data(), size);
    data.resize(std::size_t(std::max<std::int64_t>(got, 0)));
    FBlocks.push_back(std::make_unique<TGIFBlock>(std::move(data)));
    // Keeps the partial block, then stops, as nothing sensible can follow it.
    if (got < size)
      break;
  }
}

TGIFAppExtNSLoop::TGIFAppExtNSLoop(TGIFSubImage* frame) : TGIFApplicationExtension(frame) {
  // A default for extensions created in code. Loading replaces it with the identifier in the file,
  // so ANIMEXTS1.0 is preserved.
  FIdentifier = IdentifierOf("NETSCAPE2.0");
}

void TGIFAppExtNSLoop::Assign(TPersistent* source) {
  if (auto* loop = dynamic_cast<TGIFAppExtNSLoop*>(source)) {
    FIdentifier = loop->FIdentifier;
    FLoops = loop->FLoops;
    FBufferSize = loop->FBufferSize;
    return;
  }
  TGIFApplicationExtension::Assign(source);
}

void TGIFAppExtNSLoop::ReadBlocks(TStream* stream) {
  std::uint8_t size;
  while (ReadByte(stream, size) && size != 0) {
    std::uint8_t data[255];
    ReadExact(stream, data, size);
    // The low three bits of the first byte say what the sub-block holds: 1 a loop count in the
    // next two bytes, 2 a buffer size in the next four. The data bytes 01 05 00 set FLoops to 5.
    // Sub-blocks with other numbers are read and ignored.
    const int id = data[0] & 7;
    if (id == 1) {
      // One byte for the number and two for the count; a shorter sub-block would leave part of the
      // count unread.
      if (size < 3)
        Error(SInvalidData);
      FLoops = LE16(data + 1);
    } else if (id == 2) {
      if (size < 5)
        Error(SInvalidData);
      FBufferSize = LE32(data + 1);
    }
  }
}

// ---------------------------------------------------------------------------
// TGIFImage

TGIFImage::TGIFImage()
    : FHeader(std::make_unique<TGIFHeader>(this)),
      FImages(std::make_unique<TGIFImageList>(this)),
      FDrawOptions(GIFImageDefaultDrawOptions),
      FReductionMethod(GIFImageDefaultReductionMethod),
      FReductionBits(GIFImageDefaultReductionBits),
      FDitherMethod(GIFImageDefaultDitherMethod),
      FEncoding(GIFImageDefaultEncoding),
      FThreadPriority(GIFImageDefaultThreadPriority),
      FSpeedPercent(GIFImageDefaultSpeed),
      FExplicitBackground(clNone) {}

TGIFImage::~TGIFImage() {
  try {
    // Painters use the frames, so they are stopped and detached before any frame is freed. An
    // exception must not leave the destructor.
    StopAllPainters();
  } catch (...) {
    // Painters that cannot be waited for any more are cut loose below.
  }
  DetachPainters();
  // Done while the image's members still exist: each frame subtracts its pixels from
  // FAllocatedPixels on the way out.
  FImages->ClearItems();
  FreeBitmap();
}

int TGIFImage::GetWidth() const { return FHeader->Width(); }
int TGIFImage::GetHeight() const { return FHeader->Height(); }

void TGIFImage::SetWidth(int width) {
  if (width < 0)
    Error(SScreenWidthTooSmall);
  if (width > kMaxPictureDimension)
    Error(SPictureTooLarge);
  // The screen may not become narrower than the right edge of any frame. A frame at left 30 with
  // width 50 needs at least 80. Checking before the change leaves the image as it was if this
  // throws.
  for (int i = 0; i < Count(); ++i) {
    const TGIFSubImage* frame = Frame(i);
    if (frame->Left() + frame->Width() > width)
      Error(SScreenWidthTooSmall);
  }
  FHeader->SetWidth(width);
  FreeBitmap();
  Changed();
}

void TGIFImage::SetHeight(int height) {
  if (height < 0)
    Error(SScreenHeightTooSmall);
  if (height > kMaxPictureDimension)
    Error(SPictureTooLarge);
  for (int i = 0; i < Count(); ++i) {
    const TGIFSubImage* frame = Frame(i);
    if (frame->Top() + frame->Height() > height)
      Error(SScreenHeightTooSmall);
  }
  FHeader->SetHeight(height);
  FreeBitmap();
  Changed();
}

bool TGIFImage::GetEmpty() const { return FImages->Count() == 0; }

// One transparent frame is enough to make the whole image count as transparent.
bool TGIFImage::GetTransparent() const {
  for (int i = 0; i < Count(); ++i)
    if (Frame(i)->Transparent())
      return true;
  return false;
}

// Reads header, frames and trailer in file order, since frames need the screen size and global
// colour table. If reading fails, the stream returns to where it started and the error is passed
// on; the old contents are gone by then, and frames completed before the error remain.
void TGIFImage::LoadFromStream(TStream* stream) {
  DoProgress(psStarting, 0, SLoading);
  try {
    ClearAll();
    const std::int64_t start = stream->GetPosition();
    try {
      FHeader->LoadFromStream(stream);
      FImages->LoadItems(stream);
      TGIFTrailer trailer(this);
      trailer.LoadFromStream(stream);
    } catch (...) {
      stream->SetPosition(start);
      throw;
    }
  } catch (...) {
    // Listeners that saw psStarting get their psEnding on failure too, with 0 instead of 100.
    DoProgress(psEnding, 0, SLoading);
    throw;
  }
  DoProgress(psEnding, 100, SLoading);
  Changed();
}

void TGIFImage::ClearAll() {
  // First, because painters must not be running while the frames are freed.
  StopAllPainters();
  FImages->ClearItems();
  FHeader->Clear();
  FGlobalPalette.reset();
  FreeBitmap();
}

int TGIFImage::AddFrame(TPersistent* source) {
  if (auto* frame = dynamic_cast<TGIFSubImage*>(source)) {
    int index;
    // A frame made for this image and not yet in its list is taken over as it is, and the image
    // owns it from then on. A frame of another image, or one already listed here, is copied, so
    // that no frame ends up with two owners.
    if (frame->Image() == this && FImages->IndexOf(frame) < 0) {
      index = FImages->Add(frame);
    } else {
      auto copy = std::make_unique<TGIFSubImage>(this);
      copy->AssignFrame(frame);
      index = FImages->Add(copy.release());
    }
    Changed();
    return index;
  }
  if (auto* graphic = dynamic_cast<TGraphic*>(source))
    return AddConvertedFrame(graphic);
  Error(SUnsupportedObject);
}

// Another GIF is copied frame by frame; a different source goes to AssignConverted. The contents
// are cleared first, so an exception on the way leaves the frames copied so far.
void TGIFImage::Assign(TPersistent* source) {
  auto* image = dynamic_cast<TGIFImage*>(source);
  if (image == nullptr) {
    AssignConverted(source);
    return;
  }
  if (image == this)
    return;
  // The copy reports through the source's events; ours come back afterwards.
  TProgressEvent ownProgress = OnProgress;
  TGIFWarning ownWarning = OnWarning;
  OnProgress = image->OnProgress;
  OnWarning = image->OnWarning;
  // Run on success and on failure, so the source's handlers do not stay attached to this image.
  auto restore = [&] {
    OnProgress = ownProgress;
    OnWarning = ownWarning;
  };
  try {
    ClearAll();
    FHeader->Assign(image->FHeader.get());
    FThreadPriority = image->FThreadPriority;
    FExplicitBackground = image->FExplicitBackground;
    FDrawOptions = image->FDrawOptions;
    FReductionMethod = image->FReductionMethod;
    FDitherMethod = image->FDitherMethod;
    const int count = image->Count();
    for (int i = 0; i < count; ++i) {
      auto frame = std::make_unique<TGIFSubImage>(this);
      frame->AssignFrame(image->Frame(i));
      FImages->Add(frame.release());
      // The loop runs only when there are frames, so count is not 0 here. Three frames report 33,
      // 66 and 100.
      DoProgress(psRunning, std::uint8_t((i + 1) * 100 / count), SCopying);
    }
  } catch (...) {
    restore();
    throw;
  }
  restore();
  Changed();
}

void TGIFImage::LoadFromClipboardFormat(std::uint16_t) { Error(SClipboardUnsupported); }

void TGIFImage::SaveToClipboardFormat(std::uint16_t&) { Error(SClipboardUnsupported); }

void TGIFImage::Warn(TObject* sender, TGIFSeverity severity, const std::string& message) {
  // Without a handler the warning is dropped and loading goes on; a warning does not change the
  // result by itself.
  if (OnWarning)
    OnWarning(sender, severity, message);
}

void TGIFImage::DoProgress(TProgressStage stage, std::uint8_t percentDone, const std::string& message) {
  Progress(this, stage, percentDone, false, TRect{}, message);
}

void TGIFImage::Changed() { TGraphic::Changed(); }
