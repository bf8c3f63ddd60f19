/*
 * Draws a slideshow object at the size of the primary screen, saves it as a BMP in the
 * application's data folder and has the desktop show that file. MakeObjectWallpaper draws,
 * WriteBitmapAsWallpaper saves, and SetDesktopWallpaper picks the GNOME, Xfce or Plasma setter
 * from the environment. A TWallpaperResult carries back how far this got, and the browser hook
 * turns it into a message. The module also keeps one settings object, which is created at
 * initialization, entered into the program's property list later and taken out again before it is
 * freed.
 */
#include "views/desktop/Wallpaper.h"

#include "browser/mainwindow/BrowserCommandHooks.h"
#include "framework/AfterInitializationInt.h"
#include "framework/FilenameTools.h"
#include "framework/GlobalPaths.h"
#include "framework/Localizer.h"
#include "framework/OrvStream.h"
#include "framework/ProgramPropertiesUnit.h"
#include "framework/WinAPITools.h"
#include "framework/XdgOpen.h"
#include "framework/ui/MessageBoxes.h"
#include "framework/vcl/ClassRegistry.h"
#include "framework/vcl/SafeFileStream.h"
#include "pictures/Bitmap32.h"
#include "platform/StringConv.h"
#include "slideshow/SlideShow.h"
#include "slideshow/SlideShowObject.h"
#include "slideshow/SlideShowObjectInterfaces.h"
#include "slideshow/SlideShowObjectList.h"
#include "slideshow/SlideShowProperties.h"
#include "views/desktop/DesktopLauncher.h"

#include <QGuiApplication>
#include <QScreen>

#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <sstream>
#include <system_error>

namespace {

constexpr TResourceString SHintergrundbild{"Wallpaper.SHintergrundbild", "Hintergrundbild"};
constexpr TResourceString SNoWallpaperSetter{
    "Wallpaper.SNoWallpaperSetter",
    "Das Hintergrundbild kann auf diesem Desktop nicht gesetzt werden: das Programm kennt nur die von GNOME, Xfce "
    "und KDE Plasma.\n\nDas Bild wurde hier gespeichert:\n%s\n\nSie können es in den Einstellungen Ihres Desktops "
    "als Hintergrundbild wählen."};
constexpr TResourceString SWallpaperSetterFailed{
    "Wallpaper.SWallpaperSetterFailed",
    "Der Desktop hat das Hintergrundbild nicht übernommen.\n\nDas Bild wurde hier gespeichert:\n%s\n\nSie können "
    "es in den Einstellungen Ihres Desktops als Hintergrundbild wählen."};

// The quality preset that takes the custom resamplers.
constexpr std::uint8_t CustomResamplerQuality = 5;

// Made by InitializeWallpaper and freed by FinalizeWallpaper; null outside that span.
TWallpaperProperties* wallpaperProperties = nullptr;

// "file://" and the path with every byte of its names but the unreserved
// ones percent-encoded, so the URI holds no quote, blank or backslash that
// could break the quoting of gsettings' value or of the Plasma script.
std::string WallpaperFileUri(const std::string& path) {
  std::string uri = "file://";
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t slash = path.find('/', start);
    if (slash == std::string::npos) slash = path.size();
    uri += UrlEncodeQueryValue(path.substr(start, slash - start));
    if (slash < path.size()) uri += '/';
    start = slash + 1;
  }
  return uri;
}

bool RunsCleanly(const std::vector<std::string>& argv) { return DesktopLauncher().Run(argv).ExitCode == 0; }

bool SetGnomeWallpaper(const std::string& path) {
  // gsettings parses its value as GVariant text, where a string carries its own quotes. They are
  // part of the argument, not shell quoting.
  const std::string value = "'" + WallpaperFileUri(path) + "'";
  if (!RunsCleanly({"gsettings", "set", "org.gnome.desktop.background", "picture-uri", value})) return false;
  // The dark style's picture exists from GNOME 42 on; before, the key is
  // missing and the call fails harmlessly.
  RunsCleanly({"gsettings", "set", "org.gnome.desktop.background", "picture-uri-dark", value});
  return true;
}

