/*
 * Loads and saves JPEG 2000 pictures with OpenJPEG, working on a memory copy of the data in both
 * directions. A load recognises the format by its first bytes, checks the declared size before
 * OpenJPEG sees the data, decodes it at full or reduced resolution, and maps the components onto a
 * 24-bit bitmap that replaces the picture once complete. A save turns the 24-bit rows into 8-bit
 * components, encodes them losslessly into a growing buffer, and hands that to the caller's stream
 * at the end. Failures found here or reported by OpenJPEG are raised as EJPEG2000Exception, with
 * OpenJPEG's last message appended where one was kept. The file also holds the limited list of
 * regions and the registration of the picture class for its two extensions.
 */
#include "pictures/JPEG2000.h"

#include "framework/vcl/FileStream.h"
#include "framework/vcl/OwnedObject.h"
#include "framework/vcl/Picture.h"
#include "framework/vcl/SafeFileStream.h"
#include "framework/vcl/Stream.h"
#include "pictures/GraphicEx.h"

#include <openjpeg.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <thread>
#include <vector>

namespace {

struct TJP2ErrorName {
  int Code;
  const char* Name;
};

// The codes have gaps (36, 41 to 49, 51 to 99), so an entry is found by comparing Code and not by
// using the code as an index.
constexpr TJP2ErrorName kJP2ErrorNames[] = {
    {0, "cJP2_Error_OK"},
    {1, "cJP2_Error_Failure_Malloc"},
    {2, "cJP2_Error_Failure_Read"},
    {3, "cJP2_Error_Failure_Write"},
    {4, "cJP2_Error_Invalid_Handle"},
    {5, "cJP2_Error_Invalid_Pointer"},
    {6, "cJP2_Error_Invalid_Number_Of_Components"},
    {7, "cJP2_Error_Invalid_Component_Index"},
    {8, "cJP2_Error_Invalid_Property_Value"},
    {9, "cJP2_Error_Invalid_Property_Key"},
    {10, "cJP2_Error_Invalid_Width"},
    {11, "cJP2_Error_Invalid_Height"},
    {12, "cJP2_Error_Invalid_Bits_Per_Sample"},
    {13, "cJP2_Error_Invalid_Tile_Arrangement"},
    {14, "cJP2_Error_Invalid_Colorspace"},
    {15, "cJP2_Error_Invalid_Component_Dimensions"},
    {16, "cJP2_Error_Invalid_Tile_Index"},
    {17, "cJP2_Error_Invalid_Resolution_Level"},
    {18, "cJP2_Error_Invalid_Wavelet_Filter_Combination"},
    {19, "cJP2_Error_Invalid_Stream"},
    {20, "cJP2_Error_Single_Value_For_All_Components"},
    {21, "cJP2_Error_Single_Value_For_All_Tiles"},
    {22, "cJP2_Error_Read_Only_Property"},
    {23, "cJP2_Error_Set_Only_Property"},
    {24, "cJP2_Error_Quality_Compression_Mode"},
    {25, "cJP2_Error_Decompression_Only_Property"},
    {26, "cJP2_Error_Compression_Only_Property"},
    {27, "cJP2_Error_Bits_Per_Sample_Too_High"},
    {28, "cJP2_Error_Input_Callback_Undefined"},
    {29, "cJP2_Error_Write_Callback_Undefined"},
    {30, "cJP2_Error_Read_Callback_Undefined"},
    {31, "cJP2_Error_Cannot_Find_Suitable_Grid"},
    {32, "cJP2_Error_Byte_Compression_Mode"},
    {33, "cJP2_Error_Requested_File_Size_Too_Small"},
    {34, "cJP2_Error_Invalid_Sample_Rate"},
    {35, "cJP2_Error_Not_Yet_Supported"},
    {37, "cJP2_Error_Invalid_Quantization_Filter_Pair"},
    {38, "cJP2_Error_Invalid_Precinct_Dimensions"},
    {39, "cJP2_Error_ROI_Shift_Failed"},
    {40, "cJP2_Error_Scale_Factor_Is_Too_Large"},
    {50, "cJP2_Error_More_Bytes_Required"},
    {100, "cJP2_Error_Fatal"},
};

// The settings by property number, with the values a new picture has.
std::map<int, std::int32_t> DefaultJP2Properties() {
  // Key 15 has no entry because Property and SetProperty redirect it to 14. Keys 3, 4, 5 and 20
  // are overwritten after a load, and 3 to 5 after a save, to describe the picture at hand.
  return {{3, 3},  {4, 8},   {5, 0},   {6, 0},  {7, 0},      {8, 0},  {9, 1},  {10, 0}, {11, 0},
          {12, 0}, {13, 0},  {14, 0},  {20, 20}, {21, 0},     {22, 0}, {60, 0}, {61, 0}, {62, 1},
          {63, 10000}, {70, 2}, {71, 0}, {72, 5}, {73, 0}, {74, 0}, {75, 0}, {76, 1}};
}

// A stream is not read beyond this; no JPEG 2000 file we show comes near it.
constexpr std::int64_t kMaxJP2StreamBytes = std::int64_t(1) << 30;

// The largest subsampling factor the format allows.
constexpr std::uint32_t kMaxJP2Subsampling = 255;
// EightBitTable allocates 2^precision entries, so this bounds a table to 65536 bytes and keeps its
// 32-bit shift in range.
constexpr std::uint32_t kMaxJP2Precision = 16;

const std::uint8_t kJP2Signature[] = {0, 0, 0, 0x0C, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A};

// Makes repeated calls of InitializeJPEG2000 and FinalizeJPEG2000 harmless: each acts only when
// the flag shows the opposite state.
bool jpeg2000Initialized = false;

// --- errors ---

// What OpenJPEG said last through a codec's error handler.
struct TJP2Messages {
  // A later message replaces the earlier one. Empty means nothing was reported, and RaiseJP2Error
  // then leaves out the suffix.
  std::string LastError;
};

// OpenJPEG ends its messages with a line break, which is cut off because the text goes into an
// exception message. data must be the TJP2Messages given to SetJP2Handlers.
void KeepJP2Error(const char* message, void* data) {
  std::string text = message ? message : "";
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  static_cast<TJP2Messages*>(data)->LastError = text;
}

void IgnoreJP2Message(const char*, void*) {}

// Does not return, so callers may end a branch with it without a return of their own. With a kept
// message the text reads "cJP2_Error_Invalid_Stream: message".
[[noreturn]] void RaiseJP2Error(int code, const TJP2Messages* messages = nullptr) {
  std::string text = JP2ErrorText(code);
  if (messages != nullptr && !messages->LastError.empty()) text += ": " + messages->LastError;
  throw EJPEG2000Exception(text);
}

// --- OpenJPEG's objects ---

struct TJP2CodecDeleter {
  // unique_ptr skips the deleter for a null pointer, so the result of a failed create call can be
  // wrapped first and tested afterwards.
  void operator()(opj_codec_t* codec) const { opj_destroy_codec(codec); }
};
struct TJP2StreamDeleter {
  void operator()(opj_stream_t* stream) const { opj_stream_destroy(stream); }
};
struct TJP2ImageDeleter {
  void operator()(opj_image_t* image) const { opj_image_destroy(image); }
};
using TJP2Codec = std::unique_ptr<opj_codec_t, TJP2CodecDeleter>;
using TJP2Stream = std::unique_ptr<opj_stream_t, TJP2StreamDeleter>;
using TJP2Image = std::unique_ptr<opj_image_t, TJP2ImageDeleter>;

// Errors are kept for the exception; warnings and information are dropped
// (the default handlers would print them).
void SetJP2Handlers(opj_codec_t* codec, TJP2Messages* messages) {
  // The codec keeps this pointer and not a copy, so messages must live as long as the codec does.
  opj_set_error_handler(codec, &KeepJP2Error, messages);
  opj_set_warning_handler(codec, &IgnoreJP2Message, nullptr);
  opj_set_info_handler(codec, &IgnoreJP2Message, nullptr);
}

// --- reading from memory ---

struct TJP2Source {
  // Data is borrowed from the caller of DecodeBytes. Position stays at or below Size in all three
  // callbacks, which is what lets them compute Size - Position without wrapping.
  const std::uint8_t* Data;
  std::uint64_t Size;
  std::uint64_t Position;
};

// Gives what is left when less than count remains: at position 90 of 100 a request for 64 bytes
// yields 10, and the next call yields -1, OpenJPEG's sign for the end of the stream.
OPJ_SIZE_T ReadJP2Source(void* buffer, OPJ_SIZE_T count, void* user) {
  auto* source = static_cast<TJP2Source*>(user);
  if (source->Position >= source->Size) return static_cast<OPJ_SIZE_T>(-1);
  const std::uint64_t n = std::min<std::uint64_t>(count, source->Size - source->Position);
  std::memcpy(buffer, source->Data + source->Position, n);
  source->Position += n;
  return static_cast<OPJ_SIZE_T>(n);
}

// A skip that cannot go the whole way fails (-1): answering less would make
// OpenJPEG ask again for ever at the end of the data.
OPJ_OFF_T SkipJP2Source(OPJ_OFF_T count, void* user) {
  auto* source = static_cast<TJP2Source*>(user);
  // A negative count moves back and may not pass the start: from position 10, -12 fails and -10
  // succeeds. A forward skip may land exactly on the end.
  if (count < 0 ? std::uint64_t(-count) > source->Position : std::uint64_t(count) > source->Size - source->Position) {
    // After a failed skip in either direction the position is at the end, so a further read
    // reports the end and not bytes from the wrong place.
    source->Position = source->Size;
    return -1;
  }
  source->Position += count;
  return count;
}

// A position equal to Size is accepted; the next read then reports the end. A refused seek leaves
// the position as it was.
OPJ_BOOL SeekJP2Source(OPJ_OFF_T position, void* user) {
  auto* source = static_cast<TJP2Source*>(user);
  if (position < 0 || std::uint64_t(position) > source->Size) return OPJ_FALSE;
  source->Position = static_cast<std::uint64_t>(position);
  return OPJ_TRUE;
}

// --- writing into memory ---

struct TJP2Sink {
  // Grows when something is written, not on a skip or seek. Position may therefore lie beyond the
  // end for a while; the next write fills the gap with zero bytes.
  std::string Bytes;
  std::uint64_t Position = 0;
};

// Overwrites in place where bytes exist and extends the buffer where they don't. With 100 bytes
// held, writing 4 at position 4 replaces bytes 4 to 7 and the size stays 100, which is how a
// length field can be filled in after its contents.
OPJ_SIZE_T WriteJP2Sink(void* buffer, OPJ_SIZE_T count, void* user) {
  auto* sink = static_cast<TJP2Sink*>(user);
  try {
    if (sink->Position + count > sink->Bytes.size()) sink->Bytes.resize(sink->Position + count);
  } catch (const std::bad_alloc&) {
    // Running out of memory is answered with OpenJPEG's failure value, since a C++ exception must
    // not unwind through the library's C functions.
    return static_cast<OPJ_SIZE_T>(-1);
  }
  std::memcpy(sink->Bytes.data() + sink->Position, buffer, count);
  sink->Position += count;
  return count;
}

// A negative count moves back but not past the start. Going forward has no limit, as the buffer
// follows at the next write.
OPJ_OFF_T SkipJP2Sink(OPJ_OFF_T count, void* user) {
  auto* sink = static_cast<TJP2Sink*>(user);
  if (count < 0 && std::uint64_t(-count) > sink->Position) return -1;
  sink->Position += count;
  return count;
}

OPJ_BOOL SeekJP2Sink(OPJ_OFF_T position, void* user) {
  if (position < 0) return OPJ_FALSE;
  static_cast<TJP2Sink*>(user)->Position = static_cast<std::uint64_t>(position);
  return OPJ_TRUE;
}

// --- the codestream's size, before OpenJPEG sees it ---

std::uint32_t BigEndian32At(const std::uint8_t* p) {
  return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

// Where the codestream starts: at 0 for a bare codestream, else in the JP2
// file's contiguous-codestream box ("jp2c"), found by walking the top-level
// boxes. A file without one raises.
std::uint64_t CodestreamStart(const std::uint8_t* data, std::uint64_t size, bool jp2) {
  if (!jp2) return 0;
  std::uint64_t at = 0;
  // Each box starts with a 4-byte length, which includes the header, and a 4-byte type. at cannot
  // exceed size because a box longer than the rest ends the loop.
  while (size - at >= 8) {
    std::uint64_t length = BigEndian32At(data + at);
    std::uint64_t header = 8;
    // Length 1 means that the real length follows the type as 64 bits, making the header 16 bytes.
    // Length 0 means that the box runs to the end of the data.
    if (length == 1) {
      if (size - at < 16) break;
      length = std::uint64_t(BigEndian32At(data + at + 8)) << 32 | BigEndian32At(data + at + 12);
      header = 16;
    } else if (length == 0) {
      length = size - at;
    }
    // A length below the header size would stall the walk or restart it inside the same header.
    // With this test every round advances by at least 8 bytes: a first box of 12 bytes puts the
    // next one at 12.
    if (length < header || length > size - at) break;
    if (std::memcmp(data + at + 4, "jp2c", 4) == 0) return at + header;
    at += length;
  }
  RaiseJP2Error(cJP2_Error_Invalid_Stream);
}

// The main header's SIZ marker, checked against the limits before
// opj_read_header: OpenJPEG allocates its tile records while it reads the
// header, so a forged size or tile grid is refused here. Tiles must average
// 16 x 16 pixels or more beyond the first 64 (real files use tiles of 64 x
// 64 pixels and up; a grid of tiny tiles costs OpenJPEG a record each).
void CheckJP2Siz(const std::uint8_t* data, std::uint64_t size, bool jp2, std::int64_t maxPixels) {
  // start is at most size, since the box found holds its whole header within the data; size -
  // start below cannot wrap.
  const std::uint64_t start = CodestreamStart(data, size, jp2);
  // SOC, SIZ, Lsiz, Rsiz, eight sizes and offsets, Csiz.
  constexpr std::uint64_t kSizFixed = 42;
  if (size - start < kSizFixed || data[start] != 0xFF || data[start + 1] != 0x4F || data[start + 2] != 0xFF ||
      data[start + 3] != 0x51)
    RaiseJP2Error(cJP2_Error_Invalid_Stream);
  // Skips SOC, SIZ, Lsiz and Rsiz, two bytes each. The eight 32-bit values then fill siz[0] to
  // siz[31], the component count siz[32] and siz[33], and three bytes per component follow from
  // siz[34].
  const std::uint8_t* siz = data + start + 8;
  const std::uint32_t xsiz = BigEndian32At(siz), ysiz = BigEndian32At(siz + 4);
  const std::uint32_t xosiz = BigEndian32At(siz + 8), yosiz = BigEndian32At(siz + 12);
  const std::uint32_t xtsiz = BigEndian32At(siz + 16), ytsiz = BigEndian32At(siz + 20);
  const std::uint32_t xtosiz = BigEndian32At(siz + 24), ytosiz = BigEndian32At(siz + 28);
  const std::uint32_t components = std::uint32_t(siz[32]) << 8 | siz[33];
  // The order of the tests matters: the values are unsigned, so the difference is meaningful only
  // once xsiz is known to be larger than xosiz. The same holds for the height.
  if (xsiz <= xosiz || xsiz - xosiz > kMaxPictureDimension) RaiseJP2Error(cJP2_Error_Invalid_Width);
  const std::int64_t width = xsiz - xosiz;
  if (ysiz <= yosiz || ysiz - yosiz > kMaxPictureDimension ||
      width * (ysiz - yosiz) > std::min(maxPixels, kMaxPicturePixels))
    RaiseJP2Error(cJP2_Error_Invalid_Height);
  const std::int64_t pixels = width * (ysiz - yosiz);
  if (components < 1 || components > 4) RaiseJP2Error(cJP2_Error_Not_Yet_Supported);
  // The fixed part was checked above; the component records can be measured only now that their
  // number is known.
  if (size - start < kSizFixed + 3 * std::uint64_t(components)) RaiseJP2Error(cJP2_Error_Invalid_Stream);
  for (std::uint32_t c = 0; c < components; ++c) {
    const std::uint8_t* component = siz + 34 + 3 * c;
    // The low seven bits of the first byte hold the precision less one and the top bit marks
    // signed samples: 0x87 is signed with 8 bits. The other two bytes are the horizontal and
    // vertical subsampling, where 0 would be a zero divisor.
    if ((component[0] & 0x7F) + 1u > kMaxJP2Precision || component[1] == 0 || component[2] == 0)
      RaiseJP2Error(cJP2_Error_Not_Yet_Supported);
  }
  // The tile grid must start at or before the picture area. Together with the checks on the sizes
  // this keeps both differences below positive.
  if (xtsiz == 0 || ytsiz == 0 || xtosiz > xosiz || ytosiz > yosiz) RaiseJP2Error(cJP2_Error_Invalid_Tile_Arrangement);
  // Tiles across times tiles down, each rounded up. For 1000 x 1000 pixels without offsets the
  // limit is 64 + 3906 = 3970: tiles of 256 x 256 make 4 x 4 = 16 and pass, tiles of 8 x 8 make
  // 125 x 125 = 15625 and are refused.
  const std::int64_t tiles = ((std::int64_t(xsiz) - xtosiz + xtsiz - 1) / xtsiz) *
                             ((std::int64_t(ysiz) - ytosiz + ytsiz - 1) / ytsiz);
  if (tiles > 64 + pixels / 256) RaiseJP2Error(cJP2_Error_Invalid_Tile_Arrangement);
}

// --- the layout ---

std::uint32_t CeilDiv(std::uint32_t a, std::uint32_t b) {
  // Added in 64 bits, so values near the 32-bit limit don't wrap. b must not be 0. CeilDiv(5, 2)
  // is 3.
  return static_cast<std::uint32_t>((std::uint64_t(a) + b - 1) / b);
}

// Refuses what the picture cannot show or the limits forbid. Runs after the
// header (before anything is decoded) and again after decoding, since a JP2
// palette turns one component into several.
void CheckJP2Layout(const opj_image_t* image, std::int64_t maxPixels, const TJP2Messages* messages) {
  if (image->x1 <= image->x0 || image->x1 - image->x0 > kMaxPictureDimension)
    RaiseJP2Error(cJP2_Error_Invalid_Width, messages);
  const std::int64_t width = image->x1 - image->x0;
  if (image->y1 <= image->y0 || image->y1 - image->y0 > kMaxPictureDimension ||
      width * (image->y1 - image->y0) > std::min(maxPixels, kMaxPicturePixels))
    RaiseJP2Error(cJP2_Error_Invalid_Height, messages);
  if (image->numcomps < 1 || image->numcomps > 4 || image->comps == nullptr)
    RaiseJP2Error(cJP2_Error_Not_Yet_Supported, messages);
  // DecodeBytes converts grey, RGB and luma-chroma data only, so these two colour spaces would
  // come out with wrong colours.
  if (image->color_space == OPJ_CLRSPC_CMYK || image->color_space == OPJ_CLRSPC_EYCC)
    RaiseJP2Error(cJP2_Error_Not_Yet_Supported, messages);
  for (std::uint32_t c = 0; c < image->numcomps; ++c) {
    const opj_image_comp_t& comp = image->comps[c];
    // PlaneOf divides by dx and dy, and EightBitTable shifts by prec and divides by the largest
    // sample value, so none of them may be 0 from here on.
    if (comp.dx < 1 || comp.dx > kMaxJP2Subsampling || comp.dy < 1 || comp.dy > kMaxJP2Subsampling ||
        comp.prec < 1 || comp.prec > kMaxJP2Precision)
      RaiseJP2Error(cJP2_Error_Not_Yet_Supported, messages);
  }
}

// The component's samples scaled to 8 bits (rule in JPEG2000.h), indexed by
// the sample plus the signed offset.
std::vector<std::uint8_t> EightBitTable(const opj_image_comp_t& comp) {
  // Adding max / 2 rounds to the nearest value. With 4 bits max is 15 and sample 7 becomes (1785 +
  // 7) / 15 = 119; with 1 bit the table is 0 and 255.
  const std::uint32_t max = (std::uint32_t(1) << comp.prec) - 1;
  std::vector<std::uint8_t> table(std::size_t(max) + 1);
  for (std::uint32_t v = 0; v <= max; ++v)
    table[v] = static_cast<std::uint8_t>((std::uint64_t(v) * 255 + max / 2) / max);
  return table;
}

// One component on the picture's grid: which sample each column takes and
// which row each picture row takes, and the 8-bit values.
struct TJP2Plane {
  // Points into the decoded image's own samples, so the TJP2Image must outlive the plane. Columns
  // and Rows are worked out once, which spares the pixel loops a division per sample.
  const OPJ_INT32* Data = nullptr;
  std::uint32_t Width = 0;
  std::vector<std::uint32_t> Columns;
  std::vector<std::uint32_t> Rows;
  std::vector<std::uint8_t> Table;
  // Added to a sample to make it a table index: 128 for signed 8-bit data, taking -128..127 to
  // 0..255, and 0 for unsigned data.
  std::int32_t Offset = 0;
  std::int32_t Max = 0;

  // row must come from Row of the same plane. The clamp keeps the index inside Table whatever the
  // decoder delivers: with unsigned 8-bit data a sample of 300 reads entry 255.
  std::uint8_t At(std::size_t x, const OPJ_INT32* row) const {
    const std::int32_t v = std::clamp(row[Columns[x]] + Offset, 0, Max);
    return Table[static_cast<std::size_t>(v)];
  }
  const OPJ_INT32* Row(std::size_t y) const { return Data + std::size_t(Rows[y]) * Width; }
};

// The reference grid a decode at reduce factor r gives: each side of the
// picture's area divided by 2^r, rounding up (the component sizes OpenJPEG
// decodes are the same division of theirs).
struct TJP2Grid {
  std::uint32_t X0, Y0, X1, Y1;
};

// The sum is made in 64 bits and cannot wrap. With r = 2 a value of 1001 gives (1001 + 3) >> 2 =
// 251.
std::uint32_t CeilDivPow2(std::uint32_t a, int r) {
  return static_cast<std::uint32_t>((std::uint64_t(a) + (std::uint64_t(1) << r) - 1) >> r);
}

// The corners are divided and not the width, because rounding makes a difference: x0 = 3 and x1 =
// 10 at reduction 1 become 2 and 5, a width of 3, while half of 7 rounded up would be 4.
TJP2Grid GridOf(const opj_image_t* image, int reduction) {
  return {CeilDivPow2(image->x0, reduction), CeilDivPow2(image->y0, reduction), CeilDivPow2(image->x1, reduction),
          CeilDivPow2(image->y1, reduction)};
}

TJP2Plane PlaneOf(const TJP2Grid& grid, const opj_image_comp_t& comp, const TJP2Messages* messages) {
  // A sample covers grid positions [i * dx, (i + 1) * dx); the component
  // starts at ceil(x0 / dx).
  const std::uint32_t left = CeilDiv(grid.X0, comp.dx), top = CeilDiv(grid.Y0, comp.dy);
  // The size the component must have on this grid. A mismatch is refused next, because Columns and
  // Rows are limited by these values and not by comp.w and comp.h.
  const std::uint32_t width = CeilDiv(grid.X1, comp.dx) - left, height = CeilDiv(grid.Y1, comp.dy) - top;
  if (comp.data == nullptr || comp.w != width || comp.h != height || width == 0 || height == 0)
    RaiseJP2Error(cJP2_Error_Invalid_Stream, messages);
  TJP2Plane plane;
  plane.Data = comp.data;
  plane.Width = width;
  plane.Columns.resize(grid.X1 - grid.X0);
  for (std::uint32_t x = 0; x < plane.Columns.size(); ++x) {
    // The first columns may lie before the component's first sample; they take that sample, and
    // the test keeps the unsigned difference from wrapping. With X0 = 1 and dx = 2 left is 1, so
    // columns 0 to 3 read samples 0, 0, 0 and 1.
    const std::uint32_t sample = (grid.X0 + x) / comp.dx;
    plane.Columns[x] = std::min(sample > left ? sample - left : 0, width - 1);
  }
  plane.Rows.resize(grid.Y1 - grid.Y0);
  for (std::uint32_t y = 0; y < plane.Rows.size(); ++y) {
    const std::uint32_t sample = (grid.Y0 + y) / comp.dy;
    plane.Rows[y] = std::min(sample > top ? sample - top : 0, height - 1);
  }
  plane.Table = EightBitTable(comp);
  plane.Max = static_cast<std::int32_t>(plane.Table.size() - 1);
  // Half the value range for signed samples: prec 8 gives 128, prec 12 gives 2048.
  plane.Offset = comp.sgnd ? std::int32_t(1) << (comp.prec - 1) : 0;
  return plane;
}

// Rounds before clamping, so 255.6 becomes 256 and then 255, and small negative results become 0.
std::uint8_t ClampToByte(double v) { return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L)); }

