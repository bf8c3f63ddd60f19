/*
 * Gives the tests a settings object that can be streamed, a page that edits it live and a smaller
 * page with only a size and a caption. UpdateControls brings the values from the object into the
 * controls, and a later change of a control goes straight back through Edited(), with no separate
 * apply step. The page therefore needs its object before a control is changed. The settings name
 * their pages as text, so tests that look them up keep a TRegisteredSettingsFrames alive
 * meanwhile.
 */
#pragma once
// A settings class with three fields and the editor frame that edits them
// through its controls, shared by the frame and dialog tests.

#include "framework/OrvStream.h"
#include "framework/Properties.h"
#include "framework/ui/PropertyEditorFrame.h"
#include "framework/vcl/ClassRegistry.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSpinBox>

#include <cstdint>
#include <string>

namespace {

class TEditedSettings : public TProperties {
  BV_CLASS(TEditedSettings, TProperties)
public:
  std::int32_t Number = 1;
  std::string Text = "alt";
  bool Flag = false;

  // One class name per line, and the order sets the page index: 0 is TEditedSettingsFrame, 1 is
  // TSecondFrame.
  void GetEditorFrameClassNames(std::string& names) override { names = "TEditedSettingsFrame\r\nTSecondFrame"; }
  bool SaveToOrvStream(TOrvStream* stream) override {
    const bool result = TProperties::SaveToOrvStream(stream);
    // The three fields follow the inherited data in a sub-chunk of their own. LoadFromOrvStream
    // must read them in the same order: number, text, flag.
    stream->BeginWriteSubChunk();
    stream->WriteInteger(Number);
    stream->WriteString(Text);
    stream->WriteBoolean(Flag);
    stream->EndWriteSubChunk();
    return result;
  }
  bool LoadFromOrvStream(TOrvStream* stream) override {
    const bool result = TProperties::LoadFromOrvStream(stream);
    stream->BeginReadSubChunk();
    Number = stream->GetInteger();
    Text = stream->GetString();
    Flag = stream->GetBoolean();
    stream->EndReadSubChunk();
    return result;
  }
};

// Designed at 250 x 178; every control writes straight into the edited object.
class TEditedSettingsFrame : public TPropertyEditorFrame {
  BV_CLASS(TEditedSettingsFrame, TPropertyEditorFrame)
public:
  explicit TEditedSettingsFrame(QWidget* parent) : TPropertyEditorFrame(parent) {
    resize(250, 178);
    NumberEdit = new QSpinBox(this);
    NumberEdit->setRange(-1000, 1000);
    NumberEdit->setGeometry(8, 8, 120, 22);
    TextEdit = new QLineEdit(this);
    TextEdit->setGeometry(8, 40, 200, 22);
    FlagBox = new QCheckBox("Schalter", this);
    FlagBox->setGeometry(8, 72, 200, 22);
    QObject::connect(NumberEdit, &QSpinBox::valueChanged, [this](int value) { Edited()->Number = value; });
    QObject::connect(TextEdit, &QLineEdit::textChanged, [this](const QString& text) {
      Edited()->Text = text.toStdString();
    });
    QObject::connect(FlagBox, &QCheckBox::toggled, [this](bool checked) { Edited()->Flag = checked; });
  }

  static std::string GetFrameCaption() { return "Testseite"; }

  void SetFrameArgument(std::int32_t value) override { Argument = value; }
  void UpdateControls() override {
    // Counted before the null check, so a refresh without an object counts too.
    ++UpdateCount;
    if (Properties() == nullptr) return;
    // Filling the controls is no edit: until the function returns, their signals are blocked and
    // nothing is written back to the object.
    const QSignalBlocker numberQuiet(NumberEdit), textQuiet(TextEdit), flagQuiet(FlagBox);
    NumberEdit->setValue(Edited()->Number);
    TextEdit->setText(QString::fromStdString(Edited()->Text));
    FlagBox->setChecked(Edited()->Flag);
  }
  bool CanApply() override { return AllowApply; }

  // The cast is unchecked, so the page may only be given a TEditedSettings; without an object the
  // result is null.
  TEditedSettings* Edited() const { return static_cast<TEditedSettings*>(Properties()); }

  QSpinBox* NumberEdit;
  QLineEdit* TextEdit;
  QCheckBox* FlagBox;
  std::int32_t Argument = -1;
  int UpdateCount = 0;
  bool AllowApply = true;
};

class TSecondFrame : public TPropertyEditorFrame {
  BV_CLASS(TSecondFrame, TPropertyEditorFrame)
public:
  explicit TSecondFrame(QWidget* parent) : TPropertyEditorFrame(parent) { resize(120, 60); }
  static std::string GetFrameCaption() { return "Zweite Seite"; }
};

// Registers the frame classes by name while it lives.
class TRegisteredSettingsFrames {
public:
  TRegisteredSettingsFrames() {
    RegisterClass(ClassOf<TEditedSettingsFrame>());
    RegisterClass(ClassOf<TSecondFrame>());
  }
  ~TRegisteredSettingsFrames() {
    UnRegisterClass(ClassOf<TSecondFrame>());
    UnRegisterClass(ClassOf<TEditedSettingsFrame>());
  }
  // A copy would unregister the classes a second time, and while the first object still needs
  // them.
  TRegisteredSettingsFrames(const TRegisteredSettingsFrames&) = delete;
  TRegisteredSettingsFrames& operator=(const TRegisteredSettingsFrames&) = delete;
};

}  // namespace
