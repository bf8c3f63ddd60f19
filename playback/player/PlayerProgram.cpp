#include "playback/player/PlayerProgram.h"

#include "browser/application/WorkingSlideShowMainApplication.h"
#include "browser/startup/AppStart.h"
#include "browser/startup/ParameterParser.h"
#include "browser/startup/TerminationSignals.h"
#include "framework/ApplicationInfoInt.h"
#include "framework/FilenameTools.h"
#include "framework/Localizer.h"
#include "framework/ui/MessageBoxes.h"
#include "framework/ui/SettingsNotSavedNotice.h"
#include "framework/vcl/OwnedObject.h"
#include "playback/player/MissingShowFiles.h"
#include "playback/player/SlideShowPlayer.h"
#include "playback/player/StandardSlideShowPlayer.h"
#include "slideshow/FileKinds.h"
#include "slideshow/SlideShow.h"
#include "slideshow/SlideShowObjectList.h"
#include "slideshow/SlideShowPlayerProperties.h"
#include "slideshow/SoundSystem.h"
#include "views/settings/SoundSystemProperties.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <cctype>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr TResourceString SPlayerUsage{
    "PlayerProgram.SPlayerUsage",
    "Aufruf: brisvue-player [-l<Sprache>] [-w] MONTRA\n\nSpielt die Montra MONTRA im Vollbild ab, mit -w in einem "
    "Fenster. -l wählt die Sprache (ein Sprachkürzel, oder DIALOG für die Auswahl)."};
constexpr TResourceString SPlayerShowMissing{"PlayerProgram.SPlayerShowMissing",
                                             "Die Montra \"%s\" wurde nicht gefunden."};
constexpr TResourceString SPlayerShowIsFolder{"PlayerProgram.SPlayerShowIsFolder",
                                              "\"%s\" ist ein Ordner, keine Montra."};
constexpr TResourceString SPlayerShowNotRegular{
    "PlayerProgram.SPlayerShowNotRegular",
    "\"%s\" ist keine gewöhnliche Datei (sondern zum Beispiel eine Pipe oder ein Gerät) und kann nicht als Montra "
    "gelesen werden."};
constexpr TResourceString SPlayerShowUnreadable{
    "PlayerProgram.SPlayerShowUnreadable",
    "Die Datei \"%s\" kann nicht als Montra gelesen werden: sie hat ein anderes Format, ist beschädigt oder nicht "
    "lesbar."};
constexpr TResourceString SPlayerShowUnplayable{"PlayerProgram.SPlayerShowUnplayable",
                                                "Die Montra \"%s\" kann nicht abgespielt werden."};

constexpr TResourceString SPlayerShowFilesMissing{"PlayerProgram.SPlayerShowFilesMissing",
                                                  "Diese Dateien der Montra \"%s\" wurden nicht gefunden:"};
constexpr TResourceString SPlayerShowMoreFilesMissing{"PlayerProgram.SPlayerShowMoreFilesMissing",
                                                      "und %s weitere"};

// A box of a thousand names would reach past any screen.
constexpr std::size_t PlayerMissingFilesListed = 20;

constexpr char PlayerWindowedOption = 'w';
constexpr char PlayerLanguageOption = 'l';

// The box for the user, the same line on the error output for a terminal or
// a script that started the program.
void TellPlayerUser(const std::string& text, TMsgDlgType type) {
  std::fprintf(stderr, "brisvue-player: %s\n", text.c_str());
  std::fflush(stderr);
  ShowMessageBox(text, type, MsgDlgButtons(mbOK));
}

// Said once, before the show: while it plays, nothing on screen tells that
// a file is missing.
void TellPlayerMissingFiles(const std::string& showName, TSlideShow* show) {
  const std::vector<std::string> missing = FindMissingObjectFiles(show);
  if (missing.empty()) return;
  std::string text = LoadResString(SPlayerShowFilesMissing, showName) + "\n";
  for (std::size_t i = 0; i < missing.size() && i < PlayerMissingFilesListed; ++i) text += "\n" + missing[i];
  if (missing.size() > PlayerMissingFilesListed)
    text += "\n" + LoadResString(SPlayerShowMoreFilesMissing, std::to_string(missing.size() - PlayerMissingFilesListed));
  TellPlayerUser(text, mtWarning);
}

int PlayerUsage() {
  TellPlayerUser(LoadResString(SPlayerUsage), mtInformation);
  return PlayerProgramUsage;
}

int PlayerShowFailed(const std::string& text) {
  TellPlayerUser(text, mtError);
  return PlayerProgramShowFailed;
}

