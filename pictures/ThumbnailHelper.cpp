#include "pictures/ThumbnailHelper.h"

#include "framework/FilenameTools.h"
#include "framework/OrvStream.h"
#include "framework/RectTools.h"
#include "framework/vcl/Bitmap.h"
#include "framework/vcl/MemoryStream.h"
#include "framework/vcl/Metafile.h"
#include "platform/Exception.h"
#include "pictures/Bitmap32Imp.h"
#include "pictures/BitmapTools.h"
#include "pictures/ExtJPEG.h"
#include "pictures/GraphicEx.h"
#include "pictures/JPEG2000.h"
#include "pictures/JPEGSavePlugin.h"
#include "pictures/MetaDataStreamTools.h"
#include "pictures/ShrunkBitmap.h"
#include "pictures/SoundWaveData.h"
#include "platform/Clock.h"
#include "platform/StringConv.h"

#include <algorithm>
#include <ctime>
#include <limits>
#include <vector>

#include <sys/stat.h>

namespace {

// Resampler index of SetBitmap32Resampler.
constexpr std::int32_t kLanczosResampler = 5;

// The checkerboard shown where a thumbnail is transparent.
constexpr std::int32_t kCheckerCellSize = 8;
constexpr TColor32 kCheckerWhite = 0x00FFFFFF;
constexpr TColor32 kCheckerGrey = 0xFFBFBFBF;

constexpr std::uint32_t PackDosDateTime(std::uint32_t year, std::uint32_t month, std::uint32_t day,
                                        std::uint32_t hour, std::uint32_t minute, std::uint32_t second) {
  const std::uint32_t date = (year - 1980) << 9 | month << 5 | day;
  const std::uint32_t time = hour << 11 | minute << 5 | second / 2;
  return date << 16 | time;
}

// The range a DOS date and time can hold; moments outside it take the
// nearer end, so that every file has a stamp.
constexpr std::uint32_t kFirstDosDateTime = PackDosDateTime(1980, 1, 1, 0, 0, 0);
constexpr std::uint32_t kLastDosDateTime = PackDosDateTime(2107, 12, 31, 23, 59, 58);

std::uint32_t LocalDosDateTime(std::time_t seconds) {
  std::tm local{};
  if (localtime_r(&seconds, &local) == nullptr) return seconds < 0 ? kFirstDosDateTime : kLastDosDateTime;
  const std::int64_t year = std::int64_t{local.tm_year} + 1900;
  if (year < 1980) return kFirstDosDateTime;
  if (year > 2107) return kLastDosDateTime;
  // A leap second (60) still fits the 5 bits of the halved seconds.
  return PackDosDateTime(static_cast<std::uint32_t>(year), static_cast<std::uint32_t>(local.tm_mon + 1),
                         static_cast<std::uint32_t>(local.tm_mday), static_cast<std::uint32_t>(local.tm_hour),
                         static_cast<std::uint32_t>(local.tm_min), static_cast<std::uint32_t>(local.tm_sec));
}

bool IsJPEGExtension(const std::string& fileName) {
  std::string ext = UpperCase(ExtractFileExt(fileName));
  if (!ext.empty()) ext.erase(0, 1);
  return ext == "JPG" || ext == "JPEG" || ext == "JPE" || ext == "JFIF";
}

// Draws the whole of source stretched into the whole of target.
void StretchInto(const TBitmap32& source, TBitmap32& target) {
  target.Draw(target.BoundsRect(), source.BoundsRect(), &source);
}

void SetResamplers(TBitmap32& a, TBitmap32& b, std::int32_t index) {
  SetBitmap32Resampler(&a, index);
  SetBitmap32Resampler(&b, index);
}

void FillChecker(TBitmap32& bitmap) {
  DrawCheckerboard(&bitmap, 0, 0, kCheckerCellSize, kCheckerWhite, kCheckerGrey);
}

// JPEG bytes that are never changed once made: every copy of a thumbnail
// shows the same ones, and any thread may read them while another lets its
// copy go.
using TJPEGBytes = std::shared_ptr<const std::vector<std::uint8_t>>;

// A memory stream that shows shared bytes. Reading needs nothing of its own;
// the first write or resize gives the stream a private copy (the memory
// stream's rule for a block it does not own) and lets the shared bytes go.
class TSharedJPEGStream : public TMemoryStream {
  BV_CLASS(TSharedJPEGStream, TMemoryStream)
 public:
  explicit TSharedJPEGStream(TJPEGBytes bytes) : FBytes(std::move(bytes)) {
    SetPointer(const_cast<std::uint8_t*>(FBytes->data()), static_cast<std::int64_t>(FBytes->size()));
  }

