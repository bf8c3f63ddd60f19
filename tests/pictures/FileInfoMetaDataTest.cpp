/*
 * Writes small files and folders into a temporary folder, loads them through a metadata container,
 * and compares both the raw record (size, creation date, attribute flags) and the German text rows
 * derived from it. Where the disk would make results vary, a test fills the record by hand and
 * calls SetLoaded() before it asks for rows or saves. Saved bytes travel through a memory stream
 * that is rewound before a second container reads them. The last test asks the plugin factory for
 * the creator, so it also proves registration.
 */
#include "pictures/FileInfoMetaData.h"

#include "MetaDataTestTools.h"
#include "framework/InterfaceFactoryTools.h"
#include "framework/TempFolder.h"
#include "pictures/MetaDataTexts.h"

#include <cmath>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// The result of LoadFromFile is dropped here, so a failed load shows only in what the caller
// checks on the container afterwards.
IPtr<TFileInfoMetaDataContainer> LoadedContainer(const std::string& fileName) {
  IPtr<TFileInfoMetaDataContainer> container = MakeRef<TFileInfoMetaDataContainer>();
  container->LoadFromFile(fileName);
  return container;
}

std::string Attributes(TFileInfoMetaDataContainer* container) {
  return container->GetValue(SMetaFileInfo, SMetaFileAttributes);
}

TEST(FileInfoMetaData, ReadsSizeTimesAndAttributesOfAFile) {
  TTempFolder folder;
  // Taken before the file is written. Dates count in days, so the tolerance 60 / 86400 below is
  // one minute.
  const TDateTime before = NowLocal();
  // Seven digits, so that the size text needs two grouping dots: 1.234.567.
  const std::string name = folder.Write("Bild.jpg", std::string(1234567, 'x'));
  IPtr<TFileInfoMetaDataContainer> container = LoadedContainer(name);
  ASSERT_TRUE(container->HasData());
  const TFileInfo& info = container->FileInfo();
  EXPECT_EQ(info.Size, 1234567.0);
  EXPECT_EQ(info.Attributes, 0);
  // Birth time where the file system keeps one, else the last write: both now.
  EXPECT_NEAR(info.CreationDate, before, 60.0 / 86400.0);
  // The expected date and time texts come from the loaded value, so the clock cannot break the
  // comparison. A file without flags still gets an attribute row, with empty text.
  EXPECT_EQ(TagRows(container->GetTagLists().get()),
            (std::vector<TTagRow>{{SMetaFileInfo, SMetaCreationDate, DateToStr(info.CreationDate)},
                                  {SMetaFileInfo, SMetaCreationTime, TimeToStr(info.CreationDate)},
                                  {SMetaFileInfo, SMetaFileAttributes, ""},
                                  {SMetaFileInfo, SMetaFileSize, "1.234.567 Byte"}}));

  const std::string hidden = folder.Write(".versteckt", "");
  // Mode 0444 takes the write permission from everyone, which gives read-only; the leading dot of
  // the name gives hidden.
  chmod(hidden.c_str(), 0444);
  IPtr<TFileInfoMetaDataContainer> hiddenInfo = LoadedContainer(hidden);
  EXPECT_EQ(hiddenInfo->FileInfo().Attributes, faReadOnly | faHidden);
  EXPECT_EQ(Attributes(hiddenInfo.get()), "Schreibgeschützt, Versteckt");
  EXPECT_EQ(hiddenInfo->GetValue(SMetaFileInfo, SMetaFileSize), "0 Byte");
}

