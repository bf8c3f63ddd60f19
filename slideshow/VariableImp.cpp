/*
 * Fills %name% placeholders in a text with the values of variables. A variable list maps names to
 * variables through two indexes, one for fixed names and one for names that depend on the context,
 * a list of interfaces handed through the calls. Replace asks the list for its names, looks up the
 * variable behind each name the text mentions and puts its value in. Meanwhile literal percent
 * signs are held as an escape byte, so inserted text is not searched again for placeholders.
 */
#include "slideshow/VariableImp.h"

#include "framework/GUIDListImp.h"
#include "platform/StringConv.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

// ---------------------------------------------------------------------------
// TVariable

bool TVariable::HasName(const std::string& name, IInterfaceList* context) {
  IPtr<IStringList> names = GetNames(context);
  return names && names->IndexOf(name) >= 0;
}

IPtr<IStringList> TVariable::GetNames(IInterfaceList* /*context*/) {
  IPtr<IStringList> names(NewObject<TInterfacedStringList>());
  names->SetCaseSensitive(false);
  return names;
}

bool TVariable::CanEvaluate(const std::string& name, IInterfaceList* context) { return IsAvailable(name, context); }

bool TVariable::GetValue(const std::string& name, IInterfaceList* context, std::string& value) {
  value.clear();
  if (!CanEvaluate(name, context)) return false;
  Evaluate(name, context, value);
  return true;
}

bool TVariable::GetValueW(const std::u16string& name, IInterfaceList* context, std::u16string& value) {
  std::string utf8;
  const bool result = GetValue(Utf16ToUtf8(name), context, utf8);
  value = Utf8ToUtf16(utf8);
  return result;
}

void TVariable::Evaluate(const std::string& /*name*/, IInterfaceList* /*context*/, std::string& value) {
  value.clear();
}

// The required interfaces are alternatives: one of them in the context is enough. A variable that
// requires none is available even without a context, while a nil context fails any requirement.
bool TVariable::IsAvailable(const std::string& /*name*/, IInterfaceList* context) {
  IPtr<IGUIDList> required = GetRequiredInterfaces();
  if (!required || required->GetCount() == 0) return true;
  IPtr<IInterface> found;
  for (int i = 0; i < required->GetCount(); ++i) {
    TGUID iid;
    required->GetItem(i, iid);
    if (FindContextInterface(context, iid, found)) return true;
  }
  return false;
}

IPtr<IGUIDList> TVariable::GetRequiredInterfaces() { return IPtr<IGUIDList>(NewObject<TGUIDList>()); }

bool TVariable::FindContextInterface(IInterfaceList* context, const TGUID& iid, IPtr<IInterface>& intf) {
  intf = nullptr;
  if (context == nullptr) return false;
  for (int i = 0; i < context->GetCount(); ++i) {
    IPtr<IInterface> item = context->Get(i);
    if (item && item->QueryInterface(iid, intf.put()) == S_OK && intf) return true;
  }
  intf = nullptr;
  return false;
}

// ---------------------------------------------------------------------------
// TVariableList

namespace {
// Index entries carry the position of their variable in place of an object.
TObject* PositionObject(int position) { return reinterpret_cast<TObject*>(static_cast<std::intptr_t>(position)); }
int PositionOf(TObject* object) { return static_cast<int>(reinterpret_cast<std::intptr_t>(object)); }
}  // namespace

TVariableList::TVariableList()
    : FVariables(NewInterfaceList()),
      FContextVariables(NewInterfaceList()),
      FStaticNames(NewNameIndex()),
      FContextNames(NewNameIndex()) {}

IPtr<TInterfacedHashedStringList> TVariableList::NewNameIndex() {
  IPtr<TInterfacedHashedStringList> index(NewObject<TInterfacedHashedStringList>());
  index->SetCaseSensitive(false);
  index->SetDuplicates(dupIgnore);
  return index;
}