// Luma and chroma, or RGB with subsampled second and third components, which
// no RGB file has.
bool IsLumaChroma(const opj_image_t* image) {
  // Must come first, as the comparison below reads the second and third components. It catches
  // chroma stored at half resolution (dx 2 against 1) in a file whose colour space doesn't say so.
  if (image->numcomps < 3) return false;
  if (image->color_space == OPJ_CLRSPC_SYCC) return true;
  const opj_image_comp_t* comps = image->comps;
  return comps[1].dx > comps[0].dx || comps[1].dy > comps[0].dy || comps[2].dx > comps[0].dx ||
         comps[2].dy > comps[0].dy;
}

// The most levels a decode may drop for a picture of fullWidth ×
// fullHeight fitted into width × height: both sides halved (rounding up)
// that often still reach the fitted size. 0 when no size is asked or the
// picture is not larger.
int ReductionFor(std::uint32_t fullWidth, std::uint32_t fullHeight, int width, int height) {
  if (width <= 0 || height <= 0 || fullWidth == 0 || fullHeight == 0) return 0;
  // The side that has to shrink more decides, so the whole picture fits. 4000 x 3000 into 500 x
  // 500 gives 0.125 and a fitted size of 500 x 375.
  const double scale = std::min(double(width) / fullWidth, double(height) / fullHeight);
  if (scale >= 1.0) return 0;
  // The small amount taken off keeps a floating-point excess on an exact result from being rounded
  // up to one more pixel, which could cost a whole level.
  const double fittedWidth = std::max(1.0, std::ceil(fullWidth * scale - 1e-9));
  const double fittedHeight = std::max(1.0, std::ceil(fullHeight * scale - 1e-9));
  int reduction = 0;
  // Looks one level ahead and stops before either side falls short: 4000 x 3000 with a fitted 500
  // x 375 passes 2000, 1000 and 500, then fails at 250, giving 3. The limit of 31 ends the loop
  // for a fitted size of 1 x 1, which any reduction reaches.
  while (reduction < 31 && CeilDivPow2(fullWidth, reduction + 1) >= fittedWidth &&
         CeilDivPow2(fullHeight, reduction + 1) >= fittedHeight)
    ++reduction;
  return reduction;
}

