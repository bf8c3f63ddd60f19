/*
 * Couples a memo with the IKeywords interface of the selected objects. ShowSelection brings the
 * current object's text into the memo with signals blocked, while typing raises textChanged and
 * runs KeywordsEditChange, which writes to the whole selection between BeginChange and EndChange.
 * ChangesApplied calls ShowSelection again when the first object's keywords have changed, and the
 * comparison there leaves a memo that already matches untouched.
 */
#include "views/info/IKeywordsViewUnit.h"

#include "framework/Plugins.h"
#include "slideshow/SlideShow.h"
#include "slideshow/SlideShowObject.h"
#include "slideshow/SlideShowObjectInterfaces.h"
#include "slideshow/SlideShowObjectList.h"
#include "views/info/ITextViewUnit.h"
#include "views/widgets/TextMemo.h"

#include <QFrame>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

constexpr TResourceString SIKeywordsCaption{"IKeywordsViewUnit.SIKeywordsCaption", "Stichworte"};
constexpr TResourceString SIKeywordsDescription{"IKeywordsViewUnit.SIKeywordsDescription", "Eingabefeld für Stichworte"};
constexpr TResourceString SIKeywordsNoKeywords{
    "IKeywordsViewUnit.SIKeywordsNoKeywords",
    "Das ausgewählte Objekt \"%s\" besitzt keine Stichworte.\n\n"
    "Hinweis: Folgende Objekte aus der Toolbox unterstützen Stichworte: %s"};

}  // namespace

TIKeywordsView::TIKeywordsView(QWidget* parent) : TSlideShowObjectPropertyInterfaceBase(parent) {
  KeywordsEdit = new TTextMemo(MainPanel);
  KeywordsEdit->setObjectName("KeywordsEdit");
  auto* layout = new QVBoxLayout(MainPanel);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(KeywordsEdit);
  // The memo is also the connection's context object, so the lambda and its captured view are
  // dropped together with the memo.
  QObject::connect(KeywordsEdit, &QPlainTextEdit::textChanged, KeywordsEdit, [this] { KeywordsEditChange(); });
}

std::string TIKeywordsView::DefaultCaption() { return LoadResString(SIKeywordsCaption); }

bool TIKeywordsView::IsNotSupported(std::string& reason) {
  TSlideShowObject* obj = GetCurrentObject();
  // The reason is written only when the answer is true; here it keeps what the caller passed in.
  if (obj == nullptr || Supports<IKeywords>(obj)) return false;
  reason = NotSupportedReason(SIKeywordsNoKeywords, obj, IIDOf<IKeywords>());
  return true;
}

void TIKeywordsView::ShowSelection() {
  TSlideShowObjectPropertyInterfaceBase::ShowSelection();
  IPtr<IKeywords> keywords = Query<IKeywords>(GetCurrentObject());
  // An object without keywords empties the memo.
  const QString memo = MemoTextOfObjectText(keywords ? keywords->GetKeywords() : std::string());
  // Set only when it differs: the caret stays where the user types.
  if (KeywordsEdit->toPlainText() != memo) {
    // Without the blocker, setPlainText would emit textChanged, and KeywordsEditChange would write
    // the first object's keywords into all the other selected ones.
    const QSignalBlocker quiet(KeywordsEdit);
    KeywordsEdit->setPlainText(memo);
  }
}

void TIKeywordsView::ChangesApplied() {
  TSlideShowObjectPropertyInterfaceBase::ChangesApplied();
  TSlideShowObjectList* selection = GetSelection();
  // The count is tested before First is called, so an empty selection ends here.
  if (selection && selection->GetCount() > 0 &&
      HasObjectChange(GetSlideShow(), selection->First(), KeywordsChangeCode))
    ShowSelection();
}

void TIKeywordsView::KeywordsEditChange() {
  TSlideShowObjectList* selection = GetSelection();
  if (selection == nullptr) return;
  const std::string text = ObjectTextOfMemoText(KeywordsEdit->toPlainText());
  BeginChange(std::string());
  // The destructor closes the change on every way out, including an exception from an object's
  // setter, so BeginChange is always matched.
  struct TEnd {
    TIKeywordsView* View;
    ~TEnd() { View->EndChange(); }
  } end{this};
  for (int i = 0; i < selection->GetCount(); ++i) {
    TSlideShowObject* obj = selection->Items(i);
    IPtr<IKeywords> keywords = Query<IKeywords>(obj);
    // With three objects selected and the second lacking keywords, the first and third still get
    // the text.
    if (!keywords) continue;
    keywords->SetKeywords(text);
    // Sent after the new text is set, so that a listener reading the keywords finds the new ones.
    obj->DoChange(KeywordsChangeCode, this);
  }
}

// TIKeywordsViewPlugin

const TViewClass* TIKeywordsViewPlugin::ViewClass() { return ClassOf<TIKeywordsView>(); }

std::string TIKeywordsViewPlugin::PluginDescription() { return LoadResString(SIKeywordsDescription); }

void InitializeIKeywordsViewUnit() {
  if (PluginRegistry != nullptr) PluginRegistry->RegisterPlugin(ClassOf<TIKeywordsViewPlugin>());
}

void FinalizeIKeywordsViewUnit() {
  if (PluginRegistry != nullptr) PluginRegistry->UnregisterPlugin(ClassOf<TIKeywordsViewPlugin>());
}
