#pragma once
// The address of a node in a tree: the sibling indexes from the top level
// down. The invisible root contributes no element; an empty path addresses
// no node.

#include "browser/services/IntegerListInt.h"
#include "framework/OrvStreamInt.h"

struct IPath : IIntegerList {
  BV_GUID(IPath, "{8E4FF6B9-D279-4A81-8883-47437440B8C2}")
  virtual void ClonePath(IPtr<IPath>& path) = 0;
  // int32 count, then every element as int32. Any failure answers False.
  virtual bool SaveToStream(IOrvStream* stream) = 0;
  // Clears, then reads the count and that many elements; on failure answers
  // False and keeps the elements read so far.
  virtual bool LoadFromStream(IOrvStream* stream) = 0;
};
