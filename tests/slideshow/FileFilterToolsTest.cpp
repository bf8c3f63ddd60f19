// Normalizing file-dialog filters, the all-supported pair, the extensions a
// filter names and the folding of masks.
#include "slideshow/FileFilterTools.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

// Copies the lines into a vector so that one comparison covers count, order and text, and a
// failure prints the whole list.
std::vector<std::string> LinesOf(TStringList& list) {
  std::vector<std::string> lines;
  for (int i = 0; i < list.GetCount(); ++i) lines.push_back(list.Get(i));
  return lines;
}

// One call of NormalizeFileFilter. An empty AllSupported or AllFiles means that the pair in
// question is not added.
struct TNormalizeCase {
  const char* Name;
  std::string Filter;
  std::string AllSupported;
  std::string AllFiles;
  bool Compact;
  std::string Expected;
};

// GoogleTest finds this overload through the argument's type and prints the case name in its
// messages instead of the raw bytes of the struct.
void PrintTo(const TNormalizeCase& c, std::ostream* os) { *os << c.Name; }

class NormalizeFileFilterTest : public ::testing::TestWithParam<TNormalizeCase> {};

TEST_P(NormalizeFileFilterTest, GivesTheExpectedFilter) {
  const TNormalizeCase& c = GetParam();
  // Filled beforehand to show that the function replaces the result. The case with nothing to give
  // expects an empty string, not the old contents.
  std::string result = "old contents";
  NormalizeFileFilter(c.Filter, c.AllSupported, c.AllFiles, result, c.Compact);
  EXPECT_EQ(result, c.Expected);
}

// The order of the steps shows in the results. Pairs are sorted first, so of C, A and B with equal
// masks C stays, being last after sorting. Repeated masks go before merging: "Bild" with *.a gives
// way to "Zweit" with *.A, and "Bild" keeps just *.b. Then neighbours with the same text before
// the last parenthesis become one pair with a rebuilt description. A filter ends with a bar unless
// the all-files pair closes it. Compact shortens the masks of the all-supported pair and leaves
// the other pairs as they are.
INSTANTIATE_TEST_SUITE_P(
    Cases, NormalizeFileFilterTest,
    ::testing::Values(
        TNormalizeCase{"SortsAndClosesEveryPair", "B (*.b)|*.b|A (*.a)|*.a", "", "", false,
                       "A (*.a)|*.a|B (*.b)|*.b|"},
        TNormalizeCase{"MergesEqualDescriptions", "JPEG-Bilder (*.jpg)|*.jpg|JPEG-Bilder (*.jpeg)|*.jpeg", "", "",
                       false, "JPEG-Bilder (*.jpeg;*.jpg)|*.jpeg;*.jpg|"},
        TNormalizeCase{"MergesARunOfThree", "Bild (*.c)|*.c|Bild (*.a)|*.a|Anderes (*.x)|*.x|Bild (*.b)|*.b", "",
                       "", false, "Anderes (*.x)|*.x|Bild (*.a;*.b;*.c)|*.a;*.b;*.c|"},
        TNormalizeCase{"OtherKeysStayApart", "Bild (*.a)|*.a|Bild 2 (*.b)|*.b", "", "", false,
                       "Bild (*.a)|*.a|Bild 2 (*.b)|*.b|"},
        TNormalizeCase{"KeepsDescriptionsWithoutParenthesisApart", "Bilder|*.b|Bilder|*.a", "", "", false,
                       "Bilder|*.a|Bilder|*.b|"},
        TNormalizeCase{"KeepsTheLastOfPairsWithTheSameMasks", "C (*.x)|*.x|A (*.x)|*.X|B (*.x)|*.x", "", "", false,
                       "C (*.x)|*.x|"},
        TNormalizeCase{"DropsRepeatedMasksBeforeMerging", "Bild (*.a)|*.a|Bild (*.b)|*.b|Zweit (*.a)|*.A", "", "",
                       false, "Bild (*.b)|*.b|Zweit (*.a)|*.A|"},
        TNormalizeCase{"AppendsTheAllFilesPair", "A (*.a)|*.a", "", "Alle Dateien", false,
                       "A (*.a)|*.a|Alle Dateien (*.*)|*.*"},
        TNormalizeCase{"ClosesAPairWithoutMasks", "A (*.a)|*.a|B (*.b)", "", "", false, "A (*.a)|*.a|B (*.b)||"},
        TNormalizeCase{"PutsEveryMaskInTheAllSupportedPair",
                       "PNG (*.png)|*.png|JPEG (*.jpg;*.jpeg)|*.jpg;*.jpeg|Alt (*.PNG)|*.PNG", "Alle Bilder", "",
                       false, "Alle Bilder|*.jpeg;*.jpg;*.png|JPEG (*.jpg;*.jpeg)|*.jpg;*.jpeg|PNG (*.png)|*.png|"},
        TNormalizeCase{"CompactsTheAllSupportedMasksOnly",
                       "JPEG (*.jpg;*.jpeg;*.jpe)|*.jpg;*.jpeg;*.jpe|PNG (*.png)|*.png", "Alle Bilder", "", true,
                       "Alle Bilder|*.jp*;*.png|JPEG (*.jpg;*.jpeg;*.jpe)|*.jpg;*.jpeg;*.jpe|PNG (*.png)|*.png|"},
        TNormalizeCase{"NamesAMaskOnceIgnoringCase", "A (*.a)|*.a;*.b|B (*.B)|*.B", "Alle", "", false,
                       "Alle|*.a;*.b|A (*.a)|*.a;*.b|B (*.B)|*.B|"},
        TNormalizeCase{"LeavesEmptyMasksOutOfTheAllSupportedPair", "A (*.a)|;*.a;", "Alle", "", false,
                       "Alle|*.a|A (*.a)|;*.a;|"},
        TNormalizeCase{"BothExtraPairsAroundAnEmptyFilter", "", "Alle", "Alle Dateien", false,
                       "Alle||Alle Dateien (*.*)|*.*"},
        TNormalizeCase{"EmptyFilterWithoutExtraPairs", "", "", "", false, ""},
        TNormalizeCase{"RemovesLineBreaks", "B (*.b)|*.b\r\n|A (*.a)\r\n|*.a", "Alle\r\n", "", false,
                       "Alle|*.a;*.b|A (*.a)|*.a|B (*.b)|*.b|"}),
    [](const ::testing::TestParamInfo<TNormalizeCase>& info) { return std::string(info.param.Name); });

