// The options dialog of picture writers: EditOptions shows the writer's
// options frame on a copy, OK takes the changes over, Cancel leaves the
// options; a writer without a frame answers true and shows nothing.

#include "framework/ui/PicFormatOptionsDialogUnit.h"

#include "ModalDialogDriver.h"
#include "SettingsFrameFixtures.h"
#include "framework/OrvStream.h"
#include "framework/PicFormatPlugin.h"
#include "framework/ui/DesignScaling.h"
#include "framework/ui/PicFormatOptionsFrameUnit.h"
#include "framework/vcl/ClassRegistry.h"
#include "framework/vcl/OwnedObject.h"

#include <QPushButton>
#include <QSpinBox>
#include <gtest/gtest.h>

#include <string>

namespace {

// One option, the quality; the frame is given directly or by name.
class TQualityWriter : public TPicFormatSavePlugin {
  BV_CLASS(TQualityWriter, TPicFormatSavePlugin)
public:
  // Adds to the inherited list, so an extension the base class names stays in it.
  static std::unique_ptr<TStringList> GetExtensions(const TFileFormatPluginClass* self) {
    std::unique_ptr<TStringList> list = Inherited::GetExtensions(self);
    list->Add("qlt");
    return list;
  }
  static std::string FormatDescription(const TFileFormatPluginClass*) { return "Qualitätsbild (*.qlt)"; }

  void SetDefaultOptions() override { Quality = 90; }
  bool SaveOptions(TOrvStream* stream) override {
    // The inherited part comes first and the quality follows as one integer. LoadOptions reads in
    // the same order, so a new option has to be added at the same place in both. If the inherited
    // part fails, no quality is written.
    if (!Inherited::SaveOptions(stream)) return false;
    stream->WriteInteger(Quality);
    return true;
  }
  bool LoadOptions(TOrvStream* stream, std::int64_t size) override {
    // A failed inherited load returns before Quality is touched, so the old value stays.
    if (!Inherited::LoadOptions(stream, size)) return false;
    Quality = stream->GetInteger();
    return true;
  }
  const TClass* OptionsFrameClass() const override { return FrameClass; }
  std::string OptionsFrameClassName() const override { return FrameName; }

  // The tests do not start from this 0: they expect the 90 of SetDefaultOptions without setting it
  // themselves.
  std::int32_t Quality = 0;
  const TClass* FrameClass = nullptr;
  std::string FrameName;
};

// Designed at 250 x 178, like the JPEG options.
class TQualityFrame : public TPicFormatOptionsFrame {
  BV_CLASS(TQualityFrame, TPicFormatOptionsFrame)
public:
  explicit TQualityFrame(QWidget* parent) : TPicFormatOptionsFrame(parent) {
    resize(250, 178);
    QualityEdit = new QSpinBox(this);
    QualityEdit->setRange(1, 100);
    QualityEdit->setGeometry(8, 8, 80, 22);
    // Connected after setRange, which lifts the spin box from 0 to 1, so that step reaches no
    // handler. Later changes go straight into the attached writer and are then reported through
    // DoChange. Without a writer they are ignored, which SetPlugin relies on.
    QObject::connect(QualityEdit, &QSpinBox::valueChanged, [this](int value) {
      if (Plugin() == nullptr) return;
      static_cast<TQualityWriter*>(Plugin())->Quality = value;
      DoChange();
    });
  }
  void SetPlugin(TPicFormatSavePlugin* plugin) override {
    // Detaches the old writer while the spin box is filled. Otherwise setValue would write into
    // that writer and report a change nobody made. The new writer is attached last and must not be
    // null, as its Quality is read before that.
    TPicFormatOptionsFrame::SetPlugin(nullptr);
    QualityEdit->setValue(static_cast<TQualityWriter*>(plugin)->Quality);
    TPicFormatOptionsFrame::SetPlugin(plugin);
  }
  QSpinBox* QualityEdit;
};

class PicFormatOptionsDialog : public ::testing::Test {
protected:
  // The writer starts with its frame given as a class. The class is registered as well, so that a
  // test can switch to finding it by name; the destructor takes the registration back, so it does
  // not outlast the test.
  PicFormatOptionsDialog() : Writer(NewObject<TQualityWriter>()) {
    Writer->FrameClass = ClassOf<TQualityFrame>();
    RegisterClass(ClassOf<TQualityFrame>());
  }
  ~PicFormatOptionsDialog() override { UnRegisterClass(ClassOf<TQualityFrame>()); }

  static TQualityFrame* FrameOf(TPicFormatOptionsDialog& dialog) {
    return FindChildOfType<TQualityFrame>(dialog.MainPanel);
  }