// Every monitor and workspace keeps its own backdrop; all get the picture.
bool SetXfceWallpaper(const std::string& path) {
  // Lists the channel's property names, one per line.
  const TProgramResult list = DesktopLauncher().Run({"xfconf-query", "-c", "xfce4-desktop", "-l"});
  if (list.ExitCode != 0) return false;
  std::istringstream lines(list.Output);
  std::string property;
  bool any = false;
  while (std::getline(lines, property)) {
    // Takes names such as "/backdrop/screen0/monitor0/workspace0/last-image" and passes over other
    // settings of the same backdrop.
    if (!property.starts_with("/backdrop/") || !property.ends_with("/last-image")) continue;
    // Xfce gets the plain path, not a URI. The first failure ends the loop; backdrops set before
    // it keep the new picture.
    if (!RunsCleanly({"xfconf-query", "-c", "xfce4-desktop", "-p", property, "-s", path})) return false;
    any = true;
  }
  // A list without a matching property counts as failure, since no backdrop was changed.
  return any;
}

// A JavaScript string literal of ASCII text with everything but letters,
// digits and the URI's own marks escaped.
std::string ScriptStringLiteral(const std::string& text) {
  static const char* const Hex = "0123456789ABCDEF";
  std::string literal = "\"";
  // Unsigned, because a byte above 127 could be negative as a plain char, and its shift would
  // index outside Hex.
  for (unsigned char c : text) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                       c == '/' || c == ':' || c == '%' || c == '.' || c == '_' || c == '-' || c == '~';
    if (plain) {
      literal += static_cast<char>(c);
    } else {
      literal += "\\x";
      // High digit first: a double quote is 34, 34 >> 4 is 2 and 34 & 15 is 2, so it becomes \x22
      // and cannot end the literal.
      literal += Hex[c >> 4];
      literal += Hex[c & 15];
    }
  }
  return literal + "\"";
}

bool SetPlasmaWallpaper(const std::string& path) {
  // The group is chosen before writeConfig, which writes into the current group; the other way
  // round the path would land elsewhere. The loop covers all desktops Plasma reports. The path is
  // the sole variable part and goes in as an escaped literal.
  const std::string script =
      "var all = desktops();\n"
      "for (var i = 0; i < all.length; i++) {\n"
      "  var d = all[i];\n"
      "  d.wallpaperPlugin = \"org.kde.image\";\n"
      "  d.currentConfigGroup = Array(\"Wallpaper\", \"org.kde.image\", \"General\");\n"
      "  d.writeConfig(\"Image\", " +
      ScriptStringLiteral(WallpaperFileUri(path)) +
      ");\n"
      "}\n";
  // True says that the call was answered; nothing the script returns is looked at.
  return DesktopLauncher().CallSessionBus(
      {"org.kde.plasmashell", "/PlasmaShell", "org.kde.PlasmaShell", "evaluateScript", {script}});
}

TWallpaperResult SetterResult(bool set) { return set ? wrSet : wrSetterFailed; }

// The first desktop of $XDG_CURRENT_DESKTOP (a ":"-separated list) that
// has a setter decides.
TWallpaperResult SetDesktopWallpaper(const std::string& path) {
  // An unset variable is read as an empty list and gives wrNoSetter. With "ubuntu:GNOME" the first
  // name matches nothing and the second sets the picture. Once a name matches, its result is
  // final, and later names are not tried after a failure.
  const char* desktops = std::getenv("XDG_CURRENT_DESKTOP");
  std::istringstream names(desktops ? desktops : "");
  std::string name;
  while (std::getline(names, name, ':')) {
    if (SameText(name, "GNOME") || SameText(name, "Unity")) return SetterResult(SetGnomeWallpaper(path));
    if (SameText(name, "XFCE")) return SetterResult(SetXfceWallpaper(path));
    if (SameText(name, "KDE")) return SetterResult(SetPlasmaWallpaper(path));
  }
  return wrNoSetter;
}

