/*
 * Splits command lines into items and looks up options and parameters among them. The process's
 * arguments sit in one shared list, from which a global parser is built on first use; the free
 * functions at the end query that parser. Setting new arguments drops it, so the next query sees
 * the new list.
 */
#include "browser/startup/ParameterParser.h"

#include <QCoreApplication>

#include <cctype>
#include <memory>

namespace {

constexpr char OptionChar = '-';

// Blanks and control characters, as the items are trimmed of.
bool IsTrimmed(char c) { return static_cast<unsigned char>(c) <= ' '; }

std::string Trim(const std::string& text) {
  std::size_t first = 0;
  std::size_t last = text.size();
  while (first < last && IsTrimmed(text[first])) ++first;
  while (last > first && IsTrimmed(text[last - 1])) --last;
  return text.substr(first, last - first);
}

// Counts each kind of quote separately: one double and one single quote make no pair, and such
// text is split at its blanks with the quotes kept.
bool HasQuotedPair(const std::string& s) {
  int doubles = 0;
  int singles = 0;
  for (char c : s) {
    if (c == '"') ++doubles;
    if (c == '\'') ++singles;
  }
  return doubles >= 2 || singles >= 2;
}

std::vector<std::string>& ProcessArguments() {
  static std::vector<std::string> arguments;
  return arguments;
}
// Tells a list that was set but is empty from one that was never set.
bool ProcessArgumentsSet = false;

std::unique_ptr<TParameterParser>& GlobalParser() {
  static std::unique_ptr<TParameterParser> parser;
  return parser;
}

}  // namespace

bool IsOptionItem(const std::string& item) { return item.size() > 1 && item[0] == OptionChar; }

void SetProcessArguments(const std::vector<std::string>& arguments) {
  ProcessArguments() = arguments;
  ProcessArgumentsSet = true;
  GlobalParser().reset();
}

const std::vector<std::string>& GetProcessArguments() {
  // Before an application object exists the answer is empty and is not remembered, so a later call
  // can still fetch the list from Qt.
  if (!ProcessArgumentsSet && QCoreApplication::instance()) {
    std::vector<std::string> arguments;
    for (const QString& argument : QCoreApplication::arguments()) arguments.push_back(argument.toStdString());
    ProcessArguments() = arguments;
    ProcessArgumentsSet = true;
  }
  return ProcessArguments();
}

TParameterParser::TParameterParser(bool ownText) : OwnText(ownText) {
  if (!OwnText) {
    // The arguments come already split; splitting their joined text again
    // would break names with blanks or quotes.
    Items = GetProcessArguments();
    for (std::size_t i = 0; i < Items.size(); ++i) Text += (i ? " " : "") + Items[i];
  }
}

// Takes items off the front of a copy of Text while a pair of quotes remains, then splits the rest
// at blanks. For -x "My Pics" y the word -x goes first, then My Pics without its quotes, and y is
// left for the second loop.
void TParameterParser::Parse() {
  if (Text.empty()) return;
  Items.clear();
  std::string s = Text;
  while (!s.empty() && HasQuotedPair(s)) {
    const std::size_t quoteAt = s.find_first_of("\"'");
    if (quoteAt > 0) {
      // A quote inside a word does not group: the word ends at its blank.
      const std::size_t blank = s.find(' ');
      if (blank == std::string::npos) break;
      // With a"b c" the first item is a"b; the remaining c" holds no pair and becomes the next
      // item, quote included.
      Items.push_back(s.substr(0, blank));
      s.erase(0, blank + 1);
      continue;
    }
    const char quote = s[0];
    const std::size_t closing = s.find(quote, 1);
    // Reached when the other kind of quote made the pair: "a 'b' gives the single item a 'b'.
    if (closing == std::string::npos) {
      // No second quote of this kind: the rest is one item.
      Items.push_back(s.substr(1));
      s.clear();
      break;
    }
    Items.push_back(s.substr(1, closing - 1));
    // The blank that separates the quoted part goes with it; text that
    // follows the quote at once stays.
    std::size_t rest = closing + 1;
    if (rest < s.size() && s[rest] == ' ') ++rest;
    s.erase(0, rest);
  }
  // Two blanks in a row yield an empty item, which GetItem and GetCount still see and GetParam
  // skips.
  for (std::size_t blank = s.find(' '); !s.empty() && blank != std::string::npos; blank = s.find(' ')) {
    Items.push_back(s.substr(0, blank));
    s.erase(0, blank + 1);
  }
  if (!s.empty()) Items.push_back(s);
  // Trimming comes last and so also removes blanks just inside the quotes. A tab does not separate
  // items but is trimmed at their ends.
  for (std::string& item : Items) item = Trim(item);
}

std::string TParameterParser::GetItem(int index) const {
  if (index < 0 || index >= GetCount()) return {};
  return Items[static_cast<std::size_t>(index)];
}

std::string TParameterParser::GetParam(int n) const {
  if (n < 1) return {};
  int found = 0;
  // Over the process's arguments prog, -f, a, b the search starts at -f, so parameter 2 is b.
  for (std::size_t i = OwnText ? 0 : 1; i < Items.size(); ++i) {
    const std::string& item = Items[i];
    if (item.empty() || IsOptionItem(item)) continue;
    if (++found == n) return item;
  }
  return {};
}

std::string TParameterParser::GetOption(char letter) const {
  if (!HasItems()) return {};
  const int wanted = std::tolower(static_cast<unsigned char>(letter));
  for (const std::string& item : Items)
    if (IsOptionItem(item) && std::tolower(static_cast<unsigned char>(item[1])) == wanted) return item;
  return {};
}

std::string TParameterParser::GetOptionValue(char letter) const {
  const std::string option = GetOption(letter);
  // The option -Xabc gives abc; a bare -x gives an empty text, so only HasOption tells it from a
  // missing option.
  return option.size() > 2 ? option.substr(2) : std::string();
}

// The reference holds until SetProcessArguments or FreeParameterParser destroys the parser.
TParameterParser& ParameterParser() {
  std::unique_ptr<TParameterParser>& parser = GlobalParser();
  if (!parser) parser = std::make_unique<TParameterParser>(false);
  return *parser;
}

void FreeParameterParser() { GlobalParser().reset(); }

std::string GetParameterOption(char letter) { return ParameterParser().GetOption(letter); }
std::string GetParameter(int n) { return ParameterParser().GetParam(n); }
std::string GetParameterOptionValue(char letter) { return ParameterParser().GetOptionValue(letter); }
bool HasParameterOption(char letter) { return ParameterParser().HasOption(letter); }
