/*
 * Takes a snapshot of the main settings' class and preset choices and offers it through the same
 * interface as the live settings. CopyMainFileObjectSettings reads the live object once and hands
 * the values to NewMainFileObjectSettings, which wraps them in an object that does not change. The
 * result can be passed to the overloads that take settings.
 */
#include "slideshow/FileObjectSettingsCopy.h"

#include "framework/InterfaceImp.h"
#include "framework/ProgramPropertiesUnit.h"

namespace {

class TMainFileObjectSettingsCopy : public TInterfaceImp, public IMainPropertiesFileObjects {
  BV_CLASS(TMainFileObjectSettingsCopy, TInterfaceImp)
  BV_INTERFACES(TInterfaceImp, IMainPropertiesFileObjects)
public:
  // The choices come in by value and are moved on, so the object keeps strings of its own.
  explicit TMainFileObjectSettingsCopy(TMainFileObjectChoices choices) : FChoices(std::move(choices)) {}

  // Read from any thread: the values never change after construction.
  const TClass* GetPictureObjectClass() override { return FChoices.PictureObjectClass; }
  const TClass* GetSoundObjectClass() override { return FChoices.SoundObjectClass; }
  const TClass* GetVideoObjectClass() override { return FChoices.VideoObjectClass; }
  std::string GetPicturePresetFileName() override { return FChoices.PicturePresetFileName; }
  std::string GetSoundPresetFileName() override { return FChoices.SoundPresetFileName; }
  std::string GetVideoPresetFileName() override { return FChoices.VideoPresetFileName; }

private:
  // const, which is what lets several threads call the getters without a lock.
  const TMainFileObjectChoices FChoices;
};

}  // namespace

IPtr<IMainPropertiesFileObjects> NewMainFileObjectSettings(const TMainFileObjectChoices& choices) {
  return IPtr<IMainPropertiesFileObjects>(NewObject<TMainFileObjectSettingsCopy>(choices));
}

IPtr<IMainPropertiesFileObjects> CopyMainFileObjectSettings() {
  TProgramProperties* list = GetProgramProperties();
  if (list == nullptr) return nullptr;
  for (int i = 0; i < list->GetCount(); ++i) {
    IPtr<IMainPropertiesFileObjects> live = Query<IMainPropertiesFileObjects>(list->GetProperties(i));
    // Entries that do not offer the interface are skipped; the first that does is copied, and
    // later ones are not asked.
    if (!live) continue;
    TMainFileObjectChoices choices;
    choices.PictureObjectClass = live->GetPictureObjectClass();
    choices.SoundObjectClass = live->GetSoundObjectClass();
    choices.VideoObjectClass = live->GetVideoObjectClass();
    choices.PicturePresetFileName = live->GetPicturePresetFileName();
    choices.SoundPresetFileName = live->GetSoundPresetFileName();
    choices.VideoPresetFileName = live->GetVideoPresetFileName();
    return NewMainFileObjectSettings(choices);
  }
  return nullptr;
}
