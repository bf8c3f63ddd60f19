/*
 * Reaches the desktop through three replaceable functions: one runs a program to its end and
 * collects its output, one starts a program with a callback, one makes a method call on the
 * session bus. DesktopLauncher holds the current set, filled with the defaults on first use, and
 * SetDesktopLauncher swaps in another. The default Run and CallSessionBus block the caller within
 * time limits.
 */
#include "views/desktop/DesktopLauncher.h"

#include "framework/XdgOpen.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <utility>

namespace {

constexpr int DesktopCallTimeoutMs = 10000;

// Waits up to ten seconds for the start and another ten for the end. An empty argv or program
// name, a failed start, a timeout or a crash returns the result as constructed; ExitCode and
// Output are set only after a normal exit.
TProgramResult RunDesktopProgram(const std::vector<std::string>& argv) {
  TProgramResult result;
  if (argv.empty() || argv.front().empty()) return result;
  QStringList arguments;
  for (std::size_t i = 1; i < argv.size(); ++i) arguments.append(QString::fromStdString(argv[i]));
  QProcess process;
  process.setProgram(QString::fromStdString(argv.front()));
  process.setArguments(arguments);
  process.setStandardInputFile(QProcess::nullDevice());
  process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  process.start();
  if (!process.waitForStarted(DesktopCallTimeoutMs)) return result;
  if (!process.waitForFinished(DesktopCallTimeoutMs)) {
    process.kill();
    // Collects the killed process before the QProcess is destroyed.
    process.waitForFinished(1000);
    return result;
  }
  if (process.exitStatus() != QProcess::NormalExit) return result;
  result.ExitCode = process.exitCode();
  result.Output = process.readAllStandardOutput().toStdString();
  return result;
}

bool CallOnSessionBus(const TSessionBusCall& call) {
  // Without a bus (no DBUS_SESSION_BUS_ADDRESS, a dead socket) the
  // connection is simply not connected.
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return false;
  QDBusMessage message =
      QDBusMessage::createMethodCall(QString::fromStdString(call.Service), QString::fromStdString(call.Path),
                                     QString::fromStdString(call.Interface), QString::fromStdString(call.Method));
  QVariantList arguments;
  // The arguments go out as D-Bus strings, whatever they contain.
  for (const std::string& argument : call.Arguments) arguments.append(QString::fromStdString(argument));
  message.setArguments(arguments);
  const QDBusMessage reply = bus.call(message, QDBus::Block, DesktopCallTimeoutMs);
  return reply.type() == QDBusMessage::ReplyMessage;
}

}  // namespace

TDesktopLauncher DefaultDesktopLauncher() {
  TDesktopLauncher launcher;
  launcher.Run = &RunDesktopProgram;
  launcher.Start = [](const std::vector<std::string>& argv, std::function<void(int)> onFinished) {
    return StartProgram(argv, std::move(onFinished));
  };
  launcher.CallSessionBus = &CallOnSessionBus;
  return launcher;
}

TDesktopLauncher& DesktopLauncher() {
  static TDesktopLauncher launcher = DefaultDesktopLauncher();
  return launcher;
}

// After the swap the parameter holds the former launcher, which is returned so that the caller can
// put it back later.
TDesktopLauncher SetDesktopLauncher(TDesktopLauncher launcher) {
  std::swap(DesktopLauncher(), launcher);
  return launcher;
}
