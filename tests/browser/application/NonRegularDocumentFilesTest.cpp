// Every reader of a document the user names (a show, a view layout, a
// preset, a play list in either form) on a FIFO, a device and a folder named
// like one: each answers "not read" at once, and a FIFO is not left waiting
// for a writer.
#include "browser/application/WorkingSlideShowMainApplication.h"
#include "framework/vcl/OwnedObject.h"
#include "slideshow/MusicProperties.h"
#include "slideshow/SlideShow.h"
#include "slideshow/ToolBoxPreset.h"
#include "views/docking/ViewManager.h"

#include "tests/framework/FifoReadGuard.h"
#include "tests/framework/TempFolder.h"

#include <QWidget>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;

TEST(NonRegularDocumentFiles, EveryDocumentReaderRefusesThemAtOnce) {
  TTempFolder folder;
  const std::string fifo = folder.Path() + "Röhre.qelt";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string device = folder.Path() + "Gerät.qelt";
  fs::create_symlink("/dev/zero", device);
  const std::string subFolder = folder.MakeFolder("Ordner.qelt");

  QWidget owner;
  auto* layouts = new TViewManager(&owner);
  struct Reader {
    const char* Name;
    std::function<bool(const std::string&)> Read;
  };
  const Reader readers[] = {
      {"show",
       [](const std::string& path) {
         std::int32_t flags = 0;
         return ReadSlideShowFile(path, flags) != nullptr;
       }},
      {"layout", [layouts](const std::string& path) { return layouts->LoadFromFile(path); }},
      {"preset",
       [](const std::string& path) {
         TOwnedObject<TToolBoxPreset> preset(NewObject<TToolBoxPreset>());
         return preset->LoadFromFile(path, false);
       }},
      {"play list",
       [](const std::string& path) {
         TOwnedObject<TMusicPlayList> list(NewObject<TMusicPlayList>());
         return list->LoadFromFile(path);
       }},
      {"M3U play list",
       [](const std::string& path) {
         TOwnedObject<TMusicPlayList> list(NewObject<TMusicPlayList>());
         return list->LoadFromM3U(path);
       }},
  };
  for (const Reader& reader : readers)
    for (const std::string& path : {fifo, device, subFolder}) {
      SCOPED_TRACE(std::string(reader.Name) + " " + path);
      bool read = true;
      EXPECT_TRUE(ReadEndsInTime([&] { read = reader.Read(path); }, fifo));
      EXPECT_FALSE(read);
    }
}

}  // namespace
