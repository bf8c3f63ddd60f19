/*
 * Checks how clipboard formats get their registration names and how registered names map to
 * identifiers and MIME types. The names sit in a global table that SetProgramClipboardFormatNames
 * fills and FinalizeClipboardFormats empties, so the first test depends on that order.
 */
#include "framework/ClipboardFormats.h"

#include <gtest/gtest.h>

namespace {

TEST(ClipboardFormats, TwoFormatsAreRegisteredPerInstance) {
  SetProgramClipboardFormatNames();
  // Listed in the order of the enumeration's values. The instance number 4711 is appended only at
  // indexes 1 and 3.
  const char* expected[] = {"BrowserSlideShowObjectList", "BrowserSlideShowObjectRefList4711", "Application.Handle",
                            "BrowserSlideShowPointer4711", "BrowserTreeControlNodeInfo", "BrowserToolBoxPreset"};
  for (int i = 0; i < ProgramClipboardFormatCount; ++i)
    EXPECT_EQ(ClipboardFormatRegistrationName(static_cast<TProgramClipboardFormat>(i), 4711), expected[i]);
  EXPECT_EQ(ClipboardFormatNames[pcfSlideShowPointer], "BrowserSlideShowPointer");
  // Zero is an instance number like others and is appended, not treated as absent.
  EXPECT_EQ(ClipboardFormatRegistrationName(pcfSlideShowPointer, 0), "BrowserSlideShowPointer0");

  // Without names set, the registration's own defaults apply; the identifiers stay.
  ClipboardFormatIds[pcfToolBoxPreset] = 0xC123;
  FinalizeClipboardFormats();
  EXPECT_EQ(ClipboardFormatNames[pcfToolBoxPreset], "");
  EXPECT_EQ(ClipboardFormatRegistrationName(pcfSlideShowObjectRefList, 12), "QeltSlideShowObjectRefList12");
  EXPECT_EQ(ClipboardFormatRegistrationName(pcfSlideShowPointer, 12), "SlideShowPointer12");
  EXPECT_EQ(ClipboardFormatRegistrationName(pcfToolBoxPreset, 12), "QeltToolBoxPreset");
  EXPECT_EQ(ClipboardFormatIds[pcfToolBoxPreset], 0xC123);
  // The table is global, so the value set above must not stay behind for later tests.
  ClipboardFormatIds[pcfToolBoxPreset] = 0;
}

TEST(ClipboardFormats, NamesAndIdentifiersMatchOneToOne) {
  const std::uint16_t a = RegisterClipboardFormat("TestFormatA");
  const std::uint16_t b = RegisterClipboardFormat("TestFormatB");
  EXPECT_GE(a, kFirstRegisteredClipboardFormat);
  EXPECT_NE(a, b);
  EXPECT_EQ(RegisterClipboardFormat("TestFormatA"), a);
  EXPECT_EQ(GetClipboardFormatMimeType(b), "application/x-brisvue-TestFormatB");
  EXPECT_EQ(GetClipboardFormatMimeType(b), ClipboardFormatMimeType("TestFormatB"));
  // An empty name is not registered and yields 0. Identifiers that were not handed out give an
  // empty MIME type.
  EXPECT_EQ(RegisterClipboardFormat(""), 0);
  EXPECT_EQ(GetClipboardFormatMimeType(0), "");
  EXPECT_EQ(GetClipboardFormatMimeType(kFirstRegisteredClipboardFormat - 1), "");
  EXPECT_EQ(GetClipboardFormatMimeType(0xFFFF), "");
}

}  // namespace
