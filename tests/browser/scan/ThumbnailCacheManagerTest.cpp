/*
 * Drives a thumbnail cache from both ends: documents whose objects have thumbnails are saved
 * through the manager, then fresh objects for the same picture files are looked up to see what
 * comes back. The usual path is WritePicture, ShowOf, Visit, Manager.SaveCachedThumbnails and a
 * second Visit, whose batch shows the result. The first Visit is needed, because a save with no
 * lookup before it writes nothing. Lookups carry a generation number, which ties them to one scan
 * and lets the manager ignore calls from a scan that was stopped. Pictures, databases and the ini
 * file live in a temporary directory made for the test and removed after it.
 */
#include "browser/scan/ThumbnailCacheManager.h"

#include "framework/IniFile.h"
#include "framework/ProgramPropertiesUnit.h"
#include "framework/vcl/ClassRegistry.h"
#include "framework/vcl/FileErrors.h"
#include "pictures/Bitmap32Imp.h"
#include "platform/Random.h"
#include "slideshow/ObjectSerials.h"
#include "slideshow/PicSlideShowObject.h"
#include "slideshow/PicTextSoundCompositeSlideShowObject.h"
#include "slideshow/SlideShow.h"
#include "slideshow/SlideShowObjectList.h"
#include "slideshow/SlideShowThumbnailInfo.h"
#include "slideshow/ThumbnailProperties.h"
#include "views/settings/ThumbnailCachingProperties.h"

#include <QBuffer>
#include <QImage>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// Reads raw bytes without text conversion. A file that cannot be opened gives an empty string, so
// a comparison with "keep me" also fails when the file has vanished.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Replaces the content of an existing file. The temporary stream closes at the end of the
// statement, so the bytes are written out before the caller goes on. The parent folder must exist
// already.
void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// The names in a folder, without the folder.
std::set<std::string> Listing(const std::string& folder) {
  std::set<std::string> names;
  std::error_code error;
  // With the error code, a folder that does not exist gives an empty set instead of an exception.
  // Subfolders are listed by name but not entered.
  for (const auto& entry : fs::directory_iterator(folder, error)) names.insert(entry.path().filename().string());
  return names;
}

// GoogleTest builds a new fixture for each test, so the manager starts without loaded databases
// and Generation starts at 0 every time.
class ThumbnailCacheManagerTest : public ::testing::Test {
protected:
  // Pictures is created here but Cache is not: several tests check that the cache folder appears
  // only when something is written. A test that puts its own files into Cache has to create it
  // first.
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "bvcacheXXXXXX").string();
    // mkdtemp replaces the six X in the string itself, so pattern holds the real directory name
    // only after this call.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    Dir = pattern + "/";
    Pictures = Dir + "pics/";
    Cache = Dir + "cache/";
    fs::create_directories(Pictures);
    // The class registry is shared by the whole process. The classes are registered only if nobody
    // did so before, and the flag lets TearDown undo just that, so a registration made elsewhere
    // survives the test.
    OwnRegistration = GetClass("TExtPicSlideShowObject") == nullptr;
    if (OwnRegistration) RegisterPicSlideShowObjectClasses();
    Settings.CachingActive = true;
    Settings.StorePerFolder = false;
    Settings.CacheFolder = Cache;
    Manager.SetSettings(Settings);
  }
  void TearDown() override {
    if (OwnRegistration) UnregisterPicSlideShowObjectClasses();
    std::error_code error;
    // Links are removed themselves and not followed, so the symlinks some tests plant do no harm
    // here. With the error code a failed removal does not throw.
    fs::remove_all(Dir, error);
  }

  // Creates missing parent folders and returns the path, so that calls can stand directly in the
  // initialiser list of a file vector.
  std::string WritePicture(const std::string& path) {
    fs::create_directories(fs::path(path).parent_path());
    QImage image(200, 100, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    // Through our own stream: the name's bytes need not be UTF-8.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, "PNG")) << path;
    WriteFile(path, bytes.toStdString());
    return path;
  }

  // A browsed slideshow whose objects have their thumbnails, as the
  // thumbnail threads leave it; width 0 means the default size.
  TSlideShowObject* AddPicture(TSlideShow* show, const std::string& path, int width = 0) {
    auto* obj = NewObject<TExtPicSlideShowObject>();
    show->Objects()->Add(obj);
    obj->SetFileName(path);
    // The file name has to be set before this point, since the thumbnail is made from that file.
    // The info object carries the size settings, so a special width must be entered before
    // MakeThumbnail runs.
    TSlideShowThumbnailInfo info(obj);
    if (width > 0) {
      info.Settings()->Size = width;
    }
    EXPECT_TRUE(obj->MakeThumbnail(&info)) << path;
    return obj;
  }
  // The objects are added in the order of files, so Items(i) belongs to files[i]. Tests rely on
  // this when they delete or label an object by index.
  TOwnedObject<TSlideShow> ShowOf(const std::vector<std::string>& files) {
    TOwnedObject<TSlideShow> show(NewObject<TSlideShow>());
    for (const std::string& file : files) AddPicture(show.get(), file);
    return show;
  }

  // A batch as the scan makes it: fresh objects without thumbnails.
  static TOwnedObject<TSlideShowObjectList> Batch(const std::vector<std::string>& files) {
    TOwnedObject<TSlideShowObjectList> list(NewObject<TSlideShowObjectList>(nullptr, true));
    for (const std::string& file : files) {
      auto* obj = NewObject<TExtPicSlideShowObject>();
      obj->SetFileName(file);
      list->Add(obj);
    }
    return list;
  }
  // The cast is unchecked: pass only objects that really are TExtPicSlideShowObject or derived
  // from it.
  static bool HasThumbnail(TSlideShowObject* obj) { return static_cast<TExtPicSlideShowObject*>(obj)->HasThumbnail(); }
  // Returns 0 when there is no bitmap. The width serves to tell two thumbnails of the same file
  // apart.
  static int ThumbnailWidth(TSlideShowObject* obj) {
    TOwnedObject<TBitmap32Imp> bitmap = static_cast<TExtPicSlideShowObject*>(obj)->GetThumbnailBitmap(0, 0);
    return bitmap ? bitmap->Width() : 0;
  }
  static int CountWithThumbnails(TSlideShowObjectList* list) {
    int count = 0;
    for (int i = 0; i < list->GetCount(); ++i) count += HasThumbnail(list->Items(i)) ? 1 : 0;
    return count;
  }
  // A new scan of the files: its generation started and one batch applied.
  TOwnedObject<TSlideShowObjectList> Visit(const std::vector<std::string>& files) {
    // The number must rise before Clear: a higher generation makes the manager drop what the
    // previous visit loaded, so this visit reads the database from disk again. With an unraised
    // number the batch could meet copies already used up.
    ++Generation;
    Manager.Clear(Generation);
    TOwnedObject<TSlideShowObjectList> batch = Batch(files);
    Manager.ApplyCachedThumbnails(batch.get(), Generation);
    return batch;
  }
  // The file names a database holds, in order.
  static std::vector<std::string> DatabaseNames(const std::string& database) {
    // A database can be opened as an ordinary slideshow document, so its content is checked by
    // loading it without the manager's lookup.
    TOwnedObject<TSlideShow> show(NewObject<TSlideShow>());
    // LoadFromFile returns a set of flags, so the rsComplete bit is tested by itself. A file that
    // loads only in part fails here.
    EXPECT_TRUE(show->LoadFromFile(database) & rsComplete) << database;
    std::vector<std::string> names;
    for (int i = 0; i < show->Objects()->GetCount(); ++i) {
      IPtr<IFilename> named = Query<IFilename>(static_cast<ISlideShowObject*>(show->Objects()->Items(i)));
      // An object without a file name interface adds an empty string, so it shows up as a
      // difference instead of being passed over.
      names.push_back(named ? named->GetFileName() : std::string());
    }
    return names;
  }
  // Returns every name in the cache folder except "Thumbs.ini", without testing the extension.
  // Foreign files and subfolders therefore count too, and tests that plant some must include them
  // in the expected number.
  std::set<std::string> CentralDatabases() {
    std::set<std::string> found;
    for (const std::string& name : Listing(Cache))
      if (name != "Thumbs.ini") found.insert(name);
    return found;
  }
  // Changing Settings alone does not tell the manager anything; tests edit the member and then
  // call this to hand it over.
  void UseSettings(const TThumbnailCacheSettings& settings) {
    Settings = settings;
    Manager.SetSettings(Settings);
  }

  // All three end in "/", so file names are simply appended.
  std::string Dir, Pictures, Cache;
  // True only if this test registered the classes and so has to unregister them.
  bool OwnRegistration = false;
  TThumbnailCacheSettings Settings;
  TThumbnailCacheManager Manager;
  // Number of the latest scan. Tests that call Manager.Clear themselves either raise it first or
  // use numbers above it, because lower ones are taken for a stopped scan.
  std::uint64_t Generation = 0;
};

