// The OK and Cancel buttons of both frame dialogs stay centred in Panel2
// whatever the dialog's width.

#include "framework/ui/DialogButtons.h"
#include "framework/ui/PicFormatOptionsDialogUnit.h"
#include "framework/ui/PropertyFrameDialogUnit.h"

#include <QFrame>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

template <class TDialog>
class DialogButtons : public ::testing::Test {};

using TFrameDialogs = ::testing::Types<TPropertyFrameDialog, TPicFormatOptionsDialog>;
TYPED_TEST_SUITE(DialogButtons, TFrameDialogs);

TYPED_TEST(DialogButtons, StayCentredInPanel2) {
  for (int width : {425, 300, 301, 252, 253, 120}) {
    SCOPED_TRACE(width);
    TypeParam dialog;
    dialog.resize(width, 369);
    dialog.show();
    const int panelWidth = dialog.Panel2->width();
    EXPECT_EQ(panelWidth, width);
    EXPECT_EQ(dialog.OkBtn->x(), panelWidth / 2 - dialog.OkBtn->width() - 5);
    EXPECT_EQ(dialog.CancelBtn->x(), panelWidth / 2 + 5);
    dialog.hide();
  }
}

}  // namespace
