#include "framework/ui/ClipboardFormatRegistration.h"

#include "framework/ClipboardFormats.h"

#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <vector>

namespace {

constexpr std::size_t kMaxRegisteredFormats = 0x10000 - kFirstRegisteredClipboardFormat;

std::mutex registryLock;
// Index i holds the MIME type of identifier kFirstRegisteredClipboardFormat + i.
std::vector<std::string> registeredMimeTypes;

}  // namespace

std::string ClipboardFormatMimeType(const std::string& Name) { return "application/x-brisvue-" + Name; }

std::uint16_t RegisterClipboardFormat(const std::string& Name) {
  if (Name.empty()) return 0;
  const std::string mimeType = ClipboardFormatMimeType(Name);
  const std::lock_guard<std::mutex> guard(registryLock);
  auto found = std::find(registeredMimeTypes.begin(), registeredMimeTypes.end(), mimeType);
  if (found == registeredMimeTypes.end()) {
    if (registeredMimeTypes.size() >= kMaxRegisteredFormats) return 0;
    found = registeredMimeTypes.insert(registeredMimeTypes.end(), mimeType);
  }
  return static_cast<std::uint16_t>(kFirstRegisteredClipboardFormat + (found - registeredMimeTypes.begin()));
}

std::string GetClipboardFormatMimeType(std::uint16_t Format) {
  const std::lock_guard<std::mutex> guard(registryLock);
  if (Format < kFirstRegisteredClipboardFormat) return {};
  const std::size_t index = Format - kFirstRegisteredClipboardFormat;
  return index < registeredMimeTypes.size() ? registeredMimeTypes[index] : std::string();
}

void RegisterClipboardFormats() {
  // The process id tells running instances apart as the application
  // window's handle did.
  const auto instance = static_cast<std::uintptr_t>(getpid());
  for (int i = 0; i < ProgramClipboardFormatCount; ++i) {
    const auto format = static_cast<TProgramClipboardFormat>(i);
    ClipboardFormatIds[i] = RegisterClipboardFormat(ClipboardFormatRegistrationName(format, instance));
  }
}
