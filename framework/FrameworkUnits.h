#pragma once
// Start-up and shut-down of the framework's units, in the order the program's
// start relies on. Each module calls InitializeFramework once before anything
// else of the framework and FinalizeFramework once at the end.
//
// The program (and a test binary) makes the two factories; a plug-in library
// receives the program's factories through its exports instead, so its units
// queue their registrations in the after-initialization list.

enum class TModuleKind { Program, Library };

void InitializeFramework(TModuleKind kind = TModuleKind::Program);
void FinalizeFramework();
