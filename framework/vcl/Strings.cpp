/*
 * Builds the text operations of a string list on the primitives a descendant supplies: Get,
 * GetCount, Insert, Delete and Clear. Text coming in, whether whole, delimited or from a file, is
 * split into lines that go through Add; text going out is collected through Get. Name lookups
 * share IndexOfName and the virtual CompareStrings, so a descendant's comparison governs them too.
 * Replacing, moving and bulk loading run inside Updating, which lets SetUpdateState hear only of
 * the outermost start and end.
 */
#include "framework/vcl/Strings.h"

#include "framework/vcl/WholeFile.h"
#include "platform/StringConv.h"

namespace {

// Blanks and control characters: what separates and surrounds items of
// delimited text that is not strict.
bool IsBlank(char c) { return c != '\0' && static_cast<unsigned char>(c) <= ' '; }

std::string ValuePart(const std::string& line, char separator) {
  std::size_t at = line.find(separator);
  // Only the first separator splits: "a=b=c" has the value "b=c".
  return at == std::string::npos ? std::string() : line.substr(at + 1);
}

}  // namespace

void TStrings::IndexError(int index) {
  throw EStringListError("Listenindex überschreitet das Maximum (" + std::to_string(index) + ")");
}

void TStrings::Put(int index, const std::string& text) {
  // Fetched first, because Delete takes the object away together with its line.
  TObject* object = GetObject(index);
  Updating([&] {
    Delete(index);
    InsertObject(index, text, object);
  });
}

// No objects are kept at this level: a valid index answers null, and PutObject drops what it is
// given. A descendant that stores objects overrides both.
TObject* TStrings::GetObject(int index) {
  if (index < 0 || index >= GetCount()) IndexError(index);
  return nullptr;
}

void TStrings::PutObject(int index, TObject*) {
  if (index < 0 || index >= GetCount()) IndexError(index);
}

int TStrings::Add(const std::string& text) {
  int index = GetCount();
  Insert(index, text);
  return index;
}

int TStrings::AddObject(const std::string& text, TObject* object) {
  int index = Add(text);
  PutObject(index, object);
  return index;
}

void TStrings::InsertObject(int index, const std::string& text, TObject* object) {
  Insert(index, text);
  PutObject(index, object);
}

void TStrings::Exchange(int index1, int index2) {
  Updating([&] {
    // The first line is saved because Put and PutObject overwrite it before the second line
    // receives it.
    std::string text1 = Get(index1);
    TObject* object1 = GetObject(index1);
    Put(index1, Get(index2));
    PutObject(index1, GetObject(index2));
    Put(index2, text1);
    PutObject(index2, object1);
  });
}

void TStrings::Move(int curIndex, int newIndex) {
  if (curIndex == newIndex) return;
  int count = GetCount();
  // Checked before Delete, as a bad target noticed later would already have cost the line.
  // newIndex counts in the shortened list: moving 1 to 3 in a, b, c, d deletes b, then inserts it
  // at 3 of a, c, d.
  if (newIndex < 0 || newIndex >= count) IndexError(newIndex);
  Updating([&] {
    std::string text = Get(curIndex);
    TObject* object = GetObject(curIndex);
    Delete(curIndex);
    InsertObject(newIndex, text, object);
  });
}

void TStrings::AddStrings(TStrings* strings) {
  if (strings == nullptr) return;
  Updating([&] {
    // Fixed before the loop: a list appended to itself grows with each pass, and a live count
    // would never be reached.
    const int count = strings->GetCount();  // strings may be this list
    for (int i = 0; i < count; ++i) AddObject(strings->Get(i), strings->GetObject(i));
  });
}

void TStrings::Assign(TPersistent* source) {
  if (source != nullptr && source->InheritsFrom(ClassOf<TStrings>())) {
    // Without this return, Clear would empty the source before its lines were copied.
    if (source == this) return;
    Updating([&] {
      Clear();
      AddStrings(static_cast<TStrings*>(source));
    });
    return;
  }
  TPersistent::Assign(source);
}

int TStrings::IndexOf(const std::string& text) {
  const int count = GetCount();
  for (int i = 0; i < count; ++i)
    if (CompareStrings(Get(i), text) == 0) return i;
  return -1;
}

int TStrings::IndexOfObject(TObject* object) {
  const int count = GetCount();
  for (int i = 0; i < count; ++i)
    if (GetObject(i) == object) return i;
  return -1;
}

std::string TStrings::GetText() {
  std::string text;
  const int count = GetCount();
  for (int i = 0; i < count; ++i) {
    text += Get(i);
    text += "\r\n";
  }
  return text;
}

void TStrings::SetText(const std::string& text) {
  Updating([&] {
    Clear();
    std::size_t pos = 0;
    while (pos < text.size()) {
      std::size_t end = text.find_first_of("\r\n", pos);
      if (end == std::string::npos) {
        Add(text.substr(pos));
        break;
      }
      Add(text.substr(pos, end - pos));
      // CR LF counts as one break. In "a", CR, LF, "b" the break is at 1 and pos becomes 3; a step
      // of 1 would land on the LF and add an empty line.
      pos = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
    }
  });
}

std::string TStrings::GetName(int index) {
  std::string line = Get(index);
  std::size_t at = line.find(FNameValueSeparator);
  return at == std::string::npos ? std::string() : line.substr(0, at);
}

