/*
 * Looks up translated texts by name in a table made for one data file. Lines come from files into
 * FSource, LoadSection builds FTable either from a file directly or from one section of FSource,
 * and Translate reads FTable. The table holds its own lines, so replacing the source through
 * LoadSource does not change a table already made. File language variants are found through the
 * program-wide language access. Failed loads are reported as False, and Translate then falls back
 * to the default text.
 */
#include "framework/SimpleTranslation.h"

#include "framework/FilenameTools.h"
#include "framework/LanguageAccess.h"
#include "framework/LanguageTextFile.h"

namespace {

TSimpleTranslation* simpleTranslation = nullptr;

// The language variant of a file through the program-wide language access;
// "" when there is none (or no language access).
std::string findLanguageFile(const std::string& fileName, bool inLanguageFolder) {
  std::string result;
  if (IPtr<ILanguageAccess> access = GetLanguageAccess())
    access->FindLanguageFile(fileName, inLanguageFolder, result, false);
  return result;
}

std::unique_ptr<TStringList> readLines(const std::string& fileName) {
  // An Exception raised while reading becomes nil here, which lets the callers treat an unreadable
  // file as a plain False.
  try {
    auto lines = std::make_unique<TStringList>();
    lines->SetText(ReadLanguageTextFile(fileName));
    return lines;
  } catch (const Exception&) {
    return nullptr;
  }
}

}  // namespace

void TSimpleTranslation::Lookup(TStrings* table, const std::string& name, const std::string& defaultValue,
                                std::string& value) {
  value = table ? table->GetValue(name) : std::string();
  if (value.empty()) value = defaultValue;
}

void TSimpleTranslation::RemoveContext(const std::string& line, std::string& result) {
  const std::size_t equals = line.find('=');
  const std::size_t comma = line.find(',');
  // A missing comma is npos, the largest value, so this one comparison also covers it. In
  // "Title=a,b" the comma lies after the equals sign and belongs to the value.
  if (equals == std::string::npos || comma >= equals) {
    result = line;
    return;
  }
  result = line.substr(0, comma) + line.substr(equals);
}

void TSimpleTranslation::SplitLine(const std::string& line, std::string& name, std::string& context,
                                   std::string& value) {
  name.clear();
  context.clear();
  value.clear();
  const std::size_t equals = line.find('=');
  if (equals == std::string::npos) {
    name = line;
    return;
  }
  const std::size_t comma = line.find(',');
  // "Title,Menu=Datei" has its comma at 5 and its equals sign at 10, so the context is the 10 - 5
  // - 1 = 4 characters "Menu". A line without an equals sign has already returned, comma and all,
  // as the name.
  if (comma < equals) {
    name = line.substr(0, comma);
    context = line.substr(comma + 1, equals - comma - 1);
  } else {
    name = line.substr(0, equals);
  }
  value = line.substr(equals + 1);
}

void TSimpleTranslation::SetSource(TStringList* list, bool copyIt) {
  // The table goes as well, so no texts from the old source remain in use; LoadSection has to be
  // called again.
  FTable.reset();
  FSource.reset();
  if (!copyIt) {
    FSource.reset(list);
  } else if (list) {
    FSource = std::make_unique<TStringList>();
    FSource->Assign(list);
  }
}

bool TSimpleTranslation::LoadSection(const std::string& fileName, bool useLanguageFile, bool stripContexts,
                                     bool direct) {
  // Dropped before anything can fail, so after a False result Translate answers with defaults and
  // not with the previous file's texts.
  FTable.reset();
  if (direct) {
    const std::string file =
        useLanguageFile ? findLanguageFile(fileName, false) : FileExistsNoDir(fileName) ? fileName : std::string();
    if (!file.empty()) {
      FTable = readLines(file);
      // A file that was found but cannot be read ends the call; only a file that was not found
      // falls through to the source.
      if (!FTable) return false;
      FTable->SetSorted(true);
      return true;
    }
  }

  if (!FSource) return false;
  // The folder is ignored: "data/Preset.txt" looks for the line "[Preset.txt]".
  const int start = FSource->IndexOf('[' + ExtractFileName(fileName) + ']');
  if (start < 0) return false;
  auto table = std::make_unique<TStringList>();
  for (int i = start + 1; i < FSource->GetCount(); ++i) {
    std::string line = FSource->Get(i);
    if (line.starts_with('[')) break;
    if (line.empty()) continue;
    // Lookup compares all the text before the equals sign, so a line that keeps its context is
    // found as "Title,Menu" and not as "Title".
    if (stripContexts) RemoveContext(std::string(line), line);
    table->Add(line);
  }
  if (table->GetCount() == 0) return false;
  FTable = std::move(table);
  return true;
}

std::unique_ptr<TStringList> TSimpleTranslation::ReadSourceFile(const std::string& fileName, bool useLanguageFile,
                                                                bool inLanguageFolder) {
  const std::string file = useLanguageFile ? findLanguageFile(fileName, inLanguageFolder)
                           : FileExistsNoDir(fileName) ? fileName
                                                       : std::string();
  return file.empty() ? nullptr : readLines(file);
}

bool TSimpleTranslation::LoadSource(const std::string& fileName, bool useLanguageFile, bool inLanguageFolder) {
  // The old source is replaced even when reading fails, unlike in AppendSource.
  FSource = ReadSourceFile(fileName, useLanguageFile, inLanguageFolder);
  return FSource != nullptr;
}

bool TSimpleTranslation::AppendSource(const std::string& fileName, bool inLanguageFolder, bool useLanguageFile) {
  // The two flags change places here: AppendSource takes inLanguageFolder first, ReadSourceFile
  // takes useLanguageFile first. Both are bool, so the compiler would not notice a mix-up.
  std::unique_ptr<TStringList> lines = ReadSourceFile(fileName, useLanguageFile, inLanguageFolder);
  if (!lines) return false;
  if (!FSource) FSource = std::make_unique<TStringList>();
  // Lines are added at the end without merging sections. If both files have the same section,
  // LoadSection finds the earlier one, and lines before the first header of the new file join the
  // last section already present.
  FSource->AddStrings(lines.get());
  return true;
}

void TSimpleTranslation::Translate(const std::string& name, const std::string& defaultValue, std::string& value) {
  if (FTable)
    Lookup(FTable.get(), name, defaultValue, value);
  else
    value = defaultValue;
}

TSimpleTranslation* GetSimpleTranslation() { return simpleTranslation; }

void InitializeSimpleTranslation() {
  // A repeated call keeps the existing object together with its source and table.
  if (!simpleTranslation) simpleTranslation = NewObject<TSimpleTranslation>();
}

void FinalizeSimpleTranslation() {
  FreeAndNil(simpleTranslation);
  SetLanguageAccess(nullptr);
}
