#include "browser/startup/ParameterParser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

// Puts the process's arguments back after a test that replaced them.
class ProcessArgumentsGuard {
public:
  explicit ProcessArgumentsGuard(const Strings& arguments) : FSaved(GetProcessArguments()) {
    SetProcessArguments(arguments);
  }
  ~ProcessArgumentsGuard() { SetProcessArguments(FSaved); }

private:
  Strings FSaved;
};

Strings Split(const std::string& text) {
  TParameterParser parser(true);
  parser.Text = text;
  parser.Parse();
  return parser.Items;
}

struct SplitCase {
  const char* Text;
  Strings Items;
};

class ParseTable : public ::testing::TestWithParam<SplitCase> {};

TEST_P(ParseTable, SplitsTheText) { EXPECT_EQ(Split(GetParam().Text), GetParam().Items) << GetParam().Text; }

INSTANTIATE_TEST_SUITE_P(
    ParameterParser, ParseTable,
    ::testing::Values(
        // A quoted program path and a quoted folder with a blank: two items without quotes.
        SplitCase{R"("/usr/bin/brisvue" "/home/me/My Pics")", {"/usr/bin/brisvue", "/home/me/My Pics"}},
        SplitCase{"brisvue -ADD '/home/me/x y'", {"brisvue", "-ADD", "/home/me/x y"}},
        SplitCase{"no quotes here", {"no", "quotes", "here"}},
        // Two blanks give an empty item.
        SplitCase{"a  b", {"a", "", "b"}},
        SplitCase{" lead", {"", "lead"}},
        SplitCase{"trail ", {"trail"}},
        SplitCase{R"("a" "b" c)", {"a", "b", "c"}},
        SplitCase{R"("" x)", {"", "x"}},
        SplitCase{R"("a b" )", {"a b"}},
        // Text right after a closing quote is kept as the next item.
        SplitCase{R"("x y"z)", {"x y", "z"}},
        SplitCase{"'it''s'", {"it", "s"}},
        // A quote inside a word does not group: its blank ends the item.
        SplitCase{R"(-p"/opt/x y/lib.Plg" rest)", {R"(-p"/opt/x)", R"(y/lib.Plg")", "rest"}},
        SplitCase{R"(a"b")", {R"(a"b")"}},
        // With no pair of quotes at all the text splits at blanks, quotes kept.
        SplitCase{R"("unclosed rest of it)", {R"("unclosed)", "rest", "of", "it"}},
        // A quote without a second one of its kind, where another pair exists, takes the rest.
        SplitCase{R"('a "b c" d)", {R"(a "b c" d)"}},
        SplitCase{R"("a b" 'c)", {"a b", "'c"}},
        // A single quote alone is no pair: split at blanks, quotes kept.
        SplitCase{R"(don't stop)", {"don't", "stop"}},
        // Items are trimmed of blanks and control characters, not split at them.
        SplitCase{"tab\tx", {"tab\tx"}},
        SplitCase{"\"\tx \" y", {"x", "y"}}),
    [](const ::testing::TestParamInfo<SplitCase>& info) { return "Case" + std::to_string(info.index); });

TEST(ParameterParser, AnEmptyTextLeavesTheItems) {
  TParameterParser parser(true);
  EXPECT_EQ(parser.GetCount(), 0);
  parser.Text = "a b";
  parser.Parse();
  parser.Text.clear();
  parser.Parse();
  EXPECT_EQ(parser.Items, (Strings{"a", "b"}));
}

TEST(ParameterParser, OwnTextCountsParametersFromTheFirstItem) {
  TParameterParser parser(true);
  parser.Text = "lib.Plg -x eins";
  parser.Parse();
  EXPECT_EQ(parser.GetParam(1), "lib.Plg");
  EXPECT_EQ(parser.GetParam(2), "eins");
  EXPECT_EQ(parser.GetParam(3), "");
  EXPECT_EQ(parser.GetParam(0), "");
  EXPECT_EQ(parser.GetItem(3), "");
  EXPECT_EQ(parser.GetItem(-1), "");
  EXPECT_EQ(parser.GetOption('X'), "-x");
  EXPECT_EQ(parser.GetOptionValue('x'), "");
}

struct ArgumentsCase {
  Strings Arguments;
  std::string Param1;
  std::string Param2;
  char Letter;
  std::string Option;
  std::string OptionValue;
};

class ProcessArgumentsTable : public ::testing::TestWithParam<ArgumentsCase> {};

TEST_P(ProcessArgumentsTable, AnswerParametersAndOptions) {
  const ArgumentsCase& c = GetParam();
  ProcessArgumentsGuard guard(c.Arguments);
  EXPECT_EQ(ParameterParser().Items, c.Arguments);
  EXPECT_EQ(GetParameter(1), c.Param1);
  EXPECT_EQ(GetParameter(2), c.Param2);
  EXPECT_EQ(GetParameterOption(c.Letter), c.Option);
  EXPECT_EQ(GetParameterOptionValue(c.Letter), c.OptionValue);
  EXPECT_EQ(HasParameterOption(c.Letter), !c.Option.empty());
}

INSTANTIATE_TEST_SUITE_P(
    ParameterParser, ProcessArgumentsTable,
    ::testing::Values(
        ArgumentsCase{{"/usr/bin/brisvue", "/home/me/My Pics"}, "/home/me/My Pics", "", 'a', "", ""},
        // The folder verb's form.
        ArgumentsCase{{"/usr/bin/brisvue", "-ADD", "/home/me/My Pics"}, "/home/me/My Pics", "", 'a', "-ADD", "DD"},
        // Only the program: no options at all, even one that looks like one.
        ArgumentsCase{{"-lDIALOG"}, "", "", 'l', "", ""},
        ArgumentsCase{{"brisvue"}, "", "", 'l', "", ""},
        // An empty argument is skipped.
        ArgumentsCase{{"brisvue", "a", "", "b"}, "a", "b", 'l', "", ""},
        // The letter is compared without case; the first matching item counts.
        ArgumentsCase{{"brisvue", "-LDE", "-lfra"}, "", "", 'l', "-LDE", "DE"},
        ArgumentsCase{{"brisvue", "-ldialog"}, "", "", 'L', "-ldialog", "dialog"},
        // A lone "-" is a parameter, and "/" starts none: absolute paths are parameters.
        ArgumentsCase{{"brisvue", "-", "/ADD"}, "-", "/ADD", '-', "", ""},
        ArgumentsCase{{"brisvue", "/lde"}, "/lde", "", 'l', "", ""},
        // Arguments arrive split: quotes and blanks in one are kept as they are.
        ArgumentsCase{{"brisvue", R"("a b" c)", "x  y"}, R"("a b" c)", "x  y", 'a', "", ""},
        // Nothing is cut short.
        ArgumentsCase{{"brisvue", std::string(300, 'x'), "-p" + std::string(300, 'y')},
                      std::string(300, 'x'), "", 'p', "-p" + std::string(300, 'y'),
                      std::string(300, 'y')}),
    // Cases are named by their place in the table (the default name is a dump of their bytes).
    [](const ::testing::TestParamInfo<ArgumentsCase>& info) { return "Case" + std::to_string(info.index); });

}  // namespace