// One call of GetAllSupportedFilter. Expected is a single pair with its closing bar, or an empty
// string when there is neither filter nor description.
struct TAllSupportedCase {
  const char* Name;
  std::string Filter;
  std::string Description;
  bool Compact;
  std::string Expected;
};

void PrintTo(const TAllSupportedCase& c, std::ostream* os) { *os << c.Name; }

class GetAllSupportedFilterTest : public ::testing::TestWithParam<TAllSupportedCase> {};

TEST_P(GetAllSupportedFilterTest, GivesTheFirstPair) {
  const TAllSupportedCase& c = GetParam();
  std::string result;
  GetAllSupportedFilter(c.Filter, c.Description, c.Compact, result);
  EXPECT_EQ(result, c.Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GetAllSupportedFilterTest,
    ::testing::Values(TAllSupportedCase{"EmptyFilter", "", "Alle Bilder", false, "Alle Bilder||"},
                      TAllSupportedCase{"EveryMask", "B (*.b)|*.b|A (*.a)|*.a;*.c", "Alle", false, "Alle|*.a;*.b;*.c|"},
                      TAllSupportedCase{"Compacted", "J (*.jpg)|*.jpg|K (*.jpe)|*.jpe|P (*.png)|*.png", "Alle", true,
                                        "Alle|*.jp*;*.png|"},
                      TAllSupportedCase{"WithoutDescriptionTheFirstSortedPair", "B (*.b)|*.b|A (*.a)|*.a", "", false,
                                        "A (*.a)|*.a|"},
                      TAllSupportedCase{"NothingAtAll", "", "", false, ""}),
    [](const ::testing::TestParamInfo<TAllSupportedCase>& info) { return std::string(info.param.Name); });

// Expected holds the extensions in upper case, without the dot and in sorted order.
struct TExtensionsCase {
  const char* Name;
  std::string Filter;
  std::vector<std::string> Expected;
};

void PrintTo(const TExtensionsCase& c, std::ostream* os) { *os << c.Name; }

class GetFilterExtensionsTest : public ::testing::TestWithParam<TExtensionsCase> {};

TEST_P(GetFilterExtensionsTest, ListsEachExtensionOnceInOrder) {
  const TExtensionsCase& c = GetParam();
  // The list belongs to the caller. It must exist even when the filter names no extension, which
  // is why null is ruled out before it is used.
  std::unique_ptr<TStringList> list = GetFilterExtensions(c.Filter);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(LinesOf(*list), c.Expected);
  // Sorted for bisection, but not marked sorted.
  EXPECT_FALSE(list->GetSorted());
}

// Only the second half of a pair is searched, so *.bmp in a description adds nothing. The text
// after the last dot counts: *.tar.gz gives GZ. A dot followed by a backslash or a colon belongs
// to a folder or drive part and gives nothing, as in C:\ordner.x\*. The mask *.* gives "*", while
// *, *. and a bare name give no extension. Spellings that differ in case become one entry, beyond
// ASCII too.
INSTANTIATE_TEST_SUITE_P(
    Cases, GetFilterExtensionsTest,
    ::testing::Values(
        TExtensionsCase{"CaseAndAllFiles", "Bilder|*.jpg;*.JPG|PNG|*.png|Alle|*.*", {"*", "JPG", "PNG"}},
        TExtensionsCase{"PairWithSeveralMasks", "MIDI-Dateien (*.mid;*.rmi)|*.mid;*.rmi", {"MID", "RMI"}},
        TExtensionsCase{"LastDotCounts", "Archiv|*.tar.gz;*.TGZ", {"GZ", "TGZ"}},
        TExtensionsCase{"DotBeforeAFolderGivesNothing", "X|C:\\ordner.x\\*;D:name.y:z;*.ok", {"OK"}},
        TExtensionsCase{"MasksWithoutExtension", "X|*;*.;Datei", {}},
        TExtensionsCase{"DescriptionsAreNoMasks", "Bilder (*.bmp)|*.png", {"PNG"}},
        TExtensionsCase{"PairWithoutMasks", "A|*.a|B", {"A"}},
        TExtensionsCase{"MasksWithoutClosingBar", "A|*.b;*.a", {"A", "B"}},
        TExtensionsCase{"UpperCaseBeyondAscii", "Ä|*.äbc;*.ÄBC", {"ÄBC"}},
        TExtensionsCase{"EmptyFilter", "", {}}),
    [](const ::testing::TestParamInfo<TExtensionsCase>& info) { return std::string(info.param.Name); });

// Masks holds the list as it stands before the call. Its order matters, because only neighbours
// are folded together.
struct TCompactCase {
  const char* Name;
  std::vector<std::string> Masks;
  std::vector<std::string> Expected;
};

void PrintTo(const TCompactCase& c, std::ostream* os) { *os << c.Name; }

class CompactMasksTest : public ::testing::TestWithParam<TCompactCase> {};

TEST_P(CompactMasksTest, FoldsRunsOfEqualKeys) {
  const TCompactCase& c = GetParam();
  TStringList list;
  for (const std::string& mask : c.Masks) list.Add(mask);
  // Changes the list in place; the same object is compared afterwards.
  CompactMasks(list);
  EXPECT_EQ(LinesOf(list), c.Expected);
}

// The key is the first four characters of a mask. *.jpe, *.jpeg and *.jpg share *.jp and become
// *.jp*; in the same way *.tif and *.tiff become *.ti*, while *.tga stays. The key is spelled as
// in the last mask of the run, so *.jpeg followed by *.JPG gives *.JP*. A mask without a neighbour
// of the same key stays whole. Two equal masks with "x" between them are not a run and both
// remain.
INSTANTIATE_TEST_SUITE_P(
    Cases, CompactMasksTest,
    ::testing::Values(TCompactCase{"RunOfThree", {"*.jpe", "*.jpeg", "*.jpg"}, {"*.jp*"}},
                      TCompactCase{"SinglesStay", {"*.bmp", "*.jpg", "*.png"}, {"*.bmp", "*.jpg", "*.png"}},
                      TCompactCase{"KeyAsWrittenInTheLastMask", {"*.jpeg", "*.JPG", "*.png"}, {"*.JP*", "*.png"}},
                      TCompactCase{"SeveralRuns", {"*.tga", "*.tif", "*.tiff", "*.wmf", "*.wmv"},
                                   {"*.tga", "*.ti*", "*.wm*"}},
                      TCompactCase{"ShortKeysDiffer", {"*.j", "*.jpg"}, {"*.j", "*.jpg"}},
                      TCompactCase{"ShortMasksStayOnTheirOwn", {"*", "ab", "cd", "*.tif", "*.tiff"},
                                   {"*", "ab", "cd", "*.ti*"}},
                      TCompactCase{"ShortMaskEndsARun", {"*.ab", "x", "*.ab"}, {"*.ab", "x", "*.ab"}},
                      TCompactCase{"EmptyList", {}, {}}),
    [](const ::testing::TestParamInfo<TCompactCase>& info) { return std::string(info.param.Name); });

// The blank before the parenthesis is kept, and an earlier parenthesis stays part of the text:
// "Bilder (alt) (*.jpg)|" gives "Bilder (alt) ". Without a parenthesis the answer is empty, not
// the whole text. This fits the normalizing case in which two pairs called "Bilder" stay apart.
TEST(CutAtLastParenthesisTest, CutsFromTheLastParenthesis) {
  EXPECT_EQ(CutAtLastParenthesis("JPEG-Bilder (*.jpg)|"), "JPEG-Bilder ");
  EXPECT_EQ(CutAtLastParenthesis("Bilder (alt) (*.jpg)|"), "Bilder (alt) ");
  EXPECT_EQ(CutAtLastParenthesis("(*.jpg)|"), "");
  EXPECT_EQ(CutAtLastParenthesis("Bilder|"), "");
  EXPECT_EQ(CutAtLastParenthesis(""), "");
}

}  // namespace
