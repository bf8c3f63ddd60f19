/*
 * Checks which folders of a path survive when a label is too narrow for the whole name. Label
 * widths are never written as pixel numbers but summed from text measured in the label's own font,
 * so a case can sit exactly on the boundary where a folder fits or drops out. A table covers
 * single elisions on a label that is never shown; the later tests cover the splitting into parts,
 * the defaults, and one visible label whose inputs change in turn.
 */
#include "framework/ui/FileLbl.h"

#include <QFont>
#include <QFontMetrics>

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

// The label and TextWidth must use this same font, or the exact-fit widths mean nothing. A pixel
// size keeps the measurement independent of the screen's resolution.
QFont LabelFont() {
  QFont font("DejaVu Sans");
  font.setPixelSize(13);
  return font;
}

int TextWidth(const std::string& text) {
  return QFontMetrics(LabelFont()).horizontalAdvance(QString::fromStdString(text));
}

// The label's width given as the sum of the measured pieces the caption is
// made of, plus a few pixels (0 where the fit is exact).
struct TElideCase {
  const char* Name;
  std::string FileName;
  std::string Separator;
  TDirection Direction;
  std::vector<std::string> WidthPieces;
  // Negative values make the label too narrow: -1 is one pixel short of the fit.
  int Extra;
  std::string Expected;
};

// Found by GoogleTest through the argument's namespace; without it a failing case would be printed
// as raw bytes.
void PrintTo(const TElideCase& c, std::ostream* os) { *os << c.Name; }

class FileLabelElides : public ::testing::TestWithParam<TElideCase> {};

TEST_P(FileLabelElides, ToItsWidth) {
  const TElideCase& c = GetParam();
  int width = c.Extra;
  // Pieces are measured one by one because the advance of a joined string can differ from the sum
  // of its parts, through kerning for example.
  for (const std::string& piece : c.WidthPieces) width += TextWidth(piece);

  TFileLabel label;
  label.setFont(LabelFont());
  label.SetSeparator(c.Separator);
  label.SetDirection(c.Direction);
  label.SetBounds(QRect(0, 0, width, 20));
  // The name comes last, when font, separator, direction and width are already in place for the
  // elision.
  label.SetFileName(c.FileName);
  EXPECT_EQ(label.GetCaption(), c.Expected);
  EXPECT_EQ(label.GetFileName(), c.FileName);
}

const std::string kWin = "C:\\a\\b\\c\\file.jpg";
const std::string kLong = "C:\\Meine Urlaubsbilder\\2026\\Strand\\file.jpg";
const std::string kNet = "\\\\srv\\share\\file.jpg";
const std::string kLinux = "/home/anna/bilder/urlaub/strand.jpg";

// The boundaries differ by piece. A folder is kept when it fits exactly, but the ellipsis and the
// drive need at least a pixel more: a width of exactly "...\" plus "file.jpg" shows the bare name,
// and one extra pixel in the Linux case brings the ellipsis back. The leading separators of
// network and Linux paths stay with the first folder, as in "\\srv\" and "/home/". The lambda
// turns Name into the test's suffix, so names must be unique and hold only letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, FileLabelElides,
    ::testing::Values(
        TElideCase{"WholeNameFitsExactly", kWin, "\\", drFromLeft, {kWin}, 0, kWin},
        TElideCase{"EmptyName", "", "\\", drFromLeft, {}, 0, ""},
        TElideCase{"DriveAndNearestFolderFromLeft", kWin, "\\", drFromLeft, {"file.jpg", "...\\", "C:\\", "c\\"}, 0,
                   "C:\\...\\c\\file.jpg"},
        TElideCase{"NearestFolderNeedsOneMorePixel", kWin, "\\", drFromLeft, {"file.jpg", "...\\", "C:\\", "c\\"},
                   -1, "C:\\...\\file.jpg"},
        TElideCase{"DriveAndFirstFolderFromRight", kWin, "\\", drFromRight, {"file.jpg", "...\\", "C:\\", "a\\"}, 0,
                   "C:\\a\\...\\file.jpg"},
        TElideCase{"TwoFoldersFromLeft", kLong, "\\", drFromLeft, {"file.jpg", "...\\", "C:\\", "2026\\Strand\\"},
                   0, "C:\\...\\2026\\Strand\\file.jpg"},
        TElideCase{"TwoFoldersFromRight", kLong, "\\", drFromRight,
                   {"file.jpg", "...\\", "C:\\", "Meine Urlaubsbilder\\2026\\"}, 0,
                   "C:\\Meine Urlaubsbilder\\2026\\...\\file.jpg"},
        TElideCase{"NarrowerThanEllipsisAndName", kWin, "\\", drFromLeft, {"file.jpg", "...\\"}, -1, "file.jpg"},
        TElideCase{"ExactlyEllipsisAndName", kWin, "\\", drFromRight, {"file.jpg", "...\\"}, 0, "file.jpg"},
        TElideCase{"NoRoomForTheDrive", kWin, "\\", drFromLeft, {"file.jpg", "...\\", "C:\\"}, 0, "...\\file.jpg"},
        TElideCase{"NetworkPathHasNoDriveFromLeft", kNet, "\\", drFromLeft, {"file.jpg", "...\\", "share\\"}, 0,
                   "...\\share\\file.jpg"},
        TElideCase{"NetworkPathHasNoDriveFromRight", kNet, "\\", drFromRight, {"file.jpg", "...\\", "\\\\srv\\"}, 0,
                   "\\\\srv\\...\\file.jpg"},
        TElideCase{"LinuxPathFromLeft", kLinux, "/", drFromLeft, {"strand.jpg", ".../", "bilder/urlaub/"}, 0,
                   ".../bilder/urlaub/strand.jpg"},
        TElideCase{"LinuxPathFromRight", kLinux, "/", drFromRight, {"strand.jpg", ".../", "/home/"}, 0,
                   "/home/.../strand.jpg"},
        TElideCase{"LinuxPathOnlyTheName", kLinux, "/", drFromRight, {"strand.jpg", ".../"}, 1, ".../strand.jpg"},
        // With "/" a Windows path is one long name.
        TElideCase{"WindowsPathWithLinuxSeparator", kWin, "/", drFromLeft, {"file.jpg"}, 0, kWin}),
    [](const ::testing::TestParamInfo<TElideCase>& info) { return info.param.Name; });