void TVariableList::Add(IVariable* variable) {
  if (variable == nullptr) return;
  // Kept by identity, so Remove finds it whichever interface it is given as.
  IPtr<IInterface> identity = Query<IInterface>(variable);
  FStaticNamesValid = false;
  FVariables->Add(identity.get());
  if (variable->HasContextNames()) FContextVariables->Add(identity.get());
}

bool TVariableList::Remove(IVariable* variable) {
  if (variable == nullptr) return false;
  IPtr<IInterface> identity = Query<IInterface>(variable);
  if (FVariables->Remove(identity.get()) < 0) return false;
  FContextVariables->Remove(identity.get());
  // Variables after the removed one move down, so the positions held in the static index no longer
  // fit and it must be rebuilt before the next lookup.
  FStaticNamesValid = false;
  return true;
}

// The position stored with each name counts in the list passed as variables. A variable at 5 in
// FVariables can be at 0 in FContextVariables, so an index must be read with its own list.
void TVariableList::AddNames(TInterfacedHashedStringList* index, IInterfaceList* variables, int position,
                             IInterfaceList* context) {
  IPtr<IVariable> variable = variables->GetAs<IVariable>(position);
  if (!variable) return;
  IPtr<IStringList> names = variable->GetNames(context);
  if (!names) return;
  for (int i = 0; i < names->GetCount(); ++i) index->AddObject(names->Get(i), PositionObject(position));
}

// The context index is rebuilt on every call, since its names may differ between contexts. The
// static one is rebuilt only after Add or Remove, with the context of whichever call comes first,
// so variables without context names must answer the same names for any context.
void TVariableList::UpdateIndexes(IInterfaceList* context) {
  FContextNames->Clear();
  for (int i = 0; i < FContextVariables->GetCount(); ++i)
    AddNames(FContextNames.get(), FContextVariables.get(), i, context);
  if (FStaticNamesValid) return;
  FStaticNames->Clear();
  for (int i = 0; i < FVariables->GetCount(); ++i) {
    IPtr<IVariable> variable = FVariables->GetAs<IVariable>(i);
    if (variable && !variable->HasContextNames()) AddNames(FStaticNames.get(), FVariables.get(), i, context);
  }
  FStaticNamesValid = true;
}

IPtr<IStringList> TVariableList::GetNames(IInterfaceList* context) {
  UpdateIndexes(context);
  if (FContextNames->GetCount() == 0) return FStaticNames;
  IPtr<TInterfacedHashedStringList> names = NewNameIndex();
  // The merged list serves for its names. The positions attached to them come from two different
  // lists, so FindVariable searches the two indexes separately.
  for (int i = 0; i < FStaticNames->GetCount(); ++i) names->AddObject(FStaticNames->Get(i), FStaticNames->GetObject(i));
  for (int i = 0; i < FContextNames->GetCount(); ++i)
    names->AddObject(FContextNames->Get(i), FContextNames->GetObject(i));
  return names;
}

IPtr<IVariable> TVariableList::Lookup(TInterfacedHashedStringList* index, IInterfaceList* variables,
                                      const std::string& name) {
  const int found = static_cast<IHashedStringList*>(index)->IndexOf(name);
  if (found < 0) return {};
  const int position = PositionOf(index->GetObject(found));
  if (position < 0 || position >= variables->GetCount()) return {};
  return variables->GetAs<IVariable>(position);
}

bool TVariableList::FindVariable(const std::string& name, IInterfaceList* context, IPtr<IVariable>& variable) {
  UpdateIndexes(context);
  // Context names are searched first, so a variable with context names hides one with the same
  // fixed name.
  variable = Lookup(FContextNames.get(), FContextVariables.get(), name);
  if (!variable) variable = Lookup(FStaticNames.get(), FVariables.get(), name);
  return bool(variable);
}

// ---------------------------------------------------------------------------
// Replacing

IPtr<IInterfaceList> MakeInterfaceList(std::initializer_list<IInterface*> items) {
  IPtr<IInterfaceList> list = NewInterfaceList();
  for (IInterface* item : items)
    if (item) list->Add(item);
  return list;
}

