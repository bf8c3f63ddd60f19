// Saving a TGIFImage: header, frames with their extensions and freshly
// encoded pixels, trailer. Also the usage sort of the colour tables and the
// frame optimiser.

#include "pictures/GIFImage.h"

#include "framework/vcl/OwnedObject.h"
#include "framework/vcl/Stream.h"
#include "pictures/GIFEncoders.h"

#include <algorithm>
#include <numeric>

namespace {

void WriteByte(TStream* stream, std::uint8_t value) { stream->WriteBuffer(&value, 1); }

void WriteWord(TStream* stream, std::uint16_t value) {
  // The format stores words with the low byte first: 300 is written as 2C 01 in hexadecimal.
  const std::uint8_t bytes[2] = {std::uint8_t(value & 0xFF), std::uint8_t(value >> 8)};
  stream->WriteBuffer(bytes, 2);
}

void WriteDWord(TStream* stream, std::uint32_t value) {
  const std::uint8_t bytes[4] = {std::uint8_t(value & 0xFF), std::uint8_t((value >> 8) & 0xFF),
                                 std::uint8_t((value >> 16) & 0xFF), std::uint8_t(value >> 24)};
  stream->WriteBuffer(bytes, 4);
}

// Bytes as data sub-blocks of at most 255 bytes; nothing for no bytes. The
// terminator is the caller's.
void WriteSubBlocks(TStream* stream, const std::uint8_t* data, std::size_t size) {
  // Each block is preceded by its length. 600 bytes become blocks of 255, 255 and 90. No bytes
  // must give no block, because a length of zero would be read as the terminator.
  for (std::size_t at = 0; at < size; at += 255) {
    const std::size_t block = std::min<std::size_t>(255, size - at);
    WriteByte(stream, std::uint8_t(block));
    stream->WriteBuffer(data + at, std::int64_t(block));
  }
}

// Text lines of the comment and plain-text extensions, then the terminator.
void WriteLines(TStream* stream, const std::vector<std::string>& lines) {
  // An empty line writes nothing and so leaves no trace in the file. A line longer than 255 bytes
  // is split over several blocks.
  for (const std::string& line : lines)
    WriteSubBlocks(stream, reinterpret_cast<const std::uint8_t*>(line.data()), line.size());
  WriteByte(stream, 0);
}

// The largest BitCount over the global and every local table.
int LargestBitCount(const TGIFImage& image) {
  // A frame without a table of its own is encoded with this width, so it covers the widest table
  // in the image and not just the global one.
  int bits = image.GlobalColorMap()->BitCount();
  for (int i = 0; i < image.Count(); ++i) bits = std::max(bits, image.Frame(i)->ColorMap()->BitCount());
  return bits;
}

}  // namespace

// ---------------------------------------------------------------------------
// Colour tables

void TGIFColorMap::WriteTable(TStream* stream) const {
  if (FColors.empty()) return;
  // The file records only the bit count of a table, so the table is filled up with black to a
  // power of two, at least two entries. Five colours with a BitCount of 3 give 8 entries, or 24
  // bytes, the last 9 of them zero.
  const int size = std::max(2, 1 << BitCount());
  std::vector<std::uint8_t> bytes(std::size_t(size) * 3, 0);
  for (std::size_t i = 0; i < FColors.size(); ++i) {
    bytes[i * 3] = FColors[i].Red;
    bytes[i * 3 + 1] = FColors[i].Green;
    bytes[i * 3 + 2] = FColors[i].Blue;
  }
  stream->WriteBuffer(bytes.data(), std::int64_t(bytes.size()));
}

