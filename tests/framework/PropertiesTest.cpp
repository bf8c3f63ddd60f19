/*
 * Exercises copying, streaming, registry storage, editor page lookup and editing of settings
 * objects derived from TProperties. Most storage tests write one object out and read the result
 * into a second, fresh one, so saving and loading are checked against each other. The frame tests
 * look classes up by name, so their fixture registers those classes before each test and removes
 * them afterwards. TFailing::FailSave and PropertiesEditHandler outlive a single test, so a test
 * that sets one puts it back before it ends.
 */
#include "framework/Properties.h"

#include "PropertiesFixtures.h"
#include "framework/StreamWrapper.h"
#include "framework/TempPropertiesUnit.h"
#include "framework/vcl/ClassRegistry.h"
#include "framework/vcl/MemoryStream.h"
#include "framework/vcl/OwnedObject.h"
#include "platform/Registry.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

template <class T>
TOwnedObject<T> Make() {
  return TOwnedObject<T>(NewObject<T>());
}

TEST(Properties, CopyTypeAndVersionStartAtTheProgramsValues) {
  // The tests below pass 1281 and 778 as literals, so these two checks also tie those literals to
  // the starting values.
  EXPECT_EQ(PropertiesCopyFileType, 1281);
  EXPECT_EQ(PropertiesCopyFileVersion, 778);
}

TEST(Properties, AssignCopiesVersionGatedFields) {
  auto source = Make<TGated>();
  source->First = 1;
  // Extra is stored only from version 778 on, so finding it in the copy shows that Assign works
  // with a version at least that high.
  source->Extra = 2;
  auto copy = Make<TGated>();
  copy->Assign(source.get());
  EXPECT_EQ(copy->First, 1);
  EXPECT_EQ(copy->Extra, 2);
}

TEST(Properties, AssignIgnoresSourcesThatAreNoSettings) {
  auto target = Make<TA>();
  target->Value = 7;
  target->Assign(nullptr);
  EXPECT_EQ(target->Value, 7);
  // TPlugin is a valid object but no settings class; like the null source above, it must leave
  // Value at 7 and raise nothing.
  auto plugin = Make<TPlugin>();
  target->Assign(plugin.get());
  EXPECT_EQ(target->Value, 7);
}

TEST(Properties, AssignLetsFailuresThrough) {
  auto source = Make<TFailing>();
  auto target = Make<TFailing>();
  // The flag is static and would make later saves of TFailing fail too. EXPECT_THROW does not end
  // the test on a mismatch, so the reset below is still reached.
  TFailing::FailSave = true;
  EXPECT_THROW(target->Assign(source.get()), Exception);
  TFailing::FailSave = false;
}

TEST(Properties, CloneAndResetToDefaults) {
  auto original = Make<TA>();
  original->Value = 42;
  original->Name = "geändert";
  // Clone hands over a new object, which is wrapped at once so that it is freed. The class check
  // must stop the test on failure, because the casts after it rely on the clone being a TA.
  TOwnedObject<TProperties> clone(original->Clone());
  ASSERT_EQ(clone->ClassType(), ClassOf<TA>());
  EXPECT_EQ(static_cast<TA*>(clone.get())->Value, 42);
  EXPECT_EQ(static_cast<TA*>(clone.get())->Name, "geändert");
  EXPECT_NE(clone.get(), original.get());

  // Resetting the original after cloning shows that the two share no state: the original returns
  // to 0 and "a" while the clone keeps 42.
  original->ResetToDefaults();
  EXPECT_EQ(original->Value, 0);
  EXPECT_EQ(original->Name, "a");
  EXPECT_EQ(static_cast<TA*>(clone.get())->Value, 42);
}

TEST(Properties, StreamsShowTheirFileTypeAndVersion) {
  auto source = Make<TGated>();
  source->First = 3;
  source->Extra = 4;
  auto memory = Make<TMemoryStream>();
  ASSERT_TRUE(source->SaveToStream(memory.get(), 1281, 700));
  EXPECT_EQ(memory->GetSize(), 4);  // below 778 the extra field is not written

  auto target = Make<TGated>();
  // Saving leaves the position behind the written bytes, so the stream must be rewound before it
  // is read.
  memory->Seek(0, soBeginning);
  // The reader needs the same version as the writer. With 700 it asks for First alone, which
  // matches the 4 bytes present, and Extra stays 0.
  EXPECT_TRUE(target->LoadFromStream(memory.get(), 1281, 700));
  EXPECT_EQ(target->First, 3);
  EXPECT_EQ(target->Extra, 0);
}

