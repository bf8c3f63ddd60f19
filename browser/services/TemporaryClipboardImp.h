#pragma once
// The temporary clipboard: a sorted, case-insensitive list of keys, each with
// a typed holder of its value. Main thread only.

#include "browser/services/TemporaryClipboardInt.h"
#include "framework/InterfaceImp.h"

#include <memory>

class TStringList;

// An object and whether the holder frees it.
class TTemporaryClipboardObjectData : public TObject {
  BV_CLASS(TTemporaryClipboardObjectData, TObject)
public:
  TTemporaryClipboardObjectData(TObject* obj, bool ownsObj) : FObj(obj), FOwnsObj(ownsObj) {}
  ~TTemporaryClipboardObjectData() override;
  TObject* GetObj() const { return FObj; }
  bool GetOwnsObj() const { return FOwnsObj; }
  // The object stays alive when the holder goes.
  void ReleaseObj() { FOwnsObj = false; }

private:
  TObject* FObj;
  bool FOwnsObj;
};

class TTemporaryClipboardStringData : public TObject {
  BV_CLASS(TTemporaryClipboardStringData, TObject)
public:
  explicit TTemporaryClipboardStringData(std::string value) : Value(std::move(value)) {}
  std::string Value;
};

class TTemporaryClipboardIntegerData : public TObject {
  BV_CLASS(TTemporaryClipboardIntegerData, TObject)
public:
  explicit TTemporaryClipboardIntegerData(std::int32_t value) : Value(value) {}
  std::int32_t Value;
};

class TTemporaryClipboardDoubleData : public TObject {
  BV_CLASS(TTemporaryClipboardDoubleData, TObject)
public:
  explicit TTemporaryClipboardDoubleData(double value) : Value(value) {}
  double Value;
};

class TTemporaryClipboardBooleanData : public TObject {
  BV_CLASS(TTemporaryClipboardBooleanData, TObject)
public:
  explicit TTemporaryClipboardBooleanData(bool value) : Value(value) {}
  bool Value;
};

class TTemporaryClipboard : public TInterfaceImp, public ITemporaryClipboard {
  BV_CLASS(TTemporaryClipboard, TInterfaceImp)
  BV_INTERFACES(TInterfaceImp, ITemporaryClipboard)
public:
  TTemporaryClipboard();
  ~TTemporaryClipboard() override;

  // Deletes the entry and frees its holder; the index must be in range.
  virtual void DeleteAt(int index);
  // The same, doing nothing for an index out of range.
  virtual void DeleteAtChecked(int index);

  void SetObject(const std::string& key, TObject* obj, bool ownsObj) override;
  void SetString(const std::string& key, const std::string& value) override;
  void SetDouble(const std::string& key, double value) override;
  void SetInteger(const std::string& key, std::int32_t value) override;
  void SetBoolean(const std::string& key, bool value) override;
  void Remove(const std::string& key) override;
  TObject* GetObject(const std::string& key, TObject* def) override;
  std::string GetString(const std::string& key, const std::string& def) override;
  double GetDouble(const std::string& key, double def) override;
  std::int32_t GetInteger(const std::string& key, std::int32_t def) override;
  bool GetBoolean(const std::string& key, bool def) override;
  int IndexOfKey(const std::string& key) override;

  int GetCount();

private:
  // Replaces the key's entry by holder, which the store then owns.
  void Store(const std::string& key, TObject* holder);
  // The key's holder as THolder; nullptr when the key is absent; raises
  // EInvalidCast when it holds another type.
  template <class THolder>
  THolder* Holder(const std::string& key);

  std::unique_ptr<TStringList> FItems;
};
