#pragma once
// Collecting the problems a long operation runs into (critical errors,
// warnings, hints) so that the caller can count and read them afterwards.

#include "framework/vcl/Interface.h"
#include "framework/vcl/Object.h"

#include <cstdint>
#include <string>

enum TErrorType : std::uint8_t { etNone = 0, etCriticalError = 1, etWarning = 2, etHint = 3 };

// One collected problem.
class TError : public TObject {
  BV_CLASS(TError, TObject)
public:
  // Frees Data.
  ~TError() override;

  std::int32_t Code = 0;
  std::string Text;
  // Owned: freed with the entry.
  TObject* Data = nullptr;
};

struct IErrorCounter : IInterface {
  BV_GUID(IErrorCounter, "{D44100A6-7FCC-4893-9ABF-E85789CA0BEC}")
  // Frees every entry; all counts become 0.
  virtual void Clear() = 0;
  virtual bool HasErrors() = 0;
  virtual bool HasCriticalErrors() = 0;
  virtual bool HasWarnings() = 0;
  virtual bool HasHints() = 0;
  // 0 for etNone and values outside the three kinds.
  virtual std::int32_t GetCount(TErrorType kind) = 0;
  // The new entry (kept by the counter), or nil for a kind outside the three
  // (then nothing is kept). The kind's event, then OnError, hear of it first.
  virtual TError* AddError(const std::string& text, std::int32_t code, TErrorType kind) = 0;
  // Copies the entry at index of that kind. False, with text empty and code
  // and data untouched, for an unknown kind or an index out of range.
  virtual bool GetError(std::int32_t index, TErrorType kind, std::string& text, std::int32_t& code,
                        TObject*& data) = 0;
};
