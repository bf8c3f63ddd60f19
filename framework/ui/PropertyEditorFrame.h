#pragma once
// The editor frame of a settings object: the base of every page that edits
// one TProperties in place.
//
// How forms and frames are written (the pattern every widget unit follows):
// - A form is one QDialog (or QWidget) class, a frame one QFrame class, of the
//   form's or frame's own name. Its named controls are public members of the
//   same names (OkBtn, Panel2, MainPanel), made in the constructor with the
//   design-time geometry in pixels at 96 dots per inch, without Qt layouts;
//   their objectName is the member name. ScaleFromDesignDpi (DesignScaling.h)
//   brings a frame to the screen's resolution; a form scales its own metrics.
// - Aligned panels are placed by a resizeEvent override; a control's resize
//   handler (Panel2Resize) is a method of the form that this placement calls.
// - Events are std::function members named OnXxx; buttons with a modal result
//   call accept() or reject(), and a modal form is shown with exec().
// - Window messages are posted events of MessageEventType(number)
//   (MessageEvents.h), handled in an event() override.
// - A frame that is created by class reference derives from QFrame first and
//   TObject second and declares itself with BV_CLASS. Its metaclass interface
//   adds the virtual constructor CreateFrame(parent) beside the class
//   functions; the constructor without arguments is not available (Create()
//   raises), because a frame always has a Qt parent, which owns and frees it.
//   Such frame classes are registered by name (RegisterClass) in their unit's
//   start-up and unregistered at shut-down. A descendant writes
//       class TFooFrame : public TPropertyEditorFrame {
//         BV_CLASS(TFooFrame, TPropertyEditorFrame)
//       public:
//         explicit TFooFrame(QWidget* parent);
//         static std::string GetFrameCaption() { return "Foo"; }
//         void UpdateControls() override;
//       };

#include "framework/Properties.h"
#include "framework/vcl/NotifyEvent.h"

#include <QFrame>

#include <cstdint>
#include <string>

class TPropertyEditorFrame;

// The refresh request of an editor frame: queued several times, it costs one
// UpdateControls.
inline constexpr int UpdateControlsMessage = 0x1410;

// The class reference of an editor frame as the widget library sees it: the
// caption class function of the core's frame class plus the virtual
// constructor.
struct TPropertyEditorFrameWidgetClass : TPropertyEditorFrameClass {
  using TPropertyEditorFrameClass::TPropertyEditorFrameClass;
  // A new frame of this class inside parent, which owns it.
  virtual TPropertyEditorFrame* CreateFrame(QWidget* parent) const = 0;
};

class TPropertyEditorFrame : public QFrame, public TObject {
public:
  using MetaIntf = TPropertyEditorFrameWidgetClass;
  template <class T, class M>
  struct MetaImpl : TObject::MetaImpl<T, M> {
    std::string GetFrameCaption() const override { return T::GetFrameCaption(); }
    TPropertyEditorFrame* CreateFrame(QWidget* parent) const override { return NewObject<T>(parent); }
  };
  BV_CLASS(TPropertyEditorFrame, TObject)
public:
  explicit TPropertyEditorFrame(QWidget* parent);

  TNotifyEvent OnChange;

  // The page title; empty in the base.
  static std::string GetFrameCaption() { return {}; }
  const TPropertyEditorFrameWidgetClass* FrameClassType() const {
    return ClassTypeAs<TPropertyEditorFrameWidgetClass>();
  }

  // The settings object being edited (not owned).
  TProperties* Properties() const { return FProperties; }
  // Stores the object and fills the controls from it.
  virtual void SetProperties(TProperties* properties);
  // Receives the frame argument of the edit dialog; ignored in the base.
  virtual void SetFrameArgument(std::int32_t value);
  // Stores the object without refreshing the controls.
  virtual void SetPropertiesField(TProperties* properties);
  // Raises OnChange with the frame as sender.
  virtual void DoChange();
  // Fills the controls from the settings object; nothing in the base.
  virtual void UpdateControls();
  // Whether the edited values may be taken over; true in the base.
  virtual bool CanApply();

  void AfterConstruction() override;

  // Queues a refresh request; any number of them queued give one UpdateControls.
  void PostUpdateControls();

  // The page's help context number (0: no help).
  std::int32_t GetHelpContext() const { return FHelpContext; }
  void SetHelpContext(std::int32_t value) { FHelpContext = value; }

protected:
  bool event(QEvent* event) override;

private:
  TProperties* FProperties = nullptr;
  std::int32_t FHelpContext = 0;
};
