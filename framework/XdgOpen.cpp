#include "framework/XdgOpen.h"

#include <QCoreApplication>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>
#include <utility>

bool XdgOpen(const std::string& target, TXdgOpenFinished onFinished) {
  if (target.empty() || target.front() == '-') return false;
  return StartProgram({"xdg-open", target}, std::move(onFinished));
}

bool StartProgram(const std::vector<std::string>& argv, TXdgOpenFinished onFinished) {
  if (argv.empty() || argv.front().empty()) return false;
  QStringList arguments;
  for (std::size_t i = 1; i < argv.size(); ++i) arguments.append(QString::fromStdString(argv[i]));

  // Owned by the application object, so one still running at the end is
  // stopped with it (the viewer it started runs on); the report then never
  // comes.
  auto* process = new QProcess(QCoreApplication::instance());
  process->setProgram(QString::fromStdString(argv.front()));
  process->setArguments(arguments);
  process->setStandardInputFile(QProcess::nullDevice());
  // Its complaints go where ours go; its output is of no use.
  process->setStandardOutputFile(QProcess::nullDevice());
  process->setProcessChannelMode(QProcess::ForwardedErrorChannel);

  auto report = std::make_shared<TXdgOpenFinished>(std::move(onFinished));
  QObject::connect(process, &QProcess::finished, process,
                   [process, report](int exitCode, QProcess::ExitStatus status) {
                     process->deleteLater();
                     if (*report) (*report)(status == QProcess::NormalExit ? exitCode : -1);
                   });

  process->start();
  // Returns as soon as the program runs or could not be run; it does not
  // wait for the program to finish.
  if (!process->waitForStarted(5000)) {
    process->disconnect();
    if (process->state() != QProcess::NotRunning) {
      process->kill();
      process->waitForFinished(1000);
    }
    delete process;
    return false;
  }
  return true;
}

std::string UrlEncodeQueryValue(const std::string& text) {
  static const char* const Hex = "0123456789ABCDEF";
  std::string result;
  result.reserve(text.size());
  for (unsigned char c : text) {
    const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                            c == '-' || c == '.' || c == '_' || c == '~';
    if (unreserved) {
      result += static_cast<char>(c);
    } else {
      result += '%';
      result += Hex[c >> 4];
      result += Hex[c & 15];
    }
  }
  return result;
}