// --- the central cache folder ---

TEST_F(ThumbnailCacheManagerTest, CentralCacheWritesNumberedDatabaseAndReusesItsName) {
  const std::vector<std::string> files = {WritePicture(Pictures + "a.png"), WritePicture(Pictures + "b.png")};
  TOwnedObject<TSlideShow> show = ShowOf(files);
  // Before any scan looked something up there is nothing to save.
  Manager.SaveCachedThumbnails(show.get());
  EXPECT_FALSE(fs::exists(Cache));

  TOwnedObject<TSlideShowObjectList> first = Visit(files);
  // Nothing has been saved yet, so the lookup comes back empty, but it makes the following save
  // possible.
  EXPECT_EQ(CountWithThumbnails(first.get()), 0);
  EXPECT_EQ(Manager.GetCurrentFolder(), Pictures);
  Manager.SaveCachedThumbnails(show.get());

  const std::set<std::string> databases = CentralDatabases();
  // Fatal on purpose: the next line dereferences begin(), which an empty set does not allow.
  ASSERT_EQ(databases.size(), 1u);
  const std::string database = *databases.begin();
  EXPECT_TRUE(std::regex_match(database, std::regex("Thumbs[0-9]{1,6}\\.bvthumbdb"))) << database;
  EXPECT_EQ(Manager.GetCacheFileName(Pictures), Cache + database);
  EXPECT_EQ(Manager.GetCacheFileName(Dir + "pics"), Cache + database);  // the trailing "/" is added
  EXPECT_EQ(DatabaseNames(Cache + database), files);
  TIniFile ini;
  ini.LoadFromFile(Cache + "Thumbs.ini");
  // The ini file has one section per folder, named with the full path and its trailing "/". This
  // is how a folder finds its numbered database again.
  EXPECT_EQ(ini.ReadSections(), std::vector<std::string>{Pictures});

  // The second visit finds every thumbnail, valid for the files.
  TOwnedObject<TSlideShowObjectList> second = Visit(files);
  for (int i = 0; i < second->GetCount(); ++i) {
    auto* obj = static_cast<TExtPicSlideShowObject*>(second->Items(i));
    TSlideShowThumbnailInfo info(obj);
    EXPECT_TRUE(obj->HasThumbnail()) << i;
    EXPECT_TRUE(obj->IsThumbnailValid(&info)) << i;
  }
  // Leaving again replaces the same database.
  Manager.SaveCachedThumbnails(show.get());
  // An unchanged set shows that the recorded name was used again. Had a new number been drawn,
  // there would be a second name, or a different one.
  EXPECT_EQ(CentralDatabases(), databases);
  ini.LoadFromFile(Cache + "Thumbs.ini");
  EXPECT_EQ(ini.ReadSections(), std::vector<std::string>{Pictures});
}

// a.png stays on disk here; only its object leaves the show. As the second Visit asks for both
// files, no copy of a.png is left waiting that the save would have to keep, and only b.png is
// written.
TEST_F(ThumbnailCacheManagerTest, FilesThatLeftTheFolderDropOutOfTheDatabase) {
  const std::vector<std::string> files = {WritePicture(Pictures + "a.png"), WritePicture(Pictures + "b.png")};
  TOwnedObject<TSlideShow> show = ShowOf(files);
  Visit(files);
  Manager.SaveCachedThumbnails(show.get());
  show->Objects()->Delete(0);
  Visit(files);
  Manager.SaveCachedThumbnails(show.get());
  EXPECT_EQ(DatabaseNames(Manager.GetCacheFileName(Pictures)), std::vector<std::string>{files[1]});
}

