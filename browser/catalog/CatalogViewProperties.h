#pragma once
// The two switches every catalog view reads: whether cells show file names
// and whether the catalog shows hints. One program-wide instance, kept by
// the catalog view's unit (GetCatalogViewProperties).

#include "framework/Properties.h"

#include <string>

class TCatalogViewProperties : public TProperties {
  BV_CLASS(TCatalogViewProperties, TProperties)
public:
  TCatalogViewProperties() = default;

  // The base's frame names, then "TCatalogViewPropertyEditorFrame" (no frame
  // class of that name exists, so the settings have no page).
  void GetEditorFrameClassNames(std::string& names) override;
  // After the base's data: ShowFilenames and ShowHints, one byte each. False
  // when the base fails or the stream does; a field read before a failure
  // keeps its new value.
  bool SaveToOrvStream(TOrvStream* stream) override;
  bool LoadFromOrvStream(TOrvStream* stream) override;

  bool ShowFilenames = true;
  bool ShowHints = false;
};

extern const char* const CatalogViewPropertyEditorFrameName;  // "TCatalogViewPropertyEditorFrame"
