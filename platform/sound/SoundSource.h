#pragma once
// What the mixer pulls sound from: a decoded file, a module, a MIDI song or a
// caller's callback, each delivering 16-bit stereo frames at the mix rate.

#include "platform/Exception.h"

#include <cstdint>
#include <string>

// A sound file or song that cannot be opened or decoded.
class ESoundError : public Exception {
public:
  explicit ESoundError(std::string message) : Exception(std::move(message)) {}
};

class TSoundSource {
public:
  virtual ~TSoundSource() = default;
  // Writes up to count interleaved stereo frames (left, right) and answers
  // how many it wrote; fewer than count only at the end of the sound.
  virtual int Read(std::int16_t* frames, int count) = 0;
};

// True for "http://" and "https://" addresses (in any case).
bool IsWebAddress(const std::string& name);
