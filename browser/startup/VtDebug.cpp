/*
 * Picks the debug file once and keeps its name and the start tick under one mutex. Finalizing
 * clears the choice, so a later initialization searches again.
 */
#include "browser/startup/VtDebug.h"

#include "framework/GlobalPaths.h"

#include <chrono>
#include <cstdio>
#include <mutex>
#include <vector>

namespace {

std::mutex debugLock;
bool initialized = false;
std::string fileName;
std::int64_t startTick = 0;

// Append mode keeps existing contents but creates a missing file, so a successful probe can leave
// an empty one.
bool CanAppend(const std::string& name) {
  std::FILE* file = std::fopen(name.c_str(), "ab");
  if (!file) return false;
  return std::fclose(file) == 0;
}

}  // namespace

void InitializeVtDebug() {
  const std::lock_guard<std::mutex> lock(debugLock);
  if (initialized) return;
  // Set before the search, so that a search without result is not repeated either.
  initialized = true;
  // Steady clock time suits differences between ticks, not the time of day.
  startTick = std::chrono::duration_cast<std::chrono::milliseconds>(
                  std::chrono::steady_clock::now().time_since_epoch())
                  .count();
  std::vector<std::string> candidates;
  const std::string appData = GetApplicationDataDir(false);
  if (!appData.empty()) candidates.push_back(appData + "debug.txt");
  if (!ProgramFolder.empty()) candidates.push_back(ProgramFolder + "debug.txt");
  for (const std::string& candidate : candidates) {
    if (CanAppend(candidate)) {
      fileName = candidate;
      return;
    }
  }
}

void FinalizeVtDebug() {
  const std::lock_guard<std::mutex> lock(debugLock);
  initialized = false;
  fileName.clear();
}

std::string VtDebugFileName() {
  const std::lock_guard<std::mutex> lock(debugLock);
  return fileName;
}

std::int64_t VtDebugStartTick() {
  const std::lock_guard<std::mutex> lock(debugLock);
  return startTick;
}