// The fewest resolution levels a component of the main header has; the
// reduce factor must stay below it.
int FewestResolutionLevels(opj_codec_t* codec, std::uint32_t components) {
  // Needs a header already read. The structure is allocated by OpenJPEG for the caller and has to
  // be given back with opj_destroy_cstr_info.
  opj_codestream_info_v2_t* info = opj_get_cstr_info(codec);
  if (info == nullptr) return 1;
  // Also the mark for "nothing found": if it is still 33 at the end, the answer is 1, which leaves
  // DecodeBytes a reduction of 0.
  int levels = 33;
  if (info->m_default_tile_info.tccp_info != nullptr)
    for (std::uint32_t c = 0; c < components && c < info->nbcomps; ++c)
      levels = std::min(levels, static_cast<int>(info->m_default_tile_info.tccp_info[c].numresolutions));
  opj_destroy_cstr_info(&info);
  return std::max(levels == 33 ? 1 : levels, 1);
}

// --- the target's kind ---

std::string LowerExtension(const std::string& fileName) {
  // Includes the dot, so "A.JPC" gives ".jpc". Only A to Z are changed, independent of the locale.
  std::string extension = std::filesystem::path(fileName).extension().string();
  for (char& c : extension)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return extension;
}

// OpenJPEG refuses more resolution levels than the picture's smaller side
// can be halved.
int ResolutionLevelsFor(int width, int height) {
  // Starts at 6 and drops levels until the smaller side still has a pixel after levels - 1
  // halvings: for 20 x 100, 20 >> 5 is 0 and 20 >> 4 is 1, so 5 levels remain. A side of one pixel
  // leaves 1.
  int levels = 6;
  while (levels > 1 && ((width >> (levels - 1)) == 0 || (height >> (levels - 1)) == 0)) --levels;
  return levels;
}

}  // namespace

