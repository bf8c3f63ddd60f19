#pragma once
// The plug-in settings: the ignore list of plug-in files the user chose not
// to load, one file stamp per line (see TExternalPluginManager::MakeFileStamp).
// One of the program-wide settings; edited on the option page "Plugins".

#include "framework/Properties.h"
#include "framework/vcl/StringList.h"

#include <string>

class TExternalPluginManager;

class TExternalPluginProperties : public TProperties {
  BV_CLASS(TExternalPluginProperties, TProperties)
public:
  TExternalPluginProperties() = default;

  // "TExternalPluginPropertiesEditorFrame".
  void GetEditorFrameClassNames(std::string& names) override;
  // One sub-chunk with one string: the lines joined by CR LF.
  bool SaveToOrvStream(TOrvStream* stream) override;
  bool LoadFromOrvStream(TOrvStream* stream) override;

  // Cleans the manager's ignore list and takes over its lines.
  virtual void ReadFromManager(TExternalPluginManager& manager);

  TStringList Lines;
};

// The editor frame class TExternalPluginProperties names.
extern const char* const ExternalPluginPropertiesEditorFrameName;  // "TExternalPluginPropertiesEditorFrame"