// Puts the most used colours first and cuts those nobody uses. CountUsage and Remap are supplied
// by the global and the local table, which know the frames that depend on them. The result is
// false only for tables of fewer than two entries, which are left alone.
bool TGIFColorMap::SortByUsage() {
  const int count = Count();
  if (count <= 1) return false;
  FSorted = true;
  TColorMapUsage usage{};
  // Each entry remembers its old index, so the order after sorting tells where every colour came
  // from.
  for (int i = 0; i < 256; ++i) usage[std::size_t(i)] = TUsageCount{0, i};
  CountUsage(usage);
  // Stable, so entries used equally often keep their order.
  std::stable_sort(usage.begin(), usage.begin() + count,
                   [](const TUsageCount& a, const TUsageCount& b) { return a.Count > b.Count; });
  // A table already in order needs no new indexes and returns before anything is remapped or cut.
  bool unchanged = true;
  for (int i = 0; i < count && unchanged; ++i) unchanged = usage[std::size_t(i)].Index == i;
  if (unchanged) return true;

  // Maps old indexes to new ones, with places beyond the table mapped to themselves. If indexes 0,
  // 1 and 2 are used 2, 0 and 7 times, the new order is 2, 0, 1: old 2 becomes 0, old 0 becomes 1
  // and old 1 becomes 2. Two colours are in use, so the table is cut to two.
  TColorMapRemap remap{};
  for (int i = 0; i < 256; ++i) remap[std::size_t(i)] = std::uint8_t(i);
  std::vector<TGIFColor> sorted(static_cast<std::size_t>(count));
  int used = count;
  for (int i = 0; i < count; ++i) {
    const TUsageCount& entry = usage[std::size_t(i)];
    remap[std::size_t(entry.Index)] = std::uint8_t(i);
    sorted[std::size_t(i)] = FColors[std::size_t(entry.Index)];
    // Counts fall from front to back, so the first zero marks the end of the used colours.
    if (entry.Count == 0 && used == count) used = i;
  }
  // Pixels and other stored indexes have to follow the colours to their new places, or the picture
  // would change its colours.
  Remap(remap, count);
  // Unused colours go; a table keeps at least one entry.
  sorted.resize(std::size_t(std::max(used, 1)));
  FColors = std::move(sorted);
  NotifyChanged();
  return true;
}

namespace {

// Counts the pixels of a frame (indexes beyond the table are not counted).
void CountFramePixels(const TGIFSubImage* frame, int tableCount, TColorMapUsage& usage) {
  const std::uint8_t* data = frame->Data();
  if (data == nullptr) return;
  // Every byte value has a counter, so stray indexes need no check in the pixel loop. The totals
  // are 64 bits wide and are limited to the largest int when added to usage, which lets several
  // frames add up in the same entry.
  std::array<std::int64_t, 256> counts{};
  for (std::int64_t i = 0; i < frame->DataSize(); ++i) ++counts[data[i]];
  for (int i = 0; i < tableCount; ++i) {
    const std::int64_t total = usage[std::size_t(i)].Count + counts[std::size_t(i)];
    usage[std::size_t(i)].Count = int(std::min<std::int64_t>(total, 0x7FFFFFFF));
  }
}

// Applies remap to a frame's pixels and the transparent indexes of its
// graphic control extensions; indexes at or beyond count stay.
void RemapFrame(TGIFSubImage* frame, const TColorMapRemap& remap, int count) {
  if (std::uint8_t* data = frame->Data()) {
    for (std::int64_t i = 0; i < frame->DataSize(); ++i)
      if (data[i] < count) data[i] = remap[data[i]];
  }
  TGIFExtensionList* extensions = frame->Extensions();
  for (int i = 0; i < extensions->Count(); ++i) {
    if (auto* gce = dynamic_cast<TGIFGraphicControlExtension*>(extensions->Extensions(i))) {
      std::uint8_t& index = gce->Block().TransparentColorIndex;
      if (index < count) index = remap[index];
    }
  }
  // The cached rendering holds the old indexes and must be made again.
  frame->FreeBitmap();
}

}  // namespace

void TGIFGlobalColorMap::CountUsage(TColorMapUsage& usage) {
  TGIFImage* image = FHeader->Image();
  if (image == nullptr) return;
  for (int i = 0; i < image->Count(); ++i) {
    const TGIFSubImage* frame = image->Frame(i);
    // Frames with a table of their own are skipped, since their indexes mean colours of that
    // table.
    if (frame->EffectiveColorMap() == this) CountFramePixels(frame, Count(), usage);
  }
  // The background colour counts as used, so that cutting the unused
  // entries never takes it away.
  const int background = FHeader->BackgroundColorIndex();
  if (background < Count()) ++usage[std::size_t(background)].Count;
}

void TGIFGlobalColorMap::Remap(const TColorMapRemap& remap, int remapCount) {
  TGIFImage* image = FHeader->Image();
  if (image != nullptr) {
    for (int i = 0; i < image->Count(); ++i) {
      TGIFSubImage* frame = image->Frame(i);
      // The same test as in CountUsage, so exactly the frames that were counted have their pixels
      // rewritten.
      if (frame->EffectiveColorMap() == this) RemapFrame(frame, remap, remapCount);
    }
  }
  const int background = FHeader->BackgroundColorIndex();
  // The background colour is an index into this table as well and moves along with it.
  if (background < remapCount) FHeader->SetBackgroundColorIndex(remap[std::size_t(background)]);
}