int JPEG2000DecodeThreads() {
  // Determined once, at the first call. hardware_concurrency may answer 0 when the number is
  // unknown, which gives one thread.
  static const int threads = std::thread::hardware_concurrency() >= 4 ? 2 : 1;
  return threads;
}

std::string JP2ErrorText(int code) {
  // Negative codes are looked up by magnitude, widened first because the smallest int has no
  // positive counterpart in 32 bits. An unlisted code such as 36 gives the general text followed
  // by the code as passed.
  const std::int64_t magnitude = code < 0 ? -std::int64_t(code) : code;
  for (const TJP2ErrorName& entry : kJP2ErrorNames)
    if (entry.Code == magnitude) return entry.Name;
  return LoadResString(SJP2UnknownError) + std::to_string(code);
}

// --- regions ---

namespace {

// count is the number before the addition, so the list may reach kMaxROICount but not pass it.
void CheckJP2ROIRoom(int count) {
  if (count >= TJP2ROIList::kMaxROICount)
    throw Exception("Only " + std::to_string(TJP2ROIList::kMaxROICount) + " Regions of Interest allowed!");
}

}  // namespace

int TJP2ROIList::Add(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) {
  // Checked before the region is created, so a refusal leaves nothing to free.
  CheckJP2ROIRoom(Count());
  return TObjectList::Add(NewObject<TJP2ROI>(left, top, right, bottom));
}

