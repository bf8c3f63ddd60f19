#pragma once
// The thumbnail data a slideshow object keeps for the file it shows: how it
// is made, how it is stored inside a block of the container format (slideshow
// documents and the thumbnail cache both hold it), and whether it still
// belongs to the file on disk.
//
// Validity rests on a stamp made of the file's last-write time, its size and
// the thumbnail's size (ThumbnailStamp). Stamp 0 means "none".
//
// The objects have no locks: their owner serialises the thumbnail thread and
// the main thread.
//
// Stored forms, inside whatever block the caller has open:
// - picture: int32 stamp, int32 byte count n (0 = no thumbnail), n bytes of a
//   JPEG file;
// - sound: int32 stamp, one sub-chunk holding the wave data's stored form
//   (SoundWaveData.h), empty when there is none.

#include "framework/vcl/Object.h"
#include "framework/vcl/OwnedObject.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class TBitmap;
class TBitmap32Imp;
class TExtJPEGImage;
class TJPEG2000Image;
class TMetafile;
class TMemoryStream;
class TOrvStream;
class TPicFormatSaveJPEGPlugin;
class TSoundWaveData;

// The file's last-write time as a DOS date and time (date in the high 16
// bits) in local time by the time-zone rules in force at that moment, plus
// the low 32 bits of its size, plus Width + Height - 1, added with 32-bit
// wrap-around. Links are followed. Times before 1980 count as 1980-01-01
// 00:00 and times after the last DOS moment (2107-12-31 23:59:58) as that
// moment. A missing file or a folder gives -1.
std::int32_t ThumbnailStamp(const std::string& FileName, std::int32_t Width, std::int32_t Height);

// The JPEG fast path of thumbnail loading. A name whose extension is not
// JPG, JPEG, JPE or JFIF (any case) gives False and no image. A JPEG name
// gives True: Image holds the file decoded scaled towards Width × Height, or
// is empty when decoding failed (the caller tells the two apart by it).
bool LoadThumbnailJPEG(const std::string& FileName, std::unique_ptr<TExtJPEGImage>& Image, std::int32_t Width,
                       std::int32_t Height);

// The same for JPEG 2000: a name the picture-format list gives the JPEG 2000
// class ("jp2", "jpc") gives True, and Image holds the file decoded at the
// smallest resolution level that still covers Width × Height, or is empty
// when decoding failed; any other name gives False and no image.
bool LoadThumbnailJPEG2000(const std::string& FileName, std::unique_ptr<TJPEG2000Image>& Image, std::int32_t Width,
                           std::int32_t Height);

// The same for Windows metafiles ("wmf", "emf"): Image holds the drawing
// made straight at the thumbnail's size (fitted into Width × Height, never
// larger than the metafile's own size), or is empty when it cannot be drawn,
// and then Failure (when given) says why; whatever size the header claims,
// the thumbnail costs what a thumbnail does.
bool LoadThumbnailMetafile(const std::string& FileName, std::unique_ptr<TMetafile>& Image, std::int32_t Width,
                           std::int32_t Height, std::string* Failure = nullptr);

// The picture CreateThumbnail compresses: Bitmap fitted into Width × Height
// keeping its aspect ratio (at least 1 × 1), reduced by Lanczos; a source
// more than twice the target in some direction is first reduced to at most
// twice the target by averaging the pixels under each target pixel (as the
// preview shrinks), so fine patterns turn grey instead of aliasing. A 32-bit source (it may carry alpha) is drawn over the
// grey and white checkerboard. Resampling errors raise.
TOwnedObject<TBitmap32Imp> ResampleThumbnail(TBitmap* Bitmap, std::int32_t Width, std::int32_t Height);

class TThumbnailHelper : public TObject {
  BV_CLASS(TThumbnailHelper, TObject)
 public:
  // A new owned bitmap of the thumbnail, or nil when there is none.
  virtual TOwnedObject<TBitmap32Imp> GetBitmap() = 0;
  // Copies the stamp (nil counts as an object without stamp).
  virtual void Assign(TThumbnailHelper* Source);
  // Read and write the stored form at the stream's position; errors (a short
  // or damaged block included) give False.
  virtual bool LoadFromStream(TOrvStream* Stream) = 0;
  virtual bool SaveToStream(TOrvStream* Stream) = 0;
  // True when there is data with a stamp and the stamp is the file's for
  // this size. Names beginning with "?" (files inside a packed CD container)
  // have no stamp of their own: their data is always current.
  virtual bool IsCurrent(const std::string& FileName, std::int32_t Width, std::int32_t Height);
  virtual bool HasData() = 0;
  virtual void ResetStamp() { FStamp = 0; }
  virtual void Clear() {}
  virtual void UpdateStamp(const std::string& FileName, std::int32_t Width, std::int32_t Height);
  // The thumbnail could not be made: no data and no stamp, but made all the
  // same (GetLastUsed is set), so that its holder shows the failure instead
  // of waiting for a picture that will not come. Not current: a later pass
  // tries again.
  void MarkFailed();
  // Why the last make failed, in the user's words ("" when it did not say):
  // set by the make, kept by MarkFailed and copies, cleared by UpdateStamp.
  const std::string& GetFailure() const { return FFailure; }
  void SetFailure(const std::string& Failure) { FFailure = Failure; }

