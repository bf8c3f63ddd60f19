/*
 * Keeps a bounded list of visited folders, steps through it in both directions and stores it with
 * the other settings. AddFolder and the two stepping methods go through IndexOfFolder, so a folder
 * is found with or without its trailing separator. The stream carries the list as one text
 * followed by the maximum, in that order.
 */
#include "views/settings/RecentDirProperties.h"

#include "framework/FilenameTools.h"
#include "framework/Localizer.h"
#include "framework/OrvStream.h"
#include "framework/ProgramPropertiesUnit.h"

#include <exception>

const char* const PropertiesRecentDirEditorFrameName = "TPropertiesRecentDirEditorFrame";

TRecentDirProperties::TRecentDirProperties() : FFolders(NewObject<TStringList>()) {}

TRecentDirProperties::~TRecentDirProperties() = default;

void TRecentDirProperties::GetEditorFrameClassNames(std::string& names) {
  Inherited::GetEditorFrameClassNames(names);
  if (!names.empty()) names += "\r\n";
  names += PropertiesRecentDirEditorFrameName;
}

bool TRecentDirProperties::SaveToOrvStream(TOrvStream* stream) {
  try {
    if (!Inherited::SaveToOrvStream(stream)) return false;
    stream->BeginWriteSubChunk();
    stream->WriteString(FFolders->GetText());
    stream->WriteInteger(FMaxCount);
    stream->EndWriteSubChunk();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool TRecentDirProperties::LoadFromOrvStream(TOrvStream* stream) {
  try {
    if (!Inherited::LoadFromOrvStream(stream)) return false;
    stream->BeginReadSubChunk();
    // The stored text replaces the whole list at once; if reading the maximum then fails, the new
    // folders stay with the old maximum.
    FFolders->SetText(stream->GetString());
    FMaxCount = stream->GetInteger();
    stream->EndReadSubChunk();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

int TRecentDirProperties::IndexOfFolder(const std::string& folder) const {
  const std::string wanted = IncludeTrailingBackslash(folder);
  for (int i = 0; i < FFolders->GetCount(); ++i)
    if (FFolders->Get(i) == wanted) return i;
  return -1;
}

// A folder already listed keeps its place instead of moving to the end. With ten folders and a
// maximum of 10, the loop deletes index 0 once, and the addition makes ten again.
void TRecentDirProperties::AddFolder(const std::string& folder) {
  // The list is stored as lines: such a name would come back as two wrong
  // folders.
  if (folder.empty() || folder.find_first_of("\r\n") != std::string::npos || IndexOfFolder(folder) >= 0) return;
  // A list read longer than its maximum shrinks to it here too.
  while (FFolders->GetCount() > 0 && FFolders->GetCount() >= EffectiveMaxCount()) FFolders->Delete(0);
  FFolders->Add(IncludeTrailingBackslash(folder));
}

// One test covers both "not listed" (-1) and "first" (0). With "/a/" and "/b/" listed, "/b" gives
// "/a/", while "/a" comes back as passed, without a separator added.
std::string TRecentDirProperties::GetPreviousFolder(const std::string& folder) {
  const int index = IndexOfFolder(folder);
  return index > 0 ? FFolders->Get(index - 1) : folder;
}

std::string TRecentDirProperties::GetNextFolder(const std::string& folder) {
  const int index = IndexOfFolder(folder);
  // The test for index >= 0 is needed: -1 + 1 is 0, which would answer the first folder for an
  // unlisted one.
  return index >= 0 && index + 1 < FFolders->GetCount() ? FFolders->Get(index + 1) : folder;
}

void TRecentDirProperties::SetMaxCount(std::int32_t count) {
  FMaxCount = count;
  while (FFolders->GetCount() > EffectiveMaxCount()) FFolders->Delete(FFolders->GetCount() - 1);
}

TRecentDirProperties* RegisterRecentDirProperties() {
  TProgramProperties* list = ModuleProgramProperties();
  if (list == nullptr) return nullptr;
  if (auto* found = list->FindByClass<TRecentDirProperties>()) return found;
  return static_cast<TRecentDirProperties*>(list->AddNew(ClassOf<TRecentDirProperties>(),
                                                         ClassOf<TRecentDirProperties>(),
                                                         LoadResString(SGrundeinstellungen), true));
}
