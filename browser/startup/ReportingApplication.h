#pragma once
// The program's QApplication. An exception must never travel through Qt's
// own frames, so one that leaves an event handler is caught in notify and
// handed to the crash reporter, which reports it and ends the program as for
// any exception nobody catches.

#include <QApplication>

#include <string>

class TReportingApplication : public QApplication {
public:
  TReportingApplication(int& argc, char** argv);
  ~TReportingApplication() override;

  bool notify(QObject* receiver, QEvent* event) override;
};

// Where an exception left an event handler: the receiver's class and object
// name and the event's type.
std::string DescribeEventHandler(QObject* receiver, QEvent* event);
