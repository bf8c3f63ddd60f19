/*
 * Remembers per message key whether the user silenced a message and what was answered last, and
 * shows the message box with the check box that sets this. One program-wide object is made at
 * initialization, entered in the program's settings list afterwards and taken out of everything
 * again at finalization. While it exists, the service calls made on any instance work on its
 * entries. ShowDialog either answers from the stored entry or runs the box and writes the outcome
 * back; the stream methods keep the entries between runs.
 */
#include "browser/services/DontShowAgainDialog.h"

#include "framework/AfterInitializationInt.h"
#include "framework/InterfaceFactoryTools.h"
#include "framework/Localizer.h"
#include "framework/OrvStream.h"
#include "framework/ProgramPropertiesUnit.h"
#include "framework/ui/MessageBoxes.h"
#include "framework/vcl/OwnedObject.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <QPushButton>
#include <QVariant>

#include <exception>

const char* const DontShowAgainDialogPropertyEditorFrameName = "TDontShowAgainDialogPropertyEditorFrame";
const char* const ModalResultProperty = "ModalResult";

namespace {
constexpr TResourceString SDontShowAgain{"DontShowAgainDialog.SDontShowAgain", "&Diesen Dialog nicht mehr anzeigen"};
// Owned by this unit: set in InitializeDontShowAgainDialog and freed in
// FinalizeDontShowAgainDialog. Other holders, such as the settings list, only point to it.
TDontShowAgainDialogProperties* programWide = nullptr;
TDontShowAgainDialogRunner dialogRunner;

void RunDialog(QMessageBox& box) {
  if (dialogRunner)
    dialogRunner(box);
  else
    box.exec();
}

// The standard message box with the check box below its text.
void BuildMessageBox(QMessageBox& box, const std::string& message, TMsgDlgType dialogType, TMsgDlgButtons buttons,
                     std::int32_t helpContext, const std::string& checkBoxCaption) {
  BuildStandardMessageBox(box, message, dialogType, buttons);
  box.setProperty("HelpContext", helpContext);
  auto* check = new QCheckBox(QString::fromStdString(checkBoxCaption.empty() ? LoadResString(SDontShowAgain)
                                                                            : checkBoxCaption));
  check->setObjectName("DontShowAgainCheckbox");
  // The box takes ownership of the check box; ShowDialog reads the tick back through
  // box.checkBox().
  box.setCheckBox(check);
}

void AddToProgramProperties() {
  if (programWide == nullptr) return;
  TProgramProperties* list = ModuleProgramProperties();
  if (list == nullptr) return;
  const TClass* cls = ClassOf<TDontShowAgainDialogProperties>();
  // An entry that already points to this object is left alone, so the queued step and a direct
  // call together enter it only once.
  if (TPropertiesListItem* item = list->FindItemByClass(cls); item && item->Properties == programWide) return;
  list->AddProperties(cls, programWide, LoadResString(SGrundeinstellungen), false);
}
}  // namespace

// ---------------------------------------------------------------------------
// TDontShowAgainDialogStatus

