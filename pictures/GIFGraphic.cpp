#include "pictures/GIFGraphic.h"

#include "framework/vcl/PictureLimits.h"
#include "platform/StringConv.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr const char* kFormat = "GIF";

constexpr std::uint8_t kExtensionIntroducer = 0x21;
constexpr std::uint8_t kImageSeparator = 0x2C;
constexpr std::uint8_t kTrailer = 0x3B;
constexpr std::uint8_t kGraphicControlLabel = 0xF9;
constexpr std::uint8_t kCommentLabel = 0xFE;

constexpr std::uint8_t kColorTableFlag = 0x80;  // screen and image descriptor
constexpr std::uint8_t kInterlacedFlag = 0x40;  // image descriptor
constexpr std::uint8_t kTransparentFlag = 0x01;  // graphic control extension

// The largest initial LZW code size whose clear and end codes fit the
// 12-bit code table.
constexpr int kMaxInitialCodeSize = 11;

bool StartsWithGIF(const std::uint8_t* memory, std::uint64_t size) {
  if (memory == nullptr || size < 3) return false;
  return (memory[0] & ~0x20) == 'G' && (memory[1] & ~0x20) == 'I' && (memory[2] & ~0x20) == 'F';
}

// Entries of a colour table whose descriptor holds these flags (2 to 256).
int TableEntries(std::uint8_t flags) { return 2 << (flags & 7); }

// The bytes of a chain of data sub-blocks (each a length byte and that many
// bytes, ended by a length of 0), joined; the cursor ends after the chain.
std::vector<std::uint8_t> ReadSubBlocks(TByteCursor& file) {
  std::vector<std::uint8_t> data;
  while (const std::uint8_t length = file.ReadByte()) {
    const std::span<const std::uint8_t> block = file.ReadBytes(length);
    data.insert(data.end(), block.begin(), block.end());
  }
  return data;
}

void SkipSubBlocks(TByteCursor& file) {
  while (const std::uint8_t length = file.ReadByte()) file.Skip(length);
}

// What the blocks before the first image say about it.
struct TPrelude {
  bool HasImage = false;  // the cursor stands after the image separator
  int TransparentIndex = -1;
  std::string Comments;
};

// Walks the extensions up to the first image or the trailer. A block of
// another kind is not GIF.
TPrelude ReadPrelude(TByteCursor& file) {
  TPrelude prelude;
  for (;;) {
    const std::uint8_t introducer = file.ReadByte();
    if (introducer == kImageSeparator) {
      prelude.HasImage = true;
      return prelude;
    }
    if (introducer == kTrailer) return prelude;
    if (introducer != kExtensionIntroducer) GraphicExError(SInvalidImage, kFormat);
    const std::uint8_t label = file.ReadByte();
    if (label == kGraphicControlLabel) {
      // Packed flags, delay (2 bytes), transparent index.
      const std::vector<std::uint8_t> control = ReadSubBlocks(file);
      if (control.size() >= 4) prelude.TransparentIndex = (control[0] & kTransparentFlag) ? control[3] : -1;
    } else if (label == kCommentLabel) {
      const std::vector<std::uint8_t> text = ReadSubBlocks(file);
      prelude.Comments += AnsiToUtf8(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
    } else {
      SkipSubBlocks(file);
    }
  }
}

struct TLogicalScreen {
  std::uint16_t Width = 0;
  std::uint16_t Height = 0;
  std::uint8_t Flags = 0;
};

// Signature and version, then the logical screen descriptor; the cursor
// ends before the global colour table.
TLogicalScreen ReadScreen(TByteCursor& file) {
  file.Skip(6);
  TLogicalScreen screen;
  screen.Width = file.ReadLE<std::uint16_t>();
  screen.Height = file.ReadLE<std::uint16_t>();
  screen.Flags = file.ReadByte();
  file.Skip(2);  // background colour index, pixel aspect ratio
  return screen;
}

struct TFirstImageDescriptor {
  std::uint16_t Width = 0;
  std::uint16_t Height = 0;
  std::uint8_t Flags = 0;
};

TFirstImageDescriptor ReadImageDescriptor(TByteCursor& file) {
  file.Skip(4);  // left and top on the logical screen: not used
  TFirstImageDescriptor image;
  image.Width = file.ReadLE<std::uint16_t>();
  image.Height = file.ReadLE<std::uint16_t>();
  image.Flags = file.ReadByte();
  return image;
}

// The bitmap row of each stored row of an interlaced image: rows 0, 8, 16
// ..., then 4, 12 ..., then 2, 6 ..., then 1, 3 ....
std::vector<int> InterlacedRows(int height) {
  struct TPass {
    int Start, Step;
  };
  constexpr TPass kPasses[] = {{0, 8}, {4, 8}, {2, 4}, {1, 2}};
  std::vector<int> rows;
  rows.reserve(static_cast<std::size_t>(height));
  for (const TPass& pass : kPasses)
    for (int y = pass.Start; y < height; y += pass.Step) rows.push_back(y);
  return rows;
}

}  // namespace

bool TGIFGraphic::IsOwnFormat(const std::uint8_t* memory, std::uint64_t size) {
  return size >= 23 && StartsWithGIF(memory, size);
}

