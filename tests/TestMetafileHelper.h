#pragma once
// The test programs do not lie beside the metafile helper, and the library
// looks nowhere else: CTest names the helper in BRISVUE_METAFILE_HELPER
// (tests/CMakeLists.txt), and every test main hands it on. A run by hand
// sets the variable the same way.

#include "framework/vcl/MetafileHelperProcess.h"

#include <cstdlib>

inline void NameMetafileHelperForTests() {
  if (const char* helper = std::getenv("BRISVUE_METAFILE_HELPER")) NameMetafileHelper(helper);
}
