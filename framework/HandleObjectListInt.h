#pragma once
// A list of (object, owner module) records: singleton objects together with
// the module that made them. Both words are pointer-sized.

#include "framework/ModuleInstance.h"
#include "framework/vcl/Interface.h"
#include "framework/vcl/Object.h"

struct THandleObjectRecord {
  TObject* Value = nullptr;
  TModuleHandle Owner = 0;
};

struct IHandleObjectList : IInterface {
  BV_GUID(IHandleObjectList, "{68B2152C-4D6B-4C25-B7C7-201835E4708B}")
  virtual THandleObjectRecord* Add(TObject* value, TModuleHandle owner) = 0;
  virtual void Delete(int index) = 0;
  // Deletes the first record holding the value; nothing when absent.
  virtual void Remove(TObject* value) = 0;
  virtual int IndexOf(TObject* value) = 0;
  virtual int GetCount() = 0;
  // The value; nullptr when an owner other than 0 is given and the record's differs.
  virtual TObject* GetValue(int index, TModuleHandle owner) = 0;
  virtual void SetValue(int index, TObject* value, TModuleHandle owner) = 0;
};

struct IObjectPlugins : IInterface {
  BV_GUID(IObjectPlugins, "{44C8685D-0A02-479C-BD1B-21AF17D62E5D}")
  virtual IPtr<IHandleObjectList> GetObjectList() = 0;
};
