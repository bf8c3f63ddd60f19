#include "framework/ClipboardFormats.h"

std::array<std::string, ProgramClipboardFormatCount> ClipboardFormatNames;
std::array<std::uint16_t, ProgramClipboardFormatCount> ClipboardFormatIds{};

namespace {
constexpr std::array<const char*, ProgramClipboardFormatCount> programNames = {
    "BrowserSlideShowObjectList", "BrowserSlideShowObjectRefList", "Application.Handle",
    "BrowserSlideShowPointer",    "BrowserTreeControlNodeInfo",    "BrowserToolBoxPreset"};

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
  if (IsPerInstanceClipboardFormat(format)) result += std::to_string(applicationHandle);
  return result;
}
