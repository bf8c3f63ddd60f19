#pragma once
// The IPTC metadata of a JPEG picture: the raw APP13 block, shown as the tag
// list "IPTC" (each dataset by its description).

#include "pictures/MetaDataImp.h"

#include <string>

// Identity of the kind in stored documents and caches.
inline constexpr TGUID IPTCMetaDataIdent = TGUID::Literal("{6A1F7D64-D121-48A6-8A4E-B6A5DEE2A2A2}");

class TIPTCMetaDataContainer : public TParseMetaDataContainer,
                               public IInterfaceIdent,
                               public IIPTCDataTarget,
                               public IIPTCDataSource {
  BV_CLASS(TIPTCMetaDataContainer, TParseMetaDataContainer)
  BV_INTERFACES(TParseMetaDataContainer, IInterfaceIdent, IIPTCDataTarget, IIPTCDataSource)
public:
  TGUID GetIdent() override { return IPTCMetaDataIdent; }

  // State 1 for a block that is not empty, else 2.
  void SetIPTCData(const std::string& block) override;
  std::string GetIPTCData() override { return FIPTCData; }

  // The file's IPTC block, or none; True when there is one.
  bool LoadFromFile(const std::string& fileName) override;
  bool SaveToStream(IOrvStream* stream) override;
  bool LoadFromStream(IOrvStream* stream) override;

protected:
  void Parse() override;

private:
  std::string FIPTCData;
};