void TJP2ROIList::Insert(int index, std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) {
  CheckJP2ROIRoom(Count());
  // Owned here until the list has it: if Insert throws, the region is freed, and after success
  // release gives up ownership so that it isn't freed twice.
  TOwnedObject<TJP2ROI> region(NewObject<TJP2ROI>(left, top, right, bottom));
  TObjectList::Insert(index, region.get());
  region.release();
}

void TJP2ROIList::Assign(TJP2ROIList* source) {
  // Must precede Clear, which would otherwise empty the very list to be copied.
  if (source == this) return;
  Clear();
  if (source == nullptr) return;
  for (int i = 0; i < source->Count(); ++i) {
    // Copies the coordinates into new regions, so both lists keep objects of their own. A null
    // source just empties the list and leaves Enhancement unchanged.
    const TJP2ROI* region = source->Items(i);
    Add(region->Left, region->Top, region->Right, region->Bottom);
  }
  Enhancement = source->Enhancement;
}

// --- the picture ---

TJPEG2000Image::TJPEG2000Image()
    : FProperties(DefaultJP2Properties()),
      FROIList(NewObject<TJP2ROIList>()),
      FDecodeThreads(JPEG2000DecodeThreads()) {
  SetPixelFormat(pf24bit);
}

TJPEG2000Image::~TJPEG2000Image() = default;

