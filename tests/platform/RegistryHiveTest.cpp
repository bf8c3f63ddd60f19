/*
 * Turns trees of registry keys into hive text and back, and compares both sides with exact
 * expectations. Trees built by hand go through SerializeRegistryHive, literal texts go through
 * ParseRegistryHive, and one test chains the two to show that nothing is lost. Path splitting is
 * checked on its own, together with the depth limit that the parser shares with it.
 */
#include "platform/RegistryHive.h"

#include <gtest/gtest.h>

namespace {

RegistryValue StringValue(std::string name, std::string text) {
  RegistryValue v;
  v.Name = std::move(name);
  v.Type = rdString;
  v.Text = std::move(text);
  return v;
}

TEST(RegistryHive, WritesTheRegExportLayout) {
  RegistryKeyNode root;
  // AddSubKey returns the child by reference, so the chain builds both levels and app refers into
  // root's own tree.
  RegistryKeyNode& app = root.AddSubKey("Software").AddSubKey("Vantora");
  app.SetValue(StringValue("", "default"));
  app.SetValue(StringValue("Path", "C:\\x \"y\"\r\n"));
  RegistryValue count;
  count.Name = "Count";
  count.Type = rdInteger;
  count.Integer = -1;
  app.SetValue(count);
  RegistryValue blob;
  blob.Name = "Blob";
  blob.Type = rdBinary;
  // The expected text breaks a hex value after 25 bytes, 00 to 18; 27 bytes leave 19 and 1a for
  // the continuation line.
  for (int i = 0; i < 27; ++i) blob.Data.push_back(static_cast<std::uint8_t>(i));
  app.SetValue(blob);
  app.AddSubKey("Empty");

  EXPECT_EQ(SerializeRegistryHive(root),
            "; Brisvue registry hive (UTF-8)\n\n"
            "[Software]\n\n"
            "[Software\\Vantora]\n"
            "@=sz:\"default\"\n"
            "\"Path\"=sz:\"C:\\\\x \\\"y\\\"\\r\\n\"\n"
            "\"Count\"=dword:ffffffff\n"
            "\"Blob\"=hex:00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,13,14,15,16,17,18,\\\n"
            "  19,1a\n\n"
            "[Software\\Vantora\\Empty]\n\n");
}

TEST(RegistryHive, EveryByteOfAStringRoundTrips) {
  std::string all;
  // The run includes NUL, quotes, the backslash, control bytes and sequences that are not UTF-8,
  // and serves as both name and text.
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  RegistryKeyNode root;
  root.SetValue(StringValue(all, all));  // values of the root live under "[]"
  root.AddSubKey("K").SetValue(StringValue("utf8", "\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80 \xC3"));

  const std::string text = SerializeRegistryHive(root);
  RegistryKeyNode parsed;
  std::string error;
  ASSERT_TRUE(ParseRegistryHive(text, parsed, error)) << error;
  ASSERT_NE(parsed.FindValue(all), nullptr);
  EXPECT_EQ(parsed.FindValue(all)->Text, all);
  ASSERT_NE(parsed.FindSubKey("k"), nullptr);
  EXPECT_EQ(parsed.FindSubKey("k")->FindValue("UTF8")->Text, "\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80 \xC3");
  // Writing the parsed tree again must give identical text, so order, case and escapes survive as
  // well as the values.
  EXPECT_EQ(SerializeRegistryHive(parsed), text);
  // Valid UTF-8 stays readable in the file.
  EXPECT_NE(text.find("\xE2\x82\xAC"), std::string::npos);
}

TEST(RegistryHive, AcceptsHandEditedText) {
  const std::string text =
      "\xEF\xBB\xBF; comment\r\n"
      "\r\n"
      "[Software\\A]  \r\n"
      "  \"x\"=dword:2a\r\n"
      "\"b\"=hex: 01 , ff,\\\r\n"
      "    10\r\n"
      "\"B\"=sz:\"second wins\"\r\n"
      "[software\\a\\Sub]\n";
  RegistryKeyNode root;
  std::string error;
  ASSERT_TRUE(ParseRegistryHive(text, root, error)) << error;
  const RegistryKeyNode* a = root.FindSubKey("SOFTWARE")->FindSubKey("a");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->Name, "A");
  EXPECT_EQ(a->FindValue("X")->Integer, 42);
  // "b" and "B" name one value: the later line replaces type and content, but the entry keeps its
  // place and its first spelling.
  ASSERT_EQ(a->Values.size(), 2u);
  EXPECT_EQ(a->Values[1].Name, "b");  // first writing's case
  EXPECT_EQ(a->Values[1].Type, rdString);
  EXPECT_NE(a->FindSubKey("sub"), nullptr);
}

TEST(RegistryHive, RejectsDamagedText) {
  const char* damaged[] = {
      "[Key",
      "\"a\"=sz:\"value before any key\"",
      "[A]\n\"a\"=sz:\"no closing quote",
      "[A]\n\"a\"=sz:\"x\" trailing",
      "[A]\n\"a\"=sz:\"bad \\q escape\"",
      "[A]\n\"a\"=sz:\"short \\x4\"",
      "[A]\n\"a\"=dword:123456789",
      "[A]\n\"a\"=dword:",
      "[A]\n\"a\"=dword:12g4",
      "[A]\n\"a\"=hex:1,2",
      "[A]\n\"a\"=hex:01,",
      "[A]\n\"a\"=hex:01,\\",
      "[A]\n\"a\"=bogus:1",
      "[A]\n\"a\"",
      "[A\\\\B]",
      "[A]\nstray text",
      "[A]\n\x01",
  };
  for (const char* text : damaged) {
    RegistryKeyNode root;
    std::string error;
    EXPECT_FALSE(ParseRegistryHive(text, root, error)) << text;
    // A refusal has to say where the text is damaged, so the message must mention a line.
    EXPECT_NE(error.find("line"), std::string::npos) << text;
  }
}

TEST(RegistryHive, SplitsPaths) {
  struct Case {
    const char* path;
    bool ok;
    std::vector<std::string> components;
  } cases[] = {
      {"", true, {}},
      {"\\", true, {}},
      {"A", true, {"A"}},
      {"\\A\\b\\", true, {"A", "b"}},
      {"A\\\\B", false, {}},
      {"\\\\A", false, {}},
      {"A\\B\\\\", false, {}},
      {"A\nB", false, {}},
  };
  std::string deep;
  // The trailing backslash adds no component, so this path has exactly the permitted depth;
  // appending "k" makes it one level too deep, both for the splitter and for a key header.
  for (std::size_t i = 0; i < kMaxRegistryKeyDepth; ++i) deep += "k\\";
  std::vector<std::string> components;
  EXPECT_TRUE(SplitRegistryPath(deep, components));
  EXPECT_FALSE(SplitRegistryPath(deep + "k", components));
  RegistryKeyNode root;
  std::string error;
  EXPECT_FALSE(ParseRegistryHive("[" + deep + "k]\n", root, error));

  for (const Case& c : cases) {
    std::vector<std::string> components;
    EXPECT_EQ(SplitRegistryPath(c.path, components), c.ok) << c.path;
    // The components are compared on success alone; after a refusal the test makes no demand on
    // what the vector holds.
    if (c.ok) {
      EXPECT_EQ(components, c.components) << c.path;
    }
  }
}

}  // namespace
