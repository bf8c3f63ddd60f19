// libFuzzer target: the bytes as an M3U play list.
//
// (a) The bytes, written as a file, read into a music play list: reading a
// file that exists answers True; every item has a name, in UTF-8 unless
// it names a file that exists.
// (b) The list written as M3U beside it must read back to the same items,
// each naming the same file (compared after lexical normalisation: the
// writer stores names below the list's folder relative to it); writing
// what was read back must give the same bytes.
// (c) The list as a play-list file (container form) reads back the same.
//
// With BRISVUE_WRITE_SEEDS=<folder> the binary writes its seed lists into
// that folder and exits (fuzz/seeds/M3UPlayListFuzzer/ holds them):
//   BRISVUE_WRITE_SEEDS=fuzz/seeds/M3UPlayListFuzzer build/fuzz/fuzz/M3UPlayListFuzzer

#include "fuzz/FuzzFault.h"
#include "fuzz/SlideshowFuzzSetUp.h"

#include "framework/vcl/WholeFile.h"
#include "platform/StringConv.h"
#include "slideshow/MusicProperties.h"

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr const char* kTarget = "M3UPlayListFuzzer";

void Check(bool ok, const char* what) {
  if (!ok) FuzzFault(kTarget, what);
}

// The folder the lists are written to, made at start and removed at exit.
std::string ListFolder;

std::string ListPath(const char* name) { return ListFolder + "/" + name; }

bool IsWebName(const std::string& name) {
  const std::string upper = UpperCase(name);
  return upper.find("HTTP://") != std::string::npos || upper.find("HTTPS://") != std::string::npos;
}

// The file an item names, as far as the text tells.
std::string NamedFile(const std::string& name) {
  if (IsWebName(name)) return name;
  return std::filesystem::path(name).lexically_normal().generic_string();
}

std::string DescribeItems(TMusicPlayList* list) {
  std::string out;
  for (int i = 0; i < list->GetCount(); ++i) out += NamedFile(list->GetItem(i)->FileName) + "\n";
  return out;
}

std::string Names(TMusicPlayList* list) {
  std::string out;
  for (int i = 0; i < list->GetCount(); ++i) out += list->GetItem(i)->FileName + "\n";
  return out;
}

void CheckList(const std::uint8_t* data, std::size_t size) {
  {
    std::ofstream file(ListPath("in.m3u"), std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    Check(bool(file), "the list cannot be written for reading");
  }
  TOwnedObject<TMusicPlayList> list(NewObject<TMusicPlayList>());
  Check(list->LoadFromM3U(ListPath("in.m3u")), "a list that exists does not read");
  for (int i = 0; i < list->GetCount(); ++i) {
    const std::string& name = list->GetItem(i)->FileName;
    Check(!name.empty(), "an item without a name");
    std::error_code ignored;
    Check(IsValidUtf8(name) || std::filesystem::exists(name, ignored), "an item's name is not UTF-8");
  }

  Check(list->SaveToM3U(ListPath("out.m3u")), "the list does not write as M3U");
  TOwnedObject<TMusicPlayList> again(NewObject<TMusicPlayList>());
  Check(again->LoadFromM3U(ListPath("out.m3u")), "the written list does not read");
  const std::string before = DescribeItems(list.get());
  const std::string after = DescribeItems(again.get());
  if (before != after) FuzzMismatch(kTarget, "the written list names other files", before, after);
  const std::string written = ReadWholeFile(ListPath("out.m3u"));
  Check(again->SaveToM3U(ListPath("out.m3u")), "the list read back does not write");
  if (ReadWholeFile(ListPath("out.m3u")) != written)
    FuzzMismatch(kTarget, "the list read back writes other text", written, ReadWholeFile(ListPath("out.m3u")));

  Check(list->SaveToFile(ListPath("list.bin")), "the list does not write as a play-list file");
  TOwnedObject<TMusicPlayList> stored(NewObject<TMusicPlayList>());
  Check(stored->LoadFromFile(ListPath("list.bin")), "the play-list file does not read");
  if (Names(stored.get()) != Names(list.get()))
    FuzzMismatch(kTarget, "the play-list file reads back differently", Names(list.get()), Names(stored.get()));
}

void WriteSeed(const std::string& folder, const std::string& name, const std::string& text) {
  std::ofstream file(folder + "/" + name, std::ios::binary | std::ios::trunc);
  file << text;
  Check(bool(file), "a seed cannot be written");
}

// Lists as players and our own writer make them: extended M3U with CR LF,
// plain LF, absolute, relative, sub-folder and parent-folder lines, web
// addresses, Windows separators, a byte-order mark, names that are not
// UTF-8, comments and blank lines.
void WriteSeeds(const std::string& folder) {
  WriteSeed(folder, "extended-crlf.m3u",
            "#EXTM3U\r\n#EXTINF:123,Artist - Title\r\none.mp3\r\n\r\n#EXTINF:-1,Radio\r\n"
            "http://radio.example/stream.mp3\r\nsub/two.ogg\r\n");
  WriteSeed(folder, "plain-lf.m3u", "/music/a.mp3\n../b.wav\n  # comment\n\t\nc d.flac\n");
  WriteSeed(folder, "windows.m3u", "\xEF\xBB\xBF#EXTM3U\r\nMusik\\Lied.mp3\r\nC:\\Musik\\x.wma\r\n");
  WriteSeed(folder, "latin1.m3u", "Caf\xE9.mp3\r\nSch\xF6n.ogg\r\n");
  WriteSeed(folder, "web.m3u", "HTTPS://x.example/a b.ogg\nhttps://y.example/list?x=1\n");
  WriteSeed(folder, "empty.m3u", "");
  TOwnedObject<TMusicPlayList> list(NewObject<TMusicPlayList>());
  for (const char* name : {"/music/a.mp3", "/music/sub/b.ogg", "rel/c.wav", "https://x.example/d.mp3"}) {
    auto* item = NewObject<TMusicPlayListItem>();
    item->FileName = name;
    list->Add(item);
  }
  Check(list->SaveToM3U(folder + "/own-writer.m3u"), "a seed list does not write");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SetUpSlideshowForFuzzing(kTarget);
  // Memory-backed where there is such a folder: every run writes whole
  // files, each synced to disk before its rename.
  std::error_code noShm;
  const std::filesystem::path base =
      std::filesystem::is_directory("/dev/shm", noShm) ? std::filesystem::path("/dev/shm")
                                                       : std::filesystem::temp_directory_path();
  const std::filesystem::path folder = base / ("brisvue-m3ufuzz-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  ListFolder = folder.string();
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(ListFolder, ignored);
  });
  if (const char* seeds = std::getenv("BRISVUE_WRITE_SEEDS")) {
    WriteSeeds(seeds);
    std::exit(0);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CheckList(data, size);
  return 0;
}
