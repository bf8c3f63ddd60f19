#pragma once
// The debug log's place: the first of the application-data folder's and the
// program folder's "debug.txt" that can be opened for appending. Nothing
// writes to it; a start where neither is writable goes on without a log.
//
// Thread-safe.

#include <cstdint>
#include <string>

// Chooses the file once; later calls do nothing.
void InitializeVtDebug();
// Forgets the file.
void FinalizeVtDebug();
// The chosen file, "" when none could be opened.
std::string VtDebugFileName();
// The tick count (ms) at InitializeVtDebug.
std::int64_t VtDebugStartTick();