  std::int64_t Write(const void* buffer, std::int64_t count) override {
    const std::int64_t written = TMemoryStream::Write(buffer, count);
    Shared();
    return written;
  }
  void SetSize(std::int64_t newSize) override {
    TMemoryStream::SetSize(newSize);
    Shared();
  }

  // The bytes shown, or nil once the stream has bytes of its own.
  const TJPEGBytes& Shared() {
    if (FBytes && (Memory() != FBytes->data() || GetSize() != static_cast<std::int64_t>(FBytes->size())))
      FBytes.reset();
    return FBytes;
  }

 private:
  TJPEGBytes FBytes;
};

// The stream's bytes to share: its own shared ones when it shows them, else
// a copy of exactly its size (a stream that grew while being written keeps
// room to spare).
TJPEGBytes ShareableBytes(TMemoryStream& stream) {
  if (stream.InheritsFrom(ClassOf<TSharedJPEGStream>()))
    if (const TJPEGBytes& bytes = static_cast<TSharedJPEGStream&>(stream).Shared()) return bytes;
  const auto* first = static_cast<const std::uint8_t*>(stream.Memory());
  return std::make_shared<const std::vector<std::uint8_t>>(first, first + stream.GetSize());
}

// A file of the picture class T (accepted tells), loaded straight at the
// thumbnail's size into Image (empty when it cannot be decoded); false for a
// file of another class.
template <class T>
bool LoadThumbnailScaledAs(bool accepted, const std::string& FileName, std::unique_ptr<T>& Image, std::int32_t Width,
                           std::int32_t Height, std::string* Failure) {
  Image.reset();
  if (!accepted) return false;
  try {
    std::unique_ptr<T> image(NewObject<T>());
    image->LoadFromFileScaled(FileName, Width, Height);
    Image = std::move(image);
  } catch (const Exception& error) {
    // The caller sees the empty image, and why.
    if (Failure != nullptr) *Failure = error.Message();
  } catch (...) {
    // The caller sees the empty image.
  }
  return true;
}

// The picture-format list gives the file's extension the class T.
template <class T>
bool ListedAs(const std::string& FileName) {
  return PictureFormats != nullptr && PictureFormats->GraphicClassFromExtension(FileName) == ClassOf<T>();
}

}  // namespace

std::int32_t ThumbnailStamp(const std::string& FileName, std::int32_t Width, std::int32_t Height) {
  struct stat info {};
  if (::stat(FileName.c_str(), &info) != 0 || S_ISDIR(info.st_mode)) return -1;
  const std::uint32_t sum = LocalDosDateTime(info.st_mtime) + static_cast<std::uint32_t>(info.st_size) +
                            static_cast<std::uint32_t>(Width) + static_cast<std::uint32_t>(Height) - 1u;
  return static_cast<std::int32_t>(sum);
}

bool LoadThumbnailJPEG(const std::string& FileName, std::unique_ptr<TExtJPEGImage>& Image, std::int32_t Width,
                       std::int32_t Height) {
  return LoadThumbnailScaledAs(IsJPEGExtension(FileName), FileName, Image, Width, Height, nullptr);
}

