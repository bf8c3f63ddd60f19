#pragma once
// The settings of the messages the user may silence, and the message box
// with its "do not show again" check box. The program-wide object exists from
// InitializeDontShowAgainDialog to FinalizeDontShowAgainDialog; it is stored
// with the program's settings and is the IDontShowAgainDialog service.

#include "framework/DontShowAgainDialogInt.h"
#include "framework/Properties.h"
#include "framework/vcl/StringList.h"

#include <cstdint>
#include <functional>
#include <string>

class QMessageBox;

// The state of one message. Stored as one sub-chunk: 1 byte Suppressed,
// int32 LastResult, the string LastText.
class TDontShowAgainDialogStatus : public TProperties {
  BV_CLASS(TDontShowAgainDialogStatus, TProperties)
public:
  TDontShowAgainDialogStatus() = default;

  bool SaveToOrvStream(TOrvStream* stream) override;
  bool LoadFromOrvStream(TOrvStream* stream) override;

  // Do not show the message; answer LastResult.
  bool Suppressed = false;
  // The answer of the last showing.
  TModalResult LastResult = 0;
  // The message of the last showing.
  std::string LastText;
};

// One entry per message key (letter case ignored, unsorted), each holding its
// status as object; the object owns the statuses. Stored as one sub-chunk:
// int32 entry count, then per entry the key and a sub-chunk with the status.
// Loading first removes every entry; when the data end early the load fails
// and the entries read completely stay.
class TDontShowAgainDialogProperties : public TProperties, public IDontShowAgainDialog {
  BV_CLASS(TDontShowAgainDialogProperties, TProperties)
  BV_INTERFACES(TProperties, IDontShowAgainDialog)
public:
  TDontShowAgainDialogProperties();
  ~TDontShowAgainDialogProperties() override;

  // "TDontShowAgainDialogPropertyEditorFrame".
  void GetEditorFrameClassNames(std::string& names) override;
  bool SaveToOrvStream(TOrvStream* stream) override;
  bool LoadFromOrvStream(TOrvStream* stream) override;

  bool IsSuppressed(const std::string& key, const std::string& text, bool defaultSuppressed,
                    TModalResult defaultResult) override;
  void SetSuppressed(const std::string& key, bool suppressed, const std::string& text,
                     TModalResult defaultResult) override;
  TModalResult ShowDialog(const std::string& key, const std::string& message, TMsgDlgType dialogType,
                          TMsgDlgButtons buttons, std::int32_t helpContext, const std::string& checkBoxCaption,
                          bool forceShow) override;

  // Removes and frees every entry (the option page does this so that every
  // message shows again).
  void Clear();
  int GetCount() const { return FItems.GetCount(); }
  std::string GetKey(int index) const { return FItems.Get(index); }
  // nullptr for an index out of range.
  TDontShowAgainDialogStatus* GetStatus(int index) const;
  // The entry of key; nullptr when there is none.
  TDontShowAgainDialogStatus* FindStatus(const std::string& key) const;
  // The entry of key, made with the given state when there is none.
  TDontShowAgainDialogStatus* GetOrAddStatus(const std::string& key, bool suppressed, TModalResult result,
                                             const std::string& text);

private:
  mutable TStringList FItems;
};

// The editor frame class the settings name.
extern const char* const DontShowAgainDialogPropertyEditorFrameName;

// Shows the built message box and returns when the user has answered; the
// answer is read from the box's clicked button and check box afterwards.
using TDontShowAgainDialogRunner = std::function<void(QMessageBox& box)>;
// Replaces how the box is shown (tests answer it); empty restores the modal
// exec.
void SetDontShowAgainDialogRunner(TDontShowAgainDialogRunner runner);
// Each button of the box carries its answer as the property of this name.
extern const char* const ModalResultProperty;  // "ModalResult"

// Makes the program-wide object and queues its entry in the program-wide
// settings list (the list does not own it) for after initialization.
void InitializeDontShowAgainDialog();
// Takes the object out of the factory and the settings list and frees it.
void FinalizeDontShowAgainDialog();
// The program-wide object; nullptr outside the unit's life.
TDontShowAgainDialogProperties* GetDontShowAgainDialogProperties();
// The after-initialization step: enters the object in the program-wide
// settings list under "Grundeinstellungen", once.
void AddDontShowAgainDialogToProgramProperties();
