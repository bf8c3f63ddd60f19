/*
 * Shows the text of the first selected object in a memo and writes what is typed there to the
 * selected objects. ShowSelection reads the text, turns its line breaks into the memo's form and
 * fills the memo with signals blocked; WideTextEditChange goes the other way, inside one
 * BeginChange/EndChange pair. ChangesApplied closes the circle: it searches the slide show's
 * change list for a text change of the first object and shows it again. The conversion, reason and
 * change-list helpers are free functions without state.
 */
#include "views/info/ITextViewUnit.h"

#include "framework/Plugins.h"
#include "slideshow/FolderSlideShowObject.h"
#include "slideshow/SlideShow.h"
#include "slideshow/SlideShowObject.h"
#include "slideshow/SlideShowObjectList.h"
#include "slideshow/TextInterfaces.h"
#include "slideshow/UpdateList.h"
#include "views/widgets/TextMemo.h"

#include <QFrame>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

constexpr TResourceString SITextCaption{"ITextViewUnit.SITextCaption", "Text"};
constexpr TResourceString SITextDescription{"ITextViewUnit.SITextDescription", "Eingabefeld für Texte"};
// NotSupportedReason fills the placeholders by position, first the object's caption, then the list
// of kinds, so a translation must keep them in this order.
constexpr TResourceString SITextNoEditableText{
    "ITextViewUnit.SITextNoEditableText",
    "Das ausgewählte Objekt \"%s\" besitzt keinen editierbaren Text.\n\n"
    "Hinweis: Folgende Objekte aus der Toolbox unterstützen Text: %s"};

// The text of obj through IWideText, else IText; false when it has neither.
bool ReadObjectText(TSlideShowObject* obj, std::string& text) {
  // IWideText is asked first here and in WideTextEditChange, so an object with both interfaces is
  // read through the one it was written through.
  if (IPtr<IWideText> wide = Query<IWideText>(obj)) {
    text = wide->GetWideText();
    return true;
  }
  if (IPtr<IText> plain = Query<IText>(obj)) {
    text = plain->GetText();
    return true;
  }
  return false;
}

}  // namespace

QString MemoTextOfObjectText(const std::string& text) {
  QString memo = QString::fromStdString(text);
  // QPlainTextEdit gives its text back with LF alone. Without this step the comparison in
  // ShowSelection would find a difference for every text of several lines.
  memo.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return memo;
}

// Expects LF breaks as the memo delivers them: "a\nb" becomes "a\r\nb". Text that already has CR
// LF would end up with "\r\r\n".
std::string ObjectTextOfMemoText(const QString& text) {
  QString stored = text;
  stored.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
  return stored.toStdString();
}

std::string NotSupportedReason(const TResourceString& text, TSlideShowObject* obj, const TGUID& iid,
                               const TClass* leftOut) {
  const std::string values[] = {obj ? obj->PluginClassType()->PluginCaption() : std::string(),
                                leftOut ? GetObjectPluginNamesExceptClass(iid, leftOut, ", ", "\"")
                                        : GetObjectPluginNames(iid, ", ", "\"")};
  std::string reason = LoadResString(text);
  // Each value goes in once; a "%s" inside a value stays as it is.
  std::size_t from = 0;
  // The search goes on behind the inserted value. With "%s: %s" and the values "a%s" and "b", the
  // first goes in at 0, from becomes 3, the next placeholder is found at 5 and the result is "a%s:
  // b".
  for (const std::string& value : values) {
    const std::size_t at = reason.find("%s", from);
    if (at == std::string::npos) break;
    reason.replace(at, 2, value);
    from = at + value.size();
  }
  return reason;
}

bool HasObjectChange(TSlideShow* show, TSlideShowObject* obj, std::uint16_t code) {
  TUpdateList* changes = show && obj ? show->Changes() : nullptr;
  if (changes == nullptr) return false;
  for (std::int32_t i = 0; i < changes->Count(); ++i) {
    const TUpdateRecord record = changes->GetChange(i);
    // The serial is compared too because a freed object's address can be used again by a new one.
    // Code is a bit mask: a record with 0x1020 matches 0x1000.
    if (record.Kind == ckChanged && record.Obj == obj && record.ObjSerial == obj->GetSerial() &&
        (record.Code & code) != 0)
      return true;
  }
  return false;
}

