#pragma once
// The user interface's language as a setting: which language the program
// speaks and whether the start offers the language choice. The start-up
// reads the registered instance; the option page "Sprache" edits it.

#include "framework/Properties.h"

#include <cstdint>
#include <string>

class TLanguageProperties : public TProperties {
  BV_CLASS(TLanguageProperties, TProperties)
public:
  TLanguageProperties() = default;

  // The base's frame names, then "TLanguagePropertyEditorFrame" on a line of
  // its own, but only when the language access exists and knows more than
  // one language and, when the application's language information is set,
  // that information lets languages be chosen.
  void GetEditorFrameClassNames(std::string& names) override;
  // After the base's data one sub-chunk: LanguageId (4 bytes), then
  // ShowLanguageDialog (1 byte). False after a stream error; a failed read
  // keeps what it had read.
  bool SaveToOrvStream(TOrvStream* stream) override;
  bool LoadFromOrvStream(TOrvStream* stream) override;

  // Hands LanguageId to the language access, which switches the translation
  // and asks the user to restart. Nothing without a language access.
  virtual void Apply();

  // The Windows language id of the user interface (7: German).
  std::uint32_t LanguageId = 7;
  // Offer the language choice at start.
  bool ShowLanguageDialog = true;
};

extern const char* const LanguagePropertyEditorFrameName;  // "TLanguagePropertyEditorFrame"

// The unit's instance (owned by the unit); nil outside start-up and shut-down.
TLanguageProperties* GetLanguageProperties();
// Adds the unit's instance to the program-wide list (not owned by it) under
// "Grundeinstellungen"; once. The start-up needs it before it loads the
// settings, so the unit's initialization adds it at once when the list
// exists, else after initialization.
void RegisterLanguageProperties();
void InitializeLanguageProperties();
// Takes the instance out of the program-wide list and frees it.
void FinalizeLanguageProperties();