void TGIFLocalColorMap::CountUsage(TColorMapUsage& usage) { CountFramePixels(FFrame, Count(), usage); }

void TGIFLocalColorMap::Remap(const TColorMapRemap& remap, int remapCount) { RemapFrame(FFrame, remap, remapCount); }

// ---------------------------------------------------------------------------
// Blocks

void TGIFHeader::SaveToStream(TStream* stream) {
  TGIFImage* image = FImage;
  // The version the frames need, the search stopping at the first GIF89a
  // frame; the screen's own fields (sorted table, aspect ratio) count too.
  int version = 0;
  for (int i = 0; image != nullptr && i < image->Count() && version < gvGIF89a; ++i)
    version = std::max(version, image->Frame(i)->RequiredVersion());
  // Zero means that no frame asked for a version, as with an image without frames or a header
  // without an image. Raising here happens before the first byte is written and also ensures that
  // image is not null further down.
  if (version == 0) throw GIFException(GIFMessages::SUnsupportedVersion);
  version = std::max(version, RequiredVersion());
  stream->WriteBuffer(version >= gvGIF89a ? "GIF89a" : "GIF87a", 6);

  const int globalBits = FColorMap->BitCount();
  int largestLocalBits = 0;
  for (int i = 0; i < image->Count(); ++i)
    largestLocalBits = std::max(largestLocalBits, image->Frame(i)->ColorMap()->BitCount());
  // The colour resolution is stored as bits minus one in bits 4 to 6, taken from the widest table.
  // A global table of 8 bits gives 0x70, which together with the table flag 0x80 and the size
  // field 7 makes 0xF7, or 0xFF when the table is sorted.
  const int resolution = std::max(std::max(globalBits, largestLocalBits) - 1, 0);
  std::uint8_t packed = std::uint8_t((resolution & 7) << 4);
  if (FColorMap->Count() > 0) {
    packed |= 0x80 | std::uint8_t((globalBits - 1) & 7);
    if (FColorMap->Sorted()) packed |= 0x08;
  } else if (largestLocalBits > 0) {
    // Without a global table the flag 0x80 stays clear, and the size field carries the width of
    // the largest local table.
    packed |= std::uint8_t((largestLocalBits - 1) & 7);
  } else {
    packed |= 0x07;
  }
  WriteWord(stream, FDescriptor.ScreenWidth);
  WriteWord(stream, FDescriptor.ScreenHeight);
  WriteByte(stream, packed);
  WriteByte(stream, FDescriptor.BackgroundColorIndex);
  WriteByte(stream, FDescriptor.AspectRatio);
  // An empty table writes nothing, in agreement with the flag left clear above.
  FColorMap->WriteTable(stream);
}

void TGIFTrailer::SaveToStream(TStream* stream) { WriteByte(stream, bsTrailer); }

// Derived extensions call this first and then add their own blocks, so introducer and label always
// stand in front.
void TGIFExtension::SaveToStream(TStream* stream) {
  WriteByte(stream, bsExtensionIntroducer);
  WriteByte(stream, ExtensionLabel());
}

void TGIFGraphicControlExtension::SaveToStream(TStream* stream) {
  TGIFExtension::SaveToStream(stream);
  // Block size and terminator as the format fixes them, whatever was read.
  WriteByte(stream, 4);
  WriteByte(stream, FBlock.PackedFields);
  WriteWord(stream, FBlock.DelayTime);
  WriteByte(stream, FBlock.TransparentColorIndex);
  WriteByte(stream, 0);
}

void TGIFTextExtension::SaveToStream(TStream* stream) {
  TGIFExtension::SaveToStream(stream);
  // The size of the fixed part that follows: four words and four single bytes.
  WriteByte(stream, 12);
  WriteWord(stream, FBlock.Left);
  WriteWord(stream, FBlock.Top);
  WriteWord(stream, FBlock.Width);
  WriteWord(stream, FBlock.Height);
  WriteByte(stream, FBlock.CharWidth);
  WriteByte(stream, FBlock.CharHeight);
  WriteByte(stream, FBlock.ForegroundColorIndex);
  WriteByte(stream, FBlock.BackgroundColorIndex);
  WriteLines(stream, FText);
}

void TGIFCommentExtension::SaveToStream(TStream* stream) {
  TGIFExtension::SaveToStream(stream);
  WriteLines(stream, FComment);
}

