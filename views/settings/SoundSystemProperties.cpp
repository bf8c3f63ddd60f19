/*
 * Stores the choice of sound output and manages the one instance that holds it.
 * InitializeSoundSystemProperties makes the instance and queues RegisterSoundSystemProperties,
 * which later lists it without handing over ownership; FinalizeSoundSystemProperties undoes both.
 * Registration does nothing when the list or the instance is missing, or when the class is already
 * listed.
 */
#include "views/settings/SoundSystemProperties.h"

#include "framework/AfterInitializationInt.h"
#include "framework/Localizer.h"
#include "framework/OrvStream.h"
#include "framework/ProgramPropertiesUnit.h"
#include "framework/vcl/ClassRegistry.h"

#include <exception>

const char* const SoundSystemPropertyEditorFrameName = "TSoundSystemPropertyEditorFrame";

namespace {

TSoundSystemProperties* soundSystemProperties = nullptr;

}  // namespace

void TSoundSystemProperties::GetEditorFrameClassNames(std::string& names) {
  Inherited::GetEditorFrameClassNames(names);
  if (!names.empty()) names += "\r\n";
  names += SoundSystemPropertyEditorFrameName;
}

bool TSoundSystemProperties::SaveToOrvStream(TOrvStream* stream) {
  try {
    if (!Inherited::SaveToOrvStream(stream)) return false;
    stream->BeginWriteSubChunk();
    stream->WriteBoolean(AutoDetect);
    // Lowest byte first, whatever the machine's byte order: 2 is written as 02 00 00 00. Going
    // through the unsigned type lets a negative value survive too; -1 becomes four FF bytes and
    // LoadFromOrvStream turns them back into -1.
    const std::uint8_t bytes[4] = {std::uint8_t(OutputType), std::uint8_t(std::uint32_t(OutputType) >> 8),
                                   std::uint8_t(std::uint32_t(OutputType) >> 16),
                                   std::uint8_t(std::uint32_t(OutputType) >> 24)};
    stream->WriteBuffer(bytes, 4);
    stream->EndWriteSubChunk();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool TSoundSystemProperties::LoadFromOrvStream(TOrvStream* stream) {
  try {
    if (!Inherited::LoadFromOrvStream(stream)) return false;
    stream->BeginReadSubChunk();
    AutoDetect = stream->GetBoolean();
    std::uint8_t bytes[4];
    stream->ReadBuffer(bytes, 4);
    OutputType = std::int32_t(std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 | std::uint32_t(bytes[2]) << 16 |
                              std::uint32_t(bytes[3]) << 24);
    stream->EndReadSubChunk();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

TSoundSystemProperties* GetSoundSystemProperties() { return soundSystemProperties; }

void RegisterSoundSystemProperties() {
  TProgramProperties* list = ModuleProgramProperties();
  if (list == nullptr || soundSystemProperties == nullptr) return;
  if (list->FindByClass(ClassOf<TSoundSystemProperties>()) == nullptr)
    list->AddProperties(ClassOf<TSoundSystemProperties>(), soundSystemProperties,
                        LoadResString(SGrundeinstellungen), false);
}

void InitializeSoundSystemProperties() {
  RegisterClass(ClassOf<TSoundSystemProperties>());
  if (soundSystemProperties != nullptr) return;
  soundSystemProperties = NewObject<TSoundSystemProperties>();
  // Reached only when a new instance was made, so a repeated call does not queue the registration
  // twice.
  GetAfterInitialization()->Add(&RegisterSoundSystemProperties);
}

void FinalizeSoundSystemProperties() {
  if (soundSystemProperties != nullptr) {
    // The list does not own the instance, so its entry has to go before Free or it would point to
    // a destroyed object. The pointer is compared because the entry found by class may hold a
    // different instance.
    if (TProgramProperties* list = ModuleProgramProperties()) {
      TPropertiesListItem* item = list->FindItemByClass(ClassOf<TSoundSystemProperties>());
      if (item != nullptr && item->Properties == soundSystemProperties) list->RemoveProperties(soundSystemProperties);
    }
    soundSystemProperties->Free();
    soundSystemProperties = nullptr;
  }
  UnRegisterClass(ClassOf<TSoundSystemProperties>());
}
