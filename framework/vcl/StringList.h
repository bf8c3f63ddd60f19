#pragma once
// The platform's string list: TStrings keeping its lines in memory, with
// sorting, a duplicates policy for sorted lists, case sensitivity and change
// events.
//
// Without CaseSensitive (the default) lines compare by the fixed folding of
// AnsiCompareText. With it, lines are equal only when their bytes are; they
// still sort by the folded text first, so "apple" comes before "Banana".

#include "framework/vcl/Duplicates.h"
#include "framework/vcl/NotifyEvent.h"
#include "framework/vcl/Strings.h"

#include <functional>
#include <string>
#include <vector>

class TStringList;

// <0, 0 or >0 for the lines at index1 and index2.
using TStringListSortCompare = std::function<int(TStringList& list, int index1, int index2)>;

class TStringList : public TStrings {
  BV_CLASS(TStringList, TStrings)
public:
  TStringList() = default;

  std::string Get(int index) override;
  void Put(int index, const std::string& text) override;
  TObject* GetObject(int index) override;
  void PutObject(int index, TObject* object) override;
  int GetCount() override;

  // In a sorted list the line goes to its place; an equal line already there
  // is kept (dupIgnore, answering its index), raises (dupError) or gets the
  // new one after it (dupAccept). Unsorted lists append and accept everything.
  int Add(const std::string& text) override;
  int AddObject(const std::string& text, TObject* object) override;
  // Insert, Put, Exchange and Move would break a sorted list's order: they
  // raise EStringListError there.
  void Insert(int index, const std::string& text) override;
  void InsertObject(int index, const std::string& text, TObject* object) override;
  void Delete(int index) override;
  void Clear() override;
  void Exchange(int index1, int index2) override;
  void Move(int curIndex, int newIndex) override;
  // Sorted lists answer through Find, so both answer the lowest equal index.
  int IndexOf(const std::string& text) override;

  // Binary search of a sorted list: true and the lowest index of an equal
  // line, or false and the index where the line would go.
  virtual bool Find(const std::string& text, int& index);
  // Stable; a sorted list is in order already.
  virtual void Sort();
  // Orders an unsorted list by compare (stable); the comparer sees the list
  // as it was before sorting began.
  virtual void CustomSort(TStringListSortCompare compare);

  bool GetSorted() { return FSorted; }
  virtual void SetSorted(bool sorted);
  // Applies to sorted lists only.
  TDuplicates GetDuplicates() { return FDuplicates; }
  void SetDuplicates(TDuplicates duplicates) { FDuplicates = duplicates; }
  bool GetCaseSensitive() { return FCaseSensitive; }
  // Re-sorts a sorted list.
  virtual void SetCaseSensitive(bool caseSensitive);

  // Not called inside BeginUpdate/EndUpdate; EndUpdate then calls OnChange once.
  TNotifyEvent OnChange;
  TNotifyEvent OnChanging;

protected:
  // Called around every change, also inside an update (where they fire no event).
  virtual void Changing();
  virtual void Changed();
  void SetUpdateState(bool updating) override;
  int CompareStrings(const std::string& a, const std::string& b) override;

private:
  struct TStringItem {
    std::string String;
    TObject* Object = nullptr;
  };

  void CheckIndex(int index, int limit) const;
  void CheckNotSorted() const;
  void InsertItem(int index, const std::string& text, TObject* object);
  void SortBy(const std::function<int(int, int)>& compare);

  std::vector<TStringItem> FList;
  bool FSorted = false;
  bool FCaseSensitive = false;
  TDuplicates FDuplicates = dupIgnore;
};
