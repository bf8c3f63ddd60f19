#include "browser/services/PathImp.h"

void TInterfacedPath::ClonePath(IPtr<IPath>& path) {
  IPtr<IIntegerList> copy;
  Clone(copy);
  path = Query<IPath>(copy);
}

bool TInterfacedPath::SaveToStream(IOrvStream* stream) {
  try {
    const int count = GetCount();
    stream->WriteInteger(count);
    for (int i = 0; i < count; ++i) stream->WriteInteger(GetItem(i));
    return true;
  } catch (...) {
    return false;
  }
}

bool TInterfacedPath::LoadFromStream(IOrvStream* stream) {
  try {
    Clear();
    const std::int32_t count = stream->GetInteger();
    if (count < 0) return false;  // no path has such a length
    // A count beyond the bytes there are fails at the first missing value,
    // so nothing is reserved up front from it.
    for (std::int32_t i = 0; i < count; ++i) Add(stream->GetInteger());
    return true;
  } catch (...) {
    return false;
  }
}

IPtr<IPath> NewPath() { return IPtr<IPath>(NewObject<TInterfacedPath>()); }

int ComparePaths(IPath* a, IPath* b) {
  if (SameObject(a, b)) return 0;
  const int countA = a ? a->GetCount() : 0;
  const int countB = b ? b->GetCount() : 0;
  const int common = countA < countB ? countA : countB;
  for (int i = 0; i < common; ++i) {
    const std::int32_t x = a->GetItem(i);
    const std::int32_t y = b->GetItem(i);
    if (x != y) return x > y ? 1 : -1;
  }
  if (countA == countB) return 0;
  return countA > countB ? 1 : -1;
}
