/*
 * Holds a JPEG comment as raw bytes and builds its tag list from them. Segment data, a picture
 * file and a stored block all reach the fields through SetComment, which replaces text and state
 * together and drops the old tags. Parse converts to UTF-8 for the tag only, so saving passes on
 * the unconverted bytes.
 */
#include "pictures/JPEGCommentMetaData.h"

#include "framework/vcl/OwnedObject.h"
#include "pictures/ExifImgData.h"
#include "pictures/MetaDataStreamTools.h"
#include "pictures/MetaDataTexts.h"
#include "platform/StringConv.h"

void TJPEGCommentMetaDataContainer::SetComment(std::string comment, bool found) {
  FComment = std::move(comment);
  FTagLists->Clear();
  FState = found ? msHasData : msNothingFound;
}

void TJPEGCommentMetaDataContainer::SetJPEGComment(const std::string& segmentData) {
  // The bytes 00 05 48 69 00 become "Hi": the two length bytes and one final zero go. Data of a
  // single byte is not cut.
  std::string comment = segmentData.size() > 1 ? segmentData.substr(2) : segmentData;
  if (!comment.empty() && comment.back() == '\0') comment.pop_back();
  // A segment counts even when nothing remains of it.
  SetComment(std::move(comment), !segmentData.empty());
}

bool TJPEGCommentMetaDataContainer::LoadFromFile(const std::string& fileName) {
  TMetaDataContainer::LoadFromFile(fileName);
  TOwnedObject<TimgData> reader(NewObject<TimgData>());
  reader->ReadMetadataFile(fileName);
  if (const tSection* section = reader->CommentSection()) SetJPEGComment(section->Data);
  return FState == msHasData;
}

bool TJPEGCommentMetaDataContainer::SaveToStream(IOrvStream* stream) {
  try {
    SaveRawBlock(stream, FState, FComment);
    return true;
  } catch (...) {
    return false;
  }
}

bool TJPEGCommentMetaDataContainer::LoadFromStream(IOrvStream* stream) {
  // Cleared first, so a failed read leaves an empty comment and msNothingFound instead of the
  // previous comment.
  SetComment(std::string(), false);
  try {
    std::string comment;
    const bool found = LoadRawBlock(stream, comment) == msHasData;
    SetComment(std::move(comment), found);
    return true;
  } catch (...) {
    return false;
  }
}

void TJPEGCommentMetaDataContainer::Parse() {
  if (FComment.empty()) return;
  IPtr<IMetaDataTagList> list = NewMetaDataTagList(SMetaJPEG);
  list->AddTag(SMetaComment, AnsiToUtf8(FComment));
  IPtr<IInterfaceList> lists = NewInterfaceList();
  lists->Add(list.get());
  ReplaceTagLists(lists);
}
