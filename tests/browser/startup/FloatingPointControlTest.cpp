#include "browser/startup/FloatingPointControl.h"

#include <gtest/gtest.h>

namespace {

// Bit 6 of the x87 control word is reserved and reads back as 1 whatever was
// loaded; these are the bits that mean something.
constexpr std::uint16_t MeaningfulControlBits = 0x1F3F;
// The sticky exception flags of MXCSR, which any instruction may set.
constexpr std::uint32_t MXCSRFlags = 0x3F;

TEST(FloatingPointControl, SetsTheProgramsWordAndMasksSSEExceptionsThenRestoresBoth) {
#if !defined(__x86_64__) && !defined(__i386__)
  GTEST_SKIP() << "no x87 and SSE control registers";
#else
  const std::uint16_t originalWord = Get8087CW();
  const std::uint32_t originalMXCSR = GetMXCSR();
  // A state unlike the program's: x87 at double precision rounding toward
  // zero; SSE with underflow unmasked, rounding toward zero, flush to zero.
  const std::uint16_t foreignWord = 0x0E7F;
  const std::uint32_t foreignMXCSR = (originalMXCSR & ~0x0800u) | 0x6000u | 0x8000u;
  // Nothing between setting and restoring computes with floating point: an
  // unmasked underflow would trap.
  Set8087CW(foreignWord);
  SetMXCSR(foreignMXCSR);
  InitializeFloatingPointControl();
  const std::uint16_t programWord = Get8087CW();
  const std::uint32_t programMXCSR = GetMXCSR();
  FinalizeFloatingPointControl();
  const std::uint16_t restoredWord = Get8087CW();
  const std::uint32_t restoredMXCSR = GetMXCSR();
  Set8087CW(originalWord);
  SetMXCSR(originalMXCSR);

  EXPECT_EQ(programWord & MeaningfulControlBits, ProgramFPUControlWord & MeaningfulControlBits);
  EXPECT_EQ(programMXCSR & SSEExceptionMasks, SSEExceptionMasks);
  // Rounding and flush-to-zero are left as they were.
  EXPECT_EQ(programMXCSR & ~(SSEExceptionMasks | MXCSRFlags), foreignMXCSR & ~(SSEExceptionMasks | MXCSRFlags));
  EXPECT_EQ(restoredWord, foreignWord);
  EXPECT_EQ(restoredMXCSR & ~MXCSRFlags, foreignMXCSR & ~MXCSRFlags);
  EXPECT_EQ(Get8087CW(), originalWord);
#endif
}

}  // namespace
