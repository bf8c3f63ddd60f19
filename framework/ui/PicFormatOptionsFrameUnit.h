#pragma once
// The options frame of a picture writer: the base of every page that edits
// a TPicFormatSavePlugin's save options in place. Written after the pattern
// described in PropertyEditorFrame.h.

#include "framework/vcl/NotifyEvent.h"
#include "framework/vcl/Object.h"

#include <QFrame>

#include <cstdint>

class TPicFormatOptionsFrame;
class TPicFormatSavePlugin;

// The class reference of an options frame: its virtual constructor.
struct TPicFormatOptionsFrameClass : TClass {
  using TClass::TClass;
  // A new frame of this class inside parent, which owns it.
  virtual TPicFormatOptionsFrame* CreateFrame(QWidget* parent) const = 0;
};

class TPicFormatOptionsFrame : public QFrame, public TObject {
public:
  using MetaIntf = TPicFormatOptionsFrameClass;
  template <class T, class M>
  struct MetaImpl : TObject::MetaImpl<T, M> {
    TPicFormatOptionsFrame* CreateFrame(QWidget* parent) const override { return NewObject<T>(parent); }
  };
  BV_CLASS(TPicFormatOptionsFrame, TObject)
public:
  explicit TPicFormatOptionsFrame(QWidget* parent);

  TNotifyEvent OnChange;

  // What the caller of EditOptions passed on to the frame.
  std::int32_t Argument() const { return FArgument; }
  void SetArgument(std::int32_t argument) { FArgument = argument; }

  // The writer whose options are edited (not owned).
  TPicFormatSavePlugin* Plugin() const { return FPlugin; }
  // Stores the writer; descendants then fill their controls from it.
  virtual void SetPlugin(TPicFormatSavePlugin* plugin);

  // Raises OnChange with the frame as sender.
  void DoChange();

  void AfterConstruction() override;

private:
  std::int32_t FArgument = 0;
  TPicFormatSavePlugin* FPlugin = nullptr;
};
