/*
 * Reads and sets the calling thread's x87 control word and SSE control register, keeping one saved
 * copy of both from initialization to finalization. On processors without them the reads give 0
 * and the writes do nothing.
 */
#include "browser/startup/FloatingPointControl.h"

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#define BRISVUE_X87 1
#endif

namespace {
bool saved = false;
std::uint16_t savedControlWord = 0;
std::uint32_t savedMXCSR = 0;
}  // namespace

std::uint16_t Get8087CW() {
#ifdef BRISVUE_X87
  std::uint16_t controlWord = 0;
  __asm__ volatile("fnstcw %0" : "=m"(controlWord));
  return controlWord;
#else
  return 0;
#endif
}

void Set8087CW(std::uint16_t controlWord) {
#ifdef BRISVUE_X87
  // Clears pending x87 exceptions first, since loading a word that unmasks one would raise it
  // later.
  __asm__ volatile("fnclex\n\tfldcw %0" : : "m"(controlWord));
#else
  (void)controlWord;
#endif
}

std::uint32_t GetMXCSR() {
#ifdef BRISVUE_X87
  return _mm_getcsr();
#else
  return 0;
#endif
}

void SetMXCSR(std::uint32_t value) {
#ifdef BRISVUE_X87
  _mm_setcsr(value);
#else
  (void)value;
#endif
}

void InitializeFloatingPointControl() {
  // A repeated call keeps the values saved first.
  if (!saved) {
    savedControlWord = Get8087CW();
    savedMXCSR = GetMXCSR();
    saved = true;
  }
  Set8087CW(ProgramFPUControlWord);
  SetMXCSR(GetMXCSR() | SSEExceptionMasks);
}

void FinalizeFloatingPointControl() {
  if (!saved) return;
  Set8087CW(savedControlWord);
  SetMXCSR(savedMXCSR);
  saved = false;
}
