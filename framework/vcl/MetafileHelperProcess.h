#pragma once
// Starts the metafile helper program (brisvue-metafile) for one metafile and
// collects its answer. The helper lies beside the running program. Its input
// is written and its answer read side by side (neither side blocks the
// other), the answer handed on in pieces as it arrives. Safe on any thread:
// thumbnail and preparation threads start helpers of their own. A thread
// whose work has a stop (CurrentWorkStop) has its helper killed at once
// when the stop comes. A helper never outlives the program: it ends with
// the program however that ends (MetafileHelperParent.h).

#include "framework/SanitizerSlowdown.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

struct TMetafileHelperLimits {
  // A guard against a helper that hangs. What a drawing may cost is capped by
  // the helper's own processor time (10 s), which a busy machine does not
  // use up the way it does the clock.
  std::chrono::milliseconds Time{60000 * kSanitizerSlowdown};
  // The largest drawing and its first line.
  std::size_t AnswerBytes = (std::size_t(64) << 20) + 64;
};

enum class TMetafileHelperOutcome {
  // The whole answer reached the sink, and the helper ended well.
  Answered,
  // The helper refused the metafile, crashed, or the sink stopped taking
  // its answer.
  Failed,
  // There is no helper to run (none beside the program, or it cannot be
  // started).
  HelperMissing,
  // The helper cannot load the library an EMF needs: libemf2svg (exit code
  // 4), librsvg (exit code 5).
  ConverterMissing,
  RendererMissing,
  // Drawing took the helper more time or memory than a picture may: it said
  // so (exit code 3), its processor time ran out, it ran past the time limit
  // or answered more than AnswerBytes (it is killed then).
  TooCostly,
  // The current work's stop came: the helper was killed, or never started.
  Stopped,
};

// Takes a piece of the answer; false stops the helper.
using TMetafileAnswerSink = std::function<bool(const char* data, std::size_t size)>;

// Runs "brisvue-metafile <arguments...>" with bytes on its input.
TMetafileHelperOutcome RunMetafileHelper(const std::vector<std::string>& arguments, const std::string& bytes,
                                         const TMetafileAnswerSink& sink, const TMetafileHelperLimits& limits = {});

// The helper that runs: the one named by NameMetafileHelper, else the one
// beside the running program; "" when that is missing or not executable.
std::string MetafileHelperPath();

// Names the helper for a process whose program does not lie beside one (a
// test or a fuzzer, which take it from their set-up); "" names none again.
void NameMetafileHelper(const std::string& path);
