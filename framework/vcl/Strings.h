#pragma once
// The platform's string list, abstract: UTF-8 lines, each with an associated
// object (not owned), and everything a list of lines can do with text - the
// whole text, name=value lines, delimited text, text files. Descendants keep
// the lines (TStringList).
//
// Comparisons go through CompareStrings: here without regard to case, by the
// fixed folding of AnsiCompareText, so no lookup depends on the user's locale.

#include "framework/vcl/Persistent.h"

#include <string>

class EStringListError : public Exception {
public:
  using Exception::Exception;
};

class TStrings : public TPersistent {
  BV_CLASS(TStrings, TPersistent)
public:
  // The lines and their objects; out-of-range indexes raise EStringListError.
  virtual std::string Get(int index) = 0;
  // Replaces the text of a line and keeps its object.
  virtual void Put(int index, const std::string& text);
  virtual TObject* GetObject(int index);
  virtual void PutObject(int index, TObject* object);
  virtual int GetCount() = 0;
  int Count() { return GetCount(); }

  // Answer the index of the new line.
  virtual int Add(const std::string& text);
  virtual int AddObject(const std::string& text, TObject* object);
  virtual void Insert(int index, const std::string& text) = 0;
  virtual void InsertObject(int index, const std::string& text, TObject* object);
  virtual void Delete(int index) = 0;
  virtual void Clear() = 0;
  virtual void Exchange(int index1, int index2);
  // Moves a line with its object so that it ends up at newIndex.
  virtual void Move(int curIndex, int newIndex);
  // Appends every line of strings with its object (strings may be this list).
  void AddStrings(TStrings* strings);
  // From another TStrings: its lines and objects replace these.
  void Assign(TPersistent* source) override;

  // The lowest index of an equal line, -1 when there is none.
  virtual int IndexOf(const std::string& text);
  int IndexOfObject(TObject* object);

  // Every line followed by CR LF, so that any list (a last empty line
  // included) comes back the same through SetText.
  virtual std::string GetText();
  // Lines end at CR LF, LF or CR; a break at the very end adds no empty line.
  virtual void SetText(const std::string& text);

  // Lines of the form name=value. The name is the text before the first
  // separator; lines without a separator have no name and an empty value.
  char GetNameValueSeparator() { return FNameValueSeparator; }
  virtual void SetNameValueSeparator(char separator) { FNameValueSeparator = separator; }
  std::string GetName(int index);
  // The lowest index of a line whose name equals name, -1 when none.
  virtual int IndexOfName(const std::string& name);
  // The value of the first line of that name; empty when there is none.
  std::string GetValue(const std::string& name);
  // A non-empty value replaces the line's value or appends "name=value";
  // an empty value deletes the line.
  void SetValue(const std::string& name, const std::string& value);
  // Empty for a negative index.
  std::string GetValueFromIndex(int index);
  // A non-empty value replaces the value of line index (a negative index
  // appends a new line); an empty value deletes the line.
  void SetValueFromIndex(int index, const std::string& value);

  // The lines joined by Delimiter; a line holding the delimiter, the quote
  // character or (unless StrictDelimiter) blanks or control characters is
  // quoted, a quote inside doubled. Reading splits at the delimiter and, unless
  // StrictDelimiter, at blanks outside quotes, skipping blanks around items.
  std::string GetDelimitedText();
  void SetDelimitedText(const std::string& text);
  // The same with ',' and '"', not strict.
  std::string GetCommaText();
  void SetCommaText(const std::string& text);
  char GetDelimiter() { return FDelimiter; }
  void SetDelimiter(char delimiter) { FDelimiter = delimiter; }
  char GetQuoteChar() { return FQuoteChar; }
  void SetQuoteChar(char quote) { FQuoteChar = quote; }
  bool GetStrictDelimiter() { return FStrictDelimiter; }
  void SetStrictDelimiter(bool strict) { FStrictDelimiter = strict; }

  // Reads a text file (CR LF, LF or CR lines; a UTF-8 byte-order mark is
  // dropped; a file that is not UTF-8 is read as Windows-1252). Raises EFOpenError.
  virtual void LoadFromFile(const std::string& fileName);
  // Writes every line followed by CR LF, through a temporary file, so a
  // failed write leaves the old file. Raises EFCreateError or EWriteError.
  virtual void SaveToFile(const std::string& fileName);

  // Nested; change events wait until the outermost EndUpdate.
  void BeginUpdate();
  void EndUpdate();

protected:
  // Told when the first BeginUpdate starts and the last EndUpdate ends an update.
  virtual void SetUpdateState(bool updating);
  int UpdateCount() const { return FUpdateCount; }
  // <0, 0 or >0; without regard to case here.
  virtual int CompareStrings(const std::string& a, const std::string& b);
  [[noreturn]] static void IndexError(int index);

  // Runs body between BeginUpdate and EndUpdate, also when it raises.
  template <class Body>
  void Updating(Body body) {
    BeginUpdate();
    try {
      body();
    } catch (...) {
      EndUpdate();
      throw;
    }
    EndUpdate();
  }

private:
  std::string JoinDelimited(char delimiter, char quote, bool strict);
  void SplitDelimited(const std::string& text, char delimiter, char quote, bool strict);

  int FUpdateCount = 0;
  char FNameValueSeparator = '=';
  char FDelimiter = ',';
  char FQuoteChar = '"';
  bool FStrictDelimiter = false;
};
