#include "framework/ui/PicFormatOptionsDialogUnit.h"

#include "framework/PicFormatPlugin.h"
#include "framework/ui/DesignScaling.h"
#include "framework/ui/DialogButtons.h"
#include "framework/ui/FormPosition.h"
#include "framework/ui/PicFormatOptionsFrameUnit.h"
#include "framework/ui/WindowTitleWidth.h"

#include <QPushButton>

#include <algorithm>
#include <memory>

namespace {
// Design-time client size in pixels at 96 dots per inch.
constexpr int DesignClientWidth = 425;
constexpr int DesignClientHeight = 369;
}  // namespace

TPicFormatOptionsDialog::TPicFormatOptionsDialog(QWidget* parent) : QDialog(parent) {
  setObjectName("PicFormatOptionsDialog");
  const double scale = DesignScaleFactor(this);
  MainPanel = new QFrame(this);
  MainPanel->setObjectName("MainPanel");
  // A one-pixel rim around the frame, which sits at (1, 1).
  MainPanel->setFrameStyle(QFrame::Box | QFrame::Plain);
  const TDialogButtonPanel buttons = NewDialogButtonPanel(this, "Panel2", scale);
  Panel2 = buttons.Panel;
  OkBtn = buttons.OkBtn;
  CancelBtn = buttons.CancelBtn;
  resize(ScaleDesignLength(DesignClientWidth, scale), ScaleDesignLength(DesignClientHeight, scale));
  // A hidden dialog gets its resize event only when shown; place the panels now.
  AlignControls();
}

void TPicFormatOptionsDialog::Panel2Resize() { CentreDialogButtons(Panel2->width(), OkBtn, CancelBtn); }

void TPicFormatOptionsDialog::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  AlignControls();
}

void TPicFormatOptionsDialog::AlignControls() {
  const int mainHeight = std::max(0, height() - Panel2->height());
  Panel2->setGeometry(0, mainHeight, width(), Panel2->height());
  MainPanel->setGeometry(0, 0, width(), mainHeight);
  Panel2Resize();
}

bool EditPicFormatOptionsInDialog(TPicFormatSavePlugin& plugin, const TClass* frameClass, std::int32_t argument) {
  const auto* optionsFrameClass = dynamic_cast<const TPicFormatOptionsFrameClass*>(frameClass);
  if (optionsFrameClass == nullptr) return false;

  auto dialog = std::make_unique<TPicFormatOptionsDialog>();
  TPicFormatOptionsFrame* frame = optionsFrameClass->CreateFrame(dialog->MainPanel);
  frame->SetArgument(argument);
  ScaleFromDesignDpi(frame);

  const QString title = QString::fromStdString(plugin.FileFormatClassType()->PluginDescription());
  // Wide enough for its title as the window manager shows it; a narrow frame
  // would cut it in the title bar.
  dialog->resize(std::max(frame->width() + dialog->width() - dialog->MainPanel->width() + 2, WindowTitleWidth(title)),
                 frame->height() + dialog->height() - dialog->MainPanel->height() + 2);
  // A dialog border: the user does not resize it.
  dialog->setFixedSize(dialog->size());
  dialog->setWindowTitle(title);
  frame->move(1, 1);
  frame->SetPlugin(&plugin);
  CentreOnActiveWindow(dialog.get());

  return dialog->exec() == QDialog::Accepted;
}

void InitializePicFormatOptionsDialogUnit() { PicFormatOptionsEditHandler = EditPicFormatOptionsInDialog; }

void FinalizePicFormatOptionsDialogUnit() { PicFormatOptionsEditHandler = nullptr; }
