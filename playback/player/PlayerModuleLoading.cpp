#include "playback/player/PlayerModuleLoading.h"

#include "framework/GlobalPaths.h"
#include "framework/LanguageAccess.h"
#include "framework/ModuleInstance.h"
#include "framework/vcl/ClassRegistry.h"
#include "slideshow/SlideShow.h"
#include "slideshow/SlideShowProperties.h"

#include <map>
#include <stdexcept>

#include <dlfcn.h>

namespace {
// The program's own language: modules are written in it.
constexpr std::int32_t ModulePlayerBaseLanguage = 7;

// The player modules loaded so far, by resolved file name; never unloaded.
std::map<std::string, void*>& LoadedPlayerModules() {
  static std::map<std::string, void*> modules;
  return modules;
}

void* LoadPlayerModule(const std::string& fileName) {
  const std::string resolved =
      !fileName.empty() && fileName.front() != '/' ? ProgramFolder + fileName : fileName;
  // Keyed by the resolved name, so a relative name and its full path in the program folder share
  // one entry.
  auto& modules = LoadedPlayerModules();
  if (auto found = modules.find(resolved); found != modules.end()) return found->second;
  // RTLD_NOW reports unresolved symbols here instead of at a later call, RTLD_LOCAL keeps the
  // equally named exports of several modules apart, and RTLD_NODELETE keeps class data and code
  // mapped.
  void* handle = ::dlopen(resolved.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (handle == nullptr) {
    // Reading dlerror also clears it, so the text is fetched once and kept; it may be null.
    const char* reason = ::dlerror();
    throw Exception("Package " + fileName + " kann nicht geladen werden.\r\n" + (reason ? reason : ""));
  }
  modules.emplace(resolved, handle);
  // Reached only on the first load, since later requests return from the map above; a module is
  // not translated twice.
  if (IPtr<ILanguageAccess> access = GetLanguageAccess())
    if (access->GetCurrentLanguage() != ModulePlayerBaseLanguage)
      access->TranslateModule(ModuleHandleOfLibrary(handle));
  return handle;
}
}  // namespace

TSlideShowPlayer* TDummySlideShowPlayer::LoadPlayer() {
  void* handle = LoadPlayerModule(PlayerFilename());
  void* address = ::dlsym(handle, GetSlideShowPlayerClassExport);
  // dlsym also searches the module's dependencies: only its own export counts.
  if (address == nullptr || ModuleHandleOfAddress(address) != ModuleHandleOfLibrary(handle)) return nullptr;
  const TSlideShowPlayerClass* cls = reinterpret_cast<TGetSlideShowPlayerClassExport>(address)();
  return cls ? CreateAs<TSlideShowPlayer>(cls) : nullptr;
}

TSlideShowPlayer* CreateSlideShowPlayer(TSlideShow* show) {
  const TClass* cls = show && show->SlideShowProperties() ? show->SlideShowProperties()->PlayerClass : nullptr;
  if (cls == nullptr) return nullptr;
  if (!cls->InheritsFrom(ClassOf<TDummySlideShowPlayer>())) return CreateAs<TSlideShowPlayer>(cls);
  TOwnedObject<TDummySlideShowPlayer> dummy(CreateAs<TDummySlideShowPlayer>(cls));
  return dummy->LoadPlayer();
}
