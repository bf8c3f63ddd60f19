/*
 * Keeps the raw IPTC block and derives the tag list from it in Parse. Loads from a file or a
 * stream pass through SetIPTCData, which swaps block, state and old lists together; SaveToStream
 * writes the raw block, not the tags.
 */
#include "pictures/IPTCMetaData.h"

#include "framework/vcl/OwnedObject.h"
#include "pictures/ExifImgData.h"
#include "pictures/IPTCdata.h"
#include "pictures/MetaDataStreamTools.h"
#include "pictures/MetaDataTexts.h"

void TIPTCMetaDataContainer::SetIPTCData(const std::string& block) {
  FIPTCData = block;
  FTagLists->Clear();
  FState = block.empty() ? msNothingFound : msHasData;
}

bool TIPTCMetaDataContainer::LoadFromFile(const std::string& fileName) {
  TMetaDataContainer::LoadFromFile(fileName);
  TOwnedObject<TimgData> reader(NewObject<TimgData>());
  reader->ReadMetadataFile(fileName);
  const tSection* section = reader->IptcSection();
  SetIPTCData(section ? section->Data : std::string());
  return FState == msHasData;
}

bool TIPTCMetaDataContainer::SaveToStream(IOrvStream* stream) {
  try {
    SaveRawBlock(stream, FState, FIPTCData);
    return true;
  } catch (...) {
    return false;
  }
}

bool TIPTCMetaDataContainer::LoadFromStream(IOrvStream* stream) {
  // Emptied first, so a failed read leaves msNothingFound and no lists instead of the previous
  // picture's data.
  SetIPTCData(std::string());
  try {
    std::string block;
    LoadRawBlock(stream, block);
    SetIPTCData(block);
    return true;
  } catch (...) {
    return false;
  }
}

void TIPTCMetaDataContainer::Parse() {
  if (FIPTCData.empty()) return;
  TOwnedObject<TIPTCdata> reader(NewObject<TIPTCdata>());
  reader->Parse(FIPTCData);
  // With no dataset recognised, no empty "IPTC" list is put up.
  if (!reader->HasData()) return;
  IPtr<IMetaDataTagList> list = NewMetaDataTagList(SMetaIPTC);
  for (const TTagEntry& tag : reader->Tags()) list->AddTag(tag.Desc, tag.Data);
  IPtr<IInterfaceList> lists = NewInterfaceList();
  lists->Add(list.get());
  ReplaceTagLists(lists);
}