TEST(Properties, ProgramStreamInterface) {
  auto source = Make<TA>();
  source->Value = 9;
  // With soOwned the wrapper takes over the memory stream, so the test holds just the interface
  // pointer and frees nothing itself.
  IPtr<IStream> stream = MakeRef<TTStreamWrapper>(NewObject<TMemoryStream>(), soOwned);
  ASSERT_TRUE(source->SaveToIStream(stream.get(), 1281, 778));
  stream->Seek(0, soBeginning);
  auto target = Make<TA>();
  EXPECT_TRUE(target->LoadFromIStream(stream.get(), 1281, 778));
  EXPECT_EQ(target->Value, 9);
}

class PropertiesRegistry : public ::testing::Test {
protected:
  // Members are built in the order of declaration and destroyed in reverse, so the folder exists
  // before the registry object and outlasts it.
  TRegistryFolder folder;
  TRegistry registry;
  void SetUp() override { ASSERT_TRUE(registry.OpenKey("\\Software\\Test", true)); }
};

TEST_F(PropertiesRegistry, ValueRoundTrip) {
  auto source = Make<TA>();
  source->Value = -5;
  source->Name = "Wert";
  ASSERT_TRUE(source->SaveToRegistry(registry, "TA", 1281, 778));
  EXPECT_EQ(registry.GetDataType("TA"), rdBinary);
  auto target = Make<TA>();
  EXPECT_TRUE(target->LoadFromRegistry(registry, "TA", 1281, 778));
  EXPECT_EQ(target->Value, -5);
  EXPECT_EQ(target->Name, "Wert");
}

TEST_F(PropertiesRegistry, LoadFailsWithoutRaising) {
  auto target = Make<TA>();
  // A value other than the default lets the last check show that none of the three failed loads
  // touched the field.
  target->Value = 11;
  EXPECT_FALSE(target->LoadFromRegistry(registry, "TA", 1281, 778)) << "missing value";
  registry.WriteString("TA", "kein Binärwert");
  EXPECT_FALSE(target->LoadFromRegistry(registry, "TA", 1281, 778)) << "value of another type";
  registry.WriteBinaryData("TA", std::vector<std::uint8_t>{});
  EXPECT_FALSE(target->LoadFromRegistry(registry, "TA", 1281, 778)) << "empty value";
  EXPECT_EQ(target->Value, 11);
}

TEST_F(PropertiesRegistry, ACutValueKeepsTheFieldsReadBeforeTheCut) {
  auto source = Make<TGated>();
  source->First = 1;
  source->Extra = 2;
  ASSERT_TRUE(source->SaveToRegistry(registry, "TGated", 1281, 778));
  std::vector<std::uint8_t> data = registry.ReadBinaryData("TGated");
  ASSERT_EQ(data.size(), 8u);
  // Each field takes 4 bytes, so 6 bytes hold the whole of First and only half of Extra.
  data.resize(6);
  registry.WriteBinaryData("TGated", data);

  auto target = Make<TGated>();
  // A failed load is not rolled back: First already has its new value when the read of Extra
  // fails. Callers cannot take False to mean that the object is unchanged.
  EXPECT_FALSE(target->LoadFromRegistry(registry, "TGated", 1281, 778));
  EXPECT_EQ(target->First, 1);
  EXPECT_EQ(target->Extra, 0);
}

TEST_F(PropertiesRegistry, SaveFailsWithoutRaising) {
  auto source = Make<TA>();
  // This registry object never had OpenKey called, so the save has no key to write to and must
  // report that by its result.
  TRegistry closed;
  EXPECT_FALSE(source->SaveToRegistry(closed, "TA", 1281, 778)) << "no open key";
  TFailing::FailSave = true;
  auto failing = Make<TFailing>();
  EXPECT_FALSE(failing->SaveToRegistry(registry, "TFailing", 1281, 778));
  TFailing::FailSave = false;
  // The failing save must not leave an empty or partial value behind under the name.
  EXPECT_FALSE(registry.ValueExists("TFailing"));
}

// Editor frames are widgets elsewhere; here a stand-in class with the frame
// metaclass shows how names resolve.
class TFakeFrame : public TObject {
public:
  using MetaIntf = TPropertyEditorFrameClass;
  template <class T, class M>
  struct MetaImpl : TObject::MetaImpl<T, M> {
    // Turns a virtual call on the class object into a call of the static function of T, so each
    // frame class answers with its own caption without an instance.
    std::string GetFrameCaption() const override { return T::GetFrameCaption(); }
  };
  BV_CLASS(TFakeFrame, TObject)
public:
  static std::string GetFrameCaption() { return "Bestätigungen"; }
};