bool TGIFGraphic::ReadInfo(const std::uint8_t* memory, std::uint64_t size, std::uint32_t imageIndex) {
  TGraphicExGraphic::ReadInfo(memory, size, imageIndex);
  if (!StartsWithGIF(memory, size)) return false;
  TByteCursor file(memory, size, kFormat);
  const TLogicalScreen screen = ReadScreen(file);

  TImageProperties& info = FImageProperties;
  // "87a" or "89a": the number of the first two characters.
  const std::uint8_t* version = memory + 3;
  if (version[0] >= '0' && version[0] <= '9' && version[1] >= '0' && version[1] <= '9')
    info.FormatVersion = static_cast<std::uint32_t>((version[0] - '0') * 10 + (version[1] - '0'));
  info.Width = screen.Width;
  info.Height = screen.Height;
  info.Scheme = ssIndexed;
  info.SampleCount = 1;
  info.Packing = pkLZW;
  info.SampleBits = 8;
  if (screen.Flags & kColorTableFlag) {
    info.SampleBits = static_cast<std::uint8_t>((screen.Flags & 7) + 1);
    file.Skip(3 * std::uint64_t(TableEntries(screen.Flags)));
  }

  const TPrelude prelude = ReadPrelude(file);
  info.CommentText = prelude.Comments;
  if (prelude.HasImage) {
    const TFirstImageDescriptor image = ReadImageDescriptor(file);
    if (image.Width != 0) info.Width = image.Width;
    if (image.Height != 0) info.Height = image.Height;
    info.OwnPalette = (image.Flags & kColorTableFlag) != 0;
    if (info.OwnPalette) info.SampleBits = static_cast<std::uint8_t>((image.Flags & 7) + 1);
    info.IsInterlaced = (image.Flags & kInterlacedFlag) != 0;
  }
  info.PixelBits = info.SampleBits;
  return true;
}

void TGIFGraphic::LoadImage(const std::uint8_t* memory, std::uint64_t size, std::uint32_t imageIndex) {
  TGraphicExGraphic::LoadImage(memory, size, imageIndex);
  FTransparentIndex = -1;
  SetTransparent(false);
  SetTransparentMode(tmAuto);
  if (!ReadInfo(memory, size, imageIndex)) GraphicExError(SInvalidImage, kFormat);

  TColorManager& colors = *FColorManager;
  colors.SetInputFlags(0);
  colors.SetOutputFlags(0);
  colors.SetInputBits(8);
  colors.SetOutputBits(8);
  auto readTable = [&colors](TByteCursor& file, std::uint8_t flags) {
    const int count = TableEntries(flags);
    return colors.MakeColorPalette(file.ReadBytes(3 * std::uint64_t(count)), 0, count, false);
  };

  TByteCursor file(memory, size, kFormat);
  const TLogicalScreen screen = ReadScreen(file);
  SetPixelFormat(pf8bit);
  std::vector<TRGBQuad> palette;
  if (screen.Flags & kColorTableFlag) palette = readTable(file, screen.Flags);
  if (!palette.empty()) SetPalette(palette);

  const TPrelude prelude = ReadPrelude(file);
  FTransparentIndex = prelude.TransparentIndex;
  if (!prelude.HasImage) return;

  const TFirstImageDescriptor image = ReadImageDescriptor(file);
  const int width = FImageProperties.Width, height = FImageProperties.Height;
  if (width <= 0 || height <= 0 || !PictureSizeAllowed(width, height)) GraphicExError(SInvalidImage, kFormat);
  if (image.Flags & kColorTableFlag) palette = readTable(file, image.Flags);

  // The data sub-blocks joined; a file cut inside them still shows what it
  // holds before the error is raised.
  const int codeSize = file.ReadByte();
  if (codeSize < 1 || codeSize > kMaxInitialCodeSize) GraphicExError(SDecompressionError, kFormat);
  std::vector<std::uint8_t> data;
  bool cut = false;
  for (;;) {
    if (!file.Has(1)) {
      cut = true;
      break;
    }
    const std::uint8_t length = file.ReadByte();
    if (length == 0) break;
    const std::span<const std::uint8_t> block = file.ReadBytes(std::min<std::uint64_t>(length, file.Remaining()));
    data.insert(data.end(), block.begin(), block.end());
    if (block.size() < length) {
      cut = true;
      break;
    }
  }

  const std::size_t rowBytes = static_cast<std::size_t>(width);
  std::vector<std::uint8_t> pixels(rowBytes * static_cast<std::size_t>(height), 0);
  FDecoder.reset(NewObject<TGIFLZWDecoder>(codeSize));
  const std::uint8_t* source = data.data();
  std::uint8_t* dest = pixels.data();
  FDecoder->Unpack(source, dest, static_cast<std::int64_t>(data.size()), static_cast<std::int64_t>(pixels.size()));

  SetSize(width, height);
  if (!palette.empty()) SetPalette(palette);
  const std::vector<int> rows =
      FImageProperties.IsInterlaced ? InterlacedRows(height) : std::vector<int>();
  for (int i = 0; i < height; ++i)
    std::memcpy(ScanLine(rows.empty() ? i : rows[static_cast<std::size_t>(i)]), pixels.data() + i * rowBytes,
                rowBytes);

  if (FTransparentIndex >= 0 && static_cast<std::size_t>(FTransparentIndex) < palette.size()) {
    const TRGBQuad& entry = palette[static_cast<std::size_t>(FTransparentIndex)];
    SetTransparentColor(RGBToColor(entry.rgbRed, entry.rgbGreen, entry.rgbBlue));
    SetTransparent(true);
  }
  if (cut) RaiseStreamReadError(kFormat);
}
