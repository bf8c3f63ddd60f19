/*
 * Turns the metadata segments of one JPEG file into containers. AddContainers reads the file once
 * through TimgData, then hands each segment that is present to a new container of its kind and
 * appends that to the caller's list. A file without such segments leaves the list unchanged.
 * CanHandle judges the name alone and does not open the file.
 */
#include "pictures/JPEGMetaDataCreator.h"

#include "framework/FilenameTools.h"
#include "framework/vcl/OwnedObject.h"
#include "pictures/ExifImgData.h"
#include "pictures/ExifMetaData.h"
#include "pictures/IPTCMetaData.h"
#include "pictures/JPEGCommentMetaData.h"
#include "platform/StringConv.h"

namespace {

// A segment there is. Its data starts with the two length bytes, so a
// segment that holds nothing else still counts (and its container is empty).
bool Present(const tSection* section) { return section != nullptr && !section->Data.empty(); }

}  // namespace

TGUID TJPEGMetaDataCreator::GetIdent() { return ExifMetaDataIdent; }

bool TJPEGMetaDataCreator::CanHandle(const std::string& fileName) {
  const std::string extension = LowerCase(ExtractFileExt(fileName));
  return extension == ".jpg" || extension == ".jpeg" || extension == ".jpe";
}

void TJPEGMetaDataCreator::AddContainers(const std::string& fileName, IInterfaceList* containers) {
  TOwnedObject<TimgData> reader(NewObject<TimgData>());
  // Nothing is caught here: an exception from reading reaches the caller before a container has
  // been added.
  reader->ReadMetadataFile(fileName);
  if (const tSection* exif = reader->ExifSection(); Present(exif)) {
    IPtr<TExifMetaDataContainer> container(NewObject<TExifMetaDataContainer>());
    container->SetExifData(exif->Data);
    // The local reference ends with this block, so from then on the container depends on the list
    // to stay alive.
    containers->Add(Query<IMetaDataContainer>(container).get());
  }
  if (const tSection* iptc = reader->IptcSection(); Present(iptc)) {
    IPtr<TIPTCMetaDataContainer> container(NewObject<TIPTCMetaDataContainer>());
    container->SetIPTCData(iptc->Data);
    containers->Add(Query<IMetaDataContainer>(container).get());
  }
  if (const tSection* comment = reader->CommentSection(); Present(comment)) {
    IPtr<TJPEGCommentMetaDataContainer> container(NewObject<TJPEGCommentMetaDataContainer>());
    container->SetJPEGComment(comment->Data);
    containers->Add(Query<IMetaDataContainer>(container).get());
  }
}

IPtr<IMetaDataContainer> TJPEGMetaDataCreator::CreateContainer() {
  return Query<IMetaDataContainer>(NewObject<TExifMetaDataContainer>());
}