std::int32_t TJPEG2000Image::Property(int key) const {
  // 15 is a second name for 14. find is used instead of the index operator so that an unknown key
  // raises and isn't added to the map.
  const auto found = FProperties.find(key == 15 ? 14 : key);
  if (found == FProperties.end()) RaiseJP2Error(cJP2_Error_Invalid_Property_Key);
  return found->second;
}

void TJPEG2000Image::SetProperty(int key, std::int32_t value) {
  const auto found = FProperties.find(key == 15 ? 14 : key);
  if (found == FProperties.end()) RaiseJP2Error(cJP2_Error_Invalid_Property_Key);
  found->second = value;
  // Keeps FColored in step with property 20: 20 is colour, 10 is grey. Other values are stored but
  // leave FColored alone, and property 3 is not adjusted here as it is in SetColored.
  if (key == 20 && (value == 10 || value == 20)) FColored = value == 20;
}

// Changes no pixels; SaveToStream consults FColored to choose between three components and one.
void TJPEG2000Image::SetColored(bool colored) {
  FColored = colored;
  FProperties[20] = colored ? 20 : 10;
  FProperties[3] = colored ? 3 : 1;
}

void TJPEG2000Image::LoadFromStream(TStream* stream) { LoadFromStreamScaled(stream, 0, 0); }

void TJPEG2000Image::LoadFromStreamScaled(TStream* stream, int width, int height) {
  // Loading starts at the stream's current position and takes everything after it. An empty rest
  // reaches DecodeBytes as size 0 and is refused there as an invalid stream.
  const std::int64_t available = stream->GetSize() - stream->GetPosition();
  if (available > kMaxJP2StreamBytes) RaiseJP2Error(cJP2_Error_Invalid_Stream);
  std::string bytes(static_cast<std::size_t>(std::max<std::int64_t>(available, 0)), '\0');
  if (!bytes.empty()) stream->ReadBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  LoadFromBytes(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), width, height);
}

void TJPEG2000Image::LoadFromFileScaled(const std::string& fileName, int width, int height) {
  TOwnedObject<TFileStream> file(NewObject<TFileStream>(fileName, fmOpenRead | fmShareDenyNone | fmRegularFileOnly));
  LoadFromStreamScaled(file.get(), width, height);
}

void TJPEG2000Image::LoadFromBytes(const std::uint8_t* data, std::uint64_t size, int width, int height) {
  if (width > 0 && height > 0) {
    // Tiles whose own coding style has fewer levels than the main header's
    // refuse the smaller level: such a file is decoded whole.
    try {
      DecodeBytes(data, size, width, height, true);
      return;
    } catch (const EJPEG2000Exception&) {
      // DecodeBytes sets FDecodedReduction to 0 at its start and to the chosen factor just before
      // decoding. A value of 0 here means the failure had nothing to do with a reduction, so
      // decoding again at full size would not help.
      if (FDecodedReduction == 0) throw;
    }
  }
  DecodeBytes(data, size, 0, 0, false);
}

