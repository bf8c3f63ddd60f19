#pragma once
// The command line: options and parameters. An item is an option when it
// starts with "-" and has more characters (absolute paths start with "/", so
// "/" cannot mark options here; a lone "-" is a parameter). The process's
// command line is the argument vector Qt leaves, item by item; texts handed
// to the parser (a plug-in's command line) are split by Parse.

#include <string>
#include <vector>

class TParameterParser {
public:
  // ownText False: the items are the process's arguments (the program path
  // first); True: no items until Text is set and parsed.
  explicit TParameterParser(bool ownText);

  // Rebuilds the items from Text; an empty Text leaves them as they are.
  // Quoted parts (double or single quotes) starting a word are one item
  // without their quotes; an unclosed quote takes the rest of the text.
  void Parse();

  // The item at index (0-based); empty out of range.
  std::string GetItem(int index) const;
  int GetCount() const { return static_cast<int>(Items.size()); }
  // More than one item (the program path alone has no options).
  bool HasItems() const { return Items.size() > 1; }
  // The n-th (from 1) non-empty item that is not an option; from item 1 over
  // the process's arguments (item 0 is the program), else from item 0.
  std::string GetParam(int n) const;
  // The first option item whose letter is letter (ignoring case): the whole
  // item; empty when none or without HasItems.
  std::string GetOption(char letter) const;
  // GetOption without its option character and letter.
  std::string GetOptionValue(char letter) const;
  bool HasOption(char letter) const { return !GetOption(letter).empty(); }

  std::vector<std::string> Items;
  bool OwnText;
  std::string Text;
};

// True for an item that starts with the option character and has more.
bool IsOptionItem(const std::string& item);

// The process's arguments as main received them from Qt; replaces the global
// parser (it is made again from these on next use).
void SetProcessArguments(const std::vector<std::string>& arguments);
const std::vector<std::string>& GetProcessArguments();

// The global parser over the process's arguments, made on first use.
TParameterParser& ParameterParser();
// Frees the global parser (shut-down).
void FreeParameterParser();

std::string GetParameterOption(char letter);
std::string GetParameter(int n);
std::string GetParameterOptionValue(char letter);
bool HasParameterOption(char letter);
