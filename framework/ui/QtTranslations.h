#pragma once
// Qt's own texts (the standard buttons of dialogs and message boxes, the file
// and input dialogs) in the program's language.
//
// They come from Qt's translation catalogues, "qtbase_<locale>.qm" in Qt's
// translations folder (Debian's qt6-translations-l10n), not from our language
// files. The catalogue of the localizer's language is installed in the
// application and replaced at every switch of the language; a language Qt
// has no catalogue for shows Qt's English texts. The application's list of
// translators is one for the whole process, so only the program installs
// one, never a plug-in library. Main thread only.
//
// Qt's dates, sizes and file types (the file dialog's columns) follow the
// same language: it is Qt's default locale, and Qt's file dialogs format
// their dates and sizes in it (FileDialogLocale.h). The user's own number
// separators are the C library's locale, which stays as it is.

#include "framework/ChangeNotifierInt.h"

#include <cstdint>
#include <memory>
#include <string>

class QLocale;
class QTranslator;
class TFileDialogLocale;
class TLocalizer;

// Qt's translations folder.
std::string QtTranslationsFolder();

class TQtTranslations {
public:
  // Installs the catalogue of the localizer's current language from folder
  // and follows the localizer's switches. Without a QCoreApplication nothing
  // is installed.
  explicit TQtTranslations(TLocalizer& localizer, const std::string& folder = QtTranslationsFolder());
  ~TQtTranslations();
  TQtTranslations(const TQtTranslations&) = delete;
  TQtTranslations& operator=(const TQtTranslations&) = delete;

  // The file of the installed catalogue; "" when none is installed.
  std::string GetCatalogueFile() const;

private:
  void LanguageChanged(IInterface* sender, std::intptr_t code, std::intptr_t userValue);
  void Load(std::int32_t languageId);

  TLocalizer& FLocalizer;
  std::string FFolder;
  std::unique_ptr<QTranslator> FTranslator;
  std::unique_ptr<TFileDialogLocale> FFileDialogs;
  // The default locale before, put back at the end.
  std::unique_ptr<QLocale> FOldLocale;
};

// The program's: Qt's texts follow this module's localizer from now until
// FinalizeQtTranslations (called while the application still exists).
void InitializeQtTranslations();
void FinalizeQtTranslations();
