#pragma once
// The main window's start on a folder of small pictures, with the user's
// hive, data, cache and the program folder in a temporary place: what the
// start tests share. SetUp makes the folder (four JPEGs of distinct solid
// colours, a sub-folder and a text file) and points the environment at the
// temporary place; TearDown puts everything back and removes it.

#include "tests/views/SettingsTestTools.h"

#include <QRgb>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class TBrowserCatalogView;
class TFileTreePreviewForm;
class TMainForm;
class TPreviewWindowView;
class TSlideShowObject;
class TThumbnailCachingProperties;

namespace start_fixture {

// The corpora lie beside the source tree: "<source>/../shared/corpora".
std::filesystem::path SourceDir();

// Runs the queue and Qt's events until the condition holds (bounded, so a
// fault fails instead of hanging). A modal window that opens meanwhile and
// stays open (its own loop would hold the wait for good) fails the test
// and is closed; the wait then answers false.
bool WaitFor(const std::function<bool()>& condition);

// The pictures of the fixture folder by file name.
const std::map<std::string, QRgb>& FixtureColours();

}  // namespace start_fixture

class StartFixture : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;

  // The program's command line as the window reads it.
  static void StartWith(const std::vector<std::string>& arguments);
  static TBrowserCatalogView* CatalogOf(TMainForm& form);
  // The catalog holds count objects, each with its thumbnail, and no
  // thumbnail thread runs.
  static bool AllThumbnailsDone(TMainForm& form, int count);
  // The window at 1000 x 720 in the screen's corner, with the test's views
  // folder, shown and through its creation; false when that never ends.
  bool ShowMainForm(TMainForm& form);
  // Activates the window; false when it never becomes the active one.
  static bool ActivateMainForm(TMainForm& form);
  // Activates the window (waiting until it is active) and clicks the middle
  // of the catalog's first cell, as a user selects the first picture.
  static void ClickFirstCell(TMainForm& form, TBrowserCatalogView* view);
  // The "Vorschau" view from its view action, docked right of the catalog,
  // with the window active again; nil when that fails.
  static TPreviewWindowView* DockPreviewView(TMainForm& form, TBrowserCatalogView* catalogView);
  // The file's name (without folder) of a browser object; "" for none.
  static std::string FileNameOfObject(TSlideShowObject* obj);
  // Clicks the catalog's cell of the file; false when there is none.
  static bool ClickCatalogCell(TMainForm& form, TBrowserCatalogView* catalogView, const std::string& fileName);
  // Runs the program's window and event loop as its main does, with the
  // steps started from inside the loop; the loop ends when the program
  // quits (the steps end it, with "Beenden" for one). Steps that fail, or a
  // loop that runs on past the limit, close the window instead.
  static void RunProgram(const std::function<void(TMainForm&)>& steps,
                         std::chrono::minutes limit = std::chrono::minutes(5));
  // The full-size preview ("Originalansicht ...") shows rows x cols pictures
  // a page, as the user's settings give it.
  void SetPreviewGrid(int rows, int cols);
  // Selects the first picture with a click, opens "Originalansicht ..." on
  // it and runs check while the modal preview is open; Escape closes the
  // preview afterwards, also when check failed. Fails when no preview opened.
  static void CheckOriginalViewOfFirstCell(TMainForm& form, TBrowserCatalogView* view,
                                           const std::function<void(TFileTreePreviewForm&)>& check);
  std::string RegistryKey() const;

  std::filesystem::path Root;
  std::filesystem::path Pictures;
  // The environment variables pointed at Root, put back in TearDown.
  std::vector<std::unique_ptr<viewstest::TScopedEnvironment>> Environment;
  std::string SavedProgramFolder;
  std::string OldPictureClass;
  TThumbnailCachingProperties* Caching = nullptr;
  struct {
    bool CachingActive;
    std::uint8_t StorePerFolder;
    std::string CacheFolder;
  } OldCaching{};
};
