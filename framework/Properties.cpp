/*
 * Builds saving, loading, copying and resetting of a settings object on the two virtual container
 * methods, SaveToOrvStream and LoadFromOrvStream. Registry and IStream calls narrow down to
 * SaveToStream or LoadFromStream, which wrap the plain stream and call the container method.
 * Assign runs both directions over one memory stream, and Clone and ResetToDefaults are Assign
 * with a newly created object on one side. Data must be read with the file type and version they
 * were written with, since descendants may branch on both. The remaining methods choose editor
 * frame classes and pass editing to a global handler.
 */
#include "framework/Properties.h"

#include "framework/OrvStreamWinTypes.h"
#include "framework/StreamWrapper.h"
#include "framework/vcl/ClassRegistry.h"
#include "framework/vcl/MemoryStream.h"
#include "framework/vcl/OwnedObject.h"
#include "platform/Registry.h"

#include <limits>

std::int32_t PropertiesCopyFileType = 1281;
std::int32_t PropertiesCopyFileVersion = 778;

TPropertiesEditHandler PropertiesEditHandler;

namespace {
// The header-less container stream through which a settings object sees a
// plain stream; descendants may branch on its file type and version.
TOwnedObject<TOrvStreamWinTypes> WrapStream(TStream* stream, std::int32_t fileType, std::int32_t fileVersion) {
  // The callers keep ownership of the stream, so it has to outlive the wrapper.
  TOwnedObject<TOrvStreamWinTypes> wrapper(NewObject<TOrvStreamWinTypes>(stream, omEmbedded));
  wrapper->SetFileType(fileType);
  wrapper->SetFileVersion(fileVersion);
  return wrapper;
}

// The lines of a CR LF (or LF) separated text, empty lines left out.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // The bound includes text.size(), where the last pass finds an empty line and drops it. For
  // "A\r\nB" the first pass cuts "A\r" to "A" and sets start to 3, the second takes "B" and sets
  // start to 5, past the size of 4, which ends the loop.
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}
}  // namespace

const TPropertyEditorFrameClass* TPropertyEditorFrameClassList::GetItem(int index) const {
  // The range test lets GetFirstEditorFrameClass ask an empty list for item 0 and get nullptr.
  if (index < 0 || index >= GetCount()) return nullptr;
  return FItems[static_cast<std::size_t>(index)];
}

void TProperties::Assign(TPersistent* source) {
  if (source == nullptr || !source->InheritsFrom(ClassOf<TProperties>())) return;
  TOwnedObject<TMemoryStream> memory(NewObject<TMemoryStream>());
  static_cast<TProperties*>(source)->SaveToStream(memory.get(), PropertiesCopyFileType, PropertiesCopyFileVersion);
  // Writing leaves the position behind the data; without the rewind the load would find nothing to
  // read.
  memory->Seek(0, soBeginning);
  LoadFromStream(memory.get(), PropertiesCopyFileType, PropertiesCopyFileVersion);
}

void TProperties::GetEditorFrameClassNames(std::string& names) { names.clear(); }

bool TProperties::SaveToOrvStream(TOrvStream* /*stream*/) { return true; }

bool TProperties::LoadFromOrvStream(TOrvStream* /*stream*/) { return true; }

bool TProperties::SaveToStream(TStream* stream, std::int32_t fileType, std::int32_t fileVersion) {
  TOwnedObject<TOrvStreamWinTypes> wrapper = WrapStream(stream, fileType, fileVersion);
  bool result = SaveToOrvStream(wrapper.get());
  // Reached only when the descendant did not raise; after an exception just the wrapper's
  // destructor runs.
  wrapper->Close();
  return result;
}

bool TProperties::SaveToIStream(IStream* stream, std::int32_t fileType, std::int32_t fileVersion) {
  // Presents the COM stream as a TStream, so a descendant that overrides SaveToStream changes this
  // path too.
  TOwnedObject<TIStreamWrapper> wrapper(NewObject<TIStreamWrapper>(stream));
  return SaveToStream(wrapper.get(), fileType, fileVersion);
}

bool TProperties::LoadFromStream(TStream* stream, std::int32_t fileType, std::int32_t fileVersion) {
  TOwnedObject<TOrvStreamWinTypes> wrapper = WrapStream(stream, fileType, fileVersion);
  // Reading starts where the stream stands, so callers rewind first, as Assign and
  // LoadFromRegistry do.
  return LoadFromOrvStream(wrapper.get());
}

