/*
 * Writes a string list as a dropped-files memory block and reads such blocks back. A block is a
 * 20-byte header, then names that each end in a zero, then one more zero as the end mark. The
 * header holds the offset of the names in its first four bytes and the flag for 16-bit names at
 * byte 16. The writer emits UTF-8, while the reader also takes 16-bit names and Windows-1252.
 */
#include "framework/DropFiles.h"

#include "framework/StringListImp.h"
#include "framework/vcl/StringList.h"
#include "platform/LittleEndian.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using TBytes = std::vector<std::uint8_t>;

TBytes Header(std::uint32_t offset, bool wide) {
  TBytes block(DropFilesHeaderSize, 0);
  WriteLE<std::uint32_t>(block.data(), offset);
  WriteLE<std::uint32_t>(block.data() + 16, wide ? 1 : 0);
  return block;
}

void AppendNarrow(TBytes& block, const std::string& text) { block.insert(block.end(), text.begin(), text.end()); }

// Puts the low byte first, so the block is little-endian whatever the host is.
void AppendWide(TBytes& block, const std::u16string& text) {
  for (char16_t unit : text) {
    block.push_back(static_cast<std::uint8_t>(unit));
    block.push_back(static_cast<std::uint8_t>(unit >> 8));
  }
}

std::vector<std::string> Lines(TStrings& list) {
  std::vector<std::string> lines;
  for (int i = 0; i < list.GetCount(); ++i) lines.push_back(list.Get(i));
  return lines;
}

// The reader gets an exact-size copy, so the sanitizer catches any read past it.
std::vector<std::string> Read(const TBytes& block, bool* result = nullptr) {
  TStringList list;
  TBytes exact(block);
  exact.shrink_to_fit();
  bool any = ReadDropFiles(exact, &list);
  if (result) *result = any;
  return Lines(list);
}

TEST(DropFiles, AnEmptyListIsTheHeaderAndOneZero) {
  TStringList list;
  TStgMedium medium;
  ASSERT_EQ(WriteDropFiles(&list, medium), S_OK);
  EXPECT_EQ(medium.tymed, TYMED_HGLOBAL);
  TBytes expected(21, 0);
  expected[0] = 20;
  EXPECT_EQ(medium.hGlobal, expected);

  bool any = true;
  EXPECT_TRUE(Read(medium.hGlobal, &any).empty());
  EXPECT_FALSE(any);
  // The null needs the cast because WriteDropFiles is overloaded for two list types. A null list
  // writes the same block as an empty one.
  EXPECT_EQ(WriteDropFiles(static_cast<TStrings*>(nullptr), medium), S_OK);
  EXPECT_EQ(medium.hGlobal, expected);
}

TEST(DropFiles, NamesGoOutAsUtf8AndComeBackTheSame) {
  TStringList list;
  for (const char* name : {"/home/anna/Bilder/Straße.jpg", "/tmp/a", "/srv/Ωμέγα/日本.png"}) list.Add(name);
  TStgMedium medium;
  ASSERT_EQ(WriteDropFiles(&list, medium), S_OK);
  // Header and end mark, then for each name its bytes and one zero; size() counts UTF-8 bytes, not
  // letters.
  std::size_t size = 20 + 1;
  for (const std::string& line : Lines(list)) size += line.size() + 1;
  EXPECT_EQ(medium.hGlobal.size(), size);
  EXPECT_EQ(medium.hGlobal[16], 0) << "8-bit names";
  EXPECT_EQ(Read(medium.hGlobal), Lines(list));

  // The interface list reads and writes the same block.
  IPtr<IStringList> names(NewObject<TInterfacedStringList>());
  EXPECT_TRUE(ReadDropFiles(medium.hGlobal, names.get()));
  TStgMedium again;
  ASSERT_EQ(WriteDropFiles(names.get(), again), S_OK);
  EXPECT_EQ(again.hGlobal, medium.hGlobal);
}

TEST(DropFiles, EmptyNamesAndNamesWithZeroBytesAreLeftOut) {
  TStringList list;
  list.Add("/first");
  list.Add("");
  // The length 8 is given because the literal would otherwise stop at its zero. Written out, such
  // a name would read back as two, and an empty one would end the list early.
  list.Add(std::string("/bro\0ken", 8));
  list.Add("/last");
  TStgMedium medium;
  ASSERT_EQ(WriteDropFiles(&list, medium), S_OK);
  EXPECT_EQ(Read(medium.hGlobal), (std::vector<std::string>{"/first", "/last"}));
}

