#pragma once
// Run-time translation of the program's resource texts.
//
// Every translatable text is written in the code in German under a key:
//
//   constexpr TResourceString SSprachwechsel{"LanguageAccess.SLanguageSwitching", "Sprachwechsel"};
//   ShowWorking(LoadResString(SSprachwechsel));
//   ResourceString("Properties.SGrundeinstellungen", "Grundeinstellungen");
//
// The key is "<unit>.<constant>" by convention. German (language 7) is the
// language of the code and needs no file; any other language comes from
// language files. Translate answers the current language's text of a key, or
// the German default when the language has none.
//
// Language files
//   The files of the language folder (the program's "Lang" folder) named
//   "<name>.<code>.lng", the code being a language code of LanguageCodes.h in
//   any case of letters: "Brisvue.ENU.lng", "Vitrine.fra.lng",
//   "Brisvue.en.lng" (a two-letter code is the language without region). A
//   language is installed when at least one file carries its code; German
//   always is. Switching to a language reads every file of that language in
//   the order of their names. A language with no file of its exact code takes
//   the files of its language without region ("EN" for 2057), else those of
//   the lowest identifier of the same language ("ENU" for 9 or 2057).
//
// Language libraries
//   A module's own texts for one language may lie in the language-library
//   folder as "<module file name without extension>.<code>" ("Vitrine.ENU"
//   for Vitrine.plg), in the same format. TranslateModule reads the module's
//   library for the current language and every later switch reads it again;
//   its texts win over the language files. The language-library scan
//   (LanguageAccess.h) deletes such a file when its module has changed.
//
// File format: UTF-8 text (a byte-order mark is ignored; a file that is not
// valid UTF-8 is read as Windows-1252), lines ending in LF, CR LF or CR.
//
//   ; a comment (also "#"; blanks before it allowed)
//   [InterfaceFactoryUnit]
//   SInterfaceNotCreated=Interface could not be created. (%s)
//   [LanguageAccess]
//   SRestartNeeded=Please restart the application\nto complete the change.
//
//   - "[section]" starts a section: the keys below it are "section.key";
//     "[]" goes back to keys without section.
//   - "key=value": the key is the text before the first "=" without the
//     blanks around it, compared without regard to ASCII case; the value is
//     everything after that "=", blanks kept, with the escapes \n (line
//     break), \t (tab) and \\ (backslash); any other backslash stands as it is.
//   - An empty value leaves the text untranslated (the German default shows).
//   - Blank lines, lines without "=" and lines with an empty key are ignored.
//   - A key given twice: the later line wins, also across files.
//
// Threads: Translate may be called from any thread; everything else belongs
// to the main thread.

#include "framework/ChangeNotifierInt.h"
#include "framework/LanguageCodes.h"
#include "platform/Exception.h"

#include <cstdint>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class ELocalizerError : public Exception {
public:
  using Exception::Exception;
};

// A translatable text: its key and its German text.
struct TResourceString {
  const char* Key;
  const char* Default;
};

class TLocalizer {
public:
  TLocalizer() = default;
  TLocalizer(const TLocalizer&) = delete;
  TLocalizer& operator=(const TLocalizer&) = delete;

  // The folder of the language files, with a trailing "/". Setting it reads
  // nothing: the texts change at the next switch.
  void SetLanguageFolder(const std::string& folder);
  const std::string& GetLanguageFolder() const { return FLanguageFolder; }
  // The folder of the language libraries, with a trailing "/".
  void SetLibraryFolder(const std::string& folder);
  const std::string& GetLibraryFolder() const { return FLibraryFolder; }

  // 7 (German) until the first switch.
  std::int32_t GetCurrentLanguage() const;
  // The identifiers of the codes of the language files, each once, in
  // ascending order; 7 is among them unless a file of another German
  // identifier is.
  std::vector<std::int32_t> GetInstalledLanguages() const;

  // Reads the language's files and the libraries of every module translated
  // so far, then makes them the current texts and notifies the change
  // notifier (code: the language identifier). Raises ELocalizerError when the
  // language is not installed and EFOpenError when a file cannot be read; the
  // current language and texts then stay as they were.
  void SwitchLanguage(std::int32_t languageId);

  // Remembers the module (its file name without folder and extension) and
  // adds the texts of its language library for the current language. False
  // when it has none; raises EFOpenError when it cannot be read.
  bool TranslateModule(const std::string& moduleFileName);

  // The current text of the key; germanDefault when there is none.
  std::string Translate(std::string_view key, std::string_view germanDefault) const;

  // Told after every switch; made on first request.
  IPtr<IChangeNotifier> GetChangeNotifier();

  // The lines of one file in the format above, added to table (keys in lower
  // case). Public for the tests of the format.
  static void ParseLanguageText(std::string_view text, std::unordered_map<std::string, std::string>& table);

private:
  using TTextTable = std::unordered_map<std::string, std::string>;

  // The language files of a language, in name order; false when none.
  bool FindLanguageFiles(std::int32_t languageId, std::vector<std::string>& files) const;
  void AddModuleLibraries(std::int32_t languageId, TTextTable& table) const;

  std::string FLanguageFolder;
  std::string FLibraryFolder;
  std::vector<std::string> FModules;
  IPtr<IChangeNotifier> FChangeNotifier;

  mutable std::shared_mutex FLock;  // guards the two below
  std::int32_t FCurrentLanguage = GermanLanguageId;
  TTextTable FTable;
};

// This module's localizer (each module, program or plug-in library, has one).
TLocalizer& GetLocalizer();

// The current text of a resource string through this module's localizer.
std::string ResourceString(std::string_view key, std::string_view germanDefault);
std::string LoadResString(const TResourceString& text);
// The same with its first "%s" replaced by argument; a translation without
// the placeholder is left as it is.
std::string LoadResString(const TResourceString& text, std::string_view argument);