// In the picture folder the database has the fixed name "Thumbs.bvthumbdb". It needs no number and
// no ini entry, so the central cache folder stays without files.
TEST_F(ThumbnailCacheManagerTest, PerFolderStorageWritesIntoTheFolderWithoutIniEntry) {
  Settings.StorePerFolder = true;
  UseSettings(Settings);
  const std::vector<std::string> files = {WritePicture(Pictures + "a.png"), WritePicture(Pictures + "b.png")};
  TOwnedObject<TSlideShow> show = ShowOf(files);
  Visit(files);
  Manager.SaveCachedThumbnails(show.get());
  EXPECT_EQ(DatabaseNames(Pictures + "Thumbs.bvthumbdb"), files);
  EXPECT_FALSE(fs::exists(Cache + "Thumbs.ini"));
  EXPECT_TRUE(CentralDatabases().empty());
  TOwnedObject<TSlideShowObjectList> second = Visit(files);
  EXPECT_EQ(CountWithThumbnails(second.get()), 2);
}

TEST_F(ThumbnailCacheManagerTest, BranchViewWritesOneDatabasePerFolderAndKeepsCaseDifferentFoldersApart) {
  // "X" and "x" are two folders; objects of the folders come interleaved, as
  // a branch view sorted by name gives them.
  const std::string upper = Pictures + "X/", lower = Pictures + "x/", sub = Pictures + "x/sub/";
  // Six files go into four databases: X/ gets the first and fourth, x/ the second and fifth,
  // x/sub/ the third and the top folder the last. The test needs a file system that distinguishes
  // case.
  const std::vector<std::string> files = {
      WritePicture(upper + "1.png"), WritePicture(lower + "1.png"), WritePicture(sub + "1.png"),
      WritePicture(upper + "2.png"), WritePicture(lower + "2.png"), WritePicture(Pictures + "top.png"),
  };
  TOwnedObject<TSlideShow> show = ShowOf(files);
  // Saving has to gather the interleaved objects by folder. These pointers show that this happens
  // without reordering the document the user is looking at.
  const std::vector<TSlideShowObject*> before = {show->Objects()->Items(0), show->Objects()->Items(1)};
  // One file from one folder is enough of a lookup: the save below still writes databases for all
  // four folders.
  Visit({files[0]});
  Manager.SaveCachedThumbnails(show.get());
  // The show itself keeps its order.
  EXPECT_EQ(show->Objects()->Items(0), before[0]);
  EXPECT_EQ(show->Objects()->Items(1), before[1]);

  const std::vector<std::pair<std::string, std::vector<std::string>>> expected = {
      {upper, {files[0], files[3]}}, {lower, {files[1], files[4]}}, {sub, {files[2]}}, {Pictures, {files[5]}}};
  std::set<std::string> names;
  for (const auto& [folder, contents] : expected) {
    const std::string database = Manager.GetCacheFileName(folder);
    ASSERT_FALSE(database.empty()) << folder;
    EXPECT_EQ(DatabaseNames(database), contents) << folder;
    names.insert(database);
  }
  // Two checks: the four folders have four different names, and the cache folder holds no database
  // beyond them.
  EXPECT_EQ(names.size(), 4u);
  EXPECT_EQ(CentralDatabases().size(), 4u);

  // Per folder: one "Thumbs.bvthumbdb" in each.
  Settings.StorePerFolder = true;
  UseSettings(Settings);
  // No new Visit comes between the change of settings and this save, so the new storage place
  // takes effect at once.
  Manager.SaveCachedThumbnails(show.get());
  for (const auto& [folder, contents] : expected) EXPECT_EQ(DatabaseNames(folder + "Thumbs.bvthumbdb"), contents);
}

TEST_F(ThumbnailCacheManagerTest, ObjectsOfOneFileTakeOneThumbnailEachFromTheEnd) {
  const std::string file = WritePicture(Pictures + "preset.png");
  TOwnedObject<TSlideShow> show(NewObject<TSlideShow>());
  // The widths 100 and 40 mark the two copies. They are stored in this order, so a lookup that
  // takes from the end returns 40 first, then 100, and has nothing left for a third object.
  AddPicture(show.get(), file, 100);
  AddPicture(show.get(), file, 40);
  Visit({file});
  Manager.SaveCachedThumbnails(show.get());

  TOwnedObject<TSlideShowObjectList> batch = Visit({file, file, file});
  // The last copy goes first.
  EXPECT_EQ(ThumbnailWidth(batch->Items(0)), 40);
  EXPECT_EQ(ThumbnailWidth(batch->Items(1)), 100);
  EXPECT_FALSE(HasThumbnail(batch->Items(2)));
  // Used up within the scan, even across batches.
  TOwnedObject<TSlideShowObjectList> later = Batch({file});
  // This uses the same generation without a Clear, so the two copies handed out above stay used
  // up.
  Manager.ApplyCachedThumbnails(later.get(), Generation);
  EXPECT_FALSE(HasThumbnail(later->Items(0)));
}

