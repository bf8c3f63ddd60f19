#pragma once
// A write past the process's file size limit (`ulimit -f`, prlimit) fails
// with EFBIG, as on a full disk, instead of ending the program: the kernel's
// SIGXFSZ, whose default action kills, is caught by a handler that does
// nothing. The settings and every other writer then take their own path for
// a failed write.
//
// Caught rather than ignored (SIG_IGN): an ignored signal stays ignored in
// every program this one starts (xdg-open and what it opens, xorriso, the
// metafile helper), while a caught one goes back to its default action there.

// Installs the handler for the rest of the process's life. Answers false
// when it could not be installed; the signal then keeps its action.
bool CatchFileSizeLimitSignal();
