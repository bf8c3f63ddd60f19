/*
 * Keeps one installed Qt translator and Qt's default locale in step with the localizer's language.
 * The constructor remembers the default locale, loads once and then subscribes, so each change
 * notice runs Load again. The destructor undoes this in reverse: it unsubscribes, removes the
 * translator and puts the old locale back.
 */
#include "framework/ui/QtTranslations.h"

#include "framework/LanguageCodes.h"
#include "framework/Localizer.h"
#include "framework/ui/FileDialogLocale.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QString>
#include <QTranslator>

std::string QtTranslationsFolder() { return QLibraryInfo::path(QLibraryInfo::TranslationsPath).toStdString(); }

TQtTranslations::TQtTranslations(TLocalizer& localizer, const std::string& folder)
    : FLocalizer(localizer), FFolder(folder), FOldLocale(std::make_unique<QLocale>()) {
  if (QCoreApplication::instance() != nullptr) FFileDialogs = std::make_unique<TFileDialogLocale>();
  Load(FLocalizer.GetCurrentLanguage());
  FLocalizer.GetChangeNotifier()->Subscribe(TChangeHandler::Of<&TQtTranslations::LanguageChanged>(this), 0);
}

TQtTranslations::~TQtTranslations() {
  // Goes first, so that no language change can call Load on an object being taken down.
  FLocalizer.GetChangeNotifier()->Unsubscribe(TChangeHandler::Of<&TQtTranslations::LanguageChanged>(this));
  if (FTranslator && QCoreApplication::instance() != nullptr) QCoreApplication::removeTranslator(FTranslator.get());
  QLocale::setDefault(*FOldLocale);
}

std::string TQtTranslations::GetCatalogueFile() const {
  return FTranslator ? FTranslator->filePath().toStdString() : std::string();
}

void TQtTranslations::LanguageChanged(IInterface*, std::intptr_t, std::intptr_t) {
  Load(FLocalizer.GetCurrentLanguage());
}

void TQtTranslations::Load(std::int32_t languageId) {
  if (QCoreApplication::instance() == nullptr) return;
  // An empty name means no locale is known for the language: the old default locale returns and no
  // catalogue is looked for.
  const std::string localeName = LocaleNameOf(languageId);
  QLocale::setDefault(localeName.empty() ? *FOldLocale : QLocale(QString::fromStdString(localeName)));
  auto translator = std::make_unique<QTranslator>();
  // Tries "qtbase_de_DE", then "qtbase_de", and so on.
  const bool loaded =
      !localeName.empty() && translator->load(QLocale(QString::fromStdString(localeName)), QStringLiteral("qtbase"),
                                              QStringLiteral("_"), QString::fromStdString(FFolder));
  // The new catalogue goes in before the old one goes out.
  if (loaded) QCoreApplication::installTranslator(translator.get());
  if (FTranslator) QCoreApplication::removeTranslator(FTranslator.get());
  // Assigning frees the old translator, so this follows its removal from the application. After a
  // failed load the pointer is null, which GetCatalogueFile answers with "".
  FTranslator = loaded ? std::move(translator) : nullptr;
}

namespace {
std::unique_ptr<TQtTranslations> programTranslations;
}

void InitializeQtTranslations() { programTranslations = std::make_unique<TQtTranslations>(GetLocalizer()); }

// Runs the destructor; a second call finds nothing to free.
void FinalizeQtTranslations() { programTranslations.reset(); }