void SetWallpaperHook() {
  BrowserCommandHooks().SetObjectAsWallpaper = [](TSlideShowObject* obj) {
    const TWallpaperResult result = MakeObjectWallpaper(obj);
    if (result == wrNoSetter || result == wrSetterFailed)
      ShowMessageBox(WallpaperNotSetText(result), mtInformation, MsgDlgButtons(mbOK));
    // A picture that was saved but not set still counts as done here, because the message has told
    // the user where it lies. False is left for the case where nothing was written.
    return result != wrNotWritten;
  };
}

}  // namespace

std::string WallpaperFileName() {
  const std::string dataFolder = GetAppDataFolder();
  const IPtr<IApplicationInfo> info = FindApplicationInfo();
  // Callers take the empty name as "cannot be written".
  if (dataFolder.empty() || !info) return {};
  // The sub path is joined as it comes, so a separator at its end must be part of it. The file
  // name contains a resource string and so depends on the loaded text.
  return IncludeTrailingBackslash(dataFolder) + info->GetDataSubPath() + info->GetCompanyName() + " " +
         info->GetProductName() + " " + LoadResString(SHintergrundbild) + ".bmp";
}

TWallpaperResult WriteBitmapAsWallpaper(const TBitmap32* bitmap, TWallpaperProperties* /*properties*/) {
  if (bitmap == nullptr || bitmap->Empty()) return wrNotWritten;
  std::string fileName;
  // Two try blocks keep the outcomes apart: a failure in here means there is no picture to point
  // to, while one in the second block leaves a saved file that the message can name.
  try {
    fileName = WallpaperFileName();
    if (fileName.empty()) return wrNotWritten;
    std::error_code error;
    // A folder that already exists is not an error here.
    std::filesystem::create_directories(ExtractFilePath(fileName), error);
    if (error) return wrNotWritten;
    // Freed at the end of this block, also when saving throws, so the stream is gone before the
    // desktop is told to read the file.
    std::unique_ptr<TSafeFileStream> file(NewObject<TSafeFileStream>(fileName));
    bitmap->SaveToStream(*file);
    // Without a successful Commit the file does not count as written, and the desktop is not
    // asked.
    if (!file->Commit()) return wrNotWritten;
  } catch (...) {
    return wrNotWritten;
  }
  try {
    return SetDesktopWallpaper(fileName);
  } catch (...) {
    return wrSetterFailed;
  }
}

bool SaveBitmapAsWallpaper(const TBitmap32* bitmap, TWallpaperProperties* properties) {
  // Stricter than the browser hook: a picture that was saved but not set answers false.
  return WriteBitmapAsWallpaper(bitmap, properties) == wrSet;
}

bool SetObjectAsWallpaper(TSlideShowObject* obj, TWallpaperProperties* properties) {
  return MakeObjectWallpaper(obj, properties) == wrSet;
}

std::string WallpaperNotSetText(TWallpaperResult result) {
  // Builds the path again with WallpaperFileName, the same call that named the saved file. Any
  // result but wrNoSetter gets the second text, so ask only for the two results the hook checks.
  return LoadResString(result == wrNoSetter ? SNoWallpaperSetter : SWallpaperSetterFailed, WallpaperFileName());
}

