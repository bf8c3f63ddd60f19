#pragma once
// xdg-open replaced by a script placed first in PATH that records its
// arguments, one per line after their count, and ends as the test asks
// ("exit 0", "exit 2", "kill -9 $$"). Restores PATH when it goes; before
// that, WaitUntilAllFinished lets every started script end.

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <string>
#include <vector>

class TRecordingXdgOpen {
public:
  TRecordingXdgOpen() : FOldPath(qgetenv("PATH")) {
    WriteScript("exit 0");
    qputenv("PATH", FDir.path().toLocal8Bit() + ":" + FOldPath);
  }
  ~TRecordingXdgOpen() {
    WaitUntilAllFinished();
    qputenv("PATH", FOldPath);
  }
  TRecordingXdgOpen(const TRecordingXdgOpen&) = delete;
  TRecordingXdgOpen& operator=(const TRecordingXdgOpen&) = delete;

  bool IsValid() const { return FDir.isValid(); }

  // The script's last line decides how it ends.
  bool WriteScript(const std::string& ending) {
    QFile script(FDir.filePath("xdg-open"));
    if (!script.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    const std::string text = "#!/bin/sh\n{ echo \"$#\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > '" +
                             RecordFile().toStdString() + "'\n" + ending + "\n";
    script.write(text.c_str());
    script.close();
    return script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }

  // The recorded argument count and arguments; empty when the script never ran.
  std::vector<std::string> Recorded() const {
    QFile file(RecordFile());
    std::vector<std::string> lines;
    if (!file.open(QIODevice::ReadOnly)) return lines;
    for (const QByteArray& line : file.readAll().split('\n')) lines.push_back(line.toStdString());
    if (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
  }

  // Runs the event loop until no started xdg-open runs any more (at most five seconds).
  static void WaitUntilAllFinished() {
    QElapsedTimer timer;
    timer.start();
    auto running = [] {
      for (const QProcess* process : QCoreApplication::instance()->findChildren<QProcess*>())
        if (process->state() != QProcess::NotRunning) return true;
      return false;
    };
    while (running() && timer.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QCoreApplication::processEvents();
  }

private:
  QString RecordFile() const { return FDir.filePath("arguments.txt"); }

  QTemporaryDir FDir;
  QByteArray FOldPath;
};
