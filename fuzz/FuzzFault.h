#pragma once
// How a fuzz target reports a property of the code under test that did not
// hold: a line on stderr, then abort, so that libFuzzer keeps the input.

#include <cstdio>
#include <cstdlib>
#include <string>

[[noreturn]] inline void FuzzFault(const char* target, const char* what) {
  std::fprintf(stderr, "%s: %s\n", target, what);
  std::abort();
}

// The same for two renderings that should have been equal, both printed.
[[noreturn]] inline void FuzzMismatch(const char* target, const char* what, const std::string& first,
                                      const std::string& second) {
  std::fprintf(stderr, "%s: %s\nfirst:\n%s\nsecond:\n%s\n", target, what, first.c_str(), second.c_str());
  std::abort();
}