TWallpaperResult MakeObjectWallpaper(TSlideShowObject* obj, TWallpaperProperties* properties) {
  if (obj == nullptr || !Query<IVisible>(static_cast<ISlideShowObject*>(obj))) return wrNotWritten;
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return wrNotWritten;
  // Qt gives the geometry in device-independent pixels. A screen of 1280 x 720 at ratio 1.5 needs
  // a picture of 1920 x 1080.
  const QSize size = screen->geometry().size() * screen->devicePixelRatio();
  try {
    // A slideshow of its own, so the quality settings below do not touch the user's document.
    TOwnedObject<TSlideShow> show(NewObject<TSlideShow>());
    // Gives the copy the document's file name, which names stored relative to the document depend
    // on.
    if (TSlideShow* owner = obj->GetSlideShow()) show->SetFileName(owner->GetFileName());
    if (TSlideShowProperties* settings = show->SlideShowProperties()) {
      settings->QualityMode = CustomResamplerQuality;
      settings->CustomResampler = srMitchell;
    }
    TOwnedObject<TSlideShowObject> copy =
        Query<ICollection>(static_cast<ISlideShowObject*>(obj)) ? obj->CloneWithChildren() : obj->Clone();
    // Taken before release() empties copy; after Add the object belongs to the list, and this
    // pointer is merely borrowed.
    TSlideShowObject* shown = copy.get();
    show->Objects()->Add(copy.release());
    const IPtr<IVisible> visible = Query<IVisible>(static_cast<ISlideShowObject*>(shown));
    TBitmap32 bitmap;
    bitmap.SetSize(size.width(), size.height());
    // Desktops show a BMP's alpha; what the picture leaves free is black,
    // as it would be on a desktop that ignores alpha.
    bitmap.Clear(clBlack32);
    // A refused PrepareOutput leaves without ReleaseOutput, which is the counterpart of a
    // successful one.
    if (!visible || !visible->PrepareOutput(&bitmap)) return wrNotWritten;
    visible->DrawTo(&bitmap, false, false);
    visible->ReleaseOutput();
    return WriteBitmapAsWallpaper(&bitmap, properties);
  } catch (const std::exception&) {
    return wrNotWritten;
  }
}

bool TWallpaperProperties::SaveToOrvStream(TOrvStream* stream) {
  try {
    if (!Inherited::SaveToOrvStream(stream)) return false;
    // Follows the inherited data; LoadFromOrvStream has to read in this same order.
    stream->WriteBoolean(UpdateUserProfile);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool TWallpaperProperties::LoadFromOrvStream(TOrvStream* stream) {
  try {
    if (!Inherited::LoadFromOrvStream(stream)) return false;
    // If reading throws, the assignment does not happen and the former value stays.
    UpdateUserProfile = stream->GetBoolean();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

TWallpaperProperties* GetWallpaperProperties() { return wallpaperProperties; }

void RegisterWallpaperProperties() {
  TProgramProperties* list = ModuleProgramProperties();
  if (list == nullptr || wallpaperProperties == nullptr) return;
  // The check by class keeps a second run from adding another entry.
  if (list->FindByClass(ClassOf<TWallpaperProperties>()) == nullptr)
    list->AddProperties(ClassOf<TWallpaperProperties>(), wallpaperProperties,
                        LoadResString(SGrundeinstellungen), false);
}

void InitializeWallpaper() {
  RegisterClass(ClassOf<TWallpaperProperties>());
  if (wallpaperProperties != nullptr) return;
  wallpaperProperties = NewObject<TWallpaperProperties>();
  // Entering the settings into the program's list waits until after initialization;
  // RegisterWallpaperProperties does nothing if there is no list by then.
  GetAfterInitialization()->Add(&RegisterWallpaperProperties);
  SetWallpaperHook();
}

void FinalizeWallpaper() {
  // The hook goes first, so no wallpaper command can arrive while the module is taken down.
  BrowserCommandHooks().SetObjectAsWallpaper = nullptr;
  if (wallpaperProperties != nullptr) {
    if (TProgramProperties* list = ModuleProgramProperties()) {
      TPropertiesListItem* item = list->FindItemByClass(ClassOf<TWallpaperProperties>());
      // Removed only if the entry is this very object, and before Free below, or the list would
      // keep a pointer to freed memory.
      if (item != nullptr && item->Properties == wallpaperProperties) list->RemoveProperties(wallpaperProperties);
    }
    wallpaperProperties->Free();
    // Lets a later InitializeWallpaper create a new object instead of returning early.
    wallpaperProperties = nullptr;
  }
  UnRegisterClass(ClassOf<TWallpaperProperties>());
}