// TITextView

TITextView::TITextView(QWidget* parent) : TSlideShowObjectPropertyInterfaceBase(parent) {
  WideTextEdit = new TTextMemo(MainPanel);
  WideTextEdit->setObjectName("WideTextEdit");
  auto* layout = new QVBoxLayout(MainPanel);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(WideTextEdit);
  QObject::connect(WideTextEdit, &QPlainTextEdit::textChanged, WideTextEdit, [this] { WideTextEditChange(); });
}

std::string TITextView::DefaultCaption() { return LoadResString(SITextCaption); }

bool TITextView::IsNotSupported(std::string& reason) {
  TSlideShowObject* obj = GetCurrentObject();
  // Having no object counts as supported, so the view stays with an empty memo instead of giving a
  // reason.
  if (obj == nullptr) return false;
  // A folder answers its name as its text but keeps nothing typed: no memo
  // for it, as for any object without text.
  const bool folder = obj->InheritsFrom(ClassOf<TFolderSlideShowObject>());
  if (!folder && (Supports<IText>(obj) || Supports<IWideText>(obj))) return false;
  reason = NotSupportedReason(SITextNoEditableText, obj, IIDOf<IText>(), ClassOf<TFolderSlideShowObject>());
  return true;
}

void TITextView::ShowSelection() {
  TSlideShowObjectPropertyInterfaceBase::ShowSelection();
  TSlideShowObject* obj = GetCurrentObject();
  std::string text;
  // The result is not needed: text stays empty for an object without text, and that clears the
  // memo.
  ReadObjectText(obj, text);
  const QString memo = MemoTextOfObjectText(text);
  // Set only when it differs: the caret stays where the user types.
  if (WideTextEdit->toPlainText() != memo) {
    // setPlainText would emit textChanged, and WideTextEditChange would then write the first
    // object's text into all other selected objects.
    const QSignalBlocker quiet(WideTextEdit);
    WideTextEdit->setPlainText(memo);
  }
  // An object kind without a title of its own leaves the view's own caption.
  IPtr<IDefaultCaption> title = Query<IDefaultCaption>(obj);
  SetCaption(title ? title->GetDefaultCaption() : std::string());
}

void TITextView::ChangesApplied() {
  TSlideShowObjectPropertyInterfaceBase::ChangesApplied();
  TSlideShowObjectList* selection = GetSelection();
  if (selection && selection->GetCount() > 0 && HasObjectChange(GetSlideShow(), selection->First(), TextChangeCode))
    ShowSelection();
}

void TITextView::WideTextEditChange() {
  TSlideShowObjectList* selection = GetSelection();
  if (selection == nullptr) return;
  const std::string text = ObjectTextOfMemoText(WideTextEdit->toPlainText());
  BeginChange(std::string());
  // The destructor closes the change on every way out of the loop, also when a setter or a
  // listener throws.
  struct TEnd {
    TITextView* View;
    ~TEnd() { View->EndChange(); }
  } end{this};
  for (int i = 0; i < selection->GetCount(); ++i) {
    TSlideShowObject* obj = selection->Items(i);
    if (IPtr<IWideText> wide = Query<IWideText>(obj))
      wide->SetWideText(text);
    else if (IPtr<IText> plain = Query<IText>(obj))
      plain->SetText(text);
    else
      continue;
    // Reached only after a setter ran; objects without text leave through the continue above and
    // report no change.
    obj->DoChange(TextChangeCode, this);
  }
}

// TITextViewPlugin

const TViewClass* TITextViewPlugin::ViewClass() { return ClassOf<TITextView>(); }

std::string TITextViewPlugin::PluginDescription() { return LoadResString(SITextDescription); }

void InitializeITextViewUnit() {
  if (PluginRegistry != nullptr) PluginRegistry->RegisterPlugin(ClassOf<TITextViewPlugin>());
}

void FinalizeITextViewUnit() {
  if (PluginRegistry != nullptr) PluginRegistry->UnregisterPlugin(ClassOf<TITextViewPlugin>());
}
