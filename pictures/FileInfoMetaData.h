#pragma once
// The file-information metadata of any file: creation date and time,
// attributes and size, shown in the tag list "Datei-Informationen".
//
// Attributes as this platform has them: read-only when the owner may not
// write the file, hidden when its name starts with "."; archive and system
// are never set. The creation time is the file's birth time where the file
// system keeps one, else its last-write time, in local time by the time-zone
// rules in force at that moment.

#include "framework/DateTimeTools.h"
#include "framework/vcl/Object.h"
#include "framework/vcl/OwnedObject.h"
#include "pictures/MetaDataCreator.h"
#include "pictures/MetaDataImp.h"

#include <cstdint>
#include <string>

// Attribute flags of TFileInfo.
constexpr std::uint8_t faReadOnly = 0x01;
constexpr std::uint8_t faHidden = 0x02;
constexpr std::uint8_t faSysFile = 0x04;
constexpr std::uint8_t faVolumeID = 0x08;
constexpr std::uint8_t faDirectory = 0x10;
constexpr std::uint8_t faArchive = 0x20;

// The attribute flags of a file or folder as this platform has them:
// faReadOnly, faHidden and, for a folder, faDirectory; 0 when there is none.
std::uint8_t GetFileAttributeFlags(const std::string& fileName);
// The creation time of a file or folder in local time (see above); 0 when
// there is none.
TDateTime GetFileCreationDate(const std::string& fileName);

class TFileInfo : public TObject {
  BV_CLASS(TFileInfo, TObject)
public:
  // Today's date, no attributes, size 0.
  TFileInfo();

  // False when the file does not exist (folders included) or cannot be
  // asked; it then reads creation 0, no attributes and size -1.
  bool ReadFile(const std::string& fileName);
  // One sub-chunk: the creation date and time (8 bytes), the attribute flags
  // (1 byte) and the size (8-byte floating point). Raise on stream errors.
  bool SaveToStream(IOrvStream* stream);
  bool LoadFromStream(IOrvStream* stream);

  std::string FileName;
  TDateTime CreationDate = 0;
  std::uint8_t Attributes = 0;
  double Size = 0;
};

// Identity of the kind in stored documents and caches.
inline constexpr TGUID FileInfoMetaDataIdent = TGUID::Literal("{A6A32454-8982-4E44-B7B0-09EFB3EB1354}");

class TFileInfoMetaDataContainer : public TParseMetaDataContainer, public IInterfaceIdent {
  BV_CLASS(TFileInfoMetaDataContainer, TParseMetaDataContainer)
  BV_INTERFACES(TParseMetaDataContainer, IInterfaceIdent)
public:
  TFileInfoMetaDataContainer();

  TGUID GetIdent() override { return FileInfoMetaDataIdent; }
  bool LoadFromFile(const std::string& fileName) override;
  // State byte; for state 1 a sub-chunk holding the file information's own block.
  bool SaveToStream(IOrvStream* stream) override;
  bool LoadFromStream(IOrvStream* stream) override;

  TFileInfo& FileInfo() { return *FFileInfo; }
  // For code that fills the information itself: state 1, tags built anew.
  void SetLoaded();

protected:
  // Only information that was found is shown: a missing file gives no tags.
  void Parse() override;

private:
  TOwnedObject<TFileInfo> FFileInfo;
};

// Serves every named file with one file-information container.
class TFileInfoMetaDataCreator : public TMetaDataCreator {
  BV_CLASS(TFileInfoMetaDataCreator, TMetaDataCreator)
public:
  TGUID GetIdent() override { return FileInfoMetaDataIdent; }
  bool CanHandle(const std::string& fileName) override { return !fileName.empty(); }
  void AddContainers(const std::string& fileName, IInterfaceList* containers) override;
  IPtr<IMetaDataContainer> CreateContainer() override;
};