// The document of a browsed folder is made anew by every scan: what the user
// typed for its files comes back from the cached copies, object by object.
TEST_F(ThumbnailCacheManagerTest, KeywordsAndTextsTypedForTheFilesComeBackWithTheThumbnails) {
  if (GetClass("TPicTextSoundCompositeSlideShowObject") == nullptr)
    GTEST_SKIP() << "the composite object class is not registered in this module";
  const std::string a = WritePicture(Pictures + "a.png");
  const std::string b = WritePicture(Pictures + "b.png");
  const std::string c = WritePicture(Pictures + "c.png");
  {
    // The show lives only in this block. Once it is destroyed, the texts checked further down can
    // come only from the database.
    TOwnedObject<TSlideShow> show = ShowOf({a, c});
    Query<IKeywords>(static_cast<ISlideShowObject*>(show->Objects()->Items(0)))->SetKeywords("Urlaub, Strand");
    auto* composite = NewObject<TPicTextSoundCompositeSlideShowObject>();
    show->Objects()->Add(composite);
    composite->SetFileName(b);
    composite->SetCaption("Am Meer \xc3\xa4");
    composite->SetKeywords("Meer");
    // The show holds a, c, b while the lookup asks for a, b, c: the copies are matched by file
    // name, not by position.
    Visit({a, b, c});
    Manager.SaveCachedThumbnails(show.get());
  }

  // Visit cannot be used here, because Batch makes only plain picture objects. The composite has
  // to be added by hand before the lookup, so the steps of Visit are written out.
  ++Generation;
  Manager.Clear(Generation);
  TOwnedObject<TSlideShowObjectList> batch = Batch({a, c});
  auto* composite = NewObject<TPicTextSoundCompositeSlideShowObject>();
  composite->SetFileName(b);
  batch->Add(composite);
  Manager.ApplyCachedThumbnails(batch.get(), Generation);
  const auto keywordsOf = [](TSlideShowObject* obj) {
    return Query<IKeywords>(static_cast<ISlideShowObject*>(obj))->GetKeywords();
  };
  EXPECT_EQ(keywordsOf(batch->Items(0)), "Urlaub, Strand");
  EXPECT_TRUE(HasThumbnail(batch->Items(0)));
  // c.png was saved without keywords, so it must come back with none, and not with those of a
  // neighbour.
  EXPECT_EQ(keywordsOf(batch->Items(1)), "");
  EXPECT_EQ(keywordsOf(composite), "Meer");
  // The caption set before saving is read back through GetWideText. Its last letter takes two
  // bytes in UTF-8, which shows that text beyond ASCII survives the round trip.
  EXPECT_EQ(composite->GetWideText(), "Am Meer \xc3\xa4");
}

// A refresh while the scan runs saves a show that holds only what the scan
// had brought so far: the files it had not reached yet keep their copies
// (and their keywords); a file that is gone drops out.
TEST_F(ThumbnailCacheManagerTest, AScanStoppedBeforeItReachedEveryFileLosesNothingOfTheRest) {
  const std::vector<std::string> files = {WritePicture(Pictures + "a.png"), WritePicture(Pictures + "b.png"),
                                          WritePicture(Pictures + "c.png"), WritePicture(Pictures + "d.png")};
  {
    TOwnedObject<TSlideShow> show = ShowOf(files);
    Query<IKeywords>(static_cast<ISlideShowObject*>(show->Objects()->Items(2)))->SetKeywords("Berge");
    Visit(files);
    Manager.SaveCachedThumbnails(show.get());
  }
  // d.png disappears from disk while its copy is still in the database, so the next save has to
  // notice that the file is gone.
  ASSERT_TRUE(fs::remove(files[3]));
  // The next scan merged only a before it was stopped.
  TOwnedObject<TSlideShowObjectList> merged = Visit({files[0]});
  {
    TOwnedObject<TSlideShow> partial(NewObject<TSlideShow>());
    TSlideShowObject* first = merged->Items(0);
    // The object moves from one list to the other and is not copied. It is taken out and its owner
    // link cleared before partial takes it, so that only one list holds it.
    merged->Extract(first, false);
    first->SetOwnerList(nullptr);
    partial->Objects()->Add(first);
    Manager.SaveCachedThumbnails(partial.get());
  }
  const std::vector<std::string> kept = DatabaseNames(Manager.GetCacheFileName(Pictures));
  // Compared as sets, because the order of the copies carried over is not part of the rule. Here a
  // comes from the partial show, b and c are kept because the scan never asked for them, and d
  // drops out because its file is missing.
  EXPECT_EQ(std::set<std::string>(kept.begin(), kept.end()), (std::set<std::string>{files[0], files[1], files[2]}));
  TOwnedObject<TSlideShowObjectList> batch = Visit({files[0], files[1], files[2]});
  EXPECT_EQ(CountWithThumbnails(batch.get()), 3);
  EXPECT_EQ(Query<IKeywords>(static_cast<ISlideShowObject*>(batch->Items(2)))->GetKeywords(), "Berge");
}

TEST_F(ThumbnailCacheManagerTest, CopiesOfTheDatabaseAreFreedOnceUsed) {
  const std::vector<std::string> files = {WritePicture(Pictures + "a.png"), WritePicture(Pictures + "b.png"),
                                          WritePicture(Pictures + "c.png")};
  {
    TOwnedObject<TSlideShow> show = ShowOf(files);
    Visit(files);
    Manager.SaveCachedThumbnails(show.get());
  }
  ++Generation;
  Manager.Clear(Generation);
  // Taken after Clear and after the first show is gone, so neither cached copies nor old objects
  // are part of the starting count.
  const std::size_t live = LiveObjectSerialCount();
  TOwnedObject<TSlideShowObjectList> batch = Batch({files[0], files[1]});
  Manager.ApplyCachedThumbnails(batch.get(), Generation);
  EXPECT_EQ(CountWithThumbnails(batch.get()), 2);
  // The batch's two objects and the one copy nobody asked for yet.
  EXPECT_EQ(LiveObjectSerialCount(), live + 2 + 1);
  ++Generation;
  Manager.Clear(Generation);
  // The new generation frees the unused copy. What remains above the starting count are the two
  // objects batch still holds.
  EXPECT_EQ(LiveObjectSerialCount(), live + 2);
}

TEST_F(ThumbnailCacheManagerTest, NamesThatAreNoUtf8AreCachedLikeOthers) {
  // Latin-1 bytes, as an old archive leaves them; the document gives such
  // names back read as Windows-1252, and the lookup compares in that form.
  const std::string folder = Pictures + "Gr\xFC\xDF" "e/";
  // The folder literal above is split after \xDF because a hex escape takes in all hex digits that
  // follow, and the "e" is one. Here the "t" and the dot end the escapes by themselves.
  const std::vector<std::string> files = {WritePicture(folder + "\xE9t\xE9.png"), WritePicture(folder + "b.png")};
  TOwnedObject<TSlideShow> show = ShowOf(files);
  Visit(files);
  Manager.SaveCachedThumbnails(show.get());
  EXPECT_FALSE(Manager.GetCacheFileName(folder).empty());
  TOwnedObject<TSlideShowObjectList> second = Visit(files);
  EXPECT_EQ(CountWithThumbnails(second.get()), 2);

  Settings.StorePerFolder = true;
  UseSettings(Settings);
  Manager.SaveCachedThumbnails(show.get());
  EXPECT_TRUE(fs::exists(folder + "Thumbs.bvthumbdb"));
  // This lookup reads the database inside the picture folder, so names of this kind are checked
  // for both storage places.
  TOwnedObject<TSlideShowObjectList> third = Visit(files);
  EXPECT_EQ(CountWithThumbnails(third.get()), 2);
}

