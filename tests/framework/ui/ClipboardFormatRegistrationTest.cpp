/*
 * Registers the program's clipboard formats and checks which MIME type each identifier maps back
 * to, once with the names SetProgramClipboardFormatNames sets and once with the defaults. The
 * identifiers live in the shared ClipboardFormatIds, so the names must be set before
 * RegisterClipboardFormats fills it, and the fixture finalizes the registration after each test.
 */
#include "framework/ui/ClipboardFormatRegistration.h"

#include "framework/ClipboardFormats.h"

#include <unistd.h>

#include <QMimeData>
#include <gtest/gtest.h>

#include <string>

namespace {

// Two of the program's names end in the process id, so the expected text is known only at run
// time: in process 4711 the pointer format is BrowserSlideShowPointer4711.
std::string WithPid(const std::string& name) { return name + std::to_string(getpid()); }

class ClipboardFormatsRegistration : public ::testing::Test {
protected:
  void TearDown() override { FinalizeClipboardFormats(); }
};

TEST_F(ClipboardFormatsRegistration, RegistersTheSixProgramFormatsAsMimeTypes) {
  SetProgramClipboardFormatNames();
  RegisterClipboardFormats();
  const std::string expected[ProgramClipboardFormatCount] = {
      "application/x-brisvue-BrowserSlideShowObjectList",
      "application/x-brisvue-" + WithPid("BrowserSlideShowObjectRefList"),
      "application/x-brisvue-Application.Handle",
      "application/x-brisvue-" + WithPid("BrowserSlideShowPointer"),
      "application/x-brisvue-BrowserTreeControlNodeInfo",
      "application/x-brisvue-BrowserToolBoxPreset",
  };
  for (int i = 0; i < ProgramClipboardFormatCount; ++i) {
    SCOPED_TRACE(i);
    EXPECT_GE(ClipboardFormatIds[i], kFirstRegisteredClipboardFormat);
    EXPECT_EQ(GetClipboardFormatMimeType(ClipboardFormatIds[i]), expected[i]);
  }

  // A second registration hands out the same identifiers.
  const auto first = ClipboardFormatIds;
  RegisterClipboardFormats();
  EXPECT_EQ(ClipboardFormatIds, first);

  // Qt carries the data under that name.
  QMimeData data;
  data.setData(QString::fromStdString(GetClipboardFormatMimeType(ClipboardFormatIds[pcfToolBoxPreset])), "ORVF");
  EXPECT_TRUE(data.hasFormat("application/x-brisvue-BrowserToolBoxPreset"));
}

TEST_F(ClipboardFormatsRegistration, WithoutNamesTheDefaultsAreRegistered) {
  // Names set earlier in the process would hide the defaults, so the test starts from the
  // finalized state.
  FinalizeClipboardFormats();
  RegisterClipboardFormats();
  EXPECT_EQ(GetClipboardFormatMimeType(ClipboardFormatIds[pcfSlideShowObjectList]),
            "application/x-brisvue-QeltSlideShowObjectList");
  EXPECT_EQ(GetClipboardFormatMimeType(ClipboardFormatIds[pcfSlideShowPointer]),
            "application/x-brisvue-" + WithPid("SlideShowPointer"));
}

}  // namespace
