/*
 * Settings object for the on-disk thumbnail cache, together with the lookup of its default folder.
 * A new object starts with a folder derived from the environment, and loading a stream replaces it
 * with the stored one. Registration puts one instance into the module's property list, and later
 * calls find that instance again.
 */
#include "views/settings/ThumbnailCachingProperties.h"

#include "framework/FilenameTools.h"
#include "framework/GlobalPaths.h"
#include "framework/Localizer.h"
#include "framework/OrvStream.h"
#include "framework/ProgramPropertiesUnit.h"

#include <cstdlib>
#include <exception>
#include <pwd.h>
#include <unistd.h>
#include <vector>

const char* const PropertiesThumbnailCachingEditorFrameName = "TPropertiesThumbnailCachingEditorFrame";

namespace {

// An absolute folder from the environment; relative values are ignored, as
// the XDG base-directory rules ask.
std::string EnvironmentFolder(const char* name) {
  const char* value = std::getenv(name);
  // An empty value has '\0' as its first character and is rejected here like a relative one.
  if (value == nullptr || value[0] != '/') return {};
  return value;
}

std::string CacheHome() {
  std::string folder = EnvironmentFolder("XDG_CACHE_HOME");
  if (!folder.empty()) return IncludeTrailingBackslash(folder);
  std::string home = EnvironmentFolder("HOME");
  if (home.empty()) {
    // sysconf gives -1 when there is no fixed limit; the buffer then gets 16384 bytes.
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? std::size_t(size) : 16384);
    passwd entry {};
    passwd* found = nullptr;
    // getpwuid_r returns 0 even for a user without an entry, so found must be checked too. pw_dir
    // points into buffer, hence the copy into home before the buffer goes.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr && found->pw_dir[0] == '/')
      home = found->pw_dir;
  }
  return home.empty() ? std::string() : IncludeTrailingBackslash(home) + ".cache/";
}

}  // namespace

std::string GetDefaultThumbnailCacheFolder() {
  const std::string cache = CacheHome();
  // Without this test the sub-path alone would remain, a relative folder under whatever directory
  // is current.
  if (cache.empty()) return {};
  IPtr<IApplicationInfo> info = FindApplicationInfo();
  const std::string subPath = info ? info->GetDataSubPath() : std::string("Vantora/Brisvue/");
  return cache + IncludeTrailingBackslash(subPath) + "Thumbs/";
}

TThumbnailCachingProperties::TThumbnailCachingProperties() : CacheFolder(GetDefaultThumbnailCacheFolder()) {}

void TThumbnailCachingProperties::GetEditorFrameClassNames(std::string& names) {
  Inherited::GetEditorFrameClassNames(names);
  // The names form one CR LF separated list, with no separator in front of the first.
  if (!names.empty()) names += "\r\n";
  names += PropertiesThumbnailCachingEditorFrameName;
}

bool TThumbnailCachingProperties::SaveToOrvStream(TOrvStream* stream) {
  try {
    if (!Inherited::SaveToOrvStream(stream)) return false;
    // LoadFromOrvStream reads in exactly this order; a field changed here must change there too.
    stream->BeginWriteSubChunk();
    stream->WriteBoolean(CachingActive);
    stream->WriteBuffer(&StorePerFolder, 1);
    stream->WriteString(CacheFolder);
    stream->EndWriteSubChunk();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool TThumbnailCachingProperties::LoadFromOrvStream(TOrvStream* stream) {
  try {
    if (!Inherited::LoadFromOrvStream(stream)) return false;
    stream->BeginReadSubChunk();
    CachingActive = stream->GetBoolean();
    stream->ReadBuffer(&StorePerFolder, 1);
    CacheFolder = stream->GetString();
    stream->EndReadSubChunk();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

TThumbnailCachingProperties* RegisterThumbnailCachingProperties() {
  TProgramProperties* list = ModuleProgramProperties();
  if (list == nullptr) return nullptr;
  // Makes repeated calls harmless: the first instance is returned, with its loaded values, instead
  // of a second being added.
  if (auto* found = list->FindByClass<TThumbnailCachingProperties>()) return found;
  return static_cast<TThumbnailCachingProperties*>(
      list->AddNew(ClassOf<TThumbnailCachingProperties>(), ClassOf<TThumbnailCachingProperties>(),
                   LoadResString(SGrundeinstellungen), true));
}