TEST_F(ThumbnailCacheManagerTest, FolderNamesThatWouldBreakTheIniReadBack) {
  // These names contain characters that can have a meaning in an ini file: a closing bracket, a
  // line break, a backslash, and brackets with an equals sign and a semicolon. As the folder path
  // becomes the section name, each has to be written in a form that reads back as the same path.
  const std::vector<std::string> folders = {Pictures + "a]b/", Pictures + "new\nline/", Pictures + "back\\slash/",
                                            Pictures + "[x]=y;z/"};
  for (const std::string& folder : folders) {
    const std::vector<std::string> files = {WritePicture(folder + "p.png")};
    TOwnedObject<TSlideShow> show = ShowOf(files);
    Visit(files);
    Manager.SaveCachedThumbnails(show.get());
    // PrintToString shows the line break as an escape, so a failure message stays on one line.
    EXPECT_FALSE(Manager.GetCacheFileName(folder).empty()) << testing::PrintToString(folder);
    TOwnedObject<TSlideShowObjectList> second = Visit(files);
    EXPECT_EQ(CountWithThumbnails(second.get()), 1) << testing::PrintToString(folder);
  }
  // Each folder has a database of its own.
  EXPECT_EQ(CentralDatabases().size(), folders.size());
}

TEST_F(ThumbnailCacheManagerTest, NothingIsSavedWhileCachingIsOff) {
  const std::vector<std::string> files = {WritePicture(Pictures + "a.png")};
  TOwnedObject<TSlideShow> show = ShowOf(files);
  // The lookup happens while caching is still on. The save would therefore have written something,
  // and only the switch below prevents it.
  Visit(files);
  Settings.CachingActive = false;
  UseSettings(Settings);
  Manager.SaveCachedThumbnails(show.get());
  EXPECT_FALSE(fs::exists(Cache));
  // A null show must be accepted as well, at least with caching off.
  Manager.SaveCachedThumbnails(nullptr);
}

// --- damage and hostile files ---

TEST_F(ThumbnailCacheManagerTest, DamagedOrForeignDatabasesGiveNoThumbnails) {
  Settings.StorePerFolder = true;
  UseSettings(Settings);
  const std::vector<std::string> files = {WritePicture(Pictures + "a.png"), WritePicture(Pictures + "b.png")};
  TOwnedObject<TSlideShow> show = ShowOf(files);
  Visit(files);
  Manager.SaveCachedThumbnails(show.get());
  const std::string database = Pictures + "Thumbs.bvthumbdb";
  const std::string good = ReadFile(database);
  // The cases below change bytes at offsets 12 and 36 to 43 and cut three bytes off the end, so
  // the file must be long enough for that.
  ASSERT_GT(good.size(), 64u);

  struct TCase {
    const char* Name;
    std::string Bytes;
  };
  const std::vector<TCase> cases = {
      {"empty", ""},
      {"cut in the header", good.substr(0, 10)},
      {"cut in the objects", good.substr(0, good.size() / 2)},
      {"cut before the end", good.substr(0, good.size() - 3)},
      {"text", "Dies ist keine Datenbank.\n"},
      {"another file type", [&] {
         std::string bytes = good;
         // XOR with a value other than zero changes the byte whatever it was, so the case cannot
         // happen to equal the good file.
         bytes[12] = char(bytes[12] ^ 0x5A);  // the container's file type
         return bytes;
       }()},
      {"chunk length beyond the end", [&] {
         std::string bytes = good;
         // Fills the eight bytes 36 to 43. With 0x7F in each, the length is huge in either byte
         // order and still positive if read as signed, so a check for negative lengths alone would
         // not catch it.
         for (std::size_t i = 32 + 4; i < 32 + 12; ++i) bytes[i] = char(0x7F);
         return bytes;
       }()},
      {"zeros", std::string(4096, '\0')},
  };
  for (const TCase& each : cases) {
    // The damaged bytes replace the file between two generations. Visit makes the manager forget
    // the previous case, so every round really reads the new content.
    WriteFile(database, each.Bytes);
    TOwnedObject<TSlideShowObjectList> batch = Visit(files);
    EXPECT_EQ(CountWithThumbnails(batch.get()), 0) << each.Name;
    // A database that could not be read still counts as one loaded entry, although it gives no
    // thumbnails.
    EXPECT_EQ(Manager.DatabaseCount(), 1) << each.Name;
  }
  // Saving replaces the damaged file with a good one.
  Manager.SaveCachedThumbnails(show.get());
  TOwnedObject<TSlideShowObjectList> batch = Visit(files);
  EXPECT_EQ(CountWithThumbnails(batch.get()), 2);
}

TEST_F(ThumbnailCacheManagerTest, DatabasesThatAreNoPlainFilesAreNeitherReadNorReplaced) {
  Settings.StorePerFolder = true;
  UseSettings(Settings);
  const std::vector<std::string> files = {WritePicture(Pictures + "a.png")};
  TOwnedObject<TSlideShow> show = ShowOf(files);
  const std::string database = Pictures + "Thumbs.bvthumbdb";
  const std::string victim = Dir + "victim.txt";
  WriteFile(victim, "keep me");

  // A link planted in the folder does not make us overwrite its target.
  ASSERT_EQ(::symlink(victim.c_str(), database.c_str()), 0);
  Visit(files);
  Manager.SaveCachedThumbnails(show.get());
  EXPECT_EQ(ReadFile(victim), "keep me");
  EXPECT_TRUE(fs::is_symlink(database));
  // Removes the link and not its target, which frees the name for the pipe below.
  fs::remove(database);

  // A pipe would block the reader: it is not opened.
  ASSERT_EQ(::mkfifo(database.c_str(), 0600), 0);
  TOwnedObject<TSlideShowObjectList> batch = Visit(files);
  EXPECT_EQ(CountWithThumbnails(batch.get()), 0);
  Manager.SaveCachedThumbnails(show.get());
  // The save must not replace the pipe either; a rename over it would leave a plain file here.
  EXPECT_TRUE(fs::is_fifo(database));
}

