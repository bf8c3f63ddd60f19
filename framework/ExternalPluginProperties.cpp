/*
 * Keeps the plug-in ignore list as settings: it goes to the stream as one string in a sub-chunk
 * behind the inherited data, comes back the same way, and is refreshed from the plug-in manager.
 * Saving and loading mirror each other, so a change to the order of the parts has to be made in
 * both.
 */
#include "framework/ExternalPluginProperties.h"

#include "framework/ExternalPluginManager.h"
#include "framework/OrvStream.h"

const char* const ExternalPluginPropertiesEditorFrameName = "TExternalPluginPropertiesEditorFrame";

namespace {
// No break follows the last line: "a" and "b" give "a\r\nb", and an empty list gives "".
std::string JoinLines(TStrings& lines) {
  std::string text;
  for (int i = 0; i < lines.GetCount(); ++i) {
    if (i > 0) text += "\r\n";
    text += lines.Get(i);
  }
  return text;
}
}  // namespace

void TExternalPluginProperties::GetEditorFrameClassNames(std::string& names) {
  names = ExternalPluginPropertiesEditorFrameName;
}

bool TExternalPluginProperties::SaveToOrvStream(TOrvStream* stream) {
  bool result = TProperties::SaveToOrvStream(stream);
  stream->BeginWriteSubChunk();
  stream->WriteString(JoinLines(Lines));
  stream->EndWriteSubChunk();
  return result;
}

bool TExternalPluginProperties::LoadFromOrvStream(TOrvStream* stream) {
  // Only the inherited part decides the answer; the sub-chunk is read even when that part reports
  // False.
  bool result = TProperties::LoadFromOrvStream(stream);
  stream->BeginReadSubChunk();
  Lines.SetText(stream->GetString());
  stream->EndReadSubChunk();
  return result;
}

void TExternalPluginProperties::ReadFromManager(TExternalPluginManager& manager) {
  manager.CleanIgnoreList();
  Lines.Assign(&manager.IgnoreList);
}
