/*
 * Carries termination signals from the handler to a callback in the event loop. The handler
 * records the first signal and writes its number into a pipe, whose read end wakes a socket
 * notifier that calls the callback once per byte. Pipe and reader are set up before the handlers
 * and taken down after them, so an installed handler finds the pipe open.
 */
#include "browser/startup/TerminationSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int TerminationSignals[] = {SIGTERM, SIGHUP, SIGINT};

int pipeEnds[2] = {-1, -1};
std::atomic<int> firstSignal{0};
QSocketNotifier* reader = nullptr;
std::function<void(int)> handOver;

extern "C" void OnTerminationSignal(int signal) {
  // The write may change errno, which the interrupted code may be about to test.
  const int savedErrno = errno;
  int expected = 0;
  // Succeeds only while the value is 0, so a SIGINT after a SIGTERM leaves SIGTERM recorded.
  firstSignal.compare_exchange_strong(expected, signal);
  // The pipe never blocks: a full one already holds enough to wake the
  // reader.
  const unsigned char number = static_cast<unsigned char>(signal);
  [[maybe_unused]] const ssize_t written = ::write(pipeEnds[1], &number, 1);
  errno = savedErrno;
}

void ReadSignals() {
  unsigned char numbers[16];
  ssize_t count = 0;
  while (pipeEnds[0] >= 0 && (count = ::read(pipeEnds[0], numbers, sizeof numbers)) > 0) {
    // The copy keeps the function alive during the calls even if handOver is replaced meanwhile.
    const std::function<void(int)> call = handOver;
    for (ssize_t i = 0; i < count && call; ++i) call(numbers[i]);
  }
}

void ClosePipe() {
  for (int& end : pipeEnds) {
    if (end >= 0) ::close(end);
    end = -1;
  }
}

}  // namespace

bool InstallTerminationSignals(std::function<void(int signal)> onSignal) {
  RemoveTerminationSignals();
  if (QCoreApplication::instance() == nullptr || ::pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0) {
    pipeEnds[0] = pipeEnds[1] = -1;
    return false;
  }
  handOver = std::move(onSignal);
  firstSignal = 0;
  reader = new QSocketNotifier(pipeEnds[0], QSocketNotifier::Read);
  QObject::connect(reader, &QSocketNotifier::activated, reader, [] { ReadSignals(); });

  struct sigaction action {};
  action.sa_handler = OnTerminationSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signal : TerminationSignals) {
    if (::sigaction(signal, &action, nullptr) != 0) {
      RemoveTerminationSignals();
      return false;
    }
  }
  return true;
}

void RemoveTerminationSignals() {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  // An open pipe marks that installation got as far as the handlers; without one, the signals'
  // present actions are left alone. firstSignal is kept, so it can still be read after removal.
  if (pipeEnds[1] >= 0)
    for (int signal : TerminationSignals) ::sigaction(signal, &action, nullptr);
  delete reader;
  reader = nullptr;
  ClosePipe();
  handOver = nullptr;
}

int ReceivedTerminationSignal() { return firstSignal; }

void DieOfTerminationSignal(int signal) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  ::sigaction(signal, &action, nullptr);
  // A blocked signal would only stay pending after raise, so it is unblocked first.
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(signal);
  // Only when the signal could not end the process.
  std::_Exit(128 + signal);
}
