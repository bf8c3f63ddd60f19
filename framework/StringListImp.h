#pragma once
// The reference-counted string lists behind IStringList and IHashedStringList,
// and the hash index of the hashed list.
//
// They derive from the platform string list and carry their own reference
// count with the rules of TInterfaceImp: 1 while the constructors run, 0 once
// NewObject has finished; the last Release frees the object; freeing it while
// references remain raises "Interface wird noch referenziert! <count> <class>"
// and leaves it alive.

#include "framework/StringListInt.h"
#include "framework/vcl/StringList.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// 256 buckets of singly linked (key, value) chains; a new item goes to the
// head of its chain, so of a key stored twice the later value is found.
class TStringHash : public TObject {
  BV_CLASS(TStringHash, TObject)
public:
  static constexpr int BucketCount = 256;

  TStringHash();
  void Add(const std::string& key, int value);
  void Clear();
  // The value stored under exactly that key, -1 when there is none.
  int ValueOf(std::string_view key) const;
  // h := (h rotated left by 2 bits) xor byte, over the bytes of key.
  static std::uint32_t HashOf(std::string_view key);

private:
  struct THashItem {
    std::string Key;
    int Value;
    int Next;  // index into FItems, -1 ends the chain
  };

  std::array<int, BucketCount> FBuckets;
  std::vector<THashItem> FItems;
};

class TInterfacedStringList : public TStringList, public IStringList {
  BV_CLASS(TInterfacedStringList, TStringList)
public:
  TInterfacedStringList() = default;

  HRESULT QueryInterface(const TGUID& iid, void** obj) override;
  std::int32_t AddRef() override;
  std::int32_t Release() override;
  std::int32_t GetRefCount() const;
  IInterface* AsIInterface() { return static_cast<IStringList*>(this); }

  void AfterConstruction() override;
  void BeforeDestruction() override;

  void Clear() override { TStringList::Clear(); }
  int AddObject(const std::string& text, TObject* object) override { return TStringList::AddObject(text, object); }
  int Add(const std::string& text) override { return TStringList::Add(text); }
  using TStrings::AddStrings;
  void AddStrings(IStringList* strings) override;
  void Delete(int index) override { TStringList::Delete(index); }
  int IndexOf(const std::string& text) override { return TStringList::IndexOf(text); }
  void Insert(int index, const std::string& text) override { TStringList::Insert(index, text); }
  void InsertObject(int index, const std::string& text, TObject* object) override {
    TStringList::InsertObject(index, text, object);
  }
  std::string Get(int index) override { return TStringList::Get(index); }
  void Put(int index, const std::string& text) override { TStringList::Put(index, text); }
  int GetCount() override { return TStringList::GetCount(); }
  TObject* GetObject(int index) override { return TStringList::GetObject(index); }
  void PutObject(int index, TObject* object) override { TStringList::PutObject(index, object); }
  void Exchange(int index1, int index2) override { TStringList::Exchange(index1, index2); }
  using TStringList::CustomSort;
  // Keeps compare and sorts with it, handing it this list as IStringList.
  void CustomSort(TIStringListSortCompare compare) override;
  void Sort() override { TStringList::Sort(); }
  bool Find(const std::string& text, int& index) override { return TStringList::Find(text, index); }
  bool GetSorted() override { return TStringList::GetSorted(); }
  void SetSorted(bool sorted) override { TStringList::SetSorted(sorted); }
  bool GetCaseSensitive() override { return TStringList::GetCaseSensitive(); }
  void SetCaseSensitive(bool caseSensitive) override { TStringList::SetCaseSensitive(caseSensitive); }
  TDuplicates GetDuplicates() override { return TStringList::GetDuplicates(); }
  void SetDuplicates(TDuplicates duplicates) override { TStringList::SetDuplicates(duplicates); }
  void SetText(const std::string& text) override { TStringList::SetText(text); }
  std::string GetText() override { return TStringList::GetText(); }

protected:
  std::int32_t FRefCount = 1;

private:
  TIStringListSortCompare FCompare;
};

// IndexOf and IndexOfName answer through hash indexes built on first use
// after a change. Of equal lines they answer the highest index (the plain
// list's IndexOf answers the lowest); without case sensitivity they fold case
// as AnsiCompareText does, so both ways of asking find the same lines.
class TInterfacedHashedStringList : public TInterfacedStringList, public IHashedStringList {
  BV_CLASS(TInterfacedHashedStringList, TInterfacedStringList)
  BV_INTERFACES(TInterfacedStringList, IHashedStringList)
public:
  TInterfacedHashedStringList() = default;

  int IndexOf(const std::string& text) override;
  int IndexOfName(const std::string& name) override;
  char GetNameValueSeparator() override { return TStrings::GetNameValueSeparator(); }
  void SetNameValueSeparator(char separator) override;
  std::string GetValue(const std::string& name) override { return TStrings::GetValue(name); }
  void SetValue(const std::string& name, const std::string& value) override { TStrings::SetValue(name, value); }
  std::string GetValueFromIndex(int index) override { return TStrings::GetValueFromIndex(index); }
  void SetValueFromIndex(int index, const std::string& value) override { TStrings::SetValueFromIndex(index, value); }
  void Clear() override { TInterfacedStringList::Clear(); }
  int GetCount() override { return TInterfacedStringList::GetCount(); }
  void SetCaseSensitive(bool caseSensitive) override;

protected:
  void Changed() override;

private:
  std::string HashKey(const std::string& text);
  void UpdateValueHash();
  void UpdateNameHash();

  TStringHash FValueHash;
  TStringHash FNameHash;
  bool FValueHashValid = false;
  bool FNameHashValid = false;
};

// Writes every text of list as one line ending in CR LF to a new file, through
// a temporary file so a failure leaves no truncated file. Raises EInOutError
// (its ErrorCode is EIO; the message names the reason).
void SaveStringListToFile(IStringList* list, const std::string& fileName);