TEST_F(ThumbnailCacheManagerTest, HostileIniValuesNeverNameOtherFiles) {
  const std::vector<std::string> files = {WritePicture(Pictures + "a.png")};
  TOwnedObject<TSlideShow> show = ShowOf(files);
  fs::create_directories(Cache + "sub");
  const std::string victim = Dir + "victim.bvthumbdb";
  WriteFile(victim, "keep me");
  WriteFile(Cache + "notes.txt", "keep me");
  WriteFile(Cache + "sub/x.bvthumbdb", "keep me");
  WriteFile(Cache + "linked.bvthumbdb", "");
  fs::remove(Cache + "linked.bvthumbdb");
  ASSERT_EQ(::symlink(victim.c_str(), (Cache + "linked.bvthumbdb").c_str()), 0);

  // Values the ini could give as the database of Pictures: paths outside the cache folder or in a
  // subfolder, files of another kind, a bare extension, a link, a relative name, nothing, and the
  // folder itself. None may be read from or written to.
  const std::vector<std::string> values = {
      victim,
      Cache + "../victim.bvthumbdb",
      Cache + "sub/x.bvthumbdb",
      Cache + "notes.txt",
      Cache + "Thumbs.ini",
      Cache + ".bvthumbdb",
      Cache + "linked.bvthumbdb",
      "victim.bvthumbdb",
      "",
      Cache,
  };
  for (const std::string& value : values) {
    TIniFile ini;
    ini.WriteString(Pictures, "File", value);
    fs::create_directories(Cache);
    ini.SaveToFile(Cache + "Thumbs.ini");
    // Baseline for the count below. It contains notes.txt, sub and linked.bvthumbdb, so three
    // names become four once the new database is written.
    const std::set<std::string> before = CentralDatabases();

    // Read side: the value does not count, nothing is read from it.
    if (value != Cache + "linked.bvthumbdb") {
      EXPECT_EQ(Manager.GetCacheFileName(Pictures), "") << value;
    }
    TOwnedObject<TSlideShowObjectList> batch = Visit(files);
    EXPECT_EQ(CountWithThumbnails(batch.get()), 0) << value;

    // Write side: the folder gets a new database of its own.
    Manager.SaveCachedThumbnails(show.get());
    const std::string fresh = Manager.GetCacheFileName(Pictures);
    EXPECT_TRUE(std::regex_match(fs::path(fresh).filename().string(), std::regex("Thumbs[0-9]+\\.bvthumbdb")))
        << value << " -> " << fresh;
    EXPECT_EQ(fs::path(fresh).parent_path().string() + "/", Cache) << value;
    EXPECT_EQ(ReadFile(victim), "keep me") << value;
    EXPECT_EQ(ReadFile(Cache + "notes.txt"), "keep me") << value;
    EXPECT_EQ(ReadFile(Cache + "sub/x.bvthumbdb"), "keep me") << value;
    EXPECT_EQ(CentralDatabases().size(), before.size() + 1) << value;
    // Removes the new database so that the next value starts from the same folder content; the ini
    // is overwritten at the top of the loop.
    fs::remove(fresh);
  }
}

// Without a usable ini, a central database could never be found again. The save must therefore
// leave none behind, as well as leave the link and its target as they are.
TEST_F(ThumbnailCacheManagerTest, LinkedIniIsNotFollowed) {
  const std::vector<std::string> files = {WritePicture(Pictures + "a.png")};
  TOwnedObject<TSlideShow> show = ShowOf(files);
  fs::create_directories(Cache);
  const std::string victim = Dir + "victim.ini";
  WriteFile(victim, "keep me");
  ASSERT_EQ(::symlink(victim.c_str(), (Cache + "Thumbs.ini").c_str()), 0);
  Visit(files);
  Manager.SaveCachedThumbnails(show.get());
  EXPECT_EQ(ReadFile(victim), "keep me");
  EXPECT_TRUE(fs::is_symlink(Cache + "Thumbs.ini"));
  // No database is left that nothing records.
  EXPECT_EQ(Listing(Cache), std::set<std::string>{"Thumbs.ini"});
}

TEST_F(ThumbnailCacheManagerTest, DamagedIniIsReplaced) {
  const std::vector<std::string> files = {WritePicture(Pictures + "a.png")};
  TOwnedObject<TSlideShow> show = ShowOf(files);
  fs::create_directories(Cache);
  std::string garbage;
  // 7919 is odd, so the products run through all 256 byte values before they repeat: 0, 239, 222
  // and so on. The 2000 bytes thus include zeros, line breaks and brackets.
  for (int i = 0; i < 2000; ++i) garbage += char((i * 7919) % 256);
  WriteFile(Cache + "Thumbs.ini", garbage);
  Visit(files);
  Manager.SaveCachedThumbnails(show.get());
  // A name is found only through the ini, so this shows that the save wrote a readable one over
  // the garbage.
  EXPECT_FALSE(Manager.GetCacheFileName(Pictures).empty());
  TOwnedObject<TSlideShowObjectList> batch = Visit(files);
  EXPECT_EQ(CountWithThumbnails(batch.get()), 1);
}

