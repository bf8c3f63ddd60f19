#pragma once
// Named folders ("HomeDir", "DataDir", ...), optionally per owner.

#include "framework/vcl/Interface.h"

#include <string>

// An owner is only compared, never used: any pointer that stands for the
// owner (an object, or a module handle cast to a pointer). Pass the same
// pointer each time; for an interfaced object take one fixed interface
// (e.g. its IInterface), since its interfaces have different addresses.
using TDirOwner = const void*;

struct IDirManager : IInterface {
  BV_GUID(IDirManager, "{2868376B-C9B3-4323-8AB5-F8143BC5F898}")
  // The folder (ending in "/") stored for the key and owner; else the one
  // stored for the key without owner; else "". Keys ignore letter case.
  virtual std::string GetDir(const std::string& key, TDirOwner owner) = 0;
  // A non-empty folder replaces the folder of exactly this key and owner, or
  // adds an entry (a trailing "/" is added when missing); an empty folder
  // deletes exactly this key and owner's entry. Owner-less entries are never
  // touched on behalf of an owner.
  virtual void SetDir(const std::string& key, const std::string& folder, TDirOwner owner) = 0;
};
