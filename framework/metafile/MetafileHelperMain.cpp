// brisvue-metafile: draws one Windows metafile for the program, in a process
// of its own, so that a fault of the libraries that read the records (a read
// beside the data, an endless loop) ends this process and not the program
// (framework/vcl/Metafile.cpp starts it).
//
// Usage: brisvue-metafile wmf|emf <width> <height> fit|exact  < metafile  > answer
// fit: fitted into width × height keeping the aspect ratio, never larger than
// the metafile's own size (0 0: its own size); exact: width × height. Either
// way no more than kMaxMetafilePixels.
// The answer is "<own width> <own height> <width> <height>\n" and the
// drawing's pixels, rows from the top, each B, G, R, A with straight alpha;
// exit code 0. Exit code 1: no metafile that can be drawn; 3: it would take
// more memory or time than a picture may (also when a library aborts or
// crashes after an allocation was refused); 4: an EMF, but libemf2svg
// cannot be loaded; 5: an EMF, but librsvg cannot be loaded; 2: wrong
// usage. No answer then.
// The process limits its own memory and processor time
// (MetafileHelperLimits.h), and ends with the program that started it.

#include "framework/metafile/MetafileDrawing.h"
#include "framework/metafile/MetafileHelperLimits.h"
#include "framework/vcl/MetafileHelperParent.h"

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// What the program hands over at most (it reads no larger metafile).
constexpr std::size_t kMaxHelperInput = std::size_t(64) << 20;

constexpr int kExitRefused = 1;
constexpr int kExitUsage = 2;
constexpr int kExitTooCostly = 3;
constexpr int kExitConverterMissing = 4;
constexpr int kExitRendererMissing = 5;

// A helper whose program has gone draws for nobody: the kernel kills it when
// its parent ends, also when the program was killed and ran no clean-up of
// its own. The kernel ties that to the parent's thread that started the
// helper, not to the whole program; that thread waits for the helper to end
// before it goes on (framework/vcl/MetafileHelperProcess.cpp), so only the
// program's end ends the helper early. A program that ended before this ran
// has handed the helper to another parent already: it ends at once then.
void EndWithTheProgram() {
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  const char* parent = std::getenv(kMetafileHelperParentVariable);
  if (parent == nullptr) return;
  char* end = nullptr;
  const long pid = std::strtol(parent, &end, 10);
  if (end == parent || *end != '\0' || pid != long(::getppid())) _exit(kExitRefused);
}

int ExitCodeOf(TMetafileOutcome outcome) {
  switch (outcome) {
    case TMetafileOutcome::Drawn:
      return 0;
    case TMetafileOutcome::TooCostly:
      return kExitTooCostly;
    case TMetafileOutcome::ConverterMissing:
      return kExitConverterMissing;
    case TMetafileOutcome::RendererMissing:
      return kExitRendererMissing;
    case TMetafileOutcome::Refused:
      break;
  }
  // A library that gave up for want of the memory it asked for.
  return MetafileHelperMemoryRefused() ? kExitTooCostly : kExitRefused;
}

bool ReadAllInput(std::string& bytes) {
  char buffer[65536];
  while (true) {
    const ssize_t got = read(0, buffer, sizeof buffer);
    if (got == 0) return true;
    if (got < 0) return false;
    if (bytes.size() + std::size_t(got) > kMaxHelperInput) return false;
    bytes.append(buffer, std::size_t(got));
  }
}

bool WriteAllOutput(const void* data, std::size_t size) {
  const auto* bytes = static_cast<const char*>(data);
  std::size_t written = 0;
  while (written < size) {
    const ssize_t put = write(1, bytes + written, size - written);
    if (put <= 0) return false;
    written += std::size_t(put);
  }
  return true;
}

// A size argument: 0 to 65535.
bool ParseSide(const char* text, int& side) {
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || value < 0 || value > 65535) return false;
  side = static_cast<int>(value);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  EndWithTheProgram();
  LimitMetafileHelper(kExitTooCostly);
  // _exit: the libraries keep allocations until the end, which a leak
  // check at a normal exit would count against this process.
  TMetafileRequest request;
  if (argc != 5 || !ParseSide(argv[2], request.BoxWidth) || !ParseSide(argv[3], request.BoxHeight)) _exit(kExitUsage);
  const bool enhanced = std::strcmp(argv[1], "emf") == 0;
  if (!enhanced && std::strcmp(argv[1], "wmf") != 0) _exit(kExitUsage);
  request.Exact = std::strcmp(argv[4], "exact") == 0;
  if (!request.Exact && std::strcmp(argv[4], "fit") != 0) _exit(kExitUsage);
  std::string bytes;
  if (!ReadAllInput(bytes)) _exit(kExitRefused);
  const TMetafilePixels answer = [](const TMetafileDrawing& drawing, const std::uint8_t* rows, std::size_t stride) {
    const std::string head = std::to_string(drawing.OwnWidth) + " " + std::to_string(drawing.OwnHeight) + " " +
                             std::to_string(drawing.Width) + " " + std::to_string(drawing.Height) + "\n";
    if (!WriteAllOutput(head.data(), head.size())) return false;
    const std::size_t row = std::size_t(drawing.Width) * 4;
    if (stride == row) return WriteAllOutput(rows, row * std::size_t(drawing.Height));
    for (int y = 0; y < drawing.Height; ++y)
      if (!WriteAllOutput(rows + std::size_t(y) * stride, row)) return false;
    return true;
  };
  const TMetafileOutcome outcome = enhanced ? DrawEmf(bytes, request, answer) : DrawWmf(bytes, request, answer);
  _exit(ExitCodeOf(outcome));
}
