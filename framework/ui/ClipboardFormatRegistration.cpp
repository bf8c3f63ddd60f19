#include "framework/ui/ClipboardFormatRegistration.h"

#include <unistd.h>

void RegisterClipboardFormats() {
  // The process id tells running instances apart as the application
  // window's handle did.
  const auto instance = static_cast<std::uintptr_t>(getpid());
  for (int i = 0; i < ProgramClipboardFormatCount; ++i) {
    const auto format = static_cast<TProgramClipboardFormat>(i);
    ClipboardFormatIds[i] = RegisterClipboardFormat(ClipboardFormatRegistrationName(format, instance));
  }
}
