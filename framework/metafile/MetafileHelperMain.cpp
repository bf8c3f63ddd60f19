// brisvue-metafile: converts one Windows metafile to SVG for the program,
// in a process of its own, so that a fault of the libraries that read the
// records (a read beside the data, an endless loop) ends this process and
// not the program (framework/vcl/MetafileSvg.cpp starts it).
//
// Usage: brisvue-metafile wmf|emf   < metafile   > answer
// The answer is "<width> <height>\n" and the SVG document; exit code 0.
// A metafile that cannot be converted gives exit code 1 and no answer.
// The process limits its own memory and processor time.

#include "framework/metafile/MetafileConverters.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define BRISVUE_HELPER_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define BRISVUE_HELPER_SANITIZED 1
#endif
#endif

namespace {

// What the program hands over at most (it reads no larger metafile).
constexpr std::size_t kMaxHelperInput = std::size_t(64) << 20;

void LimitHelperResources() {
  rlimit cpu{15, 15};
  setrlimit(RLIMIT_CPU, &cpu);
#ifndef BRISVUE_HELPER_SANITIZED
  // AddressSanitizer and ThreadSanitizer reserve far more address space than
  // this; sanitized builds go without the cap.
  rlimit memory{std::size_t(2) << 30, std::size_t(2) << 30};
  setrlimit(RLIMIT_AS, &memory);
#endif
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

bool WriteAllOutput(const std::string& text) {
  std::size_t written = 0;
  while (written < text.size()) {
    const ssize_t put = write(1, text.data() + written, text.size() - written);
    if (put <= 0) return false;
    written += std::size_t(put);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  LimitHelperResources();
  // _exit: the libraries keep allocations until the end, which a leak
  // check at a normal exit would count against this process.
  if (argc != 2) _exit(2);
  const bool enhanced = std::strcmp(argv[1], "emf") == 0;
  if (!enhanced && std::strcmp(argv[1], "wmf") != 0) _exit(2);
  std::string bytes;
  if (!ReadAllInput(bytes)) _exit(1);
  TConvertedMetafile converted;
  const bool ok = enhanced ? ConvertEmfToSvg(bytes, converted) : ConvertWmfToSvg(bytes, converted);
  if (!ok) _exit(1);
  const std::string answer =
      std::to_string(converted.Width) + " " + std::to_string(converted.Height) + "\n" + converted.Svg;
  _exit(WriteAllOutput(answer) ? 0 : 1);
}