bool TProperties::LoadFromIStream(IStream* stream, std::int32_t fileType, std::int32_t fileVersion) {
  TOwnedObject<TIStreamWrapper> wrapper(NewObject<TIStreamWrapper>(stream));
  return LoadFromStream(wrapper.get(), fileType, fileVersion);
}

bool TProperties::SaveToRegistry(TRegistry& registry, const std::string& valueName, std::int32_t fileType,
                                 std::int32_t fileVersion) {
  try {
    // The data are complete in memory before the registry is touched, so a failed save keeps the
    // value stored earlier.
    TOwnedObject<TMemoryStream> memory(NewObject<TMemoryStream>());
    if (!SaveToStream(memory.get(), fileType, fileVersion)) return false;
    // The size is passed on as an int: 2147483647 bytes still pass, one more is refused instead of
    // being cut by the cast.
    if (memory->GetSize() > std::numeric_limits<int>::max()) return false;
    registry.WriteBinaryData(valueName, memory->Memory(), static_cast<int>(memory->GetSize()));
    return true;
  } catch (...) {
    return false;
  }
}

bool TProperties::LoadFromRegistry(TRegistry& registry, const std::string& valueName, std::int32_t fileType,
                                   std::int32_t fileVersion) {
  try {
    // Only a negative size counts as missing. A value of 0 bytes goes on and gives the descendant
    // an empty stream.
    if (registry.GetDataSize(valueName) < 0) return false;
    // Raises for a value of another type.
    std::vector<std::uint8_t> data = registry.ReadBinaryData(valueName);
    TOwnedObject<TMemoryStream> memory(NewObject<TMemoryStream>());
    if (!data.empty()) memory->WriteBuffer(data.data(), static_cast<std::int64_t>(data.size()));
    memory->Seek(0, soBeginning);
    return LoadFromStream(memory.get(), fileType, fileVersion);
  } catch (...) {
    return false;
  }
}

TProperties* TProperties::Clone() {
  // Created from the runtime class, so a descendant is cloned as itself. Until release the local
  // owner frees the copy if Assign raises.
  TOwnedObject<TProperties> copy(CreateAs<TProperties>(ClassType()));
  copy->Assign(this);
  return copy.release();
}

// The defaults travel through Assign and therefore through the stream pair: a field that the
// descendant does not write keeps its current value.
void TProperties::ResetToDefaults() {
  TOwnedObject<TProperties> defaults(CreateAs<TProperties>(ClassType()));
  Assign(defaults.get());
}

TPropertyEditorFrameClassList TProperties::GetEditorFrameClasses() {
  TPropertyEditorFrameClassList direct = PropertiesClassType()->CreateEditorFrameClassList();
  if (direct.GetCount() > 0) return direct;
  TPropertyEditorFrameClassList result;
  std::string names;
  GetEditorFrameClassNames(names);
  // The order of the names is kept, and so decides which frame counts as the first.
  for (const std::string& name : SplitLines(names))
    // A class of that name that is no editor frame is skipped like an unknown name.
    if (auto* frameClass = dynamic_cast<const TPropertyEditorFrameClass*>(GetClass(name))) result.Add(frameClass);
  return result;
}

const TPropertyEditorFrameClass* TProperties::GetFirstEditorFrameClass() { return GetEditorFrameClasses().GetItem(0); }

void TProperties::GetEditorCaption(std::string& caption) {
  caption.clear();
  if (const TPropertyEditorFrameClass* frameClass = GetFirstEditorFrameClass()) caption = frameClass->GetFrameCaption();
}

bool TProperties::Edit(const std::string& caption, std::int32_t frameArgument, std::int32_t frameIndex,
                       bool stayOnTop) {
  // Calling an empty std::function would raise std::bad_function_call.
  if (!PropertiesEditHandler) return false;
  // The handler receives this object itself, so working on a clone and taking it over are left to
  // the handler.
  return PropertiesEditHandler(*this, caption, frameArgument, frameIndex, stayOnTop);
}

void TProperties::GetEditorFrameCaption(const TPropertyEditorFrameClass* frameClass, std::string& caption) {
  caption = frameClass ? frameClass->GetFrameCaption() : std::string();
}
