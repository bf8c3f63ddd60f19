#pragma once
// Messages the user may silence: each message has a key (letter case does
// not matter); once the user ticks "do not show again", the message is no
// longer shown and its last answer is returned instead. The program offers
// one object for the whole process through the interface factory.

#include "framework/vcl/Dialogs.h"
#include "framework/vcl/Interface.h"

#include <cstdint>
#include <string>

struct IDontShowAgainDialog : IInterface {
  BV_GUID(IDontShowAgainDialog, "{BF7536F7-83C7-41E9-B1DE-BE135F5CC5A8}")
  // Whether the message of key is silenced. A key seen for the first time is
  // stored with the given defaults and text.
  virtual bool IsSuppressed(const std::string& key, const std::string& text, bool defaultSuppressed,
                            TModalResult defaultResult) = 0;
  // Silences the message of key or lets it show again; a new key is stored
  // with suppressed, defaultResult and text first.
  virtual void SetSuppressed(const std::string& key, bool suppressed, const std::string& text,
                             TModalResult defaultResult) = 0;
  // The stored answer at once while the message is silenced (forceShow shows
  // it anyway); otherwise shows the message with its check box and stores
  // the answer, the box's state and the message. checkBoxCaption empty: the
  // standard caption.
  virtual TModalResult ShowDialog(const std::string& key, const std::string& message, TMsgDlgType dialogType,
                                  TMsgDlgButtons buttons, std::int32_t helpContext,
                                  const std::string& checkBoxCaption, bool forceShow) = 0;
};