void TJPEG2000Image::DecodeBytes(const std::uint8_t* data, std::uint64_t size, int askedWidth, int askedHeight,
                                 bool reduce) {
  FDecodedReduction = 0;
  OPJ_CODEC_FORMAT format;
  // The contents decide, not the file name: the JP2 signature, or the FF 4F that opens a bare
  // codestream.
  if (size >= sizeof kJP2Signature && std::memcmp(data, kJP2Signature, sizeof kJP2Signature) == 0)
    format = OPJ_CODEC_JP2;
  else if (size >= 2 && data[0] == 0xFF && data[1] == 0x4F)
    format = OPJ_CODEC_J2K;
  else
    RaiseJP2Error(cJP2_Error_Invalid_Stream);

  CheckJP2Siz(data, size, format == OPJ_CODEC_JP2, FMaxPixels);

  // messages and source are declared before the stream and codec that point to them, and so are
  // destroyed after them on every way out.
  TJP2Messages messages;
  TJP2Source source{data, size, 0};
  TJP2Stream stream(opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_STREAM_READ));
  TJP2Codec codec(opj_create_decompress(format));
  if (!stream || !codec) RaiseJP2Error(cJP2_Error_Failure_Malloc);
  opj_stream_set_read_function(stream.get(), &ReadJP2Source);
  opj_stream_set_skip_function(stream.get(), &SkipJP2Source);
  opj_stream_set_seek_function(stream.get(), &SeekJP2Source);
  // No free function is given because source lives on this function's stack.
  opj_stream_set_user_data(stream.get(), &source, nullptr);
  opj_stream_set_user_data_length(stream.get(), size);
  SetJP2Handlers(codec.get(), &messages);

  opj_dparameters_t parameters;
  opj_set_default_decoder_parameters(&parameters);
  // Strict: a cut file is an error, not a picture with grey parts.
  if (!opj_setup_decoder(codec.get(), &parameters) || !opj_decoder_set_strict_mode(codec.get(), OPJ_TRUE) ||
      !opj_codec_set_threads(codec.get(), FDecodeThreads))
    RaiseJP2Error(cJP2_Error_Invalid_Stream, &messages);

  opj_image_t* header = nullptr;
  const bool headerRead = opj_read_header(stream.get(), codec.get(), &header);
  // Takes ownership before the result is tested, so a header allocated by a failed read is freed
  // as well.
  TJP2Image image(header);
  if (!headerRead || !image) RaiseJP2Error(cJP2_Error_Invalid_Stream, &messages);
  CheckJP2Layout(image.get(), FMaxPixels, &messages);
  int reduction = 0;
  if (reduce) {
    // The factor must stay below the number of levels: if the asked size allows 3 but the file has
    // 3 levels, 2 is used. The result can be larger than the asked size.
    reduction = std::min(ReductionFor(image->x1 - image->x0, image->y1 - image->y0, askedWidth, askedHeight),
                         FewestResolutionLevels(codec.get(), image->numcomps) - 1);
    // A refused factor is no error; the picture is then decoded at full size.
    if (reduction > 0 && !opj_set_decoded_resolution_factor(codec.get(), static_cast<OPJ_UINT32>(reduction)))
      reduction = 0;
  }
  // Has to be set before opj_decode, since LoadFromBytes reads it when the decoding fails.
  FDecodedReduction = reduction;
  if (!opj_decode(codec.get(), stream.get(), image.get()) || !opj_end_decompress(codec.get(), stream.get()))
    RaiseJP2Error(cJP2_Error_Invalid_Stream, &messages);
  CheckJP2Layout(image.get(), FMaxPixels, &messages);

  const TJP2Grid grid = GridOf(image.get(), reduction);
  const int width = static_cast<int>(grid.X1 - grid.X0), height = static_cast<int>(grid.Y1 - grid.Y0);
  // With one or two components the first is shown as grey; with four the first three are used and
  // the last is ignored.
  const bool colored = image->numcomps >= 3;
  std::vector<TJP2Plane> planes;
  for (std::uint32_t c = 0; c < (colored ? 3u : 1u); ++c)
    planes.push_back(PlaneOf(grid, image->comps[c], &messages));
  const bool lumaChroma = colored && IsLumaChroma(image.get());

  // Filled aside, so that a failure leaves the picture as it was.
  TOwnedObject<TBitmap> target(NewObject<TBitmap>());
  target->SetPixelFormat(pf24bit);
  try {
    target->SetSize(width, height);
  } catch (const std::bad_alloc&) {
    // Turned into the module's own exception, so that callers see one error type for a picture too
    // large for memory.
    RaiseJP2Error(cJP2_Error_Failure_Malloc);
  }
  for (int y = 0; y < height; ++y) {
    // Three bytes per pixel in the order blue, green, red, hence the components are stored in
    // reverse below.
    std::uint8_t* out = target->ScanLine(y);
    if (!colored) {
      const OPJ_INT32* grey = planes[0].Row(y);
      for (int x = 0; x < width; ++x, out += 3) out[0] = out[1] = out[2] = planes[0].At(x, grey);
      continue;
    }
    const OPJ_INT32* first = planes[0].Row(y);
    const OPJ_INT32* second = planes[1].Row(y);
    const OPJ_INT32* third = planes[2].Row(y);
    if (lumaChroma) {
      for (int x = 0; x < width; ++x, out += 3) {
        const double luma = planes[0].At(x, first);
        // Chroma is centred on 128, so 128 in both leaves a grey of the luma value. Luma 100 with
        // Cb 128 and Cr 178 gives red 170, green 64 and blue 100.
        const double cb = planes[1].At(x, second) - 128.0, cr = planes[2].At(x, third) - 128.0;
        out[2] = ClampToByte(luma + 1.402 * cr);
        out[1] = ClampToByte(luma - 0.344136 * cb - 0.714136 * cr);
        out[0] = ClampToByte(luma + 1.772 * cb);
      }
    } else {
      for (int x = 0; x < width; ++x, out += 3) {
        out[2] = planes[0].At(x, first);
        out[1] = planes[1].At(x, second);
        out[0] = planes[2].At(x, third);
      }
    }
  }

  // Everything that can be refused has been checked by now; the fields below are updated after the
  // pixels, so that they describe the picture just loaded.
  Assign(target.get());
  FColored = colored;
  // These describe the file and not the bitmap: four components or 12 bits are recorded as such,
  // though the bitmap has three channels of 8 bits.
  FProperties[3] = static_cast<std::int32_t>(image->numcomps);
  FProperties[4] = static_cast<std::int32_t>(image->comps[0].prec);
  FProperties[5] = static_cast<std::int32_t>(image->comps[0].sgnd);
  FProperties[20] = colored ? 20 : 10;
}

void TJPEG2000Image::SaveToFile(const std::string& fileName) {
  // Passes the name's extension on to SaveToStream, which sees only a stream. It is cleared on
  // success and on failure, as a later save to another stream would otherwise take its format from
  // this name.
  FSaveExtension = LowerExtension(fileName);
  try {
    TBitmap::SaveToFile(fileName);
  } catch (...) {
    FSaveExtension.clear();
    throw;
  }
  FSaveExtension.clear();
}

