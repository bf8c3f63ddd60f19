#pragma once
// A small translation table for texts from the program's own data files
// (tool-box presets, menu texts, layout titles).
//
// A translation file holds sections, each opened by a line "[name]" and
// holding lines "name=value" or "name,context=value"; a language variant of a
// single file ("Preset.txt.ENU") may also hold such lines without sections.
// The program-wide object is made by InitializeSimpleTranslation; at start
// the language set-up loads "translation.<code>" from the language folder
// into it as the source of the sections.

#include "framework/vcl/Object.h"
#include "framework/vcl/StringList.h"

#include <memory>
#include <string>

class TSimpleTranslation : public TObject {
  BV_CLASS(TSimpleTranslation, TObject)
public:
  TSimpleTranslation() = default;

  // value := the value of table's first line whose name (the text before the
  // first "=", compared without regard to case) is name; defaultValue when
  // that value is empty or there is no such line.
  virtual void Lookup(TStrings* table, const std::string& name, const std::string& defaultValue,
                      std::string& value);
  // "Title,Menu=Datei" → "Title=Datei": a "," before the first "=" starts a
  // context that is cut out up to that "="; any other line stays as it is.
  static void RemoveContext(const std::string& line, std::string& result);
  // No "=": name := line. A "," before the first "=": name, context and the
  // value after that "=". Otherwise name and value around the first "=".
  // The parts a line does not have are set empty.
  virtual void SplitLine(const std::string& line, std::string& name, std::string& context, std::string& value);
  // Drops table and source. With copyIt the source becomes a copy of list
  // (nil: no source); otherwise list itself, owned from then on.
  virtual void SetSource(TStringList* list, bool copyIt);
  // Makes the table of one file. direct: the table is the lines of the
  // file's language variant beside it ("Preset.txt.ENU", with
  // useLanguageFile) or of the file itself, sorted; False when it cannot be
  // read. Otherwise, or when there is no such file: the non-empty lines of
  // the source's section "[<file name without folder>]" up to the next line
  // starting with "[", without their contexts when stripContexts. False
  // without a source, without the section or when the section has no line.
  virtual bool LoadSection(const std::string& fileName, bool useLanguageFile, bool stripContexts, bool direct);
  // The source := the lines of the file's language variant (in the language
  // folder when inLanguageFolder; code after the extension) with
  // useLanguageFile, else of the file itself. False and no source when there
  // is no such file or it cannot be read.
  virtual bool LoadSource(const std::string& fileName, bool useLanguageFile, bool inLanguageFolder);
  // Reads a file as LoadSource does and appends its lines to the source
  // (making one when there is none); the source is left alone on failure.
  virtual bool AppendSource(const std::string& fileName, bool inLanguageFolder, bool useLanguageFile);

  // Lookup in the table; defaultValue when there is no table.
  void Translate(const std::string& name, const std::string& defaultValue, std::string& value);

  // nil when there is none.
  TStringList* GetTable() const { return FTable.get(); }
  TStringList* GetSource() const { return FSource.get(); }

private:
  // The lines of the file LoadSource and AppendSource read; nil when there is
  // none or it cannot be read.
  std::unique_ptr<TStringList> ReadSourceFile(const std::string& fileName, bool useLanguageFile,
                                              bool inLanguageFolder);

  std::unique_ptr<TStringList> FTable;
  std::unique_ptr<TStringList> FSource;
};

// The program-wide object; nil before InitializeSimpleTranslation and after
// FinalizeSimpleTranslation.
TSimpleTranslation* GetSimpleTranslation();

void InitializeSimpleTranslation();
// Frees the program-wide object and clears the language-access holder.
void FinalizeSimpleTranslation();
