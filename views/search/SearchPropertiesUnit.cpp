/*
 * Keeps the search settings as one object in the program-wide list, stores them in a stream and
 * maintains the history of inputs. InitializeSearchProperties registers the class and sees to it
 * that the instance exists; GetSearchProperties then finds it by class. The history is held as one
 * text and split into lines only while it is read or changed, so SearchHistory stays the single
 * copy.
 */
#include "views/search/SearchPropertiesUnit.h"

#include "framework/FilenameTools.h"
#include "framework/OrvStream.h"
#include "framework/ProgramPropertiesUnit.h"
#include "framework/Tools.h"
#include "framework/vcl/ClassRegistry.h"
#include "framework/vcl/OwnedObject.h"
#include "framework/vcl/StringList.h"

#include <exception>

TSearchProperties::TSearchProperties() : SearchFolder(IncludeTrailingBackslash(GetPersonalFolder())) {}

bool TSearchProperties::SaveToOrvStream(TOrvStream* stream) {
  try {
    if (!Inherited::SaveToOrvStream(stream)) return false;
    stream->BeginWriteSubChunk();
    stream->WriteByte(SearchFields);
    stream->WriteByte(SearchOptions);
    stream->WriteByte(SearchScope);
    stream->WriteString(SearchFolder);
    stream->WriteString(SearchFileList);
    stream->WriteString(SearchText);
    stream->WriteString(SearchHistory);
    stream->EndWriteSubChunk();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool TSearchProperties::LoadFromOrvStream(TOrvStream* stream) {
  // Emptied before the base reads, so that even a read that fails there leaves no strings of
  // earlier settings; the three bytes keep their values until they are read.
  SearchFolder.clear();
  SearchFileList.clear();
  SearchText.clear();
  SearchHistory.clear();
  try {
    if (!Inherited::LoadFromOrvStream(stream)) return false;
    stream->BeginReadSubChunk();
    SearchFields = stream->GetByte();
    SearchOptions = stream->GetByte();
    SearchScope = stream->GetByte();
    SearchFolder = stream->GetString();
    SearchFileList = stream->GetString();
    SearchText = stream->GetString();
    SearchHistory = stream->GetString();
    stream->EndReadSubChunk();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

std::vector<std::string> TSearchProperties::GetHistoryLines() const {
  TOwnedObject<TStringList> lines(NewObject<TStringList>());
  lines->SetText(SearchHistory);
  std::vector<std::string> result;
  for (int i = 0; i < lines->GetCount(); ++i) result.push_back(lines->Get(i));
  return result;
}

void TSearchProperties::AddToHistory(const std::string& input) {
  TOwnedObject<TStringList> lines(NewObject<TStringList>());
  lines->SetText(SearchHistory);
  // TStringList::IndexOf ignores letter case; the history keeps "Katze" and
  // "katze" apart.
  for (int i = 0; i < lines->GetCount(); ++i) {
    if (lines->Get(i) == input) {
      // One removal is enough for entries made here, since no call adds a second equal one: "b",
      // "a" with input "a" becomes "a", "b".
      lines->Delete(i);
      break;
    }
  }
  // Inserted before the trimming: with 100 entries and a new input the list grows to 101, and the
  // oldest goes.
  lines->Insert(0, input);
  while (lines->GetCount() > MaxSearchHistory) lines->Delete(lines->GetCount() - 1);
  SearchHistory = lines->GetText();
}

TSearchProperties* GetSearchProperties() {
  TProgramProperties* list = ModuleProgramProperties();
  return list == nullptr ? nullptr : list->FindByClass<TSearchProperties>();
}

void InitializeSearchProperties() {
  RegisterClass(ClassOf<TSearchProperties>());
  TProgramProperties* list = ModuleProgramProperties();
  // An instance already in the list stays as it is.
  if (list != nullptr && list->FindByClass(ClassOf<TSearchProperties>()) == nullptr)
    list->AddNew(ClassOf<TSearchProperties>(), ClassOf<TSearchProperties>(), std::string(), true);
}

void FinalizeSearchProperties() { UnRegisterClass(ClassOf<TSearchProperties>()); }
