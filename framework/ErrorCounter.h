#pragma once
// The error counter as a component: the owner frees it; holding it through
// IErrorCounter does not keep it alive (see ErrorCounterImp.h for the
// reference-counted form the interface factory hands out).

#include "framework/ErrorCounterInt.h"
#include "framework/vcl/Component.h"
#include "framework/vcl/ObjectList.h"

#include <functional>

// Frees the entries it deletes.
class TErrorList : public TObjectList {
  BV_CLASS(TErrorList, TObjectList)
public:
  TErrorList() : TObjectList(true) {}
  TError* Items(int index) { return static_cast<TError*>(Get(index)); }
};

// errorNr is the index of the new entry within the list of its kind.
using TOnErrorNotify = std::function<void(TObject* sender, std::int32_t errorNr, TErrorType errorType)>;

class TErrorCounter;

struct IGetTErrorCounter : IInterface {
  BV_GUID(IGetTErrorCounter, "{1A1EAC39-2B5D-4F00-BEA9-DA7AA3D1F6F7}")
  virtual TErrorCounter* GetTErrorCounter() = 0;
};

class TErrorCounter : public TComponent, public IErrorCounter, public IGetTErrorCounter {
  BV_CLASS(TErrorCounter, TComponent)
  BV_INTERFACES(TComponent, IErrorCounter, IGetTErrorCounter)
public:
  TErrorCounter() = default;

  void Clear() override;
  bool HasErrors() override;
  bool HasCriticalErrors() override { return FCriticalCount > 0; }
  bool HasWarnings() override { return FWarningCount > 0; }
  bool HasHints() override { return FHintCount > 0; }
  std::int32_t GetCount(TErrorType kind) override;
  TError* AddError(const std::string& text, std::int32_t code, TErrorType kind) override;
  bool GetError(std::int32_t index, TErrorType kind, std::string& text, std::int32_t& code,
                TObject*& data) override;

  TErrorCounter* GetTErrorCounter() override { return this; }

  std::int32_t HintCount() const { return FHintCount; }
  std::int32_t CriticalCount() const { return FCriticalCount; }
  std::int32_t WarningCount() const { return FWarningCount; }
  // The entries of each kind in arrival order.
  TErrorList& Hints() { return FHints; }
  TErrorList& Warnings() { return FWarnings; }
  TErrorList& CriticalErrors() { return FCriticalErrors; }

  TOnErrorNotify OnCriticalError;
  TOnErrorNotify OnWarning;
  TOnErrorNotify OnHint;
  // Hears of every entry, after the event of its kind.
  TOnErrorNotify OnError;

private:
  // nil for a kind without a list.
  TErrorList* ListOf(TErrorType kind);

  std::int32_t FHintCount = 0;
  std::int32_t FCriticalCount = 0;
  std::int32_t FWarningCount = 0;
  TErrorList FHints;
  TErrorList FWarnings;
  TErrorList FCriticalErrors;
};
