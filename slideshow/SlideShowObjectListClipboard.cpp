// Object lists on the clipboard: the stored-list form of a container under
// the object-list MIME type.

#include "framework/ClipboardFormats.h"
#include "framework/vcl/MemoryStream.h"
#include "slideshow/SlideShowDocumentBase.h"
#include "slideshow/SlideShowObjectList.h"

#include <QByteArray>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QString>

namespace {

// Copying and pasting both take the key from here, so the two sides cannot drift apart.
QString ObjectListMimeType() {
  return QString::fromStdString(
      ClipboardFormatMimeType(ClipboardFormatRegistrationName(pcfSlideShowObjectList, 0)));
}

// Qt has no clipboard before the application object exists, hence the test. The callers take nil
// differently: copying reports failure, pasting reports that there was nothing to do.
QClipboard* Clipboard() { return QGuiApplication::instance() ? QGuiApplication::clipboard() : nullptr; }

}  // namespace

// Builds the complete container in memory first and touches the clipboard last, so any failure on
// the way leaves its former content in place.
bool TSlideShowObjectList::CopyToClipboard() {
  QClipboard* clipboard = Clipboard();
  if (clipboard == nullptr) return false;
  QByteArray bytes;
  try {
    TOwnedObject<TMemoryStream> memory(NewObject<TMemoryStream>());
    TOwnedObject<TOrvStreamWinTypes> container(NewObject<TOrvStreamWinTypes>(memory.get(), omCreate));
    container->SetFileType(SlideShowFileType);
    container->SetFileVersion(SlideShowFileVersion);
    const bool written = WriteList(container.get());
    // Closed before the memory is read, so that whatever closing still writes is among the bytes
    // taken below.
    container->Close();
    if (!written) return false;
    // QByteArray makes its own copy here, which matters because the memory stream is freed at the
    // end of this block.
    bytes = QByteArray(static_cast<const char*>(memory->Memory()), static_cast<qsizetype>(memory->GetSize()));
  } catch (const std::exception&) {
    return false;
  }
  // Not freed here: setMimeData takes ownership of the object.
  auto* data = new QMimeData;
  data->setData(ObjectListMimeType(), bytes);
  clipboard->setMimeData(data);
  return true;
}

// True also when there is nothing to paste; False is kept for data that is present but cannot be
// read.
bool TSlideShowObjectList::PasteFromClipboard(std::int32_t index, bool recordChanges) {
  QClipboard* clipboard = Clipboard();
  if (clipboard == nullptr) return true;
  const QMimeData* data = clipboard->mimeData();
  const QString mimeType = ObjectListMimeType();
  if (data == nullptr || !data->hasFormat(mimeType)) return true;
  const QByteArray bytes = data->data(mimeType);
  try {
    TOwnedObject<TMemoryStream> memory(NewObject<TMemoryStream>());
    memory->Write(bytes.constData(), bytes.size());
    // Writing leaves the position at the end, so it goes back to the start before the container
    // reads.
    memory->SetPosition(0);
    TOwnedObject<TOrvStreamWinTypes> container(NewObject<TOrvStreamWinTypes>(memory.get(), omRead));
    if (container->GetFileType() != SlideShowFileType) return false;
    TChunkHeader header;
    container->ReadChunkHeader(header);
    // The header's length includes the header itself, so the smallest list is a header plus the
    // four bytes of its count.
    if (header.Id != SlideShowListChunk || header.Length < TOrvStream::ChunkHeaderSize + 4) return false;
    const bool inDocument = GetDocument() != nullptr;
    std::int32_t flags = 0;
    std::int32_t chunks = 0;
    const int read = ReadList(container.get(), header.Length - TOrvStream::ChunkHeaderSize, -1, flags, chunks,
                              inDocument, inDocument, recordChanges, index);
    return read >= 0;
  } catch (const std::exception&) {
    return false;
  }
}