void TJPEG2000Image::SaveToStream(TStream* stream) {
  // Converts this picture itself, as the loop below reads three bytes per pixel.
  SetPixelFormat(pf24bit);
  const int width = GetWidth(), height = GetHeight();
  if (width <= 0) RaiseJP2Error(cJP2_Error_Invalid_Width);
  if (height <= 0) RaiseJP2Error(cJP2_Error_Invalid_Height);

  // The extension from SaveToFile comes first, then the name of a file stream. For any other
  // stream it stays empty and a JP2 file is written; only ".jpc" gives a bare codestream.
  std::string extension = FSaveExtension;
  if (extension.empty()) {
    if (auto* file = dynamic_cast<TFileStream*>(stream)) extension = LowerExtension(file->FileName());
  }
  const bool codestream = extension == ".jpc";

  const std::uint32_t count = FColored ? 3 : 1;
  opj_image_cmptparm_t components[3];
  std::memset(components, 0, sizeof components);
  for (std::uint32_t c = 0; c < count; ++c) {
    components[c].dx = components[c].dy = 1;
    components[c].w = static_cast<OPJ_UINT32>(width);
    components[c].h = static_cast<OPJ_UINT32>(height);
    components[c].prec = 8;
    components[c].sgnd = 0;
  }
  TJP2Image image(opj_image_create(count, components, FColored ? OPJ_CLRSPC_SRGB : OPJ_CLRSPC_GRAY));
  if (!image) RaiseJP2Error(cJP2_Error_Failure_Malloc);
  // opj_image_create sizes the components but leaves the picture area for the caller to set;
  // without it the encoder would see an empty picture.
  image->x0 = image->y0 = 0;
  image->x1 = static_cast<OPJ_UINT32>(width);
  image->y1 = static_cast<OPJ_UINT32>(height);
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* in = ScanLine(y);
    const std::size_t row = std::size_t(y) * width;
    for (int x = 0; x < width; ++x, in += 3) {
      if (FColored) {
        image->comps[0].data[row + x] = in[2];
        image->comps[1].data[row + x] = in[1];
        image->comps[2].data[row + x] = in[0];
      } else {
        // The plain mean of the three channels, rounded down: 10, 20 and 31 give 61 / 3 = 20.
        image->comps[0].data[row + x] = (in[0] + in[1] + in[2]) / 3;
      }
    }
  }

  opj_cparameters_t parameters;
  opj_set_default_encoder_parameters(&parameters);
  parameters.tcp_numlayers = 1;
  parameters.tcp_rates[0] = 0;  // lossless
  parameters.cp_disto_alloc = 1;
  // Selects the reversible wavelet, which the lossless rate above depends on.
  parameters.irreversible = 0;
  // The colour transform works on three components together, so it must be off for a grey picture.
  parameters.tcp_mct = FColored ? 1 : 0;
  parameters.numresolution = ResolutionLevelsFor(width, height);

  TJP2Messages messages;
  TJP2Codec codec(opj_create_compress(codestream ? OPJ_CODEC_J2K : OPJ_CODEC_JP2));
  TJP2Stream output(opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_STREAM_WRITE));
  if (!codec || !output) RaiseJP2Error(cJP2_Error_Failure_Malloc);
  SetJP2Handlers(codec.get(), &messages);
  TJP2Sink sink;
  opj_stream_set_write_function(output.get(), &WriteJP2Sink);
  opj_stream_set_skip_function(output.get(), &SkipJP2Sink);
  opj_stream_set_seek_function(output.get(), &SeekJP2Sink);
  opj_stream_set_user_data(output.get(), &sink, nullptr);
  if (!opj_setup_encoder(codec.get(), &parameters, image.get()) ||
      !opj_start_compress(codec.get(), image.get(), output.get()) || !opj_encode(codec.get(), output.get()) ||
      !opj_end_compress(codec.get(), output.get()))
    RaiseJP2Error(cJP2_Error_Failure_Write, &messages);
  output.reset();
  // The caller's stream is first touched here, after the encoding has succeeded, so a failed
  // encoding writes nothing to it.
  stream->WriteBuffer(sink.Bytes.data(), static_cast<std::int64_t>(sink.Bytes.size()));
  // The picture now counts as what was written: 8-bit unsigned samples, even if it was loaded from
  // a file with other values.
  FProperties[3] = static_cast<std::int32_t>(count);
  FProperties[4] = 8;
  FProperties[5] = 0;
}

// --- registration ---

void InitializeJPEG2000() {
  // A second call returns here, so the formats aren't registered twice.
  if (jpeg2000Initialized) return;
  jpeg2000Initialized = true;
  const TGraphicClass jpeg2000Class = ClassOf<TJPEG2000Image>();
  TPicture::RegisterFileFormat("JP2", LoadResString(SJPEG2000Images), jpeg2000Class);
  TPicture::RegisterFileFormat("JPC", LoadResString(SJPEG2000Codestream), jpeg2000Class);
  PictureFormats->AddFormat("jp2", LoadResString(SJPEG2000Images), LoadResString(SJPEG2000Images), fkRaster, false,
                            jpeg2000Class);
  PictureFormats->AddFormat("jpc", "", LoadResString(SJPEG2000Codestream), fkRaster, false, jpeg2000Class);
}

void FinalizeJPEG2000() {
  if (!jpeg2000Initialized) return;
  // Cleared so that a later InitializeJPEG2000 registers the formats again.
  jpeg2000Initialized = false;
  const TGraphicClass jpeg2000Class = ClassOf<TJPEG2000Image>();
  // The format list may already be gone at shutdown; the class is still taken out of TPicture, in
  // one call for both extensions.
  if (PictureFormats != nullptr) {
    PictureFormats->RemoveFormat("jpc", jpeg2000Class);
    PictureFormats->RemoveFormat("jp2", jpeg2000Class);
  }
  TPicture::UnregisterGraphicClass(jpeg2000Class);
}
