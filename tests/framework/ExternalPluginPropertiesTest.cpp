/*
 * Checks a properties object made of ignore list lines: one test sends them through a stream, a
 * clone and a reset, the other fills them from a plugin manager. Lines read as path, tab, number,
 * tab, number, and GetText ends each with CR LF, which the expected strings rely on.
 */
#include "framework/ExternalPluginProperties.h"

#include "framework/ExternalPluginManager.h"
#include "framework/vcl/MemoryStream.h"
#include "framework/vcl/OwnedObject.h"

#include "framework/ScratchFactories.h"
#include "framework/TempFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ExternalPluginProperties, IgnoreListSurvivesStorageAndCopies) {
  TOwnedObject<TExternalPluginProperties> properties(NewObject<TExternalPluginProperties>());
  properties->Lines.Add("/a/x.Plg\t1\t2");
  properties->Lines.Add("/b/y.Plg\t3\t4");
  TOwnedObject<TMemoryStream> stream(NewObject<TMemoryStream>());
  ASSERT_TRUE(properties->SaveToStream(stream.get(), 1281, 778));
  // Writing left the position behind the data, so loading without this rewind would find nothing
  // to read.
  stream->Seek(0, soBeginning);
  TOwnedObject<TExternalPluginProperties> loaded(NewObject<TExternalPluginProperties>());
  ASSERT_TRUE(loaded->LoadFromStream(stream.get(), 1281, 778));
  EXPECT_EQ(loaded->Lines.GetText(), "/a/x.Plg\t1\t2\r\n/b/y.Plg\t3\t4\r\n");

  TOwnedObject<TProperties> clone(properties->Clone());
  EXPECT_EQ(static_cast<TExternalPluginProperties*>(clone.get())->Lines.GetCount(), 2);
  properties->ResetToDefaults();
  EXPECT_EQ(properties->Lines.GetCount(), 0);

  std::string frames;
  properties->GetEditorFrameClassNames(frames);
  EXPECT_EQ(frames, "TExternalPluginPropertiesEditorFrame");
}

TEST(ExternalPluginProperties, ReadFromManagerTakesTheCleanedList) {
  TTempFolder folder;
  const std::string file = folder.Write("x.Plg");
  TScratchFactories scratch;  // a freed manager empties the factories
  // Declared after scratch and so destroyed before it.
  TOwnedObject<TExternalPluginManager> manager(NewObject<TExternalPluginManager>(nullptr));
  std::string stamp;
  manager->MakeFileStamp(file, stamp);
  // No such file was written to the folder, so this line is dropped while the stamp of x.Plg
  // stays: two lines in, one out.
  manager->IgnoreList.Add(folder / "gone.Plg\t1\t1");
  manager->IgnoreList.Add(stamp);
  TOwnedObject<TExternalPluginProperties> properties(NewObject<TExternalPluginProperties>());
  // Has to be gone afterwards, since reading from the manager replaces the lines and does not
  // append.
  properties->Lines.Add("old");
  properties->ReadFromManager(*manager);
  EXPECT_EQ(properties->Lines.GetText(), stamp + "\r\n");
  // The manager's own list is cleaned too, not just the copy in the properties.
  EXPECT_EQ(manager->IgnoreList.GetCount(), 1);
}

}  // namespace
