#pragma once
// Opening the files behind slideshow objects in the programs the desktop
// associates with them, and sending them as attachments of a new e-mail
// through the desktop's mail client (xdg-email). Both start their tool
// through the desktop launcher and learn its end later, from the event loop.
//
// Main thread only.

#include "framework/FileNameInt.h"
#include "framework/Localizer.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

class TSlideShow;
struct ISlideShowTreeControl;

// The first of the file's names as stored (not resolved); empty when there
// is none or file is nil.
std::string FirstStoredFileName(IFilename* file);
// The resource string's text with its first two "%s" replaced by first and
// second; a "%s" inside first stays as it is.
std::string LoadResStringWithTwo(const TResourceString& text, std::string_view first, std::string_view second);

// Opens each file of the control's top selected objects (stored names made
// absolute through show, else through the object's own slideshow) with
// xdg-open. A program, a script or a desktop launcher (by content or by
// name) is never handed over and counts as not opened. Warns when no file
// could be started, or later when every started xdg-open failed. Nothing
// without a control.
void OpenWithAssociatedProgram(TSlideShow* show, ISlideShowTreeControl* control);

// Mails the files of the control's selected objects and of the objects
// directly inside selected, collapsed folders (each path once), with the
// program's subject and body. Errors are shown; nothing without a control.
void SendFilesByMail(ISlideShowTreeControl* control);

// SendMail's own answer besides the mail codes ShowMapiError knows: the mail
// client is missing.
constexpr int MailClientMissing = -1;

// The mail code: 0 sent (or the compose window opened), 2 unknown error, 11
// an attachment not found, 12 one not readable, MailClientMissing.
using TMailFinished = std::function<void(int code)>;

// Opens the compose window of the user's mail client with the subject, the
// body, the files attached and, when given, the recipient's address:
// xdg-email with an argument vector. The names and the originator have no
// place there and are left out; the window always shows. False when
// xdg-email cannot be started (onFinished never runs); else onFinished gets
// the code of its exit when it ends.
bool SendMail(const std::string& subject, const std::string& body, const std::string& recipientName,
              bool showDialog, const std::vector<std::string>& files, const std::string& recipientAddress,
              const std::string& originatorName, const std::string& originatorAddress,
              TMailFinished onFinished = {});

// Shows the text of a mail code: information for 0, an error otherwise.
void ShowMapiError(int code);

// Fills the browser's hooks for opening, renaming and mailing objects.
void InitializeFileActions();
void FinalizeFileActions();