namespace {
// Stands for an escaped "%" while a text is being replaced. No UTF-8 text
// holds this byte, so every character a text or value brings through
// unchanged (character 1 too).
constexpr char EscapedPercent = '\xFF';

// Texts are UTF-8 here; one from elsewhere is taken as Windows-1252, which
// also keeps the escape byte out of it.
std::string AsUtf8(std::string_view text) { return IsValidUtf8(text) ? std::string(text) : AnsiToUtf8(text); }

void ReplaceChar(std::string& text, char from, char to) { std::replace(text.begin(), text.end(), from, to); }

void ReplaceDoublePercent(std::string& text) {
  std::string out;
  out.reserve(text.size());
  // Pairs are taken from the left: "%%%" becomes the escape byte followed by one "%", and "100%%"
  // ends in the escape byte alone.
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == '%') {
      out += EscapedPercent;
      ++i;
    } else {
      out += text[i];
    }
  }
  text = std::move(out);
}

// Case folding one code point the way the name indexes compare (lower, then
// upper case); the escape byte, which decodes to nothing, stands for itself
// outside the range of code points.
char32_t FoldChar(char32_t cp) {
  if (cp < 0x80) return (cp >= 'a' && cp <= 'z') ? cp - ('a' - 'A') : cp;
  std::string one;
  AppendUtf8(one, cp);
  const std::string folded = AnsiUpperCase(AnsiLowerCase(one));
  std::size_t pos = 0;
  char32_t result = cp;
  // A folding that yields more than one code point is dropped in favour of cp. Each character thus
  // stays one entry, which the offsets in TFoldedText rely on.
  return DecodeUtf8Char(folded, pos, result) && pos == folded.size() ? result : cp;
}

// A text as folded code points with the byte offset where each starts (and
// one more offset for the end).
struct TFoldedText {
  std::vector<char32_t> Chars;
  std::vector<std::size_t> Offsets;
};

// Folding can change a character's byte length, so matches are found in Chars and cut from the
// original bytes through Offsets. "aé%" gives three entries with the offsets 0, 1, 3 and 4, the
// last being the end.
TFoldedText Fold(std::string_view text) {
  TFoldedText folded;
  folded.Chars.reserve(text.size());
  folded.Offsets.reserve(text.size() + 1);
  std::size_t pos = 0;
  while (pos < text.size()) {
    folded.Offsets.push_back(pos);
    char32_t cp = 0;
    if (DecodeUtf8Char(text, pos, cp)) {
      folded.Chars.push_back(FoldChar(cp));
    } else {
      // An undecodable byte gets a value above 0x10FFFF, the highest code point: the escape byte
      // becomes 0x1100FF and cannot match the letter U+00FF.
      folded.Chars.push_back(0x110000 + static_cast<unsigned char>(text[pos]));
      ++pos;
    }
  }
  folded.Offsets.push_back(text.size());
  return folded;
}

bool ContainsIgnoringCase(const TFoldedText& text, const TFoldedText& pattern) {
  return std::search(text.Chars.begin(), text.Chars.end(), pattern.Chars.begin(), pattern.Chars.end()) !=
         text.Chars.end();
}

// Replaces every occurrence of pattern, left to right, without regard to case.
void ReplaceIgnoringCase(std::string& text, const TFoldedText& folded, const TFoldedText& pattern,
                         const std::string& replacement) {
  // An empty pattern would be found at the same place for ever, since from would not advance.
  if (pattern.Chars.empty()) return;
  std::string out;
  std::size_t copiedTo = 0;
  auto from = folded.Chars.begin();
  for (;;) {
    auto hit = std::search(from, folded.Chars.end(), pattern.Chars.begin(), pattern.Chars.end());
    if (hit == folded.Chars.end()) break;
    const std::size_t index = static_cast<std::size_t>(hit - folded.Chars.begin());
    out.append(text, copiedTo, folded.Offsets[index] - copiedTo);
    out += replacement;
    // The extra entry in Offsets makes this valid for a match at the very end. In "x%a%y" with the
    // value "12" the match starts at index 1: "x" and "12" go out, copiedTo becomes 4 and the
    // final append adds "y".
    copiedTo = folded.Offsets[index + pattern.Chars.size()];
    from = hit + static_cast<std::ptrdiff_t>(pattern.Chars.size());
  }
  out.append(text, copiedTo, std::string::npos);
  text = std::move(out);
}

