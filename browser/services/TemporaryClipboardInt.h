#pragma once
// A program-wide store of named values for one run of the program: the last
// entries of dialogs, a copied movement path. Keys ignore case; a key holds one
// value of one type at a time.

#include "framework/vcl/Interface.h"

#include <cstdint>
#include <string>

class TObject;

struct ITemporaryClipboard : IInterface {
  BV_GUID(ITemporaryClipboard, "{5957F96F-8015-4BE5-815B-A24AA97B8BE0}")
  // Each setter replaces the key's entry, whatever its type; the old entry's
  // owned object is freed, unless it is the object being stored.
  virtual void SetObject(const std::string& key, TObject* obj, bool ownsObj) = 0;
  virtual void SetString(const std::string& key, const std::string& value) = 0;
  virtual void SetDouble(const std::string& key, double value) = 0;
  virtual void SetInteger(const std::string& key, std::int32_t value) = 0;
  virtual void SetBoolean(const std::string& key, bool value) = 0;
  // Nothing when the key is absent.
  virtual void Remove(const std::string& key) = 0;
  // -1 when absent.
  virtual int IndexOfKey(const std::string& key) = 0;
  // Each getter answers def when the key is absent and raises EInvalidCast
  // when it holds a value of another type.
  virtual TObject* GetObject(const std::string& key, TObject* def) = 0;
  virtual std::string GetString(const std::string& key, const std::string& def) = 0;
  virtual double GetDouble(const std::string& key, double def) = 0;
  virtual std::int32_t GetInteger(const std::string& key, std::int32_t def) = 0;
  virtual bool GetBoolean(const std::string& key, bool def) = 0;
};

// The program's store from the interface factory; raises the factory's error
// when none is registered.
IPtr<ITemporaryClipboard> GetTemporaryClipboard();