TEST(DropFiles, WideNamesAreReadAsUtf8) {
  TBytes block = Header(20, true);
  AppendWide(block, u"C:\\Bilder\\Straße.jpg");
  AppendWide(block, std::u16string(1, u'\0'));
  AppendWide(block, u"\xD83D\xDE00.png");  // a surrogate pair
  AppendWide(block, std::u16string(2, u'\0'));
  EXPECT_EQ(Read(block), (std::vector<std::string>{"C:\\Bilder\\Straße.jpg", "\U0001F600.png"}));
}

TEST(DropFiles, EightBitNamesThatAreNotUtf8AreWindows1252) {
  TBytes block = Header(20, false);
  // The literal is split because the hex escape would take the e as one more digit. DF followed by
  // e is not valid UTF-8, so the reader falls back to Windows-1252, where DF is ß.
  AppendNarrow(block, "Stra\xDF" "e");
  block.insert(block.end(), {0, 0});
  EXPECT_EQ(Read(block), (std::vector<std::string>{"Straße"}));
}

TEST(DropFiles, TheReaderKeepsWhatTheListHeld) {
  TStringList list;
  list.Add("old");
  TBytes block = Header(20, false);
  block.push_back(0);
  // The result tells whether the list holds lines afterwards, not whether names were read: this
  // block has none, and "old" alone makes it true.
  EXPECT_TRUE(ReadDropFiles(block, &list));
  EXPECT_EQ(Lines(list), (std::vector<std::string>{"old"}));
  EXPECT_FALSE(ReadDropFiles(block, static_cast<TStrings*>(nullptr)));
}

// Forged and cut-off blocks: nothing is read outside the block, and a name
// without its terminator is not taken.
TEST(DropFiles, BrokenBlocksNeverReadPastTheirEnd) {
  struct TCase {
    const char* what;
    TBytes block;
    std::vector<std::string> expected;
  };
  auto narrow = [](std::uint32_t offset, const std::string& tail) {
    TBytes block = Header(offset, false);
    AppendNarrow(block, tail);
    return block;
  };
  auto wide = [](const std::u16string& tail, int extraBytes) {
    TBytes block = Header(20, true);
    AppendWide(block, tail);
    for (int i = 0; i < extraBytes; ++i) block.push_back('x');
    return block;
  };
  std::vector<TCase> cases;
  cases.push_back({"empty block", {}, {}});
  cases.push_back({"half a header", TBytes(12, 0), {}});
  cases.push_back({"header only", Header(20, false), {}});
  cases.push_back({"offset past the end", narrow(4000, std::string("a\0\0", 3)), {}});
  // The block is 20 + 3 = 23 bytes long, so this offset points just behind it.
  cases.push_back({"offset at the end", narrow(23, std::string("a\0\0", 3)), {}});
  cases.push_back({"offset into the header", narrow(3, std::string("a\0\0", 3)), {}});
  // The largest offset the field can hold: adding to it in 32 bits would wrap round to a small
  // number.
  cases.push_back({"offset far beyond 32 bits", narrow(0xFFFFFFFFu, "a"), {}});
  // Running out of bytes between two names ends the list too; the final zero is not required.
  cases.push_back({"no final empty name", narrow(20, std::string("/a\0/b\0", 6)), {"/a", "/b"}});
  cases.push_back({"last name cut off", narrow(20, std::string("/a\0/b", 5)), {"/a"}});
  cases.push_back({"later offset", narrow(22, std::string("xx/a\0\0", 6)), {"/a"}});
  cases.push_back({"wide, no terminator", wide(u"/abc", 0), {}});
  // The extra byte is half a unit and is ignored, and /b has no terminator, so only /a counts.
  cases.push_back({"wide, odd last byte", wide(std::u16string(u"/a\0/b", 5), 1), {"/a"}});
  cases.push_back({"wide, odd block after a name", wide(std::u16string(u"/a\0", 3), 1), {"/a"}});
  // A surrogate without its partner becomes U+FFFD, in UTF-8 EF BF BD, and the b behind it is
  // kept.
  cases.push_back({"wide, lone surrogate", wide(std::u16string(u"\xD800" u"b\0\0", 4), 0), {"\xEF\xBF\xBD" "b"}});
  for (const TCase& c : cases) EXPECT_EQ(Read(c.block), c.expected) << c.what;
}

}  // namespace
