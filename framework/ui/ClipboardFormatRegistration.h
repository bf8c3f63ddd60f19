#pragma once
// Registration of the program's clipboard formats by name, as MIME types
// (ClipboardFormats.h).

#include "framework/ClipboardFormats.h"

// Registers the program's six formats in their order and keeps their
// identifiers in ClipboardFormatIds. The two per-instance formats get this
// process's id appended to their names. The main window calls it once, when
// it is first activated.
void RegisterClipboardFormats();
