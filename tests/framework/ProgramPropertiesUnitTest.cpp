/*
 * Checks the process-wide list of program settings: start-up enters it in the global plugin list
 * with the temporary settings inside, and its values go to the registry and back. The tests use
 * the live list and settings object, not copies, so changes made by one can be seen by the next.
 * The last test tears both down and builds them again.
 */
#include "framework/ProgramPropertiesUnit.h"

#include "PropertiesFixtures.h"
#include "framework/AfterInitializationInt.h"
#include "framework/ModuleInstance.h"
#include "framework/ObjectPluginsImp.h"
#include "framework/TempPropertiesUnit.h"
#include "framework/vcl/OwnedObject.h"

#include <gtest/gtest.h>

namespace {

// Compares bare addresses without following them, so it can also be asked about an object that is
// already freed.
int RecordsOf(TObject* object) {
  IPtr<IHandleObjectList> objects = GetObjectPluginList();
  int count = 0;
  for (int i = 0; i < objects->GetCount(); ++i)
    if (objects->GetValue(i, 0) == object) ++count;
  return count;
}

TEST(ProgramProperties, StartUpMakesTheListWithTheTemporarySettings) {
  TProgramProperties* list = GetProgramProperties();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list, ModuleProgramProperties());
  EXPECT_EQ(RecordsOf(list), 1);

  TPropertiesListItem* item = list->FindItemByClass(ClassOf<TTempProperties>());
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->Properties, GetTempProperties());
  EXPECT_EQ(item->Owner, ClassOf<TTempProperties>());
  EXPECT_EQ(item->Caption, "Grundeinstellungen");
  EXPECT_TRUE(item->OwnsProperties);

  // A second registration has to find the record that exists; otherwise the count would rise to 2.
  list->RegisterProgramProperties();
  EXPECT_EQ(RecordsOf(list), 1) << "one entry per module";
}

TEST(ProgramProperties, TheCaptionIsSetAgainAfterInitialization) {
  TProgramProperties* list = GetProgramProperties();
  list->SetCaptionByClass(ClassOf<TTempProperties>(), "vor der Sprachwahl");
  GetAfterInitialization()->Execute(true);
  EXPECT_EQ(list->FindItemByClass(ClassOf<TTempProperties>())->Caption, "Grundeinstellungen");
}

TEST(ProgramProperties, RegistryUnderTheApplicationKey) {
  TRegistryFolder folder;
  EXPECT_EQ(GetProgramPropertiesRegistryKey(), "\\Software\\Vantora\\Brisvue\\2.x\\ProgProperties");
  TTempProperties* temp = GetTempProperties();
  EXPECT_FALSE(LoadProgramPropertiesFromRegistry()) << "no key yet";
  EXPECT_TRUE(temp->UseSystemTemp);

  temp->UseSystemTemp = false;
  temp->CustomTempFolder = "/var/tmp/brisvue";
  ASSERT_TRUE(SaveProgramPropertiesToRegistry());
  TRegistry registry;
  ASSERT_TRUE(registry.OpenKeyReadOnly(GetProgramPropertiesRegistryKey()));
  EXPECT_EQ(registry.GetDataType("TTempProperties"), rdBinary);

  temp->ResetToDefaults();
  EXPECT_TRUE(LoadProgramPropertiesFromRegistry());
  EXPECT_FALSE(temp->UseSystemTemp);
  EXPECT_EQ(temp->CustomTempFolder, "/var/tmp/brisvue");

  // The machine's values are read first, the user's over them.
  folder.MoveUserHiveToMachine();
  temp->CustomTempFolder = "/home/tmp";
  // The machine's hive now holds "/var/tmp/brisvue" and this save puts "/home/tmp" into a new user
  // hive. Were the machine's values read last, the older path would come out.
  ASSERT_TRUE(SaveProgramPropertiesToRegistry());
  temp->ResetToDefaults();
  EXPECT_TRUE(LoadProgramPropertiesFromRegistry());
  EXPECT_EQ(temp->CustomTempFolder, "/home/tmp");
}

TEST(ProgramProperties, OnlyThisModulesListIsFoundAndFinalizationRemovesIt) {
  TProgramProperties* list = GetProgramProperties();
  FinalizeTempProperties();
  FinalizeProgramProperties();
  EXPECT_EQ(GetProgramProperties(), nullptr);
  EXPECT_EQ(RecordsOf(list), 0) << "no pointer to the freed list stays behind";

  TOwnedObject<TProgramProperties> foreign(NewObject<TProgramProperties>());
  // Entered under a handle other than our own, so the lookup must pass it over.
  GetObjectPluginList()->Add(foreign.get(), HInstance() + 1);
  EXPECT_EQ(GetProgramProperties(), nullptr);
  // The record has to go before foreign frees its object at the end of the test.
  GetObjectPluginList()->Remove(foreign.get());

  // Reverse of the teardown order: the list is there again before the temporary settings come up.
  InitializeProgramProperties();
  InitializeTempProperties();
  ASSERT_NE(GetProgramProperties(), nullptr);
  EXPECT_NE(GetProgramProperties()->FindByClass<TTempProperties>(), nullptr);
}

}  // namespace