bool LoadThumbnailJPEG2000(const std::string& FileName, std::unique_ptr<TJPEG2000Image>& Image, std::int32_t Width,
                           std::int32_t Height) {
  return LoadThumbnailScaledAs(ListedAs<TJPEG2000Image>(FileName), FileName, Image, Width, Height, nullptr);
}

bool LoadThumbnailMetafile(const std::string& FileName, std::unique_ptr<TMetafile>& Image, std::int32_t Width,
                           std::int32_t Height, std::string* Failure) {
  return LoadThumbnailScaledAs(ListedAs<TMetafile>(FileName), FileName, Image, Width, Height, Failure);
}

TOwnedObject<TBitmap32Imp> ResampleThumbnail(TBitmap* Bitmap, std::int32_t Width, std::int32_t Height) {
  if (Bitmap == nullptr) throw EInvalidGraphic("Kein Bild für das Vorschaubild");
  const bool mayHaveAlpha = Bitmap->PixelFormat() == pf32bit;
  TRect fitted;
  FitRectInto(Rect(0, 0, Bitmap->GetWidth(), Bitmap->GetHeight()), Rect(0, 0, Width, Height), false, fitted);
  const std::int32_t w = std::max(fitted.Width(), 1);
  const std::int32_t h = std::max(fitted.Height(), 1);

  TOwnedObject<TBitmap32Imp> a(NewObject<TBitmap32Imp>());
  TOwnedObject<TBitmap32Imp> b(NewObject<TBitmap32Imp>());
  a->Assign(Bitmap);
  const std::int64_t sourceWidth = a->Width();
  const std::int64_t sourceHeight = a->Height();

  if (2 * std::int64_t{w} >= sourceWidth && 2 * std::int64_t{h} >= sourceHeight) {
    b->SetSize(w, h);
    SetResamplers(*a, *b, kLanczosResampler);
    if (mayHaveAlpha) {
      FillChecker(*b);
      a->SetDrawMode(dmBlend);
    }
    StretchInto(*a, *b);
    return b;
  }

  b->SetSize(static_cast<std::int32_t>(std::min(2 * std::int64_t{w}, sourceWidth)),
             static_cast<std::int32_t>(std::min(2 * std::int64_t{h}, sourceHeight)));
  // Averaged as the preview shrinks, not the nearest pixel: a fine pattern
  // (a grid of thin lines) would alias into bands. A JPEG decoded at reduced
  // scale is averaged by its decoder already; every other format comes here.
  DrawShrunkCopy(a.get(), b.get());
  a->SetSize(w, h);
  SetResamplers(*a, *b, kLanczosResampler);
  if (mayHaveAlpha) {
    FillChecker(*a);
    b->SetDrawMode(dmBlend);
  }
  StretchInto(*b, *a);
  return a;
}

// --- TThumbnailHelper ---

void TThumbnailHelper::Assign(TThumbnailHelper* Source) {
  FStamp = Source != nullptr ? Source->FStamp : 0;
  FFailure = Source != nullptr ? Source->FFailure : std::string();
}

bool TThumbnailHelper::IsCurrent(const std::string& FileName, std::int32_t Width, std::int32_t Height) {
  if (!HasData() || FStamp == 0) return false;
  if (ThumbnailStamp(FileName, Width, Height) == FStamp) return true;
  return !FileName.empty() && FileName.front() == '?';
}

void TThumbnailHelper::UpdateStamp(const std::string& FileName, std::int32_t Width, std::int32_t Height) {
  FStamp = ThumbnailStamp(FileName, Width, Height);
  FFailure.clear();
}

void TThumbnailHelper::MarkFailed() {
  Clear();
  ResetStamp();
  MarkUsed();
}

void TThumbnailHelper::MarkUsed() { FLastUsed = static_cast<std::uint32_t>(TickCountMs()); }

// --- TPictureThumbnailHelper ---

TPictureThumbnailHelper::TPictureThumbnailHelper() = default;