  TOwnedObject<TQualityWriter> Writer;
};

TEST_F(PicFormatOptionsDialog, CancelLeavesTheOptions) {
  // The driver has to exist before EditOptions is called: that call returns only when the dialog
  // is closed, so the action runs inside it.
  TModalDialogDriver<TPicFormatOptionsDialog> user([&](TPicFormatOptionsDialog& dialog) {
    TQualityFrame* frame = FrameOf(dialog);
    ASSERT_NE(frame, nullptr);
    // The frame holds another writer than the one being edited, yet shows its 90. The 40 set below
    // goes into that copy, and Cancel must leave the original at 90.
    EXPECT_NE(frame->Plugin(), Writer.get());
    EXPECT_EQ(frame->QualityEdit->value(), 90);
    frame->QualityEdit->setValue(40);
    dialog.CancelBtn->click();
  });
  EXPECT_FALSE(Writer->EditOptions(0));
  EXPECT_TRUE(user.Shown());
  EXPECT_EQ(Writer->Quality, 90);
}

TEST_F(PicFormatOptionsDialog, OkChangesThemAlsoWithTheFrameNamed) {
  // Both rounds use the same writer: the first takes it from 90 to 40, the second from 40 to 55.
  // The values have to differ, since a spin box set to the value it already has sends no signal
  // and changes would stay 0.
  for (bool byName : {false, true}) {
    SCOPED_TRACE(byName);
    if (byName) {
      // With the class cleared, only the registered name can lead to the frame.
      Writer->FrameClass = nullptr;
      Writer->FrameName = "TQualityFrame";
    }
    int changes = 0;
    TModalDialogDriver<TPicFormatOptionsDialog> user([&](TPicFormatOptionsDialog& dialog) {
      TQualityFrame* frame = FrameOf(dialog);
      frame->OnChange = [&](TObject*) { ++changes; };
      frame->QualityEdit->setValue(byName ? 55 : 40);
      dialog.OkBtn->click();
    });
    EXPECT_TRUE(Writer->EditOptions(0));
    EXPECT_EQ(Writer->Quality, byName ? 55 : 40);
    EXPECT_EQ(changes, 1);
  }
}

TEST_F(PicFormatOptionsDialog, TheDialogFitsTheFrameAndNamesTheFormat) {
  TModalDialogDriver<TPicFormatOptionsDialog> user([&](TPicFormatOptionsDialog& dialog) {
    TQualityFrame* frame = FrameOf(dialog);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->Argument(), 3);
    EXPECT_EQ(frame->parentWidget(), dialog.MainPanel);
    // The frame sits one pixel inside MainPanel on each side, hence the + 2 below: a frame 178
    // high needs a panel 180 high.
    EXPECT_EQ(frame->pos(), QPoint(1, 1));
    // As high as the frame; as wide, or wider where the title needs it.
    EXPECT_EQ(dialog.MainPanel->height(), frame->height() + 2);
    EXPECT_GE(dialog.MainPanel->width(), frame->width() + 2);
    EXPECT_EQ(dialog.MainPanel->pos(), QPoint(0, 0));
    EXPECT_EQ(dialog.MainPanel->width(), dialog.width());
    EXPECT_EQ(dialog.Panel2->height(), ScaleDesignLength(41, DesignScaleFactor(&dialog)));
    // The button panel starts directly under MainPanel, so a panel 180 high puts it at y = 180.
    EXPECT_EQ(dialog.Panel2->y(), dialog.MainPanel->height());
    EXPECT_EQ(dialog.windowTitle(), "Qualitätsbild (*.qlt)");
    EXPECT_EQ(dialog.OkBtn->text(), "OK");
    EXPECT_EQ(dialog.CancelBtn->text(), "Abbrechen");
    dialog.CancelBtn->click();
  });
  // The 3 is what the frame must report as its Argument().
  Writer->EditOptions(3);
  EXPECT_TRUE(user.Shown());
}

TEST_F(PicFormatOptionsDialog, WithoutAnOptionsFrameNothingIsShown) {
  struct TCase {
    const char* Name;
    const TClass* FrameClass;
    std::string FrameName;
    bool Expected;
  };
  // Registers the settings page, so that its name is found and the false in the last case comes
  // from the wrong kind of class. A name that is not found at all counts as having no frame and
  // gives true.
  TRegisteredSettingsFrames settingsFrames;
  const TCase cases[] = {
      // No frame at all: nothing to edit, which is no refusal.
      {"none", nullptr, "", true},
      {"unknown name", nullptr, "TNirgendsFrame", true},
      // A class that is no options frame cannot be shown.
      {"settings page", ClassOf<TEditedSettingsFrame>(), "", false},
      {"settings page by name", nullptr, "TEditedSettingsFrame", false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Writer->FrameClass = c.FrameClass;
    Writer->FrameName = c.FrameName;
    // Closes a dialog that appears against expectation, so that the test fails instead of waiting
    // for a user.
    TModalDialogDriver<TPicFormatOptionsDialog> user([](TPicFormatOptionsDialog& dialog) { dialog.accept(); });
    EXPECT_EQ(Writer->EditOptions(0), c.Expected);
    // The driver polls from a timer, which needs a running event loop. Without this pass Shown()
    // would be false merely because no poll took place.
    QCoreApplication::processEvents();
    EXPECT_FALSE(user.Shown());
    EXPECT_EQ(Writer->Quality, 90);
  }
}

}  // namespace
