/*
 * Finds the font files that belong to a show and keeps such a list of files registered for as long
 * as an object lives.
 */
#include "playback/player/ShowFontFiles.h"

#include "framework/FontTools.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QString>

#include <utility>

std::vector<std::string> ListShowFontFiles(const std::string& showFileName) {
  std::vector<std::string> files;
  if (showFileName.empty()) return files;
  const QFileInfo show(QString::fromStdString(showFileName));
  QStringList folders{show.absolutePath() + QStringLiteral("/Fonts")};
  if (show.isSymLink()) {
    const QString target = QFileInfo(show.canonicalFilePath()).absolutePath() + QStringLiteral("/Fonts");
    // The canonical path is empty when the link leads nowhere. A link within the same folder adds
    // nothing, or that folder would be read twice.
    if (!show.canonicalFilePath().isEmpty() && QDir(target) != QDir(folders.front())) folders.append(target);
  }
  QSet<QString> names;
  for (const QString& path : folders) {
    const QDir folder(path);
    if (!folder.exists()) continue;
    for (const QFileInfo& file : folder.entryInfoList(QDir::Files | QDir::Readable, QDir::Name)) {
      // The first folder wins: a name found beside the link hides its namesake beside the target.
      if (names.contains(file.fileName())) continue;
      names.insert(file.fileName());
      files.push_back(file.absoluteFilePath().toStdString());
    }
  }
  return files;
}

TRegisteredShowFonts::TRegisteredShowFonts(std::vector<std::string> files) : FFiles(std::move(files)) {
  for (const std::string& file : FFiles) AddPrivateFontFile(file);
}

TRegisteredShowFonts::~TRegisteredShowFonts() {
  // Uses the same list as the constructor, so each registration is taken back once.
  for (const std::string& file : FFiles) RemovePrivateFontFile(file);
}
