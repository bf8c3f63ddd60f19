/*
 * Hands out ascending serials and keeps a map from each live serial to its object. Registering
 * takes the next number and adds an entry, forgetting removes the entry without lowering the
 * counter, and the lookups answer from the map alone. One mutex guards counter, exhaustion flag
 * and map, so each function takes it before touching them.
 */
#include "slideshow/ObjectSerials.h"

#include <limits>
#include <mutex>
#include <unordered_map>

namespace {

std::mutex serialsLock;
// Guarded by serialsLock.
TObjectSerial nextSerial = 1;
bool serialsExhausted = false;
std::unordered_map<TObjectSerial, TObject*> liveObjects;

}  // namespace

TObjectSerial RegisterObjectSerial(TObject* obj) {
  const std::lock_guard<std::mutex> guard(serialsLock);
  // After the last serial was handed out nothing is left: wrapping around
  // would give a new object the serial of an old one.
  if (serialsExhausted) throw EObjectSerialsExhausted("Keine freien Objektnummern mehr");
  const TObjectSerial serial = nextSerial;
  // The maximum, 4294967295, is still handed out. Only the flag is set then, because ++nextSerial
  // would wrap to 0, which is NoObjectSerial.
  if (serial == std::numeric_limits<TObjectSerial>::max())
    serialsExhausted = true;
  else
    ++nextSerial;
  liveObjects.emplace(serial, obj);
  return serial;
}

void ForgetObjectSerial(TObjectSerial serial) {
  const std::lock_guard<std::mutex> guard(serialsLock);
  liveObjects.erase(serial);
}

TObject* FindObjectBySerial(TObjectSerial serial) {
  const std::lock_guard<std::mutex> guard(serialsLock);
  auto found = liveObjects.find(serial);
  return found == liveObjects.end() ? nullptr : found->second;
}

bool ObjectSerialAlive(TObjectSerial serial) {
  const std::lock_guard<std::mutex> guard(serialsLock);
  return liveObjects.count(serial) != 0;
}

std::size_t LiveObjectSerialCount() {
  const std::lock_guard<std::mutex> guard(serialsLock);
  return liveObjects.size();
}

void SkipObjectSerialsTo(TObjectSerial next) {
  const std::lock_guard<std::mutex> guard(serialsLock);
  if (!serialsExhausted && next > nextSerial) nextSerial = next;
}
