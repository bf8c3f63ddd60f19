#pragma once
// The settings classes of documents registered for a test, stand-ins for the
// player classes and transitions the general settings refer to by class, and
// the stored form of settings as bytes.
#include "StoredTestObjects.h"

#include "framework/InterfacedPlugin.h"
#include "framework/OrvStream.h"
#include "framework/vcl/ClassRegistry.h"
#include "framework/vcl/MemoryStream.h"
#include "slideshow/MusicProperties.h"
#include "slideshow/SlideShow.h"
#include "slideshow/SlideShowInfoProperties.h"
#include "slideshow/SlideShowLogoProperties.h"
#include "slideshow/SlideShowProperties.h"
#include "slideshow/ThumbnailProperties.h"
#include "slideshow/TransitionPlugin.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace settingstest {

// Stands in for the player core's base class, which registers by this name.
class TSlideShowPlayer : public TInterfacedPlugin {
  BV_CLASS(TSlideShowPlayer, TInterfacedPlugin)
public:
  TSlideShowPlayer() = default;
};

}  // namespace settingstest

class TFirstTestPlayer : public settingstest::TSlideShowPlayer {
  BV_CLASS(TFirstTestPlayer, settingstest::TSlideShowPlayer)
public:
  TFirstTestPlayer() = default;
};

class TSecondTestPlayer : public settingstest::TSlideShowPlayer {
  BV_CLASS(TSecondTestPlayer, settingstest::TSlideShowPlayer)
public:
  TSecondTestPlayer() = default;
};

// A transition every random choice may take.
class TPlainTestTransition : public TTransitionPlugin {
  BV_CLASS(TPlainTestTransition, TTransitionPlugin)
public:
  TPlainTestTransition() = default;
};

// A transition that new settings keep out of random choice.
class TShyTestTransition : public TTransitionPlugin {
  BV_CLASS(TShyTestTransition, TTransitionPlugin)
public:
  TShyTestTransition() = default;
  static bool InRandomByDefault() { return false; }
};

// Registers the settings classes of documents for each test, unless the
// library's start-up did.
class SettingsTest : public StoredObjectsTest {
protected:
  void SetUp() override {
    StoredObjectsTest::SetUp();
    FSettingsClassesOwned = GetClass("TSlideShowProperties") == nullptr;
    if (FSettingsClassesOwned) RegisterSlideShowSettingsClasses();
  }
  void TearDown() override {
    // Undone in reverse, also when a test failed halfway.
    for (auto it = FPlugins.rbegin(); it != FPlugins.rend(); ++it) PluginRegistry->UnregisterPlugin(*it);
    for (const TClass* cls : FClasses) UnRegisterClass(cls);
    if (FSettingsClassesOwned) UnregisterSlideShowSettingsClasses();
    StoredObjectsTest::TearDown();
  }

  // A plug-in class in the registry until the test ends.
  void AddPlugin(const TPluginClass* cls) {
    PluginRegistry->RegisterPlugin(cls);
    FPlugins.push_back(cls);
  }
  // The player base registered by name, as the player core does.
  void AddPlayerBase() {
    RegisterClass(ClassOf<settingstest::TSlideShowPlayer>());
    FClasses.push_back(ClassOf<settingstest::TSlideShowPlayer>());
  }

private:
  bool FSettingsClassesOwned = false;
  std::vector<const TPluginClass*> FPlugins;
  std::vector<const TClass*> FClasses;
};

// What settings write through a container without a header, as the document
// and the registry store them.
inline std::vector<std::uint8_t> StoredForm(TProperties* properties) {
  TOwnedObject<TMemoryStream> memory(NewObject<TMemoryStream>());
  EXPECT_TRUE(properties->SaveToStream(memory.get(), SlideShowFileType, SlideShowFileVersion));
  return BytesOf(memory.get());
}

// Reads the bytes into the settings; answers what LoadFromStream answered.
inline bool LoadStoredForm(TProperties* properties, const TBytes& bytes) {
  TOwnedObject<TMemoryStream> memory = StreamOf(bytes);
  return properties->LoadFromStream(memory.get(), SlideShowFileType, SlideShowFileVersion);
}

// The bytes of a sub-chunk: its length (with the 4 length bytes), then content.
inline TBytes SubChunk(const TBytes& content) {
  return TBytes().I32(std::int32_t(4 + content.Data.size())).Add(content);
}

// The stored settings of a JPEG saver: colour space, quality, DCT method,
// optimal Huffman, smoothing, progressive, scale.
inline TBytes JpegSaverData(std::int32_t quality) {
  return TBytes().Byte(2).I32(quality).Byte(2).Byte(1).I32(0).Byte(0).Byte(1);
}

inline TOwnedObject<TSlideShow> SavedAndLoaded(TSlideShow* show, std::int32_t* flags = nullptr) {
  TOwnedObject<TMemoryStream> memory(NewObject<TMemoryStream>());
  EXPECT_TRUE(show->SaveToStream(memory.get()));
  memory->SetPosition(0);
  TOwnedObject<TSlideShow> read(NewObject<TSlideShow>());
  const std::int32_t result = read->LoadFromStream(memory.get());
  if (flags) *flags = result;
  return read;
}

// A document file of the given chunks, assembled by hand.
inline TBytes DocumentBytes(const TBytes& chunks, std::int32_t count) {
  const std::int32_t size = std::int32_t(32 + chunks.Data.size());
  TBytes bytes;
  bytes.Raw({'O', 'R', 'V', 'F'}).I32(size).I32(65538).I32(SlideShowFileType).I32(count).I32(SlideShowFileVersion);
  return bytes.I32(size).I32(0).Add(chunks);
}

inline std::int32_t LoadDocument(TSlideShow* show, const TBytes& bytes) {
  TOwnedObject<TMemoryStream> memory = StreamOf(bytes);
  return show->LoadFromStream(memory.get());
}
