/*
 * Runs a modal dialog around one editor frame of a settings object, working on a clone.
 * EditPropertiesInFrameDialog finds the frame class, clones the object, sizes the dialog around
 * the new frame and runs it; the clone is assigned back only after OK. In the dialog, done()
 * decides whether OK may close it, and each resize leads through AlignControls to the button
 * centring.
 */
#include "framework/ui/PropertyFrameDialogUnit.h"

#include "framework/Localizer.h"
#include "framework/Properties.h"
#include "framework/ui/DesignScaling.h"
#include "framework/ui/DialogButtons.h"
#include "framework/ui/FormPosition.h"
#include "framework/ui/PropertyEditorFrame.h"
#include "framework/vcl/OwnedObject.h"

#include <QPushButton>

#include <algorithm>
#include <memory>

namespace {
// Design-time metrics in pixels at 96 dots per inch.
constexpr int DesignPropertyDialogWidth = 425;
constexpr int DesignPropertyDialogHeight = 369;
constexpr int DesignMainPanelInset = 6;
}  // namespace

// FScale is set before the body runs, because the button panel, the start size and AlignControls
// all scale by it.
TPropertyFrameDialog::TPropertyFrameDialog(QWidget* parent) : QDialog(parent), FScale(DesignScaleFactor(this)) {
  setObjectName("PropertyFrameDialog");
  const TDialogButtonPanel buttons = NewDialogButtonPanel(this, "Panel2", FScale);
  Panel2 = buttons.Panel;
  OkBtn = buttons.OkBtn;
  CancelBtn = buttons.CancelBtn;
  BorderPanel = new QFrame(this);
  BorderPanel->setObjectName("BorderPanel");
  MainPanel = new QFrame(BorderPanel);
  MainPanel->setObjectName("MainPanel");
  // A one-pixel rim around the frame, which sits at (1, 1).
  MainPanel->setFrameStyle(QFrame::Box | QFrame::Plain);
  resize(ScaleDesignLength(DesignPropertyDialogWidth, FScale), ScaleDesignLength(DesignPropertyDialogHeight, FScale));
  // A hidden dialog gets its resize event only when shown; place the panels now.
  AlignControls();
}

void TPropertyFrameDialog::Panel2Resize() { CentreDialogButtons(Panel2->width(), OkBtn, CancelBtn); }

// QDialog's accept and reject both end in done, so this one check covers them. Returning without
// the base call keeps the dialog open; Cancel is not asked.
void TPropertyFrameDialog::done(int result) {
  if (result == QDialog::Accepted && OnCanApply && !OnCanApply()) return;
  QDialog::done(result);
}

void TPropertyFrameDialog::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  AlignControls();
}

void TPropertyFrameDialog::AlignControls() {
  // At scale 1 a dialog of 425 x 369 with a 41-pixel button panel gives a BorderPanel 328 high and
  // a MainPanel of 413 x 316 at (6, 6).
  const int inset = ScaleDesignLength(DesignMainPanelInset, FScale);
  const int borderHeight = std::max(0, height() - Panel2->height());
  Panel2->setGeometry(0, borderHeight, width(), Panel2->height());
  BorderPanel->setGeometry(0, 0, width(), borderHeight);
  MainPanel->setGeometry(inset, inset, std::max(0, width() - 2 * inset), std::max(0, borderHeight - 2 * inset));
  // Comes last, as the centring reads Panel2's new width.
  Panel2Resize();
}

bool EditPropertiesInFrameDialog(TProperties& properties, const std::string& caption, std::int32_t frameArgument,
                                 std::int32_t frameIndex, bool stayOnTop) {
  const TPropertyEditorFrameClassList frameClasses = properties.GetEditorFrameClasses();
  // The cast gives null for a null item and for a class of another kind alike.
  const auto* frameClass = dynamic_cast<const TPropertyEditorFrameWidgetClass*>(frameClasses.GetItem(frameIndex));
  if (frameClass == nullptr) return false;

  // Declared first, so it outlives the dialog, whose frame points at it until the end.
  TOwnedObject<TProperties> clone(properties.Clone());
  auto dialog = std::make_unique<TPropertyFrameDialog>();
  if (stayOnTop) dialog->setWindowFlag(Qt::WindowStaysOnTopHint, true);

  TPropertyEditorFrame* frame = frameClass->CreateFrame(dialog->MainPanel);
  frame->SetFrameArgument(frameArgument);
  ScaleFromDesignDpi(frame);

  // Dialog minus MainPanel is the space around the frame, and 2 is the rim on both sides. With 425
  // x 369 around 413 x 316, a frame of 300 x 200 gives 314 x 255. The frame must have its scaled
  // size by now.
  dialog->resize(frame->width() + dialog->width() - dialog->MainPanel->width() + 2,
                 frame->height() + dialog->height() - dialog->MainPanel->height() + 2);
  // A dialog border: the user does not resize it.
  dialog->setFixedSize(dialog->size());
  const std::string title = caption.empty() ? LoadResString(SEinstellungen) : caption;
  dialog->setWindowTitle(QString::fromStdString(title));
  frame->move(1, 1);
  frame->SetProperties(clone.get());
  dialog->OnCanApply = [frame] { return frame->CanApply(); };
  CentreOnScreen(dialog.get());

  const bool confirmed = dialog->exec() == QDialog::Accepted;
  if (confirmed) properties.Assign(clone.get());
  return confirmed;
}

void InitializePropertyFrameDialogUnit() { PropertiesEditHandler = EditPropertiesInFrameDialog; }

// Leaves the handler empty; an earlier one is not put back.
void FinalizePropertyFrameDialogUnit() { PropertiesEditHandler = nullptr; }