void TGIFApplicationExtension::SaveToStream(TStream* stream) {
  TGIFExtension::SaveToStream(stream);
  WriteByte(stream, 11);
  // Eleven bytes are written whatever FIdentifier holds, to agree with the size byte before them.
  // The data and the terminator come from WriteBlocks, which each kind of application extension
  // supplies.
  stream->WriteBuffer(FIdentifier.data(), 11);
  WriteBlocks(stream);
}

// An extension without data still needs its terminator.
void TGIFApplicationExtension::WriteBlocks(TStream* stream) { WriteByte(stream, 0); }

void TGIFBlock::SaveToStream(TStream* stream) const { WriteSubBlocks(stream, FData.data(), FData.size()); }

void TGIFUnknownAppExtension::WriteBlocks(TStream* stream) {
  // A block writes its own length byte but no terminator, which therefore follows once after the
  // last block.
  for (const auto& block : FBlocks) block->SaveToStream(stream);
  WriteByte(stream, 0);
}

void TGIFAppExtNSLoop::WriteBlocks(TStream* stream) {
  // The first sub-block has three bytes: the identifier 1 and the loop count as a word. With a
  // count of 0 and no buffer size the whole output is 03 01 00 00 00, the last byte being the
  // terminator.
  WriteByte(stream, 3);
  WriteByte(stream, 1);
  WriteWord(stream, FLoops);
  // The buffer size is optional and goes into a second sub-block of five bytes, the identifier 2
  // and a double word. It is left out when zero.
  if (FBufferSize != 0) {
    WriteByte(stream, 5);
    WriteByte(stream, 2);
    WriteDWord(stream, FBufferSize);
  }
  WriteByte(stream, 0);
}

void TGIFSubImage::SaveToStream(TStream* stream) {
  // Extensions belong in front of the image they apply to. They are written even for a frame
  // without pixels, which can serve as a mere carrier of extensions.
  FExtensions->SaveItems(stream);
  if (FData.empty() || FDescriptor.Width == 0 || FDescriptor.Height == 0) return;
  const std::int64_t pixelCount = std::int64_t(FDescriptor.Width) * FDescriptor.Height;
  // The model keeps pixels and size together; a mismatch would make the
  // encoder read past the pixels.
  if (DataSize() < pixelCount) throw GIFException(GIFMessages::SInvalidData);

  const bool local = FColorMap->Count() > 0;
  std::uint8_t packed;
  if (local) {
    // A frame with its own table is written in plain row order.
    packed = std::uint8_t(0x80 | ((FColorMap->BitCount() - 1) & 7));
    if (FColorMap->Sorted()) packed |= 0x20;
  } else {
    // 0x58 keeps the interlace bit 0x40 and the bits 0x10 and 0x08. The table flag, the sort flag
    // and the table size are cleared, because no local table follows.
    packed = FDescriptor.PackedFields & 0x58;
  }
  WriteByte(stream, bsImageSeparator);
  WriteWord(stream, FDescriptor.Left);
  WriteWord(stream, FDescriptor.Top);
  WriteWord(stream, FDescriptor.Width);
  WriteWord(stream, FDescriptor.Height);
  WriteByte(stream, packed);
  FColorMap->WriteTable(stream);

  int bits;
  int colorCount;
  if (local) {
    bits = FColorMap->BitCount();
    colorCount = FColorMap->Count();
  } else {
    // A frame that uses no table of its own is encoded with the width of the widest table in the
    // image, and every index of that width is allowed. With 8 bits that makes 256 colours.
    bits = LargestBitCount(*FImage);
    colorCount = 1 << bits;
  }
  TOwnedObject<TGIFEncoder> encoder;
  if (FImage->Encoding() == 1)
    encoder.reset(NewObject<TRLEEncoder>());
  else
    encoder.reset(NewObject<TLZWEncoder>());
  encoder->OnWarning = [this](const std::string& message) { Warn(gsWarning, message); };
  // The interlace setting comes from the same packed byte that was written to the file, so the
  // order of the rows and the flag describing it cannot disagree.
  encoder->Compress(stream, bits, colorCount, FData.data(), (packed & 0x40) != 0, FDescriptor.Height,
                    FDescriptor.Width);
}

// ---------------------------------------------------------------------------
// The image

