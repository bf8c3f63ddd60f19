#pragma once
// The program's floating-point settings, made once at start and undone at
// the end: the x87 control word with all six exceptions masked, 64-bit
// extended precision and rounding to nearest, and the SSE exceptions kept
// masked (the rest of the SSE control register is left alone).

#include <cstdint>

constexpr std::uint16_t ProgramFPUControlWord = 0x133F;
// The six exception mask bits of the SSE control register (MXCSR).
constexpr std::uint32_t SSEExceptionMasks = 0x1F80;

// The x87 control word and the SSE control register of the calling thread
// (0 and no effect where the processor has neither).
std::uint16_t Get8087CW();
void Set8087CW(std::uint16_t controlWord);
std::uint32_t GetMXCSR();
void SetMXCSR(std::uint32_t value);

// Saves both, sets the word above and masks the SSE exceptions.
void InitializeFloatingPointControl();
// Restores what InitializeFloatingPointControl saved.
void FinalizeFloatingPointControl();