TPictureThumbnailHelper::~TPictureThumbnailHelper() = default;

TOwnedObject<TBitmap32Imp> TPictureThumbnailHelper::GetBitmap() {
  if (!FJPEGStream) return nullptr;
  try {
    std::unique_ptr<TExtJPEGImage> jpeg(NewObject<TExtJPEGImage>());
    FJPEGStream->Seek(0, soBeginning);
    jpeg->LoadFromStream(FJPEGStream.get());
    FJPEGStream->Seek(0, soBeginning);
    TOwnedObject<TBitmap32Imp> bitmap(NewObject<TBitmap32Imp>());
    bitmap->Assign(jpeg.get());
    return bitmap;
  } catch (...) {
    FJPEGStream->Seek(0, soBeginning);
    return nullptr;
  }
}

void TPictureThumbnailHelper::Assign(TThumbnailHelper* Source) {
  // Clearing first would throw away the very bytes to be copied.
  if (Source == this) return;
  Clear();
  TThumbnailHelper::Assign(Source);
  if (Source != nullptr && Source->InheritsFrom(ClassOf<TPictureThumbnailHelper>())) {
    TMemoryStream* sourceBytes = static_cast<TPictureThumbnailHelper*>(Source)->FJPEGStream.get();
    if (sourceBytes != nullptr) {
      // The copy shows the source's bytes rather than holding its own: a
      // folder's thumbnails are copied from the cache, from the thumbnail
      // thread's work copies and into the cache again.
      try {
        FJPEGStream.reset(NewObject<TSharedJPEGStream>(ShareableBytes(*sourceBytes)));
      } catch (...) {
        // Out of memory: this object stays without data.
      }
      sourceBytes->Seek(0, soBeginning);
    }
  }
  MarkUsed();
}

bool TPictureThumbnailHelper::LoadFromStream(TOrvStream* Stream) {
  Clear();
  try {
    // Stamp and count must lie in the block, not in whatever follows it.
    Stream->CheckRemaining(8);
    const std::int32_t stamp = Stream->GetInteger();
    const std::int32_t count = Stream->GetInteger();
    if (count < 0) throw EOrvError(orvWrongFormat);
    TOwnedObject<TMemoryStream> bytes;
    if (count > 0) {
      // Before allocating: the count comes from outside.
      Stream->CheckRemaining(count);
      auto block = std::make_shared<std::vector<std::uint8_t>>(static_cast<std::size_t>(count));
      Stream->ReadBuffer(block->data(), count);
      bytes.reset(NewObject<TSharedJPEGStream>(std::move(block)));
    }
    FStamp = stamp;
    FJPEGStream = std::move(bytes);
    MarkUsed();
    return true;
  } catch (...) {
    FStamp = 0;
    return false;
  }
}

bool TPictureThumbnailHelper::SaveToStream(TOrvStream* Stream) {
  try {
    Stream->WriteInteger(FStamp);
    if (!FJPEGStream) {
      Stream->WriteInteger(0);
      return true;
    }
    const std::int64_t size = FJPEGStream->GetSize();
    if (size > std::numeric_limits<std::int32_t>::max()) return false;
    Stream->WriteInteger(static_cast<std::int32_t>(size));
    if (size > 0) Stream->WriteBuffer(FJPEGStream->Memory(), size);
    return true;
  } catch (...) {
    return false;
  }
}

void TPictureThumbnailHelper::Clear() {
  if (!FJPEGStream) return;
  FJPEGStream.reset();
  FStamp = 0;
}

bool TPictureThumbnailHelper::CreateThumbnail(TBitmap* Bitmap, TPicFormatSaveJPEGPlugin* Plugin, std::int32_t Width,
                                              std::int32_t Height) {
  const TOwnedObject<TBitmap32Imp> thumbnail = ResampleThumbnail(Bitmap, Width, Height);
  const std::unique_ptr<TBitmap> flat = Bitmap32ToBitmap(thumbnail.get());
  StoreJPEG(flat.get(), Plugin);
  return true;
}