int TStrings::IndexOfName(const std::string& name) {
  const int count = GetCount();
  for (int i = 0; i < count; ++i) {
    std::string line = Get(i);
    std::size_t at = line.find(FNameValueSeparator);
    // Lines without a separator are passed over, even when name is empty; a line such as "=x" does
    // match an empty name.
    if (at != std::string::npos && CompareStrings(line.substr(0, at), name) == 0) return i;
  }
  return -1;
}

std::string TStrings::GetValue(const std::string& name) {
  int index = IndexOfName(name);
  // The value follows the separator of the line found: the line's name may
  // differ from the one asked for in case, and so in length.
  return index < 0 ? std::string() : ValuePart(Get(index), FNameValueSeparator);
}

void TStrings::SetValue(const std::string& name, const std::string& value) {
  int index = IndexOfName(name);
  if (value.empty()) {
    if (index >= 0) Delete(index);
  } else if (index < 0) {
    Add(name + FNameValueSeparator + value);
  } else {
    // The line is rebuilt with name as passed in, so setting "KEY" on "Key=1" also changes the
    // case of the stored name.
    Put(index, name + FNameValueSeparator + value);
  }
}

std::string TStrings::GetValueFromIndex(int index) {
  if (index < 0) return std::string();
  return ValuePart(Get(index), FNameValueSeparator);
}

void TStrings::SetValueFromIndex(int index, const std::string& value) {
  if (value.empty()) {
    if (index >= 0) Delete(index);
  } else if (index < 0) {
    Add(FNameValueSeparator + value);
  } else {
    Put(index, GetName(index) + FNameValueSeparator + value);
  }
}

std::string TStrings::JoinDelimited(char delimiter, char quote, bool strict) {
  const int count = GetCount();
  if (count == 1 && Get(0).empty()) return std::string(2, quote);  // else it would read back as no line
  std::string text;
  for (int i = 0; i < count; ++i) {
    if (i > 0) text += delimiter;
    std::string item = Get(i);
    bool quoted = false;
    for (char c : item)
      if (c == delimiter || c == quote || (!strict && IsBlank(c))) quoted = true;
    if (!quoted) {
      text += item;
      continue;
    }
    // With '"' as the quote, the line say "x" becomes "say ""x""".
    text += quote;
    for (char c : item) {
      if (c == quote) text += quote;
      text += c;
    }
    text += quote;
  }
  return text;
}

void TStrings::SplitDelimited(const std::string& text, char delimiter, char quote, bool strict) {
  Updating([&] {
    Clear();
    const std::size_t size = text.size();
    std::size_t pos = 0;
    auto skipBlanks = [&] {
      if (!strict)
        while (pos < size && IsBlank(text[pos])) ++pos;
    };
    skipBlanks();
    // Each pass takes one item, then the blanks and at most one delimiter behind it. A pass that
    // starts on a delimiter adds an empty item, so "a,,b" gives a, an empty line and b. When not
    // strict, "a b" gives two items with no delimiter between them.
    while (pos < size) {
      std::string item;
      if (text[pos] == quote) {
        ++pos;
        // Inside quotes, delimiters and blanks are plain text. If the closing quote is absent, the
        // item runs to the end of the text.
        while (pos < size) {
          if (text[pos] == quote) {
            if (pos + 1 < size && text[pos + 1] == quote) {
              item += quote;
              pos += 2;
              continue;
            }
            ++pos;
            break;
          }
          item += text[pos++];
        }
      } else {
        while (pos < size && text[pos] != delimiter && (strict || !IsBlank(text[pos]))) item += text[pos++];
      }
      Add(item);
      skipBlanks();
      if (pos < size && text[pos] == delimiter) {
        ++pos;
        if (pos == size) Add(std::string());  // a delimiter at the end ends an empty item
        skipBlanks();
      }
    }
  });
}

std::string TStrings::GetDelimitedText() { return JoinDelimited(FDelimiter, FQuoteChar, FStrictDelimiter); }

void TStrings::SetDelimitedText(const std::string& text) {
  SplitDelimited(text, FDelimiter, FQuoteChar, FStrictDelimiter);
}

std::string TStrings::GetCommaText() { return JoinDelimited(',', '"', false); }

void TStrings::SetCommaText(const std::string& text) { SplitDelimited(text, ',', '"', false); }

void TStrings::LoadFromFile(const std::string& fileName) {
  std::string bytes = ReadWholeFile(fileName);
  // Dropped before the conversion, or the mark would become part of the first line.
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.erase(0, 3);
  SetText(AnsiToUtf8(bytes));
}

void TStrings::SaveToFile(const std::string& fileName) {
  // The text is joined and converted before the write begins, so an exception in either step
  // leaves the file untouched.
  WriteFileAtomically(fileName, Utf8ToAnsi(GetText()));
}

void TStrings::BeginUpdate() {
  // Told before the count rises: if SetUpdateState raises, the count is still 0 and no EndUpdate
  // is owed. Updating relies on this by calling BeginUpdate outside its try block.
  if (FUpdateCount == 0) SetUpdateState(true);
  ++FUpdateCount;
}

void TStrings::EndUpdate() {
  // A surplus EndUpdate is ignored, which keeps the count from going below 0.
  if (FUpdateCount == 0) return;
  if (--FUpdateCount == 0) SetUpdateState(false);
}

void TStrings::SetUpdateState(bool) {}

int TStrings::CompareStrings(const std::string& a, const std::string& b) { return AnsiCompareText(a, b); }
