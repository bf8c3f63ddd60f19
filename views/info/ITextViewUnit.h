#pragma once
// "Text": the text of the first selected object in a memo. Typing sets the
// text of every selected object that has one, as one undo step, and tells
// each object's listeners (change code 0x1000).
//
// The text goes to the object as the memo holds it, in UTF-8: nothing is
// lost to a narrower code page. Line breaks are CR LF in the object, as the
// program has always stored them.
//
// Main thread only.

#include "framework/Localizer.h"
#include "platform/Guid.h"
#include "views/docking/ViewPlugin.h"
#include "views/info/SlideShowObjectPropertyInterfaceBaseUnit.h"

#include <QString>

#include <cstdint>
#include <string>

class QPlainTextEdit;
class TSlideShow;
class TSlideShowObject;

// The change code of an object's text.
inline constexpr std::uint16_t TextChangeCode = 0x1000;

class TITextView : public TSlideShowObjectPropertyInterfaceBase {
  BV_CLASS(TITextView, TSlideShowObjectPropertyInterfaceBase)
public:
  explicit TITextView(QWidget* parent);

  static std::string DefaultCaption();

  QPlainTextEdit* WideTextEdit;

  // Shown without an object and for an object with text (folders aside);
  // otherwise the reason names the kinds of the tool box that have text.
  bool IsNotSupported(std::string& reason) override;
  // The memo takes the object's text (the caption its kind's default title)
  // without counting as an edit.
  void ShowSelection() override;
  // A text changed elsewhere shows when it is the first selected object's.
  void ChangesApplied() override;
  virtual void WideTextEditChange();
};

class TITextViewPlugin : public TViewPlugin {
  BV_CLASS(TITextViewPlugin, TViewPlugin)
public:
  TITextViewPlugin() = default;
  static const TViewClass* ViewClass();
  static std::string PluginDescription();
};

// --- shared by the text and keywords views ---

// An object's text as a memo shows it (lines split at LF), and the memo's
// text as the object keeps it (lines joined by CR LF).
QString MemoTextOfObjectText(const std::string& text);
std::string ObjectTextOfMemoText(const QString& text);
// The reason text, its first "%s" the caption of obj's class and its second
// the quoted captions of the object classes that support iid (leftOut and
// its descendants left out).
std::string NotSupportedReason(const TResourceString& text, TSlideShowObject* obj, const TGUID& iid,
                               const TClass* leftOut = nullptr);
// True when the change list of show holds a change record of obj (the same
// object, not only the same address) with one of the bits of code.
bool HasObjectChange(TSlideShow* show, TSlideShowObject* obj, std::uint16_t code);

void InitializeITextViewUnit();
void FinalizeITextViewUnit();
