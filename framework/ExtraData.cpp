/*
 * Carries chunks from reading to the next writing as plain bytes. AddChunk copies a chunk's data
 * into a memory stream and Add wraps it with its id; the list frees its entries and each entry
 * frees its stream. SaveToOrvStream then writes the entries in the order they were added.
 */
#include "framework/ExtraData.h"

#include "framework/vcl/InterfaceList.h"

TExtraDataStream::~TExtraDataStream() {
  if (Stream) Stream->Free();
}

TExtraData::~TExtraData() { Clear(); }

void TExtraData::Clear() {
  // The member list is emptied first, so it holds no pointer to an entry that is already being
  // freed.
  std::vector<TExtraDataStream*> items;
  items.swap(FItems);
  for (TExtraDataStream* item : items) item->Free();
}

TExtraDataStream* TExtraData::Add(TMemoryStream* stream, std::int32_t id) {
  TExtraDataStream* item = NewObject<TExtraDataStream>(stream, id);
  FItems.push_back(item);
  return item;
}

TExtraDataStream* TExtraData::AddChunk(TOrvStream& stream, const TChunkHeader& header) {
  // The header's length counts the header too: with 12 header bytes, a length of 20 leaves 8 bytes
  // of data. A count of zero or less keeps an entry with an empty stream.
  std::int64_t count = std::int64_t(header.Length) - TOrvStream::ChunkHeaderSize;
  TMemoryStream* data = NewObject<TMemoryStream>();
  try {
    if (count > 0) {
      // Checked before SetSize, so memory is requested only for a count the stream has been asked
      // about.
      stream.CheckRemaining(count);
      data->SetSize(count);
      stream.ReadBuffer(data->Memory(), count);
    }
  } catch (...) {
    data->Free();
    throw;
  }
  return Add(data, header.Id);
}

TExtraDataStream* TExtraData::Items(int index) const {
  if (index < 0 || index >= Count())
    throw EListError("Listenindex überschreitet das Maximum (" + std::to_string(index) + ")");
  return FItems[index];
}

void TExtraData::SaveToOrvStream(TOrvStream& stream) const {
  for (TExtraDataStream* item : FItems) {
    // CopyFrom starts at the current position; rewinding lets the same entries be saved
    // repeatedly.
    item->Stream->Seek(0, soBeginning);
    stream.BeginWriteChunk(item->Id);
    try {
      TStream* target = stream.GetStream();
      std::int64_t size = item->Stream->GetSize();
      if (size > 0) target->CopyFrom(item->Stream, size);
    } catch (...) {
      // The chunk is ended on failure too, which keeps begin and end paired while the exception
      // travels on.
      stream.EndWriteChunk();
      throw;
    }
    stream.EndWriteChunk();
  }
}
