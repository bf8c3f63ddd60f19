#pragma once
// The program's one random generator, shared by every module of the process
// (shuffling a show, drawing temporary file numbers). It is the linear
// congruential generator of the Delphi class library, so that a seed gives
// the same sequence there and here:
//   RandSeed := RandSeed * 0x08088405 + 1   (mod 2^32)
//   Random(N) = (RandSeed as unsigned 32 bits * N) >> 32
// Not for anything that must be unpredictable: it is a shuffle source, not a
// source of secrets.
//
// Thread-safe: each call draws under one lock.

#include <cstdint>

// A number in 0 .. n-1 from the next state; 0 for n <= 0. Every call moves
// the generator one step, also for n <= 0.
std::int32_t Random(std::int32_t n);

// Seeds the generator from the clock and the process id. The program calls it
// once at its start.
void Randomize();

// The state, for tests that need a known sequence and for callers that
// want to repeat one.
void SetRandSeed(std::uint32_t seed);
std::uint32_t RandSeed();
