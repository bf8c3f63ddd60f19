#pragma once
// The temporary-folder service: where the program puts its temporary files.

#include "framework/vcl/Interface.h"

#include <string>

struct ITempFolder : IInterface {
  BV_GUID(ITempFolder, "{0189428A-29F6-4955-A30D-E004E3551D5B}")
  // The temporary folder, with subPath below it when that is not empty, with
  // a trailing "/"; forceCreate creates the missing folders (failures ignored).
  virtual void GetTempFolder(const std::string& subPath, bool forceCreate, std::string& folder) = 0;
  // A folder below the temporary folder whose name starts with prefix and
  // that did not exist; forceCreate creates it, owner-only, raising when that
  // fails.
  virtual void GetUniqueTempFolder(const std::string& prefix, bool forceCreate, std::string& folder) = 0;
};