// The one worker behind both forms. expanded holds the names whose values
// have been expanded already in this replacement; wideValues asks variables
// that offer it for their UTF-16 value.
std::string Replace(IVariableList* variables, const std::string& text, IInterfaceList* context, bool recursive,
                    IPtr<IStringList>& expanded, bool wideValues) {
  // Names are taken in the order of the list, not of the text. A placeholder whose name is unknown
  // or whose variable gives no value stays as written.
  std::string result = AsUtf8(text);
  ReplaceDoublePercent(result);
  if (result.find('%') != std::string::npos) {
    IPtr<IStringList> names = variables->GetNames(context);
    TFoldedText folded = Fold(result);
    for (int i = 0; names && i < names->GetCount(); ++i) {
      const std::string name = names->Get(i);
      const TFoldedText placeholder = Fold("%" + name + "%");
      // Tested before the lookup, so that variables the text does not mention are not evaluated.
      if (!ContainsIgnoringCase(folded, placeholder)) continue;
      IPtr<IVariable> variable;
      if (!variables->FindVariable(name, context, variable) || !variable) continue;
      std::string value;
      IPtr<IVariableW> wide;
      if (wideValues && Supports(variable, wide)) {
        std::u16string wideValue;
        if (!wide->GetValueW(Utf8ToUtf16(name), context, wideValue)) continue;
        value = Utf16ToUtf8(wideValue);
      } else {
        if (!variable->GetValue(name, context, value)) continue;
        value = AsUtf8(value);
      }
      if (recursive && value.find('%') != std::string::npos) {
        if (!expanded) {
          expanded = IPtr<IStringList>(NewObject<TInterfacedStringList>());
          expanded->SetCaseSensitive(false);
        }
        // A name is expanded once in the whole replacement, which ends cycles. With a = "%b%" and
        // b = "%a%", the text "%a%" expands a, then b, then meets a again, inserts its value
        // unexpanded and yields "%b%".
        if (expanded->IndexOf(name) < 0) {
          expanded->Add(name);
          value = Replace(variables, value, context, true, expanded, false);
        }
      }
      // Percent signs left in the value are literal from here on. Escaping them keeps later names
      // from matching inside it or across its edges; without recursion a value "%b%" appears as
      // just that text.
      ReplaceChar(value, '%', EscapedPercent);
      ReplaceIgnoringCase(result, folded, placeholder, value);
      if (result.find('%') == std::string::npos) break;
      // The offsets belong to the old text, so folded must be renewed before the next search.
      folded = Fold(result);
    }
  }
  ReplaceChar(result, EscapedPercent, '%');
  return result;
}
}  // namespace

void ReplaceVariables(IVariableList* variables, const std::string& text, IInterfaceList* context,
                      std::string& result, bool recursive) {
  // Without a variable list the text passes through untouched: "%%" is not reduced to "%" here, as
  // it would be otherwise.
  if (variables == nullptr) {
    result = text;
    return;
  }
  IPtr<IStringList> expanded;
  result = Replace(variables, text, context, recursive, expanded, false);
}

// The work is done in UTF-8 and converted back at the end. Variables that offer IVariableW are
// asked for a UTF-16 value, except within a nested expansion, which uses GetValue.
void ReplaceVariablesW(IVariableList* variables, const std::u16string& text, IInterfaceList* context,
                       std::u16string& result, bool recursive) {
  if (variables == nullptr) {
    result = text;
    return;
  }
  IPtr<IStringList> expanded;
  result = Utf8ToUtf16(Replace(variables, Utf16ToUtf8(text), context, recursive, expanded, true));
}
