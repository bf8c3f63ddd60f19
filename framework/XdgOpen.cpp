#include "framework/XdgOpen.h"

#include "framework/Localizer.h"

#include <QCoreApplication>
#include <QMimeDatabase>
#include <QMimeType>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr TResourceString SXdgOpenNotStarted{"XdgOpen.SNotStarted",
                                             "Das Programm xdg-open fehlt oder ließ sich nicht starten."};
constexpr TResourceString SXdgOpenCrashed{"XdgOpen.SCrashed", "Das Programm xdg-open ist abgestürzt."};
constexpr TResourceString SXdgOpenNotFound{"XdgOpen.SNotFound", "Die Datei oder der Ordner wurde nicht gefunden."};
constexpr TResourceString SXdgOpenNoProgram{
    "XdgOpen.SNoProgram",
    "Auf diesem System ist kein Programm dafür eingerichtet (für Ordner ein Dateimanager, für Internet-Seiten ein "
    "Web-Browser)."};
constexpr TResourceString SXdgOpenFailed{"XdgOpen.SFailed", "Das zuständige Programm meldete einen Fehler."};
constexpr TResourceString SXdgOpenExitCode{"XdgOpen.SExitCode", "xdg-open endete mit dem Code %s."};

// A program still running when the application ends is let go: its report
// is dropped (a message box then would need the application that is going)
// and it is neither stopped nor waited for, so the viewer the user opened
// stays open and the end is quiet. Its process object is kept where the leak
// checker finds it, never destroyed: destroying it would stop the program.
void LetProgramGo(QCoreApplication* application, QProcess* process) {
  process->disconnect();
  QObject::disconnect(application, nullptr, process, nullptr);
  if (process->state() == QProcess::NotRunning) return;
  process->setParent(nullptr);
  static auto* const letGo = new std::vector<QProcess*>;
  letGo->push_back(process);
}

}  // namespace

std::string XdgOpenFailureReason(int exitCode) {
  switch (exitCode) {
    case NotStartedXdgOpenCode: return LoadResString(SXdgOpenNotStarted);
    case -1: return LoadResString(SXdgOpenCrashed);
    case 2: return LoadResString(SXdgOpenNotFound);
    case 3: return LoadResString(SXdgOpenNoProgram);
    case 4: return LoadResString(SXdgOpenFailed);
    default: return LoadResString(SXdgOpenExitCode, std::to_string(exitCode));
  }
}

bool XdgOpen(const std::string& target, TXdgOpenFinished onFinished) {
  if (target.empty() || target.front() == '-') return false;
  return StartProgram({"xdg-open", target}, std::move(onFinished));
}

bool StartProgram(const std::vector<std::string>& argv, TXdgOpenFinished onFinished) {
  if (argv.empty() || argv.front().empty()) return false;
  QStringList arguments;
  for (std::size_t i = 1; i < argv.size(); ++i) arguments.append(QString::fromStdString(argv[i]));

  // Owned by the application object until it ends; one still running then
  // is let go. (instance() answers nil while the application object goes:
  // it is kept here.)
  QCoreApplication* application = QCoreApplication::instance();
  auto* process = new QProcess(application);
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
  // Whichever of the two comes first at the end; the application object may
  // also go without its loop ending.
  QObject::connect(application, &QCoreApplication::aboutToQuit, process,
                   [application, process] { LetProgramGo(application, process); });
  QObject::connect(application, &QObject::destroyed, process,
                   [application, process] { LetProgramGo(application, process); });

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

namespace {

// Types whose files run as programs when opened: executables, libraries,
// scripts (most script types also derive from application/x-executable)
// and launchers.
constexpr const char* ProgramMimeTypes[] = {
    "application/x-executable",  "application/x-sharedlib",         "application/x-pie-executable",
    "application/x-shellscript", "application/x-desktop",           "application/x-perl",
    "application/x-ruby",        "text/x-python",                   "text/x-python3",
    "application/x-csh",         "application/x-ms-dos-executable", "application/x-msdownload",
    "application/x-msi",         "application/vnd.appimage",        "application/x-java-archive",
    "text/x-tcl",                "application/x-php",
};

bool IsProgramMimeType(const QMimeType& type) {
  if (!type.isValid()) return false;
  for (const char* program : ProgramMimeTypes)
    if (type.inherits(QString::fromLatin1(program))) return true;
  return false;
}

}  // namespace

bool IsProgramOrLauncher(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return false;
  if (S_ISDIR(info.st_mode)) return false;
  if (!S_ISREG(info.st_mode)) return true;
  char start[2] = {};
  if (const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK); fd >= 0) {
    const ssize_t got = ::read(fd, start, sizeof start);
    ::close(fd);
    // Whatever its type, a file starting with "#!" names the program that runs it.
    if (got == 2 && start[0] == '#' && start[1] == '!') return true;
  }
  const QMimeDatabase types;
  const QString name = QString::fromStdString(path);
  return IsProgramMimeType(types.mimeTypeForFile(name, QMimeDatabase::MatchContent)) ||
         IsProgramMimeType(types.mimeTypeForFile(name, QMimeDatabase::MatchExtension));
}
