/*
 * Keeps a folder entry's path and caption in step with the document: copied from another folder
 * object, stored in a sub-chunk behind the base data and read back in the same order. The display
 * name falls back to the path's last element. Registration puts the base folder class in before
 * the root class derived from it.
 */
#include "slideshow/FolderSlideShowObject.h"

#include "framework/Plugins.h"

std::string FolderNameOfPath(const std::string& path) {
  std::string name = path;
  // "C:\Photos\Trip\" loses its last separator and gives "Trip"; "/" alone gives an empty name.
  if (!name.empty() && (name.back() == '/' || name.back() == '\\')) name.pop_back();
  const std::size_t separator = name.find_last_of("/\\");
  return separator == std::string::npos ? name : name.substr(separator + 1);
}

void TFolderSlideShowObject::AssignBase(TSlideShowObject* source) {
  Inherited::AssignBase(source);
  // A source of another class has no path or caption, so this object's own stay.
  if (!source->InheritsFrom(ClassOf<TFolderSlideShowObject>())) return;
  const auto* folder = static_cast<TFolderSlideShowObject*>(source);
  FolderPath = folder->FolderPath;
  FolderCaption = folder->FolderCaption;
}

std::string TFolderSlideShowObject::GetDisplayName() {
  return FolderCaption.empty() ? FolderNameOfPath(FolderPath) : FolderCaption;
}

bool TFolderSlideShowObject::WriteData(TOrvStreamWinTypes* stream) {
  const bool result = Inherited::WriteData(stream);
  try {
    stream->BeginWriteSubChunk();
    stream->WriteString(FolderPath);
    stream->WriteString(FolderCaption);
    stream->EndWriteSubChunk();
    return result;
  } catch (...) {
    return false;
  }
}

bool TFolderSlideShowObject::ReadData(TOrvStreamWinTypes* stream) {
  if (!Inherited::ReadData(stream)) return false;
  try {
    stream->BeginReadSubChunk();
    // Both strings go into locals first, so a failed read leaves the old path and caption.
    std::string path = stream->GetString();
    std::string caption = stream->GetString();
    stream->EndReadSubChunk();
    FolderPath = std::move(path);
    FolderCaption = std::move(caption);
    return true;
  } catch (...) {
    return false;
  }
}

void RegisterFolderSlideShowObjectClasses() {
  PluginRegistry->RegisterPlugin(ClassOf<TFolderSlideShowObject>());
  PluginRegistry->RegisterPlugin(ClassOf<TRootFolderSlideShowObject>());
}

void UnregisterFolderSlideShowObjectClasses() {
  // Does nothing once the registry is gone.
  if (PluginRegistry == nullptr) return;
  PluginRegistry->UnregisterPlugin(ClassOf<TRootFolderSlideShowObject>());
  PluginRegistry->UnregisterPlugin(ClassOf<TFolderSlideShowObject>());
}
