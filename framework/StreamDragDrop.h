#pragma once
// Clipboard and drag-and-drop formats whose data is a byte stream, and the
// map that pairs each data format class with the clipboard formats it goes
// through.
//
// A clipboard format stands for one MIME type of the system's clipboard and
// drag data (QMimeData); a data format holds what a program reads or writes
// and takes its bytes from, or hands them to, one of its clipboard formats.
// Main thread only.

#include "framework/OrvStreamWinTypes.h"
#include "framework/vcl/MemoryStream.h"
#include "framework/vcl/Object.h"
#include "framework/vcl/OwnedObject.h"

#include <QString>

#include <cstdint>
#include <vector>

class QByteArray;
class QMimeData;

// One MIME type whose data is the bytes of a memory stream.
class TCustomStreamClipboardFormat : public TObject {
  BV_CLASS(TCustomStreamClipboardFormat, TObject)
public:
  TCustomStreamClipboardFormat();

  // The registered format this class stands for (0 while unregistered).
  virtual std::uint16_t GetClipboardFormat() { return 0; }
  // Its MIME type; empty while the format is unregistered.
  QString GetMimeType();

  void Clear() { FStream->SetSize(0); }
  bool HasData() { return FStream->GetSize() > 0; }
  std::int64_t GetSize() { return FStream->GetSize(); }
  TMemoryStream* Stream() const { return FStream.get(); }

  // Takes bytes from the system: the stream becomes a copy of them.
  void SetBytes(const void* data, std::int64_t size);
  // Hands the stream's bytes to the system.
  QByteArray GetBytes();

  // Takes the data of this format's MIME type; False (and empty) when the
  // drag or clipboard data have none.
  bool GetData(const QMimeData* data);
  // Puts the stream's bytes under this format's MIME type; False when the
  // format is unregistered or holds no data.
  bool SetData(QMimeData* data);

private:
  TOwnedObject<TMemoryStream> FStream;
};

// What a program reads or writes through one or more clipboard formats.
class TCustomStreamDataFormat : public TObject {
  BV_CLASS(TCustomStreamDataFormat, TObject)
public:
  TCustomStreamDataFormat();

  // From a stream clipboard format: clears, then copies its data when it has
  // any. False for other clipboard formats.
  virtual bool Assign(TCustomStreamClipboardFormat* source);
  // Hands the stream's bytes to a stream clipboard format; False for others.
  virtual bool AssignTo(TCustomStreamClipboardFormat* target);

  bool HasData() { return FStream->GetSize() > 0; }
  bool NeedsData() { return FStream->GetSize() == 0; }
  void Clear() { FStream->SetSize(0); }
  TMemoryStream* Stream() const { return FStream.get(); }

  // A container reader over the stream (its header read, positioned behind
  // it); nil when the stream is empty. A damaged header raises EOrvError.
  TOwnedObject<TOrvStreamWinTypes> CreateReader();

  // Through the clipboard formats the map pairs with this class, in the
  // order of registration: takes the data of the first one the drag or
  // clipboard data carry. False (and empty) when they carry none.
  bool GetFromMimeData(const QMimeData* data);
  // Puts the data under every paired clipboard format; False when it has no
  // data or no paired format is registered.
  bool SetToMimeData(QMimeData* data);

private:
  TOwnedObject<TMemoryStream> FStream;
};

// The format map. Both classes must derive from the stream format classes
// above and be constructible without arguments. A pair registered twice is
// kept once.
void RegisterFormatPair(const TClass* dataFormatClass, const TClass* clipboardFormatClass);
void UnregisterFormatPair(const TClass* dataFormatClass, const TClass* clipboardFormatClass);
// The clipboard format classes paired with a data format class, in the
// order of registration.
std::vector<const TClass*> ClipboardFormatClassesOf(const TClass* dataFormatClass);
// The MIME types of those clipboard formats that are registered.
std::vector<QString> MimeTypesOf(const TClass* dataFormatClass);

// A container reader over a payload held in memory, its header read and the
// stream behind it; nil for an empty stream. A payload too short for a
// header or with a wrong magic raises EOrvError -4, one whose header sizes
// are not its length EOrvError -6.
TOwnedObject<TOrvStreamWinTypes> CreatePayloadReader(TMemoryStream* stream);

// A new instance of a stream clipboard format class.
TOwnedObject<TCustomStreamClipboardFormat> CreateClipboardFormat(const TClass* clipboardFormatClass);
