#pragma once
// The program's plain message boxes and the opening of web pages. Both go
// through replaceable handlers, so tests answer the boxes and see the pages
// without any window or program appearing.
//
// Main thread only.

#include "framework/XdgOpen.h"
#include "framework/vcl/Dialogs.h"

#include <functional>
#include <string>

class QAbstractButton;
class QMessageBox;
class QWidget;

using TMessageBoxHandler =
    std::function<TModalResult(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons)>;
using TOpenUrlHandler = std::function<bool(const std::string& url)>;

// Each button of a standard box carries its modal result in this property.
extern const char* const MessageBoxResultProperty;  // "ModalResult"

// Fills box as the standard message box: the icon and title of the kind, the
// plain text, the buttons of the set in their fixed order (OK when the set
// holds none), the first of OK, Yes, Retry as default (with noByDefault the
// first of No, Cancel, OK) and the first of Cancel, No, OK for Escape.
// Answers the escape button (nil when none).
QAbstractButton* BuildStandardMessageBox(QMessageBox& box, const std::string& text, TMsgDlgType type,
                                         TMsgDlgButtons buttons, bool noByDefault = false);

// Shows text modally with the buttons of the set (OK when the set is empty)
// and answers the modal result of the button chosen; closing the box answers
// the result of its escape button. The box stands over parent, or over the
// active window when parent is nil.
TModalResult ShowMessageBox(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons,
                            QWidget* parent = nullptr);
// A question whose Yes loses a file (replaces or overwrites it, or deletes it
// for good): as ShowMessageBox, but No is the default button, so that a hasty
// Enter keeps the file as Escape does.
TModalResult ShowFileLosingQuestion(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons,
                                    QWidget* parent = nullptr);
// Replaces the box (an empty handler restores it); answers the handler before.
TMessageBoxHandler SetMessageBoxHandler(TMessageBoxHandler handler);

// Opens the address in the user's browser: xdg-open with the address as its
// one argument, never through a shell. False when it could not be started.
bool OpenUrl(const std::string& url);
// Replaces the opening (an empty handler restores it); answers the handler before.
TOpenUrlHandler SetOpenUrlHandler(TOpenUrlHandler handler);

