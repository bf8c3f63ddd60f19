#pragma once
// The metadata kind of JPEG files: reads a ".jpg", ".jpeg" or ".jpe" file's
// segments once and adds an EXIF, an IPTC and a comment container, in this
// order, for each of these segments the file has (one that holds only its
// length bytes included).

#include "pictures/MetaDataCreator.h"

class TJPEGMetaDataCreator : public TMetaDataCreator {
  BV_CLASS(TJPEGMetaDataCreator, TMetaDataCreator)
public:
  // The EXIF kind is the main one.
  TGUID GetIdent() override;
  // By the extension, in any letter case.
  bool CanHandle(const std::string& fileName) override;
  void AddContainers(const std::string& fileName, IInterfaceList* containers) override;
  // A new EXIF container.
  IPtr<IMetaDataContainer> CreateContainer() override;
};