TEST_F(ThumbnailCacheManagerTest, CacheFolderThatCannotBeMadeMeansNothingIsWritten) {
  WriteFile(Dir + "blocker", "a file where a folder should be");
  // The path leads through a plain file, so creating the directory fails whatever the user's
  // rights are.
  Settings.CacheFolder = Dir + "blocker/cache/";
  UseSettings(Settings);
  const std::vector<std::string> files = {WritePicture(Pictures + "a.png")};
  TOwnedObject<TSlideShow> show = ShowOf(files);
  Visit(files);
  Manager.SaveCachedThumbnails(show.get());
  EXPECT_EQ(Manager.GetCacheFileName(Pictures), "");
  EXPECT_EQ(ReadFile(Dir + "blocker"), "a file where a folder should be");
  // Recording a name directly must fail quietly too, as there is no place for the ini file.
  Manager.SetCacheFileName(Pictures, Dir + "blocker/cache/Thumbs1.bvthumbdb");
  EXPECT_EQ(Manager.GetCacheFileName(Pictures), "");
  // No folder set at all: nothing either.
  Settings.CacheFolder.clear();
  UseSettings(Settings);
  Manager.SaveCachedThumbnails(show.get());
  // With no folder set, deleting must simply return.
  Manager.DeleteCache();
  EXPECT_EQ(Manager.GetCacheFileName(Pictures), "");
}

// --- threads and generations ---

TEST_F(ThumbnailCacheManagerTest, CallsOfAStoppedScanDoNothing) {
  const std::vector<std::string> files = {WritePicture(Pictures + "a.png"), WritePicture(Pictures + "b.png")};
  TOwnedObject<TSlideShow> show = ShowOf(files);
  Visit(files);
  Manager.SaveCachedThumbnails(show.get());

  // The earlier Visit used generation 1, so 7 is accepted as a newer scan.
  Manager.Clear(7);  // the current scan
  TOwnedObject<TSlideShowObjectList> current = Batch({files[0]});
  Manager.ApplyCachedThumbnails(current.get(), 7);
  // This uses up the copy of a.png. The copy of b.png stays loaded, and the stale calls below must
  // not touch it.
  EXPECT_EQ(CountWithThumbnails(current.get()), 1);
  ASSERT_EQ(Manager.DatabaseCount(), 1);

  // A stopped scan neither consumes nor frees what the current one reads.
  TOwnedObject<TSlideShowObjectList> stale = Batch({files[1]});
  Manager.ApplyCachedThumbnails(stale.get(), 6);
  EXPECT_EQ(CountWithThumbnails(stale.get()), 0);
  // A Clear from the older scan is ignored like its lookup; otherwise it would throw away the
  // database generation 7 is still reading.
  Manager.Clear(6);
  EXPECT_EQ(Manager.DatabaseCount(), 1);

  TOwnedObject<TSlideShowObjectList> rest = Batch({files[1]});
  Manager.ApplyCachedThumbnails(rest.get(), 7);
  // b.png still has its copy, so the lookup under generation 6 did not consume it.
  EXPECT_EQ(CountWithThumbnails(rest.get()), 1);
  // The next scan starts afresh.
  Manager.Clear(8);
  EXPECT_EQ(Manager.DatabaseCount(), 0);
}

TEST_F(ThumbnailCacheManagerTest, ScanThreadReadsWhileTheMainThreadSaves) {
  std::vector<std::string> files;
  for (int i = 0; i < 12; ++i) files.push_back(WritePicture(Pictures + "p" + std::to_string(i) + ".png"));
  TOwnedObject<TSlideShow> show = ShowOf(files);
  Visit(files);
  Manager.SaveCachedThumbnails(show.get());

  // Written only by the scan thread and read only after join, so it needs no lock.
  std::vector<int> found;
  std::thread scan([&] {
    // The numbers 100 to 109 lie above the one Visit used, so none of these scans is taken for a
    // stopped one. The fixture's Generation is not touched from this thread.
    for (std::uint64_t generation = 100; generation < 110; ++generation) {
      Manager.Clear(generation);
      TOwnedObject<TSlideShowObjectList> batch = Batch(files);
      Manager.ApplyCachedThumbnails(batch.get(), generation);
      found.push_back(CountWithThumbnails(batch.get()));
    }
  });
  // The main thread goes on with documents of its own meanwhile: reading a
  // database in the scan thread must share nothing with them unguarded.
  const std::string database = Manager.GetCacheFileName(Pictures);
  // Only EXPECT checks belong in this loop. A fatal one would return while the thread is still
  // joinable, and destroying it in that state ends the program.
  for (int i = 0; i < 10; ++i) {
    // Replaces the database again and again while the other thread may be reading it.
    Manager.SaveCachedThumbnails(show.get());
    TOwnedObject<TSlideShow> other(NewObject<TSlideShow>());
    EXPECT_TRUE(other->LoadFromFile(database) & rsComplete);
    TOwnedObject<TSlideShow> copy = other->CloneDocument();
    // Creates an object and makes a thumbnail while the scan thread does similar work, which
    // exercises state shared by different documents.
    AddPicture(copy.get(), files[0]);
  }
  scan.join();
  ASSERT_EQ(found.size(), 10u);
  // Each read saw a whole database, never a half-written one.
  for (int count : found) EXPECT_EQ(count, int(files.size()));
}

// --- names ---

TEST_F(ThumbnailCacheManagerTest, UniqueNamesAreDrawnAgainWhileTaken) {
  fs::create_directories(Cache);
  // The seed makes the draws repeatable: after seeding with 42 again, the next call meets the same
  // first candidate. It can then return a different name only by noticing that this one is taken.
  SetRandSeed(42);
  const std::string first = Manager.MakeUniqueFileName(Cache, "Thumbs", ".bvthumbdb");
  EXPECT_TRUE(std::regex_match(first, std::regex(Cache + "Thumbs[0-9]{1,6}\\.bvthumbdb")));
  WriteFile(first, "");
  SetRandSeed(42);
  const std::string second = Manager.MakeUniqueFileName(Cache, "Thumbs", ".bvthumbdb");
  EXPECT_NE(second, first);
  EXPECT_FALSE(fs::exists(second));
  // A dangling link takes a name too.
  fs::remove(first);
  // A check that follows links would report this name as free, because the target does not exist.
  // The name must be tested as a directory entry.
  ASSERT_EQ(::symlink((Dir + "nowhere").c_str(), first.c_str()), 0);
  SetRandSeed(42);
  EXPECT_NE(Manager.MakeUniqueFileName(Cache, "Thumbs", ".bvthumbdb"), first);
  // Where no name can be tested, it gives up instead of looping for ever.
  WriteFile(Dir + "blocker", "");
  // Below a plain file a candidate can be neither confirmed as free nor found taken, so drawing
  // another number would never help.
  EXPECT_THROW(Manager.MakeUniqueFileName(Dir + "blocker", "Thumbs", ".bvthumbdb"), EInOutError);
}