TEST(FileInfoMetaData, MissingFilesAndFoldersGiveNothing) {
  TTempFolder folder;
  const std::string file = folder.Write("Bild.jpg", "1234");
  // A missing file, a folder named like a picture, and an empty name must all fail in the same
  // way.
  for (const std::string& name : {folder / "fehlt.jpg", folder.MakeFolder("Ordner.jpg"), std::string()}) {
    IPtr<TFileInfoMetaDataContainer> container = MakeRef<TFileInfoMetaDataContainer>();
    EXPECT_FALSE(container->LoadFromFile(name)) << name;
    EXPECT_EQ(container->GetState(), msNothingFound);
    EXPECT_FALSE(container->HasData());
    EXPECT_EQ(container->GetTagLists()->GetCount(), 0);
    // Size -1 means that nothing was read; 0 would be the size of an existing empty file.
    EXPECT_EQ(container->FileInfo().Size, -1.0) << name;

    // Nothing of a file read before stays behind.
    ASSERT_TRUE(container->LoadFromFile(file));
    EXPECT_EQ(container->FileInfo().Size, 4.0);
    // The same container fails after a good load, so each field has to be reset and not just left
    // unwritten.
    EXPECT_FALSE(container->LoadFromFile(name));
    EXPECT_EQ(container->FileInfo().Size, -1.0) << name;
    EXPECT_EQ(container->FileInfo().CreationDate, 0.0) << name;
    EXPECT_EQ(container->FileInfo().Attributes, 0) << name;
  }
}

TEST(FileInfoMetaData, AttributeFlagsAndCreationDateOfFilesAndFolders) {
  TTempFolder folder;
  const TDateTime before = NowLocal();
  const std::string plain = folder.Write("Bild.jpg", "x");
  const std::string hidden = folder.Write(".versteckt.jpg", "x");
  chmod(hidden.c_str(), 0444);
  const std::string subFolder = folder.MakeFolder(".Ordner");
  struct TCase {
    std::string Name;
    std::uint8_t Flags;
  };
  // The folder appears with and without a closing slash: the leading dot must be found in both
  // spellings. Names that lead nowhere give 0, the same as a plain file.
  const TCase cases[] = {
      {plain, 0},
      {hidden, faReadOnly | faHidden},
      {subFolder, faHidden | faDirectory},
      {subFolder + "/", faHidden | faDirectory},
      {folder / "fehlt.jpg", 0},
      {"", 0},
  };
  for (const TCase& c : cases) EXPECT_EQ(GetFileAttributeFlags(c.Name), c.Flags) << c.Name;
  // Folders have a creation date here, although LoadFromFile refuses them.
  for (const std::string& name : {plain, hidden, subFolder})
    EXPECT_NEAR(GetFileCreationDate(name), before, 60.0 / 86400.0) << name;
  EXPECT_EQ(GetFileCreationDate(folder / "fehlt.jpg"), 0.0);
  EXPECT_EQ(GetFileCreationDate(""), 0.0);
  // The file information reads the same facts.
  EXPECT_EQ(LoadedContainer(hidden)->FileInfo().CreationDate, GetFileCreationDate(hidden));
}

TEST(FileInfoMetaData, NamesReadOnlyHiddenAndArchiveInThisOrder) {
  IPtr<TFileInfoMetaDataContainer> container = MakeRef<TFileInfoMetaDataContainer>();
  // The system flag is set but has no word in the text.
  container->FileInfo().Attributes = faArchive | faReadOnly | faSysFile;
  container->SetLoaded();
  EXPECT_EQ(Attributes(container.get()), "Schreibgeschützt, Archiv");
}

