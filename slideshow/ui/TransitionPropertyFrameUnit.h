#pragma once
// The frame that edits a transition's duration, in seconds. It is the frame
// of every transition without one of its own; the slideshow library finds it
// by the name "TTransitionPropertyFrame". Written after the pattern described
// in framework/ui/PropertyEditorFrame.h.

#include "framework/vcl/Object.h"

#include <QFrame>

class QDoubleSpinBox;
class QLabel;
class TTransitionPlugin;
class TTransitionPropertyFrame;

// The class reference of a transition's settings frame: its virtual
// constructor.
struct TTransitionPropertyFrameClass : TClass {
  using TClass::TClass;
  // A new frame of this class inside parent, which owns it.
  virtual TTransitionPropertyFrame* CreateFrame(QWidget* parent) const = 0;
};

class TTransitionPropertyFrame : public QFrame, public TObject {
public:
  using MetaIntf = TTransitionPropertyFrameClass;
  template <class T, class M>
  struct MetaImpl : TObject::MetaImpl<T, M> {
    TTransitionPropertyFrame* CreateFrame(QWidget* parent) const override { return NewObject<T>(parent); }
  };
  BV_CLASS(TTransitionPropertyFrame, TObject)
public:
  // 225 x 39 pixels at 96 dots per inch.
  explicit TTransitionPropertyFrame(QWidget* parent);

  // The transition being edited (not owned); LoadValues shows its values.
  virtual void SetTransition(TTransitionPlugin* transition);
  TTransitionPlugin* Transition() const { return FTransition; }
  // Shows the transition's duration in seconds without firing the change
  // handler.
  virtual void LoadValues();
  // Stores the edit's seconds as the transition's duration in whole
  // milliseconds, truncated.
  void DurationEditChange();

  void AfterConstruction() override;

  QLabel* Label1;
  // Seconds, 0.1 to 9999 in steps of 0.5; a typed value is taken on Return
  // and when the field loses the focus, and brought into the range then.
  QDoubleSpinBox* DurationEdit;
  QLabel* Label2;

private:
  TTransitionPlugin* FTransition = nullptr;
};

// Registers the frame class by name; and removes it.
void InitializeTransitionPropertyFrameUnit();
void FinalizeTransitionPropertyFrameUnit();
