/*
 * Lets Qt deliver each event and turns an exception that escapes the delivery into a crash report
 * naming the receiver and the event type.
 */
#include "browser/startup/ReportingApplication.h"

#include "platform/CrashHandler.h"

#include <QEvent>

#include <exception>

TReportingApplication::TReportingApplication(int& argc, char** argv) : QApplication(argc, argv) {}

TReportingApplication::~TReportingApplication() = default;

bool TReportingApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    // No value is returned on this path because the reporter ends the program.
    ReportUnhandledException(std::current_exception(), DescribeEventHandler(receiver, event));
  }
}

// Gives, for example, event handler of QPushButton "ok", event type 2; a null receiver or event
// drops its part.
std::string DescribeEventHandler(QObject* receiver, QEvent* event) {
  std::string text = "event handler";
  if (receiver != nullptr) {
    text += " of ";
    text += receiver->metaObject()->className();
    const QString name = receiver->objectName();
    if (!name.isEmpty()) text += " \"" + name.toStdString() + "\"";
  }
  if (event != nullptr) text += ", event type " + std::to_string(static_cast<int>(event->type()));
  return text;
}