void TGIFImage::SaveToStream(TStream* stream) {
  DoProgress(psStarting, 0, GIFMessages::SSaving);
  try {
    FHeader->SaveToStream(stream);
    const int count = Count();
    for (int i = 0; i < count; ++i) {
      Frame(i)->SaveToStream(stream);
      // Three frames report 33, 66 and 100 percent. The division is reached only with at least one
      // frame.
      DoProgress(psRunning, std::uint8_t((i + 1) * 100 / count), GIFMessages::SSaving);
    }
    TOwnedObject<TGIFTrailer> trailer(NewObject<TGIFTrailer>(this));
    trailer->SaveToStream(stream);
  } catch (...) {
    // A failed save still closes the progress with psEnding, at 0 instead of 100, before the
    // exception goes on. The bytes already written stay in the stream.
    DoProgress(psEnding, 0, GIFMessages::SSaving);
    throw;
  }
  DoProgress(psEnding, 100, GIFMessages::SSaving);
}

void TGIFImage::WriteData(TStream* stream) {
  // 31 is the sum of all the oo options below. The optimiser works on this image itself and not on
  // a copy, so streaming with the setting on changes the frames in memory too.
  if (GIFImageOptimizeOnStream) OptimizeFrames(31, FReductionMethod, FReductionBits, FDitherMethod);
  SaveToStream(stream);
}

// ---------------------------------------------------------------------------
// The frame optimiser