TEST(ThumbnailCacheFileNames, RecognisesWhatTheManagerWrites) {
  // The decision rests on the name alone; nothing exists at these paths. The database extension
  // may be in any case but needs a name before it, while "Thumbs.ini" must match exactly. A
  // temporary file is a dot, such a name, a dot, eight letters or digits and ".tmp": "a1B2c3D" has
  // seven and "a1B2c3D4!" a foreign character, so both fail.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"/p/Thumbs.bvthumbdb", true},
      {"/c/Thumbs123456.bvthumbdb", true},
      {"/c/Thumbs0.BVTHUMBDB", true},
      {"/c/Thumbs.ini", true},
      {"/p/.Thumbs.bvthumbdb.a1B2c3D4.tmp", true},
      {"/c/.Thumbs.ini.ZZZZ9999.tmp", true},
      {"/c/.Thumbs12.bvthumbdb.abcdefgh.tmp", true},
      {"Thumbs.bvthumbdb", true},
      {"/p/.bvthumbdb", false},
      {"/p/Thumbs.bvthumbdb.bak", false},
      {"/p/thumbs.ini", false},
      {"/p/Thumbs.ini.txt", false},
      {"/p/.Thumbs.ini.a1B2c3D.tmp", false},
      {"/p/.Thumbs.ini.a1B2c3D4!.tmp", false},
      {"/p/.photo.jpg.a1B2c3D4.tmp", false},
      {"/p/photo.jpg", false},
      {"/p/Thumbs.bvthumbdb/", false},
      {"", false},
  };
  for (const auto& [path, expected] : cases) EXPECT_EQ(TThumbnailCacheManager::IsCacheFileName(path), expected) << path;
}

// --- deleting ---

TEST_F(ThumbnailCacheManagerTest, DeleteCacheRemovesOnlyTheCentralFiles) {
  // An empty cache folder: nothing to remove, nothing reported.
  fs::create_directories(Cache);
  Manager.DeleteCache();
  EXPECT_TRUE(fs::is_directory(Cache));
  EXPECT_TRUE(Listing(Cache).empty());

  const std::vector<std::string> files = {WritePicture(Pictures + "a.png")};
  TOwnedObject<TSlideShow> show = ShowOf(files);
  Visit(files);
  Manager.SaveCachedThumbnails(show.get());
  // The second save puts a database into the picture folder as well, so the test can show that
  // DeleteCache leaves it there.
  Settings.StorePerFolder = true;
  UseSettings(Settings);
  Manager.SaveCachedThumbnails(show.get());
  WriteFile(Cache + "notes.txt", "keep");
  fs::create_directories(Cache + "sub");
  WriteFile(Cache + "sub/Thumbs5.bvthumbdb", "keep");
  // The name is not one the manager would draw. It goes because of its extension, which is
  // compared without regard to case.
  WriteFile(Cache + "Other.BvThumbDb", "old");
  ASSERT_EQ(CentralDatabases().size(), 4u);  // ours, Other, notes.txt, sub

  Manager.DeleteCache();
  // The ini file is gone too. The subfolder stays with its content, even though the file in it has
  // a database name.
  EXPECT_EQ(Listing(Cache), (std::set<std::string>{"notes.txt", "sub"}));
  EXPECT_TRUE(fs::exists(Cache + "sub/Thumbs5.bvthumbdb"));
  EXPECT_TRUE(fs::exists(Pictures + "Thumbs.bvthumbdb"));

  // A cache folder that does not exist is no error either.
  fs::remove_all(Cache);
  Manager.DeleteCache();
  EXPECT_FALSE(fs::exists(Cache));
}

// --- the program's manager and settings ---

TEST(ThumbnailCacheManagerUnit, OneProgramWideManager) {
  // May already be set if something else in the process made the manager; in that case it must
  // survive this test.
  TThumbnailCacheManager* kept = GetThumbnailCacheManager();
  TThumbnailCacheManager* made = CreateThumbnailCacheManager();
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(CreateThumbnailCacheManager(), made);
  EXPECT_EQ(GetThumbnailCacheManager(), made);
  // Finalizes only a manager this test created, so other users of an existing one keep a valid
  // pointer.
  if (kept == nullptr) {
    FinalizeThumbnailCacheManager();
    EXPECT_EQ(GetThumbnailCacheManager(), nullptr);
  }
}

TEST(ThumbnailCacheManagerUnit, SettingsComeFromTheRegisteredCachingProperties) {
  TProgramProperties* list = ModuleProgramProperties();
  if (list == nullptr) GTEST_SKIP() << "no program properties in this module";
  // Remembers whether the properties were there before, so that the test removes only an entry it
  // added itself.
  const bool registered = list->FindByClass<TThumbnailCachingProperties>() != nullptr;
  TThumbnailCachingProperties* properties = RegisterThumbnailCachingProperties();
  ASSERT_NE(properties, nullptr);
  EXPECT_EQ(RegisterThumbnailCachingProperties(), properties);  // once only
  // The properties are shared by the process, so their values are kept here and put back before
  // the checks.
  const bool active = properties->CachingActive;
  const std::uint8_t perFolder = properties->StorePerFolder;
  const std::string folder = properties->CacheFolder;
  properties->CachingActive = false;
  // The property is a small integer and the setting a flag, so 1 has to arrive as true.
  properties->StorePerFolder = 1;
  properties->CacheFolder = "/srv/thumbs/";
  const TThumbnailCacheSettings settings = CurrentThumbnailCacheSettings();
  properties->CachingActive = active;
  properties->StorePerFolder = perFolder;
  properties->CacheFolder = folder;
  // Comes after the values are restored, because the pointer is not to be used once the entry has
  // been removed.
  if (!registered) list->RemoveProperties(properties);
  EXPECT_FALSE(settings.CachingActive);
  EXPECT_TRUE(settings.StorePerFolder);
  EXPECT_EQ(settings.CacheFolder, "/srv/thumbs/");
}

}  // namespace
