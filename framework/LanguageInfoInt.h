#pragma once
// What the application says about languages at start and in the options.

#include "framework/vcl/Interface.h"

#include <cstdint>
#include <string>

struct ILanguageInfo : IInterface {
  BV_GUID(ILanguageInfo, "{DC6A5D48-6D8E-4C5B-A8D5-E2A6C851A7F6}")
  // The language to start with: 0 none given, -1 ask the system.
  virtual std::int32_t GetDefaultLanguage() = 0;
  // Whether the language can be chosen at all.
  virtual bool UseLanguages() = 0;
  virtual std::string GetLanguageSelectionPrompt() = 0;
  // Where further languages can be downloaded; empty hides the offer.
  virtual std::string GetLanguageDownloadAddress() = 0;
  // Whether the choice is offered at start and further languages in the options.
  virtual bool AskLanguageAtFirstStart() = 0;
};
