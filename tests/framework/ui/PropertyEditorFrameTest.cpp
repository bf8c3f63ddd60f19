// The editor frame: its class reference (found by name, made with a parent,
// answering its caption), the settings object it edits, and refresh
// requests that are folded into one UpdateControls.

#include "framework/ui/PropertyEditorFrame.h"

#include "SettingsFrameFixtures.h"
#include "framework/ui/MessageEvents.h"
#include "framework/vcl/OwnedObject.h"

#include <QCoreApplication>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>

namespace {

// A frame without a parent, freed by the test.
template <class T>
std::unique_ptr<T> NewTopLevelFrame() {
  return std::unique_ptr<T>(NewObject<T>(nullptr));
}

TEST(PropertyEditorFrame, FrameClassesAreFoundByNameAndMadeWithAParent) {
  TRegisteredSettingsFrames registered;
  const auto* frameClass = dynamic_cast<const TPropertyEditorFrameWidgetClass*>(GetClass("teditedsettingsframe"));
  ASSERT_EQ(frameClass, ClassOf<TEditedSettingsFrame>());
  EXPECT_TRUE(frameClass->InheritsFrom(ClassOf<TPropertyEditorFrame>()));
  EXPECT_EQ(frameClass->GetFrameCaption(), "Testseite");
  EXPECT_EQ(ClassOf<TPropertyEditorFrame>()->GetFrameCaption(), "");
  // A frame always has a Qt parent: the constructor without one is not offered.
  EXPECT_THROW(frameClass->Create(), EClassError);

  QWidget host;
  TPropertyEditorFrame* frame = frameClass->CreateFrame(&host);
  EXPECT_EQ(frame->parentWidget(), &host);
  EXPECT_EQ(frame->ClassType(), ClassOf<TEditedSettingsFrame>());
  EXPECT_EQ(frame->objectName(), "TEditedSettingsFrame");
  EXPECT_EQ(frame->FrameClassType()->GetFrameCaption(), "Testseite");

  // The settings class names its pages; its edit caption is its first page's.
  TOwnedObject<TEditedSettings> settings(NewObject<TEditedSettings>());
  const TPropertyEditorFrameClassList frames = settings->GetEditorFrameClasses();
  ASSERT_EQ(frames.GetCount(), 2);
  EXPECT_EQ(frames.GetItem(1), ClassOf<TSecondFrame>());
  std::string caption;
  settings->GetEditorCaption(caption);
  EXPECT_EQ(caption, "Testseite");
}

TEST(PropertyEditorFrame, SetPropertiesStoresAndRefreshesSetPropertiesFieldOnlyStores) {
  TOwnedObject<TEditedSettings> settings(NewObject<TEditedSettings>());
  settings->Number = 17;
  settings->Text = "Grün";
  settings->Flag = true;
  auto frame = NewTopLevelFrame<TEditedSettingsFrame>();

  frame->SetPropertiesField(settings.get());
  EXPECT_EQ(frame->Properties(), settings.get());
  EXPECT_EQ(frame->UpdateCount, 0);
  EXPECT_EQ(frame->NumberEdit->value(), 0);

  frame->SetProperties(settings.get());
  EXPECT_EQ(frame->UpdateCount, 1);
  EXPECT_EQ(frame->NumberEdit->value(), 17);
  EXPECT_EQ(frame->TextEdit->text(), "Grün");
  EXPECT_TRUE(frame->FlagBox->isChecked());
}

TEST(PropertyEditorFrame, DoChangeRaisesOnChangeWithTheFrameAsSender) {
  auto frame = NewTopLevelFrame<TSecondFrame>();
  frame->DoChange();  // nothing assigned: nothing happens
  TObject* sender = nullptr;
  int calls = 0;
  frame->OnChange = [&](TObject* s) {
    sender = s;
    ++calls;
  };
  frame->DoChange();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(sender, static_cast<TObject*>(frame.get()));
  EXPECT_TRUE(frame->CanApply());
}

TEST(PropertyEditorFrame, QueuedRefreshRequestsCostOneUpdateControls) {
  auto frame = NewTopLevelFrame<TEditedSettingsFrame>();
  auto other = NewTopLevelFrame<TEditedSettingsFrame>();
  frame->PostUpdateControls();
  frame->PostUpdateControls();
  PostMessageEvent(frame.get(), UpdateControlsMessage);
  other->PostUpdateControls();
  EXPECT_EQ(frame->UpdateCount, 0);  // posted, not sent
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(frame->UpdateCount, 1);
  // Folding is per frame: another frame's request is its own.
  EXPECT_EQ(other->UpdateCount, 1);

  frame->PostUpdateControls();
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(frame->UpdateCount, 2);
  EXPECT_EQ(MessageEventType(UpdateControlsMessage), QEvent::User + 0x1410);
}

}  // namespace
