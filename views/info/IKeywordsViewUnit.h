#pragma once
// "Stichworte": the keywords of the first selected object in a memo. Typing
// sets the keywords of every selected object that has them, as one undo
// step, and tells each object's listeners (change code 8, which picture
// objects also send for a layout change: a listener then redraws once more).
//
// Main thread only.

#include "views/docking/ViewPlugin.h"
#include "views/info/SlideShowObjectPropertyInterfaceBaseUnit.h"

#include <cstdint>
#include <string>

class QPlainTextEdit;

// The change code of an object's keywords.
inline constexpr std::uint16_t KeywordsChangeCode = 8;

class TIKeywordsView : public TSlideShowObjectPropertyInterfaceBase {
  BV_CLASS(TIKeywordsView, TSlideShowObjectPropertyInterfaceBase)
public:
  explicit TIKeywordsView(QWidget* parent);

  static std::string DefaultCaption();

  QPlainTextEdit* KeywordsEdit;

  // Shown without an object and for an object with keywords; otherwise the
  // reason names the kinds of the tool box that have keywords.
  bool IsNotSupported(std::string& reason) override;
  // The memo takes the object's keywords without counting as an edit.
  void ShowSelection() override;
  // Keywords changed elsewhere show when they are the first selected object's.
  void ChangesApplied() override;
  virtual void KeywordsEditChange();
};

class TIKeywordsViewPlugin : public TViewPlugin {
  BV_CLASS(TIKeywordsViewPlugin, TViewPlugin)
public:
  TIKeywordsViewPlugin() = default;
  static const TViewClass* ViewClass();
  static std::string PluginDescription();
};

void InitializeIKeywordsViewUnit();
void FinalizeIKeywordsViewUnit();