bool TPictureThumbnailHelper::StoreJPEG(TBitmap* Bitmap, TPicFormatSaveJPEGPlugin* Plugin) {
  Clear();
  bool saved = false;
  try {
    if (Bitmap != nullptr && Plugin != nullptr) {
      TOwnedObject<TMemoryStream> written(NewObject<TMemoryStream>());
      saved = Plugin->SaveBitmapToStream(written.get(), Bitmap);
      // Kept at its size, not with the room the stream grew by.
      if (saved) FJPEGStream.reset(NewObject<TSharedJPEGStream>(ShareableBytes(*written)));
    }
  } catch (...) {
    saved = false;
  }
  // Half-written bytes are no thumbnail.
  if (!saved) Clear();
  MarkUsed();
  return saved;
}

TMemoryStream* TPictureThumbnailHelper::GetJPEGStream() {
  if (!FJPEGStream) FJPEGStream.reset(NewObject<TMemoryStream>());
  return FJPEGStream.get();
}

// --- TSoundThumbnailHelper ---

TSoundThumbnailHelper::TSoundThumbnailHelper() = default;

TSoundThumbnailHelper::~TSoundThumbnailHelper() = default;

TOwnedObject<TBitmap32Imp> TSoundThumbnailHelper::GetBitmap() { return nullptr; }

void TSoundThumbnailHelper::Assign(TThumbnailHelper* Source) {
  if (Source == this) return;
  TThumbnailHelper::Assign(Source);
  FWaveData.reset();
  if (Source != nullptr && Source->InheritsFrom(ClassOf<TSoundThumbnailHelper>()))
    if (TSoundWaveData* sourceData = static_cast<TSoundThumbnailHelper*>(Source)->FWaveData.get())
      FWaveData = sourceData->Clone();
  MarkUsed();
}

bool TSoundThumbnailHelper::LoadFromStream(TOrvStream* Stream) {
  try {
    // The stamp must lie in the block, not in whatever follows it.
    Stream->CheckRemaining(4);
    FStamp = Stream->GetInteger();
    bool loaded = true;
    ReadInSubChunk(Stream, [&](std::int64_t end) {
      if (end - Stream->GetPosition() <= 0) return;
      if (!FWaveData) FWaveData.reset(NewObject<TSoundWaveData>());
      loaded = FWaveData->LoadFromStream(Stream);
    });
    MarkUsed();
    if (loaded) return true;
  } catch (...) {
  }
  // Half-read peaks are no thumbnail.
  Clear();
  FStamp = 0;
  return false;
}

bool TSoundThumbnailHelper::SaveToStream(TOrvStream* Stream) {
  try {
    Stream->WriteInteger(FStamp);
    bool saved = true;
    WriteInSubChunk(Stream, [&] {
      if (FWaveData) saved = FWaveData->SaveToStream(Stream);
    });
    return saved;
  } catch (...) {
    return false;
  }
}

void TSoundThumbnailHelper::Clear() { FWaveData.reset(); }

void TSoundThumbnailHelper::SetWaveData(TSoundWaveData* Data) {
  FWaveData.reset(Data);
  MarkUsed();
}

bool WriteThumbnailSubChunk(TOrvStream* stream, TThumbnailHelper* thumbnail) {
  try {
    stream->BeginWriteSubChunk();
    const bool result = thumbnail ? thumbnail->SaveToStream(stream) : true;
    stream->EndWriteSubChunk();
    return result;
  } catch (...) {
    return false;
  }
}

bool ReadThumbnailSubChunk(TOrvStream* stream, const std::function<TThumbnailHelper*()>& data) {
  try {
    bool result = true;
    if (stream->BeginReadSubChunk() > 0) result = data()->LoadFromStream(stream);
    stream->EndReadSubChunk();
    return result;
  } catch (...) {
    return false;
  }
}
