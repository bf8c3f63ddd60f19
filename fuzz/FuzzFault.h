#pragma once
// How a fuzz target reports a property of the code under test that did not
// hold: a line on stderr, then abort, so that libFuzzer keeps the input.

#include <cstdio>
#include <cstdlib>

[[noreturn]] inline void FuzzFault(const char* target, const char* what) {
  std::fprintf(stderr, "%s: %s\n", target, what);
  std::abort();
}