TEST(FileInfoMetaData, StoredInformationReadsBackWithoutTheFile) {
  IPtr<TFileInfoMetaDataContainer> container = MakeRef<TFileInfoMetaDataContainer>();
  TDateTime moment = 0;
  // A leap day with half a second: the fraction must survive storing, while the time text shows
  // 23:05:09 and does not round up.
  ASSERT_TRUE(TryEncodeDateTime(2004, 2, 29, 23, 5, 9, 500, moment));
  container->FileInfo().CreationDate = moment;
  container->FileInfo().Attributes = faHidden;
  // Larger than 32 bits can hold (4,294,967,295), so a size cut to 32 bits would show.
  container->FileInfo().Size = 5e9;
  container->SetLoaded();
  TMemoryOrvStream stream;
  ASSERT_TRUE(container->SaveToStream(stream.get()));

  IPtr<TFileInfoMetaDataContainer> read = MakeRef<TFileInfoMetaDataContainer>();
  ASSERT_TRUE(read->LoadFromStream(stream.Rewind()));
  // Reading must consume exactly what was written, so that data stored behind the block can
  // follow.
  EXPECT_TRUE(stream->EndOfStream());
  EXPECT_EQ(read->FileInfo().CreationDate, moment);
  EXPECT_EQ(read->FileInfo().Attributes, faHidden);
  EXPECT_EQ(read->FileInfo().Size, 5e9);
  EXPECT_EQ(TagRows(read->GetTagLists().get()),
            (std::vector<TTagRow>{{SMetaFileInfo, SMetaCreationDate, "29.02.2004"},
                                  {SMetaFileInfo, SMetaCreationTime, "23:05:09"},
                                  {SMetaFileInfo, SMetaFileAttributes, "Versteckt"},
                                  {SMetaFileInfo, SMetaFileSize, "5.000.000.000 Byte"}}));

  // A state other than 1 stores nothing more; a damaged block fails.
  TMemoryOrvStream empty;
  ASSERT_TRUE(MakeRef<TFileInfoMetaDataContainer>()->SaveToStream(empty.get()));
  EXPECT_EQ(empty.Bytes(), std::string(1, '\0'));
  const std::string good = stream.Bytes();
  // A state byte with nothing behind it, the good block without its last byte, and nine bytes that
  // start with state 1 but hold no usable record.
  for (const std::string& bad : {std::string("\x01", 1), good.substr(0, good.size() - 1),
                                 std::string("\x01\x08\0\0\0\x07\0\0\0", 9)}) {
    // The container still holds the good record on the first round, so a failed read must also
    // clear it.
    EXPECT_FALSE(read->LoadFromStream(stream.Load(bad)));
    EXPECT_FALSE(read->HasData());
    EXPECT_EQ(read->GetTagLists()->GetCount(), 0);
  }
}

TEST(FileInfoMetaData, TheCreatorServesEveryNamedFileAndIsRegistered) {
  TFileInfoMetaDataCreator creator;
  EXPECT_TRUE(creator.CanHandle("Bild.jfif"));
  EXPECT_FALSE(creator.CanHandle(""));
  EXPECT_EQ(creator.GetIdent(), FileInfoMetaDataIdent);

  IPtr<IPluginInterfaceFactory> plugins = GetPluginFactory();
  IPtr<IInterfaceList> creators = plugins->CreateAll(IIDOf<IMetaDataCreator>());
  ASSERT_GE(creators->GetCount(), 1);
  // The position counts, not just the presence: this creator has to be the last of the list.
  EXPECT_EQ(creators->GetAs<IInterfaceIdent>(creators->GetCount() - 1)->GetIdent(), FileInfoMetaDataIdent);
  bool kindFound = false;
  IPtr<IInterfaceList> kinds = plugins->GetSingletons(IIDOf<IInterfaceIdent>());
  for (int i = 0; i < kinds->GetCount(); ++i)
    if (kinds->GetAs<IInterfaceIdent>(i)->GetIdent() == FileInfoMetaDataIdent) {
      kindFound = true;
      // The registered kind makes a new container on request, with the same ident and nothing
      // loaded yet.
      IPtr<IInterface> made = kinds->GetAs<ICreator>(i)->CreateInterface();
      EXPECT_EQ(Query<IInterfaceIdent>(made)->GetIdent(), FileInfoMetaDataIdent);
      EXPECT_FALSE(Query<IMetaDataContainer>(made)->IsLoaded());
    }
  EXPECT_TRUE(kindFound);
}

}  // namespace
