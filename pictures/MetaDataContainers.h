#pragma once
// The tags of MP3 sounds as metadata, and the registration of the metadata
// kinds in the plug-in factory.
//
// The creators go under IMetaDataCreator in the order JPEG, MP3, file
// information; TMetaData::Load asks them in this order, which is the order of
// the containers. Each container kind (EXIF, IPTC, JPEG comment, MP3, file
// information) goes under IInterfaceIdent as a TInterfaceIdent, so stored
// containers can be made again. All entries carry this module's handle.
//
// The registration runs at once when the module's factories are assigned,
// else after initialization. The finalization gives back this module's
// entries of the plug-in factory (it has no removal by entry).

#include "framework/vcl/OwnedObject.h"
#include "pictures/MetaDataCreator.h"
#include "pictures/MetaDataImp.h"

#include <string>

class TSoundTagData;

// Identity of the kind in stored documents and caches.
inline constexpr TGUID MP3MetaDataIdent = TGUID::Literal("{45C3DE80-766C-4A95-A738-93CABE1934AC}");

// The ID3v1 tags of an MP3 file, one tag list per category that has tags.
class TMP3MetaDataContainer : public TParseMetaDataContainer, public IInterfaceIdent {
  BV_CLASS(TMP3MetaDataContainer, TParseMetaDataContainer)
  BV_INTERFACES(TParseMetaDataContainer, IInterfaceIdent)
public:
  TMP3MetaDataContainer();
  ~TMP3MetaDataContainer() override;

  TGUID GetIdent() override { return MP3MetaDataIdent; }
  // Reads the file's ID3v1 fields; state 1 when that succeeded, else 2.
  bool LoadFromFile(const std::string& fileName) override;
  // State byte; for state 1 a sub-chunk holding the sound tag data's own
  // stored form. The result is the tag data's.
  bool SaveToStream(IOrvStream* stream) override;
  bool LoadFromStream(IOrvStream* stream) override;

  TSoundTagData& SoundTagData() { return *FSoundTagData; }

protected:
  void Parse() override;

private:
  TOwnedObject<TSoundTagData> FSoundTagData;
};

// Serves ".mp3" files (any case) with one MP3 container, whatever its reading gave.
class TMP3MetaDataCreator : public TMetaDataCreator {
  BV_CLASS(TMP3MetaDataCreator, TMetaDataCreator)
public:
  TGUID GetIdent() override { return MP3MetaDataIdent; }
  bool CanHandle(const std::string& fileName) override;
  void AddContainers(const std::string& fileName, IInterfaceList* containers) override;
  IPtr<IMetaDataContainer> CreateContainer() override;
};

void InitializeMetaDataContainers();
void FinalizeMetaDataContainers();
