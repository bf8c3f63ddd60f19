#pragma once
// The base of the property views that show one object at a time: the first
// selected object's properties in MainPanel, or, when the view cannot show
// that object, the reason in a centred label in place of the panel.
//
// Main thread only.

#include "slideshow/ObjectSerials.h"
#include "views/info/SlideShowControlViewUnit.h"

#include <string>

class QFrame;
class QLabel;

class TSlideShowObjectPropertyInterfaceBase : public TSlideShowObjectPropertyViewBase {
  BV_CLASS(TSlideShowObjectPropertyInterfaceBase, TSlideShowObjectPropertyViewBase)
public:
  explicit TSlideShowObjectPropertyInterfaceBase(QWidget* parent);

  // Designed content.
  QLabel* NotSupportedLabel;
  QFrame* MainPanel;

  // The object whose properties are shown (not the current object of the
  // base, which follows the view's own navigation); nil when none.
  TSlideShowObject* GetCurrentObject() const { return FCurrentObject; }

  // True when the view cannot show the shown object, with the text to show
  // instead; false here.
  virtual bool IsNotSupported(std::string& reason);
  // Shows the label with the reason or the panel; true when the panel shows.
  virtual bool UpdateSupport();
  // With an empty selection neither panel nor text shows; otherwise the
  // first selected object is shown when the view supports it.
  void ShowSelection() override;
  // Forgets the shown object once it was removed from the slideshow (or
  // died otherwise) before anything could touch it.
  void ChangesApplied() override;
  // Also forgets the shown object, which belongs to the slideshow let go.
  void ReleaseSlideShow() override;
  // The room of what shows: the panel's controls, or the reason's text.
  QSize sizeHint() const override;

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  void SetShownObject(TSlideShowObject* obj);
  // The label at the top with the height its text needs, then filling the
  // view when the view is at least that high.
  void LayoutNotSupportedLabel();

  TSlideShowObject* FCurrentObject = nullptr;
  // The shown object's serial: a record of a removed object is compared by
  // address and serial, never followed.
  TObjectSerial FCurrentSerial = NoObjectSerial;
  bool FResizing = false;
};
