#pragma once
// Starts the metafile helper program (brisvue-metafile) for one metafile and
// collects its answer. The helper lies beside the running program. Its input
// is written and its answer read side by side (neither side blocks the
// other); an answer that is not complete within the time limit, larger than
// the size limit, or comes with another exit code than 0 is no answer, and a
// helper still running then is killed.

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

struct TMetafileHelperLimits {
  std::chrono::milliseconds Time{10000};
  std::size_t AnswerBytes = std::size_t(160) << 20;
};

// The helper's answer to "brisvue-metafile <kind>" with bytes on its input;
// nothing when there is none (the helper missing, failed, crashed or killed).
std::optional<std::string> RunMetafileHelper(const char* kind, const std::string& bytes,
                                             const TMetafileHelperLimits& limits = {});

// The helper that runs: the one named by NameMetafileHelper, else the one
// beside the running program; "" when that is missing or not executable.
std::string MetafileHelperPath();

// Names the helper for a process whose program does not lie beside one (a
// test or a fuzzer, which take it from their set-up); "" names none again.
void NameMetafileHelper(const std::string& path);
