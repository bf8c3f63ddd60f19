#pragma once
// The simple slideshow the browser plays from the pictures of a folder.

#include "framework/Properties.h"

#include <cstdint>
#include <string>

class TMontraProperties : public TProperties {
  BV_CLASS(TMontraProperties, TProperties)
public:
  TMontraProperties() = default;

  // The base's frame names, then "TPropertiesMontraEditorFrame".
  void GetEditorFrameClassNames(std::string& names) override;
  // One sub-chunk: Interval, StartPaused, UseTransitions, ShowFileNames.
  bool SaveToOrvStream(TOrvStream* stream) override;
  bool LoadFromOrvStream(TOrvStream* stream) override;

  // Seconds between pictures.
  std::int32_t Interval = 5;
  bool StartPaused = false;
  bool UseTransitions = true;
  bool ShowFileNames = false;
};

extern const char* const PropertiesMontraEditorFrameName;  // "TPropertiesMontraEditorFrame"

// The program-wide list's instance, added under "Grundeinstellungen" (owned
// by the list) when there is none; the browser application calls it.
TMontraProperties* RegisterMontraProperties();