  std::int32_t GetStamp() const { return FStamp; }
  // The tick count (milliseconds, truncated to 32 bits) of the last make,
  // load or copy; 0 before any.
  std::uint32_t GetLastUsed() const { return FLastUsed; }

 protected:
  void MarkUsed();

  std::int32_t FStamp = 0;
  std::uint32_t FLastUsed = 0;
  std::string FFailure;
};

// A picture's thumbnail as the bytes of a JPEG file. The stream is kept at
// position 0 between operations. The bytes are held at their size, and
// copies (Assign) show the same bytes instead of each holding its own, so a
// folder of thousands of thumbnails keeps each once; a copy whose stream is
// written to gets bytes of its own first.
class TPictureThumbnailHelper : public TThumbnailHelper {
  BV_CLASS(TPictureThumbnailHelper, TThumbnailHelper)
 public:
  TPictureThumbnailHelper();
  ~TPictureThumbnailHelper() override;

  // The JPEG decoded at its stored size; nil without data or when it cannot
  // be decoded.
  TOwnedObject<TBitmap32Imp> GetBitmap() override;
  // Clears, then copies the stamp and the source's JPEG bytes (shared, see
  // above).
  void Assign(TThumbnailHelper* Source) override;
  // A count that is negative or larger than what the block still holds
  // gives False before anything is allocated. A failed load leaves the
  // object empty.
  bool LoadFromStream(TOrvStream* Stream) override;
  bool SaveToStream(TOrvStream* Stream) override;
  bool HasData() override { return FJPEGStream != nullptr; }
  // Drops the JPEG bytes, and with them the stamp.
  void Clear() override;

  // Replaces the data with Bitmap resampled by ResampleThumbnail and saved by
  // Plugin (whose quality the caller has set). True unless resampling
  // raised, which reaches the caller; a failed save shows only as an object
  // without data. The caller then calls UpdateStamp.
  bool CreateThumbnail(TBitmap* Bitmap, TPicFormatSaveJPEGPlugin* Plugin, std::int32_t Width, std::int32_t Height);
  // Replaces the data with Bitmap saved as JPEG by Plugin; False (and no
  // data) when saving failed.
  bool StoreJPEG(TBitmap* Bitmap, TPicFormatSaveJPEGPlugin* Plugin);
  // The JPEG bytes, created empty on first use.
  TMemoryStream* GetJPEGStream();

 private:
  TOwnedObject<TMemoryStream> FJPEGStream;
};

// A sound's thumbnail: the peaks of its waveform.
class TSoundThumbnailHelper : public TThumbnailHelper {
  BV_CLASS(TSoundThumbnailHelper, TThumbnailHelper)
 public:
  TSoundThumbnailHelper();
  ~TSoundThumbnailHelper() override;

  // A sound has no picture: always nil. Defined where TBitmap32Imp is
  // complete, so that every includer of this header compiles.
  TOwnedObject<TBitmap32Imp> GetBitmap() override;
  // Copies the stamp and a copy of the source's wave data (none when the
  // source is no sound thumbnail or has none).
  void Assign(TThumbnailHelper* Source) override;
  // A block whose sub-chunk is empty keeps the wave data this object has. A
  // failed load (a short or damaged block, wave data that does not read)
  // leaves the object without wave data and stamp.
  bool LoadFromStream(TOrvStream* Stream) override;
  bool SaveToStream(TOrvStream* Stream) override;
  bool HasData() override { return FWaveData != nullptr; }
  // Drops the wave data; the stamp stays.
  void Clear() override;

  // The wave data itself (not a copy); nil when there is none.
  TSoundWaveData* GetWaveData() { return FWaveData.get(); }
  // Takes ownership of Data and marks the object used. Callers Clear first.
  void SetWaveData(TSoundWaveData* Data);

 private:
  TOwnedObject<TSoundWaveData> FWaveData;
};

// The request record of the thumbnail thread: holds one owned object, nil
// at first, freed with the record.
class TThumbnailInfo : public TObject {
  BV_CLASS(TThumbnailInfo, TObject)
 public:
  TThumbnailInfo() = default;

  TObject* GetObj() const { return FObj.get(); }
  // Takes ownership; the object held before is freed.
  void SetObj(TObject* Obj) { FObj.reset(Obj); }

 private:
  TOwnedObject<TObject> FObj;
};

// An object's thumbnail as one sub-chunk of its stored form, empty when the
// object has none. Reading asks `data` for the helper to fill only when the
// chunk holds something. Both answer False on a stream error.
bool WriteThumbnailSubChunk(TOrvStream* stream, TThumbnailHelper* thumbnail);
bool ReadThumbnailSubChunk(TOrvStream* stream, const std::function<TThumbnailHelper*()>& data);
