/*
 * Gives previews a common base that stores the zoom and file name and reports changes through
 * callbacks, which may be left unset.
 */
#include "views/preview/BaseFilePreviewFrameUnit.h"

#include "framework/ui/FileLbl.h"

#include <QVBoxLayout>

TBaseFilePreviewFrame::TBaseFilePreviewFrame(QWidget* parent) : QWidget(parent) {
  resize(320, 247);
  FLayout = new QVBoxLayout(this);
  FLayout->setContentsMargins(0, 0, 0, 0);
  FLayout->setSpacing(0);
  FilenameLabel = new TFileLabel(this);
  FilenameLabel->setObjectName("FilenameLabel");
  FilenameLabel->setAlignment(Qt::AlignCenter);
  FLayout->addStretch(1);
  FLayout->addWidget(FilenameLabel);
}

// The item at index 0 is at first the constructor's stretch. takeAt hands over ownership of the
// layout item, so it is deleted here before the content takes its place above the label.
void TBaseFilePreviewFrame::SetContent(QWidget* content) {
  delete FLayout->takeAt(0);
  FLayout->insertWidget(0, content, 1);
}

void TBaseFilePreviewFrame::SetZoom(double zoom) {
  if (zoom == FZoom) return;
  FZoom = zoom;
  if (OnZoomChanged) OnZoomChanged();
}

double TBaseFilePreviewFrame::GetZoom() { return FZoom; }

void TBaseFilePreviewFrame::SetFileName(const std::string& name) {
  FFileName = name;
  FilenameLabel->SetFileName(name);
}

double TBaseFilePreviewFrame::GetFitZoom() { return 1.0; }

void TBaseFilePreviewFrame::LoadFile() { DoLoaded(); }

void TBaseFilePreviewFrame::DoLoaded() {
  if (OnLoaded) OnLoaded();
}

void TBaseFilePreviewFrame::Prepare() { FLoaded = true; }