namespace {

// The options are single bits and can be combined by adding them.
constexpr int ooCrop = 1;
constexpr int ooMerge = 2;
constexpr int ooCleanup = 4;
constexpr int ooColorMap = 8;
constexpr int ooReduceColors = 16;

// In the GIF format 2 restores the area to the background and 3 restores what was there before the
// frame. A frame without a graphic control extension counts as 0, nothing specified.
int DisposalOf(const TGIFSubImage* frame) {
  const TGIFGraphicControlExtension* gce = frame->GraphicControlExtension();
  return gce != nullptr ? int(gce->Disposal()) : 0;
}

// The transparent index of a transparent frame, else -1.
int TransparentIndexOf(const TGIFSubImage* frame) {
  const TGIFGraphicControlExtension* gce = frame->GraphicControlExtension();
  // The frame and its extension each have a transparency flag, and both must be set.
  if (!frame->Transparent() || gce == nullptr || !gce->Transparent()) return -1;
  return gce->TransparentColorIndex();
}

bool FrameUses(const TGIFSubImage* frame, int index) {
  const std::uint8_t* data = frame->Data();
  if (data == nullptr) return false;
  // The index is cut to a byte, so -1 would be looked for as 255. Callers have to rule out a
  // negative index first.
  return std::find(data, data + frame->DataSize(), std::uint8_t(index)) != data + frame->DataSize();
}

// The frame's graphic control extension, made when it has none.
TGIFGraphicControlExtension* EnsureGraphicControl(TGIFSubImage* frame) {
  if (TGIFGraphicControlExtension* gce = frame->GraphicControlExtension()) return gce;
  auto* gce = NewObject<TGIFGraphicControlExtension>(frame);
  frame->Extensions()->Add(gce);
  // The frame refers to its extension in two ways, through the list that is saved and through this
  // direct reference, and both have to be set.
  frame->SetGraphicControlExtension(gce);
  return gce;
}

void MakeTransparent(TGIFSubImage* frame, int index) {
  TGIFGraphicControlExtension* gce = EnsureGraphicControl(frame);
  gce->Block().TransparentColorIndex = std::uint8_t(index);
  // All three settings belong together, because TransparentIndexOf accepts a frame only when both
  // flags are set and then returns this index.
  gce->SetTransparent(true);
  frame->SetTransparent(true);
}

bool Intersect(const TRect& a, const TRect& b, TRect& result) {
  result.Left = std::max(a.Left, b.Left);
  result.Top = std::max(a.Top, b.Top);
  result.Right = std::min(a.Right, b.Right);
  result.Bottom = std::min(a.Bottom, b.Bottom);
  // Right and bottom edges are exclusive, so areas that merely touch do not intersect: 0 to 10 and
  // 10 to 20 give a left and a right of 10. The result is written in either case and is of use
  // only when this returns true.
  return result.Left < result.Right && result.Top < result.Bottom;
}

// Counts the optimiser's progress: six steps per frame of the image.
class TOptimizeProgress {
public:
  // At least one frame is assumed, so the total is never zero when Step divides by it.
  TOptimizeProgress(TGIFImage* image, int frames) : FImage(image), FTotal(std::max(1, frames) * 6) {}
  void Step() {
    ++FDone;
    FImage->DoProgress(psRunning, std::uint8_t(std::min(100, FDone * 100 / FTotal)), GIFMessages::SOptimizing);
  }

private:
  TGIFImage* FImage;
  int FTotal;
  int FDone = 0;
};

// Transparent frames whose pixels never use their transparent index become
// opaque. A frame with disposal 2 or 3 whose whole area the next, opaque
// frame paints over gets disposal 0: the disposal cannot be seen.
void DropUnneededTransparency(TGIFImage& image, TOptimizeProgress& progress) {
  for (int i = 0; i < image.Count(); ++i) {
    TGIFSubImage* frame = image.Frame(i);
    const int index = TransparentIndexOf(frame);
    if (index >= 0 && !FrameUses(frame, index)) {
      frame->GraphicControlExtension()->SetTransparent(false);
      frame->SetTransparent(false);
      frame->FreeBitmap();
    }
    progress.Step();
  }
  // This needs a second loop: whether a frame's disposal can be seen depends on the next frame
  // being opaque, which the first loop may only just have established.
  for (int i = 0; i + 1 < image.Count(); ++i) {
    TGIFSubImage* frame = image.Frame(i);
    TGIFSubImage* next = image.Frame(i + 1);
    const int disposal = DisposalOf(frame);
    if ((disposal != 2 && disposal != 3) || next->Transparent() || next->Empty()) continue;
    // With disposal 3 on the next frame, the state before it (this frame
    // disposed) shows again later, so this disposal would be seen.
    if (DisposalOf(next) == 3) continue;
    TRect common;
    const TRect bounds = frame->BoundsRect();
    // The next frame hides this one completely when the common area equals this frame's bounds.
    // The extension exists here, since the disposal of 2 or 3 was read from it.
    if (Intersect(bounds, next->BoundsRect(), common) && common == bounds)
      frame->GraphicControlExtension()->SetDisposal(0);
  }
}

bool SameColor(const TGIFColorMap* mapA, int a, const TGIFColorMap* mapB, int b) {
  if (mapA == mapB && a == b) return true;
  // An index beyond its table has no known colour, so it matches nothing except the same index in
  // the same table.
  if (a >= mapA->Count() || b >= mapB->Count()) return false;
  return mapA->Colors()[std::size_t(a)] == mapB->Colors()[std::size_t(b)];
}

// A transparent index for an opaque frame: that of another transparent
// frame on the global table (when this frame does not use it as a colour),
// else a new black entry of its table; -1 when there is none to be had.
int FindTransparentIndex(TGIFImage& image, TGIFSubImage* frame) {
  TGIFColorMap* map = frame->EffectiveColorMap();
  if (map->Count() == 0) return -1;
  // An index that is already transparent elsewhere is shared where possible, so the global table
  // does not grow for each frame.
  if (map == image.GlobalColorMap()) {
    for (int i = 0; i < image.Count(); ++i) {
      TGIFSubImage* other = image.Frame(i);
      const int index = TransparentIndexOf(other);
      if (other != frame && index >= 0 && index < map->Count() && other->EffectiveColorMap() == map &&
          !FrameUses(frame, index))
        return index;
    }
  }
  // A pixel byte cannot address more than 256 entries.
  if (map->Count() >= 256) return -1;
  const int index = map->Count();
  // A pixel may already hold the index about to be created, although the table does not reach that
  // far. It would suddenly turn transparent, so no entry is added.
  if (FrameUses(frame, index)) return -1;
  return map->AddColor(TGIFColor{0, 0, 0});
}

// Pixels that show what the earlier frame already shows there become
// transparent.
void MergeFrames(TGIFImage& image, TOptimizeProgress& progress) {
  // Goes from the last frame to the first, so each frame is compared with an earlier one whose
  // pixels have not been thinned out yet. In the other direction those new transparent pixels
  // would be skipped as unknown and fewer pixels would merge.
  for (int i = image.Count() - 1; i >= 1; --i) {
    progress.Step();
    TGIFSubImage* frame = image.Frame(i);
    // Frames with disposal 3 remove themselves again, so what this frame is drawn over comes from
    // the nearest frame before them.
    int j = i - 1;
    while (j >= 0 && DisposalOf(image.Frame(j)) == 3) --j;
    if (j < 0) continue;
    TGIFSubImage* earlier = image.Frame(j);
    // After disposal 2 the earlier frame's pixels are no longer on the screen, so there is nothing
    // to compare with.
    if (DisposalOf(earlier) == 2 || frame->Empty() || earlier->Empty()) continue;
    TRect common;
    if (!Intersect(frame->BoundsRect(), earlier->BoundsRect(), common)) continue;
    TGIFColorMap* map = frame->EffectiveColorMap();
    const TGIFColorMap* earlierMap = earlier->EffectiveColorMap();
    const int earlierTransparent = TransparentIndexOf(earlier);
    int transparent = TransparentIndexOf(frame);
    bool changed = false;
    for (int y = common.Top; y < common.Bottom; ++y) {
      // The loop runs in screen coordinates, and each frame subtracts its own offset. For a frame
      // at top 5, screen row 8 is its row 3.
      std::uint8_t* row = frame->Data() + std::int64_t(y - frame->Top()) * frame->Width();
      const std::uint8_t* earlierRow = earlier->Data() + std::int64_t(y - earlier->Top()) * earlier->Width();
      for (int x = common.Left; x < common.Right; ++x) {
        std::uint8_t& pixelRef = row[x - frame->Left()];
        const int pixel = pixelRef;
        const int earlierPixel = earlierRow[x - earlier->Left()];
        // Where the earlier frame is transparent, the visible colour comes from some frame before
        // it and is not known here, so the pixel is kept.
        if (pixel == transparent || earlierPixel == earlierTransparent) continue;
        if (!SameColor(map, pixel, earlierMap, earlierPixel)) continue;
        if (transparent < 0) {
          // The index is looked for at the first pixel that can be merged, so a frame with nothing
          // to merge stays opaque and its table gets no extra entry. If none can be had, both
          // loops end with the frame unchanged.
          transparent = FindTransparentIndex(image, frame);
          if (transparent < 0) break;
          MakeTransparent(frame, transparent);
        }
        pixelRef = std::uint8_t(transparent);
        changed = true;
      }
      if (transparent < 0) break;
    }
    if (changed) frame->FreeBitmap();
  }
}

// Transparent frames shrink to their opaque pixels; a frame transparent
// everywhere goes, its delay moving to the frame before it. Frames with
// disposal 2 are left as they are: they clear their whole area, so their
// size shows. The first frame stays (its delay has nowhere to go).
void CropFrames(TGIFImage& image, TOptimizeProgress& progress) {
  // Running backwards keeps the indexes of the frames still to be visited valid when a frame is
  // deleted.
  for (int i = image.Count() - 1; i >= 0; --i) {
    progress.Step();
    TGIFSubImage* frame = image.Frame(i);
    const int transparent = TransparentIndexOf(frame);
    if (transparent < 0 || frame->Empty() || DisposalOf(frame) == 2) continue;
    const int width = frame->Width();
    const int height = frame->Height();
    // The bounds start inside out, so the first opaque pixel sets all four. A right edge still at
    // -1 afterwards means that there was none.
    int left = width, top = height, right = -1, bottom = -1;
    for (int y = 0; y < height; ++y) {
      const std::uint8_t* row = frame->Data() + std::int64_t(y) * width;
      for (int x = 0; x < width; ++x) {
        if (row[x] == transparent) continue;
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
    }
    if (right < 0) {
      if (i == 0) continue;
      TGIFSubImage* previous = image.Frame(i - 1);
      const int delay = frame->GraphicControlExtension()->Delay();
      if (delay > 0) {
        TGIFGraphicControlExtension* gce = EnsureGraphicControl(previous);
        // The delay is saved as a 16-bit word, so the sum stops at 65535.
        gce->SetDelay(std::min(0xFFFF, gce->Delay() + delay));
      }
      image.Images()->Delete(i);
      continue;
    }
    const int newWidth = right - left + 1;
    const int newHeight = bottom - top + 1;
    if (newWidth == width && newHeight == height) continue;
    // The pixels are copied with the old width as row step before the bounds change. In a frame 10
    // wide with opaque columns 3 to 6, the new width is 4 and the left edge moves right by 3, so
    // the pixels stay at their place on the screen.
    std::vector<std::uint8_t> cropped(std::size_t(newWidth) * std::size_t(newHeight));
    for (int y = 0; y < newHeight; ++y) {
      const std::uint8_t* source = frame->Data() + std::int64_t(top + y) * width + left;
      std::copy(source, source + newWidth, cropped.begin() + std::ptrdiff_t(y) * newWidth);
    }
    frame->SetBounds(frame->Left() + left, frame->Top() + top, newWidth, newHeight);
    // Bounds and pixels have to change together, because SaveToStream rejects a frame with fewer
    // pixels than its size calls for.
    frame->SetData(std::move(cropped));
    frame->FreeBitmap();
  }
}

// Whether a graphic control extension says anything.
bool SaysNothing(const TGIFGraphicControlExtension* gce, bool singleFrame) {
  // Disposals 0 and 1 both leave the picture standing. With a single frame no other follows, so
  // its delay and disposal have no effect either, and only transparency or user input gives the
  // extension a meaning.
  return (gce->Delay() == 0 || singleFrame) && !gce->Transparent() && !gce->UserInput() &&
         (int(gce->Disposal()) < 2 || singleFrame);
}

TGIFGraphicControlExtension* FirstGraphicControl(TGIFSubImage* frame) {
  TGIFExtensionList* extensions = frame->Extensions();
  for (int i = 0; i < extensions->Count(); ++i)
    if (auto* gce = dynamic_cast<TGIFGraphicControlExtension*>(extensions->Extensions(i))) return gce;
  return nullptr;
}

// Drops what does not change the picture: comments, texts, unknown
// application blocks, loop extensions but the first frame's, empty graphic
// controls and empty frames.
void CleanUp(TGIFImage& image, TOptimizeProgress& progress) {
  for (int i = image.Count() - 1; i >= 0; --i) {
    progress.Step();
    // Counted afresh for each frame, because empty frames are deleted on the way. Frame 0 comes
    // last and so sees the final number of frames.
    const bool singleFrame = image.Count() == 1;
    TGIFSubImage* frame = image.Frame(i);
    TGIFExtensionList* extensions = frame->Extensions();
    for (int e = extensions->Count() - 1; e >= 0; --e) {
      TGIFExtension* extension = extensions->Extensions(e);
      bool drop = false;
      if (dynamic_cast<TGIFCommentExtension*>(extension) != nullptr ||
          dynamic_cast<TGIFTextExtension*>(extension) != nullptr) {
        drop = true;
      } else if (dynamic_cast<TGIFAppExtNSLoop*>(extension) != nullptr) {
        // The loop count applies to the whole animation and is kept on the first frame only, and
        // not at all for a still image. This test comes before the one for application extensions
        // in general, whose branch drops whatever it matches.
        drop = i != 0 || singleFrame;
      } else if (dynamic_cast<TGIFApplicationExtension*>(extension) != nullptr) {
        drop = true;
      } else if (auto* gce = dynamic_cast<TGIFGraphicControlExtension*>(extension)) {
        drop = SaysNothing(gce, singleFrame);
      }
      if (!drop) continue;
      const bool wasReference = frame->GraphicControlExtension() == extension;
      // The reference is cleared before the extension is deleted, so the frame never points to a
      // deleted object. Afterwards the first graphic control left in the list, if there is one,
      // takes its place.
      if (wasReference) frame->SetGraphicControlExtension(nullptr);
      extensions->Delete(e);
      if (wasReference) frame->SetGraphicControlExtension(FirstGraphicControl(frame));
    }
    // Frames without pixels may still carry extensions, so only those left with neither are
    // removed.
    if (frame->Empty() && extensions->Count() == 0) image.Images()->Delete(i);
  }
}

}  // namespace

void TGIFImage::OptimizeFrames(int options, int reductionMethod, int reductionBits, int ditherMethod) {
  (void)reductionBits;
  (void)ditherMethod;
  if (Count() == 0) return;
  // Painters read the frames that are about to be changed or deleted, so they are ended first.
  StopAllPainters();
  DoProgress(psStarting, 0, GIFMessages::SOptimizing);
  try {
    TOptimizeProgress progress(this, Count());
    if (options & ooColorMap) {
      // Sorting runs before merging because it can cut unused colours, and a table that was full
      // then has room for a transparent entry.
      if (GlobalColorMap()->Count() > 0) GlobalColorMap()->SortByUsage();
      for (int i = 0; i < Count(); ++i) {
        if (Frame(i)->ColorMap()->Count() > 0) Frame(i)->ColorMap()->SortByUsage();
        progress.Step();
      }
    }
    if (options & ooCleanup) DropUnneededTransparency(*this, progress);
    if (options & ooMerge) MergeFrames(*this, progress);
    // Cropping follows merging, which may have made the borders of a frame transparent. The
    // clean-up comes last and so sees the extensions and frames that the other steps have left.
    if (options & ooCrop) CropFrames(*this, progress);
    if (options & ooCleanup) CleanUp(*this, progress);
    if ((options & ooReduceColors) && !(options & ooCleanup) && reductionMethod == 9)
      throw GIFException(GIFMessages::SInvalidReductionMethod);
  } catch (...) {
    DoProgress(psEnding, 0, GIFMessages::SOptimizing);
    throw;
  }
  DoProgress(psEnding, 100, GIFMessages::SOptimizing);
  // The image's cached bitmap was made from the frames as they were before and is dropped before
  // Changed tells others to look again.
  FreeBitmap();
  Changed();
}
