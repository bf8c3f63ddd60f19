/*
 * Sorts reported problems into three owning lists, one per kind, and keeps a count beside each.
 * Adding picks the list, stores the entry, raises the count and then tells the listeners; reading
 * picks the same list and copies out. Clearing resets lists and counts together, so they stay in
 * step.
 */
#include "framework/ErrorCounter.h"

void TErrorCounter::Clear() {
  FHints.Clear();
  FWarnings.Clear();
  FCriticalErrors.Clear();
  FHintCount = 0;
  FCriticalCount = 0;
  FWarningCount = 0;
}

bool TErrorCounter::HasErrors() {
  // Widened to 64 bits first, so the sum of three 32-bit counts cannot overflow.
  return static_cast<std::int64_t>(FHintCount) + FCriticalCount + FWarningCount > 0;
}

std::int32_t TErrorCounter::GetCount(TErrorType kind) {
  switch (kind) {
    case etCriticalError: return FCriticalCount;
    case etWarning: return FWarningCount;
    case etHint: return FHintCount;
    default: return 0;
  }
}

TErrorList* TErrorCounter::ListOf(TErrorType kind) {
  switch (kind) {
    case etCriticalError: return &FCriticalErrors;
    case etWarning: return &FWarnings;
    case etHint: return &FHints;
    default: return nullptr;
  }
}

TError* TErrorCounter::AddError(const std::string& text, std::int32_t code, TErrorType kind) {
  TErrorList* list = ListOf(kind);
  if (list == nullptr) return nullptr;
  TError* entry = NewObject<TError>();
  entry->Code = code;
  entry->Text = text;
  std::int32_t index = list->Add(entry);
  const TOnErrorNotify* kindEvent = nullptr;
  switch (kind) {
    case etCriticalError:
      ++FCriticalCount;
      kindEvent = &OnCriticalError;
      break;
    case etWarning:
      ++FWarningCount;
      kindEvent = &OnWarning;
      break;
    default:
      ++FHintCount;
      kindEvent = &OnHint;
      break;
  }
  // The entry is listed and counted by now, so a handler can already read it through GetError.
  if (*kindEvent) (*kindEvent)(this, index, kind);
  if (OnError) OnError(this, index, kind);
  return entry;
}

bool TErrorCounter::GetError(std::int32_t index, TErrorType kind, std::string& text, std::int32_t& code,
                             TObject*& data) {
  text.clear();
  TErrorList* list = ListOf(kind);
  if (list == nullptr || index < 0 || index >= list->GetCount()) return false;
  TError* entry = list->Items(index);
  text = entry->Text;
  code = entry->Code;
  // Only the pointer is handed out; the object still belongs to the entry and goes with it.
  data = entry->Data;
  return true;
}