// Empty parts are kept, so joining the parts with the separator gives the name back: "a::b::::c"
// has three separators and four parts, the third empty. An empty separator splits nothing.
TEST(FileLabel, SplitsAtEverySeparator) {
  struct TCase {
    std::string Name;
    std::string Separator;
    std::vector<std::string> Parts;
  };
  const TCase cases[] = {
      {"C:\\a\\file.jpg", "\\", {"C:", "a", "file.jpg"}},
      {"C:\\a\\", "\\", {"C:", "a", ""}},
      {"\\\\srv\\x", "\\", {"", "", "srv", "x"}},
      {"", "/", {""}},
      {"a::b::::c", "::", {"a", "b", "", "c"}},
      {"a/b", "", {"a/b"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(SplitFileName(c.Name, c.Separator), c.Parts);
  }
}

TEST(FileLabel, DefaultsToTheLinuxSeparatorFromTheLeft) {
  TFileLabel label;
  EXPECT_EQ(label.GetSeparator(), "/");
  EXPECT_EQ(label.GetDirection(), drFromLeft);
  // The fit is measured on a single line, which wrapping would break.
  EXPECT_FALSE(label.wordWrap());
}

// Every change of what the caption depends on elides again.
TEST(FileLabel, ElidesAgainOnEveryChange) {
  QWidget form;
  form.resize(800, 100);
  auto* label = new TFileLabel(&form);
  label->setFont(LabelFont());
  label->SetSeparator("\\");
  // The width taken before any folder other than the drive; each step below adds the folders it
  // wants to fit.
  const int fixed = TextWidth("file.jpg") + TextWidth("...\\") + TextWidth("C:\\");
  label->setGeometry(0, 0, fixed + TextWidth("Strand\\"), 20);
  // Qt holds back the resize event of a hidden widget until it is shown, so without this the
  // resize calls below would not elide at once.
  form.show();
  label->SetFileName(kLong);
  EXPECT_EQ(label->GetCaption(), "C:\\...\\Strand\\file.jpg");

  // Size: the shown label's resize event elides.
  label->resize(TextWidth(kLong), 20);
  EXPECT_EQ(label->GetCaption(), kLong);
  // This width tells the directions apart: from the left it holds "2026\Strand\" but not the long
  // folder as well, from the right just "Meine Urlaubsbilder\".
  label->resize(fixed + TextWidth("Meine Urlaubsbilder\\"), 20);
  EXPECT_EQ(label->GetCaption(), "C:\\...\\2026\\Strand\\file.jpg");

  // Direction.
  label->SetDirection(drFromRight);
  EXPECT_EQ(label->GetCaption(), "C:\\Meine Urlaubsbilder\\...\\file.jpg");

  // Separator: with "/" the whole name is the one part, shown as it is.
  label->SetSeparator("/");
  EXPECT_EQ(label->GetCaption(), kLong);
  // The folders come back because eliding starts from the full file name, not from the caption
  // last shown.
  label->SetSeparator("\\");
  EXPECT_EQ(label->GetCaption(), "C:\\Meine Urlaubsbilder\\...\\file.jpg");

  // Name.
  label->SetFileName("C:\\a\\x.jpg");
  EXPECT_EQ(label->GetCaption(), "C:\\a\\x.jpg");

  // Font: with a larger font the whole name no longer fits.
  label->SetFileName(kLong);
  label->resize(TextWidth(kLong), 20);
  // The name must fit at 13 pixels first, or the inequality after the font change would prove
  // nothing.
  ASSERT_EQ(label->GetCaption(), kLong);
  QFont larger = LabelFont();
  larger.setPixelSize(26);
  label->setFont(larger);
  // Which folders remain at twice the size depends on the font's metrics, so only the change
  // itself is checked.
  EXPECT_NE(label->GetCaption(), kLong);
  EXPECT_EQ(label->GetFileName(), kLong);
}

}  // namespace
