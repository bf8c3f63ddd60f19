/*
 * Builds the names under which the program's clipboard formats are registered, and keeps a
 * process-wide table that turns format names into 16-bit identifiers and back.
 * ClipboardFormatRegistrationName picks the name, RegisterClipboardFormat files its MIME type and
 * answers the identifier, and GetClipboardFormatMimeType leads from there back to the MIME type.
 * The table is guarded by registryLock; the public arrays of names and identifiers are not, so
 * they must not be changed while another thread reads them.
 */
#include "framework/ClipboardFormats.h"

#include <algorithm>
#include <mutex>
#include <vector>

std::array<std::string, ProgramClipboardFormatCount> ClipboardFormatNames;
std::array<std::uint16_t, ProgramClipboardFormatCount> ClipboardFormatIds{};

namespace {
// 0x10000 - 0xC000 leaves 16384 entries: the highest index, 16383, gives 0xFFFF, which still fits
// the 16-bit identifier.
constexpr std::size_t kMaxRegisteredFormats = 0x10000 - kFirstRegisteredClipboardFormat;

std::mutex registryLock;
// Index i holds the MIME type of identifier kFirstRegisteredClipboardFormat + i.
std::vector<std::string> registeredMimeTypes;

constexpr std::array<const char*, ProgramClipboardFormatCount> programNames = {
    "BrowserSlideShowObjectList", "BrowserSlideShowObjectRefList", "Application.Handle",
    "BrowserSlideShowPointer",    "BrowserTreeControlNodeInfo",    "BrowserToolBoxPreset"};

// Used for a format whose entry in ClipboardFormatNames is empty; the order must follow
// TProgramClipboardFormat.
constexpr std::array<const char*, ProgramClipboardFormatCount> defaultNames = {
    "QeltSlideShowObjectList", "QeltSlideShowObjectRefList", "Application.Handle",
    "SlideShowPointer",        "QeltTreeControlNodeInfo",    "QeltToolBoxPreset"};
}  // namespace

void SetProgramClipboardFormatNames() {
  for (int i = 0; i < ProgramClipboardFormatCount; ++i) ClipboardFormatNames[i] = programNames[i];
}

void FinalizeClipboardFormats() {
  for (std::string& name : ClipboardFormatNames) name.clear();
}

bool IsPerInstanceClipboardFormat(TProgramClipboardFormat format) {
  return format == pcfSlideShowObjectRefList || format == pcfSlideShowPointer;
}

std::string ClipboardFormatRegistrationName(TProgramClipboardFormat format, std::uintptr_t applicationHandle) {
  const std::string& name = ClipboardFormatNames.at(format);
  std::string result = name.empty() ? std::string(defaultNames.at(format)) : name;
  // With no names set and handle 42, pcfSlideShowPointer gives "SlideShowPointer42".
  if (IsPerInstanceClipboardFormat(format)) result += std::to_string(applicationHandle);
  return result;
}

std::string ClipboardFormatMimeType(const std::string& Name) { return "application/x-brisvue-" + Name; }

std::uint16_t RegisterClipboardFormat(const std::string& Name) {
  if (Name.empty()) return 0;
  const std::string mimeType = ClipboardFormatMimeType(Name);
  const std::lock_guard<std::mutex> guard(registryLock);
  auto found = std::find(registeredMimeTypes.begin(), registeredMimeTypes.end(), mimeType);
  if (found == registeredMimeTypes.end()) {
    if (registeredMimeTypes.size() >= kMaxRegisteredFormats) return 0;
    // Entries are only ever appended: the identifier is the index plus 0xC000, so removing or
    // sorting entries would make identifiers already handed out stand for other types.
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