bool TDontShowAgainDialogStatus::SaveToOrvStream(TOrvStream* stream) {
  try {
    if (!TProperties::SaveToOrvStream(stream)) return false;
    // LoadFromOrvStream reads these fields in the same order and with the same types, so a change
    // here needs the matching change there.
    stream->BeginWriteSubChunk();
    stream->WriteBoolean(Suppressed);
    stream->WriteInteger(LastResult);
    stream->WriteString(LastText);
    stream->EndWriteSubChunk();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool TDontShowAgainDialogStatus::LoadFromOrvStream(TOrvStream* stream) {
  try {
    if (!TProperties::LoadFromOrvStream(stream)) return false;
    stream->BeginReadSubChunk();
    // The fields are filled one by one, so a failure in the middle leaves the earlier ones
    // overwritten. The list's load discards such a status.
    Suppressed = stream->GetBoolean();
    LastResult = stream->GetInteger();
    LastText = stream->GetString();
    stream->EndReadSubChunk();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// ---------------------------------------------------------------------------
// TDontShowAgainDialogProperties

TDontShowAgainDialogProperties::TDontShowAgainDialogProperties() { FItems.SetCaseSensitive(false); }

TDontShowAgainDialogProperties::~TDontShowAgainDialogProperties() { Clear(); }

void TDontShowAgainDialogProperties::GetEditorFrameClassNames(std::string& names) {
  TProperties::GetEditorFrameClassNames(names);
  // The names are a list separated by line breaks, to which the base class may already have added
  // its own.
  if (!names.empty()) names += "\r\n";
  names += DontShowAgainDialogPropertyEditorFrameName;
}

void TDontShowAgainDialogProperties::Clear() {
  for (int i = 0; i < FItems.GetCount(); ++i) {
    // FItems holds bare pointers, so each status is taken over here and freed at the end of the
    // pass, after its slot was set to nil. The list thus never points to a freed status.
    TOwnedObject<TObject> status(FItems.GetObject(i));
    FItems.PutObject(i, nullptr);
  }
  FItems.Clear();
}

TDontShowAgainDialogStatus* TDontShowAgainDialogProperties::GetStatus(int index) const {
  if (index < 0 || index >= FItems.GetCount()) return nullptr;
  // The cast holds because GetOrAddStatus and LoadFromOrvStream, the only places that add entries,
  // add nothing but statuses.
  return static_cast<TDontShowAgainDialogStatus*>(FItems.GetObject(index));
}

TDontShowAgainDialogStatus* TDontShowAgainDialogProperties::FindStatus(const std::string& key) const {
  // An unknown key gives index -1, which GetStatus turns into nullptr.
  return GetStatus(FItems.IndexOf(key));
}

TDontShowAgainDialogStatus* TDontShowAgainDialogProperties::GetOrAddStatus(const std::string& key, bool suppressed,
                                                                           TModalResult result,
                                                                           const std::string& text) {
  // An existing entry wins: the state passed in counts only for a new one.
  if (TDontShowAgainDialogStatus* status = FindStatus(key)) return status;
  TOwnedObject<TDontShowAgainDialogStatus> status(NewObject<TDontShowAgainDialogStatus>());
  status->Suppressed = suppressed;
  status->LastResult = result;
  status->LastText = text;
  // Released only after the list has taken the pointer, so a failing AddObject still frees the
  // status.
  FItems.AddObject(key, status.get());
  return status.release();
}

bool TDontShowAgainDialogProperties::SaveToOrvStream(TOrvStream* stream) {
  try {
    if (!TProperties::SaveToOrvStream(stream)) return false;
    stream->BeginWriteSubChunk();
    stream->WriteInteger(FItems.GetCount());
    for (int i = 0; i < FItems.GetCount(); ++i) {
      stream->WriteString(FItems.Get(i));
      // The status writes its base part and its own sub-chunk inside this one, which keeps each
      // entry's data enclosed apart from the key.
      stream->BeginWriteSubChunk();
      if (!GetStatus(i)->SaveToOrvStream(stream)) return false;
      stream->EndWriteSubChunk();
    }
    stream->EndWriteSubChunk();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool TDontShowAgainDialogProperties::LoadFromOrvStream(TOrvStream* stream) {
  Clear();
  try {
    if (!TProperties::LoadFromOrvStream(stream)) return false;
    stream->BeginReadSubChunk();
    const std::int32_t count = stream->GetInteger();
    // Every entry reads at least its key's length, so a forged count ends
    // at the end of the data.
    for (std::int32_t i = 0; i < count; ++i) {
      const std::string key = stream->GetString();
      stream->BeginReadSubChunk();
      TOwnedObject<TDontShowAgainDialogStatus> status(NewObject<TDontShowAgainDialogStatus>());
      if (!status->LoadFromOrvStream(stream)) return false;
      stream->EndReadSubChunk();
      // Keys are not checked for repeats: a key that occurs twice in the data gets two entries,
      // and FindStatus answers the first.
      FItems.AddObject(key, status.release());
    }
    stream->EndReadSubChunk();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool TDontShowAgainDialogProperties::IsSuppressed(const std::string& key, const std::string& text,
                                                  bool defaultSuppressed, TModalResult defaultResult) {
  TDontShowAgainDialogProperties* target = programWide ? programWide : this;
  // Asking already creates the entry, so the first default sticks: asked first with True and later
  // with False, the answer stays True until something changes the entry.
  return target->GetOrAddStatus(key, defaultSuppressed, defaultResult, text)->Suppressed;
}

void TDontShowAgainDialogProperties::SetSuppressed(const std::string& key, bool suppressed, const std::string& text,
                                                   TModalResult defaultResult) {
  TDontShowAgainDialogProperties* target = programWide ? programWide : this;
  // The assignment is for an entry that existed before; its LastResult and LastText stay as they
  // were.
  target->GetOrAddStatus(key, suppressed, defaultResult, text)->Suppressed = suppressed;
}

TModalResult TDontShowAgainDialogProperties::ShowDialog(const std::string& key, const std::string& message,
                                                        TMsgDlgType dialogType, TMsgDlgButtons buttons,
                                                        std::int32_t helpContext, const std::string& checkBoxCaption,
                                                        bool forceShow) {
  TDontShowAgainDialogProperties* target = programWide ? programWide : this;
  TDontShowAgainDialogStatus* status = target->GetOrAddStatus(key, false, 0, "");
  // Forcing lifts the suppression for good, not just for this call; the tick read after the box
  // decides anew.
  if (forceShow) status->Suppressed = false;
  // The stored answer stands in for the user's: after a ticked box closed with No, later calls
  // return No without showing anything. An entry made by SetSuppressed answers the default result
  // given there.
  if (status->Suppressed) return status->LastResult;

  // Over the window that asked: when it closes, that window has the keys
  // again (a box of no window leaves none active).
  QMessageBox box(QApplication::activeWindow());
  BuildMessageBox(box, message, dialogType, buttons, helpContext, checkBoxCaption);
  RunDialog(box);
  TModalResult result = mrCancel;  // closed without a button
  // Without a clicked button, or with one that carries no ModalResult property, the result stays
  // mrCancel.
  if (QAbstractButton* clicked = box.clickedButton()) {
    const QVariant answer = clicked->property(ModalResultProperty);
    if (answer.isValid()) result = answer.toInt();
  }
  // The entries may have changed while the box was open (the option page
  // clears them): the status is looked up again.
  status = target->GetOrAddStatus(key, false, 0, "");
  // The tick counts whichever way the box ended, so a ticked box that was cancelled answers
  // mrCancel from then on.
  status->Suppressed = box.checkBox() && box.checkBox()->isChecked();
  status->LastResult = result;
  status->LastText = message;
  return result;
}

// ---------------------------------------------------------------------------
// The unit

void SetDontShowAgainDialogRunner(TDontShowAgainDialogRunner runner) { dialogRunner = std::move(runner); }

void InitializeDontShowAgainDialog() {
  if (programWide) return;
  programWide = NewObject<TDontShowAgainDialogProperties>();
  // The queued function looks at programWide when it runs, so it does nothing if the object has
  // been finalized by then.
  GetAfterInitialization()->Add(&AddToProgramProperties);
}

void AddDontShowAgainDialogToProgramProperties() { AddToProgramProperties(); }

void FinalizeDontShowAgainDialog() {
  if (programWide == nullptr) return;
  IDontShowAgainDialog* service = programWide;
  if (IsInterfaceFactoryAssigned()) {
    // Errors from the factory are swallowed so that the steps below still run and the object is
    // freed.
    try {
      IPtr<IInterfaceFactory> factory = GetInterfaceFactory();
      IPtr<IInterface> registered = factory->FindInterface(IIDOf<IDontShowAgainDialog>());
      // Only this object's own registration is removed; another implementation registered for the
      // interface stays.
      const bool ours = registered && SameObject(registered.get(), service);
      registered = nullptr;
      if (ours) factory->UnregisterInterface(IIDOf<IDontShowAgainDialog>());
    } catch (...) {
    }
  }
  if (TProgramProperties* list = ModuleProgramProperties()) {
    TPropertiesListItem* item = list->FindItemByClass(ClassOf<TDontShowAgainDialogProperties>());
    // The list does not own the object and would otherwise keep a pointer to freed memory.
    if (item && item->Properties == programWide) list->RemoveProperties(programWide);
  }
  TDontShowAgainDialogProperties* object = programWide;
  // Cleared before the object is freed, so that code reached from its destructor finds no
  // program-wide object instead of a half-destroyed one.
  programWide = nullptr;
  TOwnedObject<TDontShowAgainDialogProperties> release(object);
}

TDontShowAgainDialogProperties* GetDontShowAgainDialogProperties() { return programWide; }
