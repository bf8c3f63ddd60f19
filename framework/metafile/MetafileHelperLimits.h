#pragma once
// What the metafile helper program may take: its processor time and its
// address space. A drawing that reaches the memory cap is too costly, not a
// damaged file, however the library that asked for the memory then ends:
// libemf2svg reads through the null pointer it got, librsvg and GLib abort,
// a C++ library's bad_alloc ends in terminate, GLib aborts when it cannot
// start a thread. So every allocation refused in this process is noted, and
// a fatal signal after one, or with the address space used up, ends the
// helper as too costly. Sanitized builds, whose run-time libraries reserve far more
// address space and keep their own allocator and signal handlers, go
// without the memory cap.

// Sets both limits (never above what the helper was started with), no core
// file, and the fatal signals' handler; exitTooCostly is the exit code a
// signal after a refused allocation ends the process with.
void LimitMetafileHelper(int exitTooCostly);

// An allocation was refused since the helper started.
bool MetafileHelperMemoryRefused();
