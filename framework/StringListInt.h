#pragma once
// Text lists handed across module boundaries as reference-counted interfaces.
// Each operation means what the platform string list's operation of the same
// name means (framework/vcl/StringList.h).

#include "framework/vcl/Duplicates.h"
#include "framework/vcl/Interface.h"

#include <functional>
#include <string>

class TObject;
struct IStringList;

// <0, 0 or >0 for the lines at index1 and index2 of list.
using TIStringListSortCompare = std::function<int(IStringList* list, int index1, int index2)>;

struct IStringList : IInterface {
  BV_GUID(IStringList, "{131E55A3-F3D0-44A6-86BE-24CD59A505C7}")
  virtual void Clear() = 0;
  virtual int AddObject(const std::string& text, TObject* object) = 0;
  virtual int Add(const std::string& text) = 0;
  // Appends each text of strings (not its objects).
  virtual void AddStrings(IStringList* strings) = 0;
  virtual void Delete(int index) = 0;
  virtual int IndexOf(const std::string& text) = 0;
  virtual void Insert(int index, const std::string& text) = 0;
  virtual void InsertObject(int index, const std::string& text, TObject* object) = 0;
  virtual std::string Get(int index) = 0;
  virtual void Put(int index, const std::string& text) = 0;
  virtual int GetCount() = 0;
  virtual TObject* GetObject(int index) = 0;
  virtual void PutObject(int index, TObject* object) = 0;
  virtual void Exchange(int index1, int index2) = 0;
  virtual void CustomSort(TIStringListSortCompare compare) = 0;
  virtual void Sort() = 0;
  virtual bool Find(const std::string& text, int& index) = 0;
  virtual bool GetSorted() = 0;
  virtual void SetSorted(bool sorted) = 0;
  virtual bool GetCaseSensitive() = 0;
  virtual void SetCaseSensitive(bool caseSensitive) = 0;
  virtual TDuplicates GetDuplicates() = 0;
  virtual void SetDuplicates(TDuplicates duplicates) = 0;
  virtual void SetText(const std::string& text) = 0;
  // Every line followed by CR LF.
  virtual std::string GetText() = 0;
};

// Lookups by whole text and by name through hash indexes.
struct IHashedStringList : IInterface {
  BV_GUID(IHashedStringList, "{BE808057-A611-42E2-9FA5-7C694A975FEE}")
  virtual int IndexOf(const std::string& text) = 0;
  virtual int IndexOfName(const std::string& name) = 0;
  virtual char GetNameValueSeparator() = 0;
  virtual void SetNameValueSeparator(char separator) = 0;
  virtual std::string GetValue(const std::string& name) = 0;
  virtual void SetValue(const std::string& name, const std::string& value) = 0;
  // Empty for a negative index.
  virtual std::string GetValueFromIndex(int index) = 0;
  // An empty value deletes the line at index; a negative index appends a line.
  virtual void SetValueFromIndex(int index, const std::string& value) = 0;
  virtual void Clear() = 0;
  virtual int GetCount() = 0;
};
