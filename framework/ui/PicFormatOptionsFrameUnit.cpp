#include "framework/ui/PicFormatOptionsFrameUnit.h"

TPicFormatOptionsFrame::TPicFormatOptionsFrame(QWidget* parent) : QFrame(parent) { setFrameShape(QFrame::NoFrame); }

void TPicFormatOptionsFrame::AfterConstruction() {
  TObject::AfterConstruction();
  // The class name is known only now that the most derived constructor has run.
  setObjectName(QString::fromUtf8(ClassName()));
}

void TPicFormatOptionsFrame::SetPlugin(TPicFormatSavePlugin* plugin) { FPlugin = plugin; }

void TPicFormatOptionsFrame::DoChange() {
  if (OnChange) OnChange(this);
}