class TOtherFrame : public TFakeFrame {
  BV_CLASS(TOtherFrame, TFakeFrame)
public:
  static std::string GetFrameCaption() { return "Sprache"; }
};

class TNamedFrames : public TProperties {
  BV_CLASS(TNamedFrames, TProperties)
public:
  void GetEditorFrameClassNames(std::string& names) override {
    // Two of the four names must drop out: TUnbekannt is not registered, and TMemoryStream is
    // registered by the fixture but is no frame class. The other two keep their order.
    names = "TFakeFrame\r\nTUnbekannt\r\nTMemoryStream\r\nTOtherFrame";
  }
};

class TDirectFrames : public TNamedFrames {
  BV_CLASS(TDirectFrames, TNamedFrames)
public:
  // The class also inherits the name list of TNamedFrames, so both sources are present and the
  // test can tell which one is used.
  static TPropertyEditorFrameClassList CreateEditorFrameClassList() {
    TPropertyEditorFrameClassList list;
    list.Add(ClassOf<TOtherFrame>());
    return list;
  }
};

class PropertiesFrames : public ::testing::Test {
protected:
  void SetUp() override {
    for (const TClass* cls : Classes()) RegisterClass(cls);
  }
  void TearDown() override {
    // Registration is not tied to the fixture object, so without this step the classes would still
    // be found by later tests.
    for (const TClass* cls : Classes()) UnRegisterClass(cls);
  }
  static std::vector<const TClass*> Classes() {
    return {ClassOf<TFakeFrame>(), ClassOf<TOtherFrame>(), ClassOf<TMemoryStream>()};
  }
};

TEST_F(PropertiesFrames, NamesResolveToRegisteredFrameClassesOnly) {
  auto properties = Make<TNamedFrames>();
  TPropertyEditorFrameClassList frames = properties->GetEditorFrameClasses();
  ASSERT_EQ(frames.GetCount(), 2);
  EXPECT_EQ(frames.GetItem(0), ClassOf<TFakeFrame>());
  EXPECT_EQ(frames.GetItem(1), ClassOf<TOtherFrame>());
  // An index just past the end gives null here instead of raising, unlike TRectList, which raises
  // EListError.
  EXPECT_EQ(frames.GetItem(2), nullptr);
  std::string caption;
  // The caption without a class comes from the first frame in the list, here TFakeFrame; the call
  // further down names its class explicitly.
  properties->GetEditorCaption(caption);
  EXPECT_EQ(caption, "Bestätigungen");
  properties->GetEditorFrameCaption(ClassOf<TOtherFrame>(), caption);
  EXPECT_EQ(caption, "Sprache");
}

TEST_F(PropertiesFrames, TheDirectListWinsOverNames) {
  auto properties = Make<TDirectFrames>();
  TPropertyEditorFrameClassList frames = properties->GetEditorFrameClasses();
  ASSERT_EQ(frames.GetCount(), 1);
  EXPECT_EQ(properties->GetFirstEditorFrameClass(), ClassOf<TOtherFrame>());
}

TEST_F(PropertiesFrames, TemporarySettingsHaveNoEditorPage) {
  auto properties = Make<TTempProperties>();
  std::string names;
  properties->GetEditorFrameClassNames(names);
  EXPECT_EQ(names, "TTempPropertyEditorFrame");
  EXPECT_EQ(properties->GetFirstEditorFrameClass(), nullptr);
  // The old text shows that the caption is cleared when no frame class is found, not left as the
  // caller passed it.
  std::string caption = "vorher";
  properties->GetEditorCaption(caption);
  EXPECT_EQ(caption, "");
}

TEST(Properties, EditGoesThroughTheInstalledDialog) {
  auto properties = Make<TA>();
  EXPECT_FALSE(properties->Edit("", 0, 0, false)) << "no dialog installed";

  std::string seenCaption;
  // The handler captures local variables by reference, so it must be removed before the test
  // returns. Its result becomes the result of Edit.
  PropertiesEditHandler = [&](TProperties& edited, const std::string& caption, std::int32_t argument,
                              std::int32_t index, bool stayOnTop) {
    seenCaption = caption;
    EXPECT_EQ(&edited, properties.get());
    EXPECT_EQ(argument, 3);
    EXPECT_EQ(index, 1);
    EXPECT_TRUE(stayOnTop);
    return true;
  };
  EXPECT_TRUE(properties->Edit("Titel", 3, 1, true));
  EXPECT_EQ(seenCaption, "Titel");
  PropertiesEditHandler = nullptr;
}

}  // namespace
