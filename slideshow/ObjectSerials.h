#pragma once
// Stable identities of the document's objects within one process.
//
// An address says nothing once its object is gone: the next object may get
// the same one. So every slideshow object and every document draws a serial
// when it is made, and whoever must ask later whether that object still
// exists (a worker thread, a queued call, a change record, drag and clipboard
// data) keeps the serial, never the address. Serials start at 1, are never 0
// and are never handed out twice in a process; they are neither copied by
// Assign or Clone nor stored in files.
//
// The lookup is thread-safe. The objects themselves belong to the main
// thread: only the main thread may use the object a lookup answers; other
// threads may only learn whether the serial is still alive.

#include "platform/Exception.h"

#include <cstddef>
#include <cstdint>

class TObject;

using TObjectSerial = std::uint32_t;

// No object has it.
inline constexpr TObjectSerial NoObjectSerial = 0;

// Raised when a process has used up every serial.
class EObjectSerialsExhausted : public Exception {
public:
  using Exception::Exception;
};

// A new serial under which the lookup finds obj until ForgetObjectSerial.
TObjectSerial RegisterObjectSerial(TObject* obj);
// The object no longer answers to its serial; the serial stays used.
void ForgetObjectSerial(TObjectSerial serial);
// The object registered under the serial; nullptr when it is gone or never
// was. Use the answer in the main thread only.
TObject* FindObjectBySerial(TObjectSerial serial);
// True while the object of the serial lives; any thread.
bool ObjectSerialAlive(TObjectSerial serial);
// How many objects answer to a serial now.
std::size_t LiveObjectSerialCount();

// For tests of the end of the range: the next serial to hand out. It never
// moves backwards, so no serial is handed out twice.
void SkipObjectSerialsTo(TObjectSerial next);

// An object's serial, drawn when the holder is made and forgotten when it is
// destroyed. Not copyable: a copy of an object is another object.
class TObjectSerialHolder {
public:
  explicit TObjectSerialHolder(TObject* obj) : FSerial(RegisterObjectSerial(obj)) {}
  ~TObjectSerialHolder() { ForgetObjectSerial(FSerial); }
  TObjectSerialHolder(const TObjectSerialHolder&) = delete;
  TObjectSerialHolder& operator=(const TObjectSerialHolder&) = delete;

  TObjectSerial Get() const { return FSerial; }

private:
  TObjectSerial FSerial;
};
