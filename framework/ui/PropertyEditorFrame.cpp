/*
 * Base behaviour of the settings frames: SetProperties stores the object before it refreshes, so
 * UpdateControls finds the new one. PostUpdateControls defers the refresh to event().
 */
#include "framework/ui/PropertyEditorFrame.h"

#include "framework/ui/MessageEvents.h"

#include <QCoreApplication>

TPropertyEditorFrame::TPropertyEditorFrame(QWidget* parent) : QFrame(parent) { setFrameShape(QFrame::NoFrame); }

void TPropertyEditorFrame::AfterConstruction() {
  TObject::AfterConstruction();
  // The class name is known only now that the most derived constructor has run.
  setObjectName(QString::fromUtf8(ClassName()));
}

void TPropertyEditorFrame::SetProperties(TProperties* properties) {
  SetPropertiesField(properties);
  UpdateControls();
}

void TPropertyEditorFrame::SetFrameArgument(std::int32_t /*value*/) {}

void TPropertyEditorFrame::SetPropertiesField(TProperties* properties) { FProperties = properties; }

void TPropertyEditorFrame::DoChange() {
  if (OnChange) OnChange(this);
}

void TPropertyEditorFrame::UpdateControls() {}

bool TPropertyEditorFrame::CanApply() { return true; }

void TPropertyEditorFrame::PostUpdateControls() { PostMessageEvent(this, UpdateControlsMessage); }

bool TPropertyEditorFrame::event(QEvent* event) {
  if (event->type() == MessageEventType(UpdateControlsMessage)) {
    // The request being handled has already left the queue; this drops the others, so three posted
    // requests refresh once. It comes before UpdateControls so that a request posted during the
    // refresh is kept.
    QCoreApplication::removePostedEvents(this, MessageEventType(UpdateControlsMessage));
    UpdateControls();
    return true;
  }
  return QFrame::event(event);
}
