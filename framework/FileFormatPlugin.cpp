/*
 * Derives dialog filters, masks, the default extension and the extension test from one source, the
 * extension list of the object's class. Each query gets a new list through FileFormatClassType(),
 * whose GetExtensions passes the class reference on to the static function of the concrete class.
 * A format that supplies its own list thereby changes all these answers together.
 */
#include "framework/FileFormatPlugin.h"

#include "framework/vcl/ClassRegistry.h"
#include "platform/StringConv.h"

std::unique_ptr<TStringList> TFileFormatPlugin::GetExtensions(const TFileFormatPluginClass*) {
  return std::unique_ptr<TStringList>(NewObject<TStringList>());
}

std::string TFileFormatPlugin::FormatDescription(const TFileFormatPluginClass*) { return {}; }

// Only the masks are put in lower case. The description "JPEG" with the extensions "JPG" and
// "jpeg" gives "JPEG (*.jpg;*.jpeg)|*.jpg;*.jpeg".
std::string TFileFormatPlugin::GetFilter() const {
  const std::string masks = LowerCase(GetFilterMasks());
  return FileFormatClassType()->PluginDescription() + " (" + masks + ")|" + masks;
}

std::string TFileFormatPlugin::GetFilterMasks() const {
  std::unique_ptr<TStringList> extensions = FileFormatClassType()->GetExtensions();
  std::string masks;
  for (int i = 0; i < extensions->Count(); ++i) {
    if (i > 0) masks += ';';
    masks += "*." + extensions->Get(i);
  }
  return masks;
}

bool TFileFormatPlugin::SupportsExtension(std::string_view ext) const {
  std::unique_ptr<TStringList> extensions = FileFormatClassType()->GetExtensions();
  for (int i = 0; i < extensions->Count(); ++i) {
    const std::string known = extensions->Get(i);
    // One leading dot is dropped at most: ".JPG" matches "jpg", "..jpg" does not. The test for
    // empty text guards front().
    if (SameText(ext, known) || (!ext.empty() && ext.front() == '.' && SameText(ext.substr(1), known))) return true;
  }
  return false;
}

std::string TFileFormatPlugin::GetDefaultExtension() const {
  std::unique_ptr<TStringList> extensions = FileFormatClassType()->GetExtensions();
  return extensions->Count() > 0 ? extensions->Get(0) : std::string();
}

void TPicFormatPlugin::DoProgress() {
  if (OnProgress) OnProgress(this);
}
