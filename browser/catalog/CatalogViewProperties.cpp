/*
 * Stores the two catalog switches as two booleans behind the base class's data, reads them back in
 * the order they were written, and turns a stream exception into a false result.
 */
#include "browser/catalog/CatalogViewProperties.h"

#include "framework/OrvStream.h"

#include <exception>

const char* const CatalogViewPropertyEditorFrameName = "TCatalogViewPropertyEditorFrame";

void TCatalogViewProperties::GetEditorFrameClassNames(std::string& names) {
  Inherited::GetEditorFrameClassNames(names);
  // The separator goes in only after a name, so an empty base list gives no blank first line.
  if (!names.empty()) names += "\r\n";
  names += CatalogViewPropertyEditorFrameName;
}

bool TCatalogViewProperties::SaveToOrvStream(TOrvStream* stream) {
  try {
    if (!Inherited::SaveToOrvStream(stream)) return false;
    stream->WriteBoolean(ShowFilenames);
    stream->WriteBoolean(ShowHints);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool TCatalogViewProperties::LoadFromOrvStream(TOrvStream* stream) {
  try {
    if (!Inherited::LoadFromOrvStream(stream)) return false;
    ShowFilenames = stream->GetBoolean();
    ShowHints = stream->GetBoolean();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}
