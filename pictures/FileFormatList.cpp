/*
 * Keeps two linked lists, one of picture classes and one of extensions, and passes changes on to
 * TPicture. Each extension entry points to its class entry, and the class entry counts the
 * extensions pointing to it; that count decides when a class leaves the list. Entries are held
 * through unique_ptr, so these raw pointers stay valid when the vectors grow or shift. Code that
 * adds or removes an extension must adjust the count in the same step.
 */
#include "pictures/FileFormatList.h"

#include "framework/vcl/InterfaceList.h"  // EListError
#include "framework/vcl/Picture.h"
#include "platform/StringConv.h"

#include <algorithm>

TFileFormatList::~TFileFormatList() { ClearAll(); }

// A new entry starts with a count of 0, so the caller must count its extension straight away. An
// empty common description leaves the existing one alone.
TClassEntry* TFileFormatList::ClassEntryFor(TGraphicClass graphicClass, const std::string& commonDescription) {
  const int index = IndexOfClass(graphicClass);
  TClassEntry* entry;
  if (index >= 0) {
    entry = FClasses[index].get();
  } else {
    FClasses.push_back(std::make_unique<TClassEntry>());
    entry = FClasses.back().get();
    entry->GraphicClass = graphicClass;
  }
  if (!commonDescription.empty()) entry->Description = commonDescription;
  return entry;
}

// The entry is destroyed when its count reaches 0, so callers must not use the pointer afterwards.
// TPicture is told first, while the entry can still name its class.
void TFileFormatList::Release(TClassEntry* entry, bool unregister) {
  if (--entry->ExtensionCount > 0) return;
  if (unregister) TPicture::UnregisterGraphicClass(entry->GraphicClass);
  std::erase_if(FClasses, [entry](const std::unique_ptr<TClassEntry>& c) { return c.get() == entry; });
}

void TFileFormatList::AddFormat(const std::string& extension, const std::string& commonDescription,
                                const std::string& individualDescription, TFormatKinds formatKinds, bool replace,
                                TGraphicClass graphicClass) {
  if (extension.empty()) return;
  if (graphicClass == nullptr || !graphicClass->InheritsFrom(ClassOf<TGraphic>()))
    throw EInvalidGraphic("Keine Grafikklasse für das Format " + extension);
  const int index = IndexOfExtension(extension);
  TExtensionEntry* entry;
  if (index < 0) {
    FExtensions.push_back(std::make_unique<TExtensionEntry>());
    entry = FExtensions.back().get();
    entry->Extension = extension;
    entry->Description = individualDescription;
    entry->FormatKinds = formatKinds;
    entry->ClassEntry = ClassEntryFor(graphicClass, commonDescription);
    ++entry->ClassEntry->ExtensionCount;
  } else {
    if (!replace) throw EInvalidGraphic("Das Format " + extension + " ist schon registriert.");
    entry = FExtensions[index].get();
    // When the extension already belongs to this class, the lists stay as they are and only the
    // TPicture registration below is repeated.
    if (entry->ClassEntry->GraphicClass != graphicClass) {
      // Remembered here because the next line redirects the entry, and the old class must still
      // give up its extension.
      TClassEntry* oldClass = entry->ClassEntry;
      entry->ClassEntry = ClassEntryFor(graphicClass, commonDescription);
      ++entry->ClassEntry->ExtensionCount;
      Release(oldClass, false);
    }
  }
  TPicture::RegisterFileFormat(
      extension, entry->Description.empty() ? entry->ClassEntry->Description : entry->Description, graphicClass);
}

void TFileFormatList::RemoveFormat(const std::string& extension, TGraphicClass graphicClass) {
  if (!extension.empty()) {
    // The extension alone decides: whichever class it is listed for loses it.
    const int index = IndexOfExtension(extension);
    if (index < 0) return;
    // Fetched before the erase, which destroys the extension entry holding the pointer.
    TClassEntry* classEntry = FExtensions[index]->ClassEntry;
    FExtensions.erase(FExtensions.begin() + index);
    Release(classEntry, true);
    return;
  }
  const int classIndex = IndexOfClass(graphicClass);
  // Removing a class that was never added is the caller's error.
  if (classIndex < 0) throw EListError("Listenindex überschreitet das Maximum (" + std::to_string(classIndex) + ")");
  TClassEntry* classEntry = FClasses[classIndex].get();
  // Runs backwards so that an erase shifts only entries already visited: with matches at 1 and 3,
  // 3 goes first and 1 keeps its place. It stops early once the count is 0.
  for (int i = ExtensionCount() - 1; i >= 0 && classEntry->ExtensionCount > 0; --i)
    if (FExtensions[i]->ClassEntry == classEntry) {
      FExtensions.erase(FExtensions.begin() + i);
      --classEntry->ExtensionCount;
    }
  // Copied out because the erase destroys the class entry.
  const TGraphicClass removed = classEntry->GraphicClass;
  FClasses.erase(FClasses.begin() + classIndex);
  TPicture::UnregisterGraphicClass(removed);
}

TGraphicClass TFileFormatList::GraphicClassFromExtension(std::string_view text) const {
  // "/tmp/x.tar.jpg" becomes ".jpg" and then "jpg". In "/a.b/photo" the last dot (2) lies before
  // the last slash (4), so it belongs to a folder and the result is nullptr. A text without a dot,
  // such as "jpg", is looked up as it stands.
  if (text.find('.') != std::string_view::npos) {
    const std::size_t dot = text.rfind('.');
    const std::size_t slash = text.rfind('/');
    text = (slash == std::string_view::npos || dot > slash) ? text.substr(dot) : std::string_view();
  }
  if (text.empty()) return nullptr;
  if (const std::size_t dot = text.find('.'); dot != std::string_view::npos) text.remove_prefix(dot + 1);
  const int index = IndexOfExtension(text);
  return index < 0 ? nullptr : FExtensions[index]->ClassEntry->GraphicClass;
}

int TFileFormatList::IndexOfExtension(std::string_view extension) const {
  if (extension.empty()) return -1;
  for (std::size_t i = 0; i < FExtensions.size(); ++i)
    if (SameText(FExtensions[i]->Extension, extension)) return static_cast<int>(i);
  return -1;
}

int TFileFormatList::IndexOfClass(TGraphicClass graphicClass) const {
  for (std::size_t i = 0; i < FClasses.size(); ++i)
    if (FClasses[i]->GraphicClass == graphicClass) return static_cast<int>(i);
  return -1;
}

void TFileFormatList::ClearAll() {
  // Done before clearing, since the entries supply the classes to unregister.
  for (const auto& entry : FClasses) TPicture::UnregisterGraphicClass(entry->GraphicClass);
  FClasses.clear();
  FExtensions.clear();
}