// The shared sound system with the output the sound settings name, for the
// program's run; without sound the show still plays.
class TPlayerProgramSound {
public:
  TPlayerProgramSound() {
    const TSoundSystemProperties* sound = GetSoundSystemProperties();
    const bool autoDetect = sound != nullptr ? sound->AutoDetect : true;
    const std::int32_t outputType = sound != nullptr ? sound->OutputType : SoundOutputMultimedia;
    try {
      AcquireSoundSystem(false, autoDetect, outputType, 32, DefaultSoundLibraryPath(), 0, false, false);
      FAcquired = true;
    } catch (const std::exception&) {
    }
  }
  ~TPlayerProgramSound() {
    if (FAcquired) ReleaseSoundSystem(false);
  }
  TPlayerProgramSound(const TPlayerProgramSound&) = delete;
  TPlayerProgramSound& operator=(const TPlayerProgramSound&) = delete;

private:
  bool FAcquired = false;
};

// Looked at without opening it: a FIFO's open() would wait for a writer.
bool IsPlayerShowRegularFile(const std::string& fileName) {
  std::error_code error;
  return std::filesystem::is_regular_file(fileName, error);
}

std::string UpperCasePlayerOption(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// The player for the show; a selected player that does not load gives way to
// the standard player.
TOwnedObject<TSlideShowPlayer> MakePlayerForShow(TSlideShow* show) {
  TOwnedObject<TSlideShowPlayer> player;
  try {
    player.reset(CreateSlideShowPlayerOrStandard(show));
  } catch (const std::exception&) {
    player.reset();
  }
  if (!player) player.reset(NewObject<TStandardSlideShowPlayer>());
  return player;
}

}  // namespace

int RunPlayerProgram() {
  if (GetParameter(1).empty()) return PlayerUsage();
  // The language choice only when asked for: a show started from its folder
  // plays at once, also on the first start.
  const bool languageDialog = UpperCasePlayerOption(GetParameterOptionValue(PlayerLanguageOption)) == "DIALOG";
  StartApplication(languageDialog, false, false);
  BuildExtensionClassTable();
  const TPlayerProgramSound sound;
  return PlayShowOfCommandLine();
}

int PlayShowOfCommandLine() {
  const std::string parameter = GetParameter(1);
  if (parameter.empty()) return PlayerUsage();
  // Only a regular file is read as a show (the reader refuses anything else
  // as well); the others get a message that names what the name is.
  if (FolderExists(parameter)) return PlayerShowFailed(LoadResString(SPlayerShowIsFolder, parameter));
  if (!FileExistsNoDir(parameter)) return PlayerShowFailed(LoadResString(SPlayerShowMissing, parameter));
  if (!IsPlayerShowRegularFile(parameter)) return PlayerShowFailed(LoadResString(SPlayerShowNotRegular, parameter));
  // The show's files are found beside it, wherever the working folder goes.
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(parameter, error);
  const std::string fileName = error ? parameter : absolute.lexically_normal().string();

  std::int32_t flags = 0;
  TOwnedObject<TSlideShow> show = ReadSlideShowFile(fileName, flags);
  if (!show) return PlayerShowFailed(LoadResString(SPlayerShowUnreadable, parameter));
  show->SetFileName(fileName);
  ShowSlideShowReadNotices(parameter, flags);

  const std::string unplayable = LoadResString(SPlayerShowUnplayable, parameter);
  // Nothing to show: no black screen that only Escape ends.
  if (show->Objects()->GetCount() == 0) return PlayerShowFailed(unplayable);
  TellPlayerMissingFiles(parameter, show.get());
  try {
    TOwnedObject<TSlideShowPlayer> player = MakePlayerForShow(show.get());
    // A player without a window would return at once, having played nothing.
    if (player->PlayerClassType()->GetWindowClass() == nullptr) return PlayerShowFailed(unplayable);
    if (const TPropertiesClass* settingsClass = player->PlayerClassType()->GetPropertiesClass())
      if (TProperties* stored = show->PropertiesList()->FindByClass(settingsClass))
        player->SetProperties(static_cast<TSlideShowPlayerProperties*>(stored));
    if (HasParameterOption(PlayerWindowedOption) && player->Properties) player->Properties->FullScreen = false;
    // Ended before the show began.
    if (ReceivedTerminationSignal() != 0) return PlayerProgramShowFailed;
    // Settings that cannot be kept are said before the show covers the screen.
    WatchSettingsSaving(nullptr, true);
    // Ended while that box stood (the signal cancelled it).
    if (ReceivedTerminationSignal() != 0) return PlayerProgramShowFailed;
    player->Play(show.get(), false);
    // No window is left for a box.
    EndSettingsWatch(false);
  } catch (const std::exception& failure) {
    return PlayerShowFailed(unplayable + "\n\n" + failure.what());
  }
  return PlayerProgramPlayed;
}

void ClosePlayerOnTerminationSignal(int) {
  // Nobody waits for an answer: settings that cannot be kept are said on the
  // error output.
  EndSettingsWatch(false);
  // Boxes are cancelled (closing one would answer with its escape button),
  // the player's window closed as Alt+F4 closes it; Play then returns.
  QList<QPointer<QWidget>> windows;
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (widget->isVisible()) windows.append(widget);
  for (const QPointer<QWidget>& widget : windows) {
    if (!widget) continue;
    if (auto* dialog = qobject_cast<QDialog*>(widget.data()))
      dialog->reject();
    else
      widget->close();
  }
}
