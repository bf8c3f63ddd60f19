// The search: its stored settings and history, the matching of one object,
// the search over a slideshow and over slideshow files (with its worker),
// and the dialog.
#include "views/SettingsTestTools.h"

#include "browser/mainwindow/BrowserCommandHooks.h"
#include "framework/ui/MessageBoxes.h"
#include "platform/MainThread.h"
#include "slideshow/PicSlideShowObject.h"
#include "slideshow/TextInterfaces.h"
#include "views/search/SearchPropertiesUnit.h"
#include "views/search/SeparatorSlideShowObject.h"
#include "views/search/SimpleSearchUnit.h"

#include "ScopedMainThreadWakeup.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QTimer>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

using namespace viewstest;
namespace fs = std::filesystem;

namespace {

// An object with every field the search reads.
class TSearchFakeObject : public TSlideShowObject, public IKeywords, public IText, public IFilename,
                          public ISearchText {
  // The two macro lines name the base class and the interfaces once more, the same four as in the
  // base list above, through which the search reaches the fields.
  BV_CLASS(TSearchFakeObject, TSlideShowObject)
  BV_INTERFACES(TSlideShowObject, IKeywords, IText, IFilename, ISearchText)
public:
  // The tests fill the public fields directly and the getters hand them out unchanged, so a case
  // knows exactly which text each search field sees.
  TSearchFakeObject() = default;

  std::string GetKeywords() override { return Keywords; }
  void SetKeywords(const std::string& value) override { Keywords = value; }
  std::string GetText() override { return Text; }
  void SetText(const std::string& value) override { Text = value; }
  std::string GetFileName() override { return FileName; }
  void SetFileName(const std::string& name) override { FileName = name; }
  // The file lists stay empty pointers. Code that walks them, as SearchGroups below does for its
  // hits, needs real picture objects instead of this one.
  IPtr<IStringList> GetFileNames() override { return {}; }
  void ReplaceFileName(const std::string&, const std::string&) override {}
  IPtr<IStringList> GetStoredFileNames() override { return {}; }
  std::string GetSortFileName() override { return FileName; }
  void SetStoredFileName(const std::string&) override {}
  bool IsDocumentFile() override { return false; }
  // This is the only way into Further, so the cases with sfFurtherData hit or miss on this text
  // alone.
  std::string GetSearchText() override { return Further; }

  std::string Keywords, Text, FileName, Further;
};

// Writes two digits per byte, the high half first, so byte 31 becomes "1f". A failed comparison
// then shows both stored forms as text that can be read side by side.
std::string SearchStoredHex(const Bytes& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string text;
  for (std::uint8_t byte : bytes) {
    text += digits[byte >> 4];
    text += digits[byte & 15];
  }
  return text;
}

// A temporary folder, removed with what it holds.
struct TSearchTempFolder {
  TSearchTempFolder() {
    // mkdtemp replaces the six X in place, so the pattern must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/bvsearchXXXXXX";
    Path = mkdtemp(pattern);
  }
  ~TSearchTempFolder() {
    // With an error code remove_all does not throw for file system errors, which matters because
    // an exception leaving a destructor would end the test program.
    std::error_code ignored;
    fs::remove_all(Path, ignored);
  }
  fs::path Path;
};

// Writes a document of pictures, one per entry: its file name and keywords.
void WriteSearchDocument(const fs::path& file, const std::vector<std::pair<std::string, std::string>>& pictures) {
  // Creates the folders on the way too, so a name such as sub/deeper/c.Qelk can be given without
  // preparation.
  fs::create_directories(file.parent_path());
  TOwnedObject<TSlideShow> show(NewObject<TSlideShow>());
  for (const auto& [name, keywords] : pictures) {
    auto* picture = NewObject<TPicSlideShowObject>();
    // No such picture is on the disk. Only the stored name and the keywords matter to the search.
    picture->SetFileName("/pictures/" + name);
    picture->SetKeywords(keywords);
    show->Objects()->Add(picture);
  }
  // A fatal assertion returns only from the function it stands in, which must therefore return
  // void. The calling test goes on and fails later for want of the file.
  ASSERT_TRUE(show->SaveSlideShowToFile(file.string())) << file;
}

// Puts down bytes that need not form a document. The stream is a temporary, closed at the end of
// its statement, so the file is complete when the function returns.
void WriteSearchBytes(const fs::path& file, const std::string& bytes) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << bytes;
}

// Clears the options that a new object has switched on, so a search from here ignores letter case
// and needs just one term. That is why "strand" also finds "Sandstrand". The fields keep their
// default, all of them.
TOwnedObject<TSearchProperties> SearchSettings(const std::string& text, std::uint8_t scope = ssSlideShow) {
  TOwnedObject<TSearchProperties> settings(NewObject<TSearchProperties>());
  settings->SearchText = text;
  settings->SearchOptions = 0;
  settings->SearchScope = scope;
  return settings;
}

// What a result slideshow holds: per separator its caption, file and the hits'
// display names with their paths.
struct TSearchGroup {
  std::string Caption;
  std::string FileName;
  std::vector<std::string> Hits;
  // The defaulted comparison goes member by member, so whole result lists can be compared in one
  // EXPECT_EQ, the order of groups and hits included.
  friend bool operator==(const TSearchGroup&, const TSearchGroup&) = default;
};

// Walks the two levels of a result: separators on top, their hits as child lists. A null list
// gives no groups and a null child list a group without hits. The cast is unchecked, so every
// top-level item must be a separator.
std::vector<TSearchGroup> SearchGroups(TSlideShowObjectList* list) {
  std::vector<TSearchGroup> groups;
  for (int i = 0; list != nullptr && i < list->GetCount(); ++i) {
    auto* separator = static_cast<TSeparatorSlideShowObject*>(list->Items(i));
    TSearchGroup group{separator->Caption, separator->FileName, {}};
    TSlideShowObjectList* hits = separator->GetChildList();
    for (int j = 0; hits != nullptr && j < hits->GetCount(); ++j) {
      // The pictures' files do not exist: their stored names tell them apart.
      IPtr<IFilename> file = Query<IFilename>(static_cast<ISlideShowObject*>(hits->Items(j)));
      std::string path;
      // The path leads to the hit inside its document, one index per level. Indexes count from 0
      // and are written from 1, joined by dots: the levels 0 and 2 become "1.3".
      const TPath hitPath = separator->GetHitPath(j);
      for (int level = 0; level < hitPath.Count(); ++level)
        path += (level > 0 ? "." : "") + std::to_string(hitPath.GetItem(level) + 1);
      // Joins name and path, so the third picture of a.qelt reads "strand2.jpg@3".
      group.Hits.push_back(ExtractFileName(file->GetStoredFileNames()->Get(0)) + "@" + path);
    }
    groups.push_back(group);
  }
  return groups;
}

// Gives up after 30 seconds instead of hanging. The assertion leaves only this helper, so the
// checks after the call still run when the time is up.
void WaitForSearch(const TSearchRun& run) {
  ASSERT_TRUE(WaitDrainingFor([&] { return !run.Running(); }, std::chrono::seconds(30)));
}

}  // namespace

TEST(SearchProperties, StoredFormAndDamage) {
  // Must be set before the settings are made, because their default folder is taken from it at
  // construction. The default also gains a closing slash.
  TScopedEnvironment documents("XDG_DOCUMENTS_DIR", "/tmp/Dokumente");
  TOwnedObject<TSearchProperties> settings(NewObject<TSearchProperties>());
  // The default has all five field bits set: 1 + 2 + 4 + 8 + 16 = 31.
  EXPECT_EQ(settings->SearchFields, 31);
  EXPECT_EQ(settings->SearchOptions, 7);
  EXPECT_EQ(settings->SearchScope, 0);
  EXPECT_EQ(settings->SearchFolder, "/tmp/Dokumente/");

  settings->SearchFields = 5;
  settings->SearchOptions = 1;
  settings->SearchScope = 2;
  settings->SearchFileList = "/a.qelt\r\n/b.qelk";
  settings->SearchText = "Katze";
  settings->SearchHistory = "Katze\r\nHund\r\n";
  const Bytes stored = StoredForm(settings.get());
  // One sub-chunk holds three bytes and then four strings. The order is part of the format, so
  // moving a field in the class must fail here. The folder was not assigned above and appears with
  // its default.
  const TStored expected = TStored().Sub(TStored()
                                             .Byte(5)
                                             .Byte(1)
                                             .Byte(2)
                                             .Str("/tmp/Dokumente/")
                                             .Str("/a.qelt\r\n/b.qelk")
                                             .Str("Katze")
                                             .Str("Katze\r\nHund\r\n"));
  EXPECT_EQ(SearchStoredHex(stored), SearchStoredHex(expected.Data));

  TOwnedObject<TSearchProperties> read(NewObject<TSearchProperties>());
  ASSERT_TRUE(LoadStored(read.get(), stored));
  // Storing what was read must give the same bytes again, which covers all seven fields in one
  // comparison.
  EXPECT_EQ(StoredForm(read.get()), stored);

  // Cut inside the history: the read fails, and the strings read before it
  // are not left half set.
  Bytes damaged(stored.begin(), stored.end() - 3);
  // The cut takes the last three bytes, the "d" of "Hund" and the line break after it. The
  // history's length then promises more than is there.
  TOwnedObject<TSearchProperties> broken(NewObject<TSearchProperties>());
  EXPECT_FALSE(LoadStored(broken.get(), damaged));
  EXPECT_TRUE(broken->SearchHistory.empty());
}

TEST(SearchProperties, HistoryKeepsEachInputOnceNewestFirst) {
  TOwnedObject<TSearchProperties> settings(NewObject<TSearchProperties>());
  settings->AddToHistory("Hund");
  settings->AddToHistory("Katze");
  // An input that is already listed moves to the front instead of appearing twice: the list is now
  // Hund, Katze.
  settings->AddToHistory("Hund");
  // Entries are compared with letter case, so this one is new and leaves "Hund" in place behind
  // it.
  settings->AddToHistory("hund");
  EXPECT_EQ(settings->GetHistoryLines(), (std::vector<std::string>{"hund", "Hund", "Katze"}));

  settings->SearchHistory.clear();
  // One input more than the history holds. The limit is 100 lines, so adding w101 pushes out w1,
  // the oldest, and w2 becomes the last.
  for (int i = 1; i <= 101; ++i) settings->AddToHistory("w" + std::to_string(i));
  const std::vector<std::string> lines = settings->GetHistoryLines();
  ASSERT_EQ(lines.size(), 100u);
  EXPECT_EQ(lines.front(), "w101");
  EXPECT_EQ(lines.back(), "w2");
}

TEST(SearchProperties, OneProgramWideInstance) {
  TSearchProperties* settings = GetSearchProperties();
  ASSERT_NE(settings, nullptr);
  // A repeated call must keep the existing instance, since others may already hold a pointer to
  // it.
  InitializeSearchProperties();
  EXPECT_EQ(GetSearchProperties(), settings);
}

TEST(SimpleSearch, ObjectMatches) {
  TOwnedObject<TSearchFakeObject> obj(NewObject<TSearchFakeObject>());
  // The order of the two words and the single blank between them decide the contiguous cases
  // below.
  obj->Keywords = "cat dog";
  // Begins with a letter beyond ASCII, in upper case, so that "über" matches only when case
  // folding covers such letters.
  obj->Text = "Über den Fluss";
  // Folder and name share no word, which lets the cases tell sfFilePath from sfFileName: "Urlaub"
  // is only in the one, "strand" only in the other.
  obj->FileName = "/home/anna/Bilder/Urlaub/strand.jpg";
  obj->Further = "Leuchtturm";
  constexpr std::uint8_t all = 31;
  struct Case {
    const char* input;
    std::uint8_t fields;
    std::uint8_t options;
    bool match;
  };
  // Without soContiguous the input is split at blanks, and leading, trailing or doubled blanks
  // make no term. With it the input is compared as typed: " dog" is found in "cat dog", but " cat"
  // is not, as no blank stands before "cat". When both options are set, contiguous decides: "dog
  // cat" fails although both terms are there.
  const Case cases[] = {
      {"", all, 0, false},
      {"   ", all, 0, false},
      {"   ", all, soContiguous, false},
      {"dog", sfKeywords, 0, true},
      // One found term is enough; with all terms each must be found.
      {"bird dog", all, 0, true},
      {"bird dog", all, soAllTerms, false},
      {"cat dog", all, soAllTerms, true},
      {"dog   cat", all, soAllTerms, true},
      {"  cat", all, soAllTerms, true},
      {"cat ", all, soAllTerms, true},
      // Contiguous: the input is one piece, blanks included.
      {"cat dog", all, soContiguous, true},
      {"dog cat", all, soContiguous, false},
      {" dog", all, soContiguous, true},
      {" cat", all, soContiguous, false},
      {"cat  dog", all, soContiguous, false},
      {"dog cat", all, soContiguous | soAllTerms, false},
      // Letter case, also beyond ASCII.
      {"DOG", sfKeywords, 0, true},
      {"DOG", sfKeywords, soCaseSensitive, false},
      {"über", sfText, 0, true},
      {"über", sfText, soCaseSensitive, false},
      // Each field alone.
      {"Fluss", sfText, 0, true},
      {"Fluss", all & ~sfText, 0, false},
      {"strand", sfFileName, 0, true},
      {"Urlaub", sfFileName, 0, false},
      {"Urlaub", sfFilePath, 0, true},
      {"strand", sfFilePath, 0, false},
      {"Leuchtturm", sfFurtherData, 0, true},
      {"Leuchtturm", all & ~sfFurtherData, 0, false},
      {"dog", 0, 0, false},
      // Terms may hit in different fields.
      {"strand Fluss", sfText | sfFileName, soAllTerms, true},
  };
  // The flags are printed as int because a uint8_t would go to the stream as a character.
  for (const Case& c : cases)
    EXPECT_EQ(ObjectMatches(obj.get(), c.input, c.fields, c.options), c.match)
        << '"' << c.input << "\" fields " << int(c.fields) << " options " << int(c.options);

  // An object without the interfaces matches nothing.
  TOwnedObject<TSeparatorSlideShowObject> bare(NewObject<TSeparatorSlideShowObject>());
  // The caption holds the searched word, so this would match if the search fell back on what an
  // object displays.
  bare->Caption = "dog";
  EXPECT_FALSE(ObjectMatches(bare.get(), "dog", all, 0));
}

TEST(SimpleSearch, GivenSlideShowGroupsTheHitsThemselves) {
  TOwnedObject<TSlideShow> show(NewObject<TSlideShow>());
  // The caption of the result shows only the last part of this name, while the separator's
  // FileName keeps the whole.
  show->SetFileName("/shows/Urlaub.qelt");
  std::vector<TSlideShowObject*> objects;
  // The keywords also become the file name, so the first and third object match in two fields at
  // once. Each still counts as one hit, which makes two in all.
  for (const char* keywords : {"Strand", "Berg", "Strand und Meer"}) {
    auto* obj = NewObject<TSearchFakeObject>();
    obj->Keywords = keywords;
    obj->FileName = std::string("/p/") + keywords + ".jpg";
    show->Objects()->Add(obj);
    objects.push_back(obj);
  }

  TOwnedObject<TSearchProperties> settings = SearchSettings("strand");
  TSearchRun run(*settings, nullptr);
  // Runs to its end within the call, unlike StartFileSearch, so the results can be read on the
  // next line. The run has no progress object and must do without one.
  run.SearchSlideShow(show.get());
  EXPECT_EQ(run.HitCount(), 2);
  // The list passes to the caller, who from here on decides when it goes.
  TOwnedObject<TSlideShowObjectList> results = run.TakeResultList();
  ASSERT_TRUE(results);
  ASSERT_EQ(results->GetCount(), 1);
  auto* separator = static_cast<TSeparatorSlideShowObject*>(results->Items(0));
  EXPECT_EQ(separator->GetDisplayName(), "aktuelle Montra \"Urlaub.qelt\" (2 Objekte)");
  EXPECT_EQ(separator->FileName, "/shows/Urlaub.qelt");
  TSlideShowObjectList* hits = separator->GetChildList();
  ASSERT_EQ(hits->GetCount(), 2);
  // The hits are the show's own objects, left where they are.
  EXPECT_EQ(hits->Items(0), objects[0]);
  EXPECT_EQ(hits->Items(1), objects[2]);
  EXPECT_EQ(objects[2]->GetOwnerList(), show->Objects());
  // Freeing the results must not free the hits, which belong to the show. The count below would
  // drop if the separator owned them.
  results.reset();
  EXPECT_EQ(show->Objects()->GetCount(), 3);

  // Nothing found: no result list.
  TOwnedObject<TSearchProperties> none = SearchSettings("Wüste");
  TSearchRun empty(*none, nullptr);
  // A search without hits leaves no empty list behind, so a caller has to check the pointer before
  // using it.
  empty.SearchSlideShow(show.get());
  EXPECT_FALSE(empty.TakeResultList());
}

TEST(SimpleSearch, FilesBelowAFolderAndFromAList) {
  TSearchTempFolder temp;
  const fs::path root = temp.Path;
  WriteSearchDocument(root / "a.qelt", {{"strand1.jpg", "Strand"}, {"berg.jpg", "Berg"}, {"strand2.jpg", "Strand"}});
  // Differs from a.qelt only in letter case. It is a second file on a case-sensitive file system
  // and must not be taken for a duplicate.
  WriteSearchDocument(root / "A.QELT", {{"strand3.jpg", "Strand"}});
  // The mixed-case ending shows that extensions are compared without letter case, and the depth
  // that folders are searched at every level.
  WriteSearchDocument(root / "sub/deeper/c.Qelk", {{"wald.jpg", "Wald"}, {"strand4.jpg", "Sandstrand"}});
  WriteSearchDocument(root / "sub/nothing.qelt", {{"berg2.jpg", "Berg"}});
  // A proper document with a matching picture under a foreign ending: only its name keeps it out
  // of the search.
  WriteSearchDocument(root / "sub/other.txt", {{"strand5.jpg", "Strand"}});
  WriteSearchBytes(root / "sub/damaged.qelt", "ORVF and then nothing that reads");
  WriteSearchBytes(root / "sub/empty.qelt", "");

  TOwnedObject<TSearchProperties> settings = SearchSettings("strand", ssFolder);
  settings->SearchFolder = root.string() + "/";
  TOwnedObject<TProgress> progress(NewObject<TProgress>());
  // Declared after the progress object, so the run is destroyed first and never holds a pointer to
  // something already gone.
  TSearchRun run(*settings, progress.get());
  std::vector<std::string> started;
  // The handlers are set before the start, so that the first file is not missed. Only the last
  // part of the name is kept, as the temporary folder differs from run to run.
  run.OnFileStarted = [&](const std::string& name) { started.push_back(fs::path(name).filename().string()); };
  bool finished = false;
  run.OnFinished = [&] { finished = true; };
  run.StartFileSearch();
  WaitForSearch(run);
  EXPECT_TRUE(finished);
  // In the order of the whole names.
  EXPECT_EQ(started, (std::vector<std::string>{"A.QELT", "a.qelt", "damaged.qelt", "c.Qelk", "empty.qelt",
                                               "nothing.qelt"}));
  // The damaged and the empty file count as searched although they give no result. The .txt file
  // was never started.
  EXPECT_EQ(run.FilesSearched(), 6);
  // One hit in A.QELT, two in a.qelt and one in c.Qelk.
  EXPECT_EQ(run.HitCount(), 4);
  // Each progress level that was opened has been closed again, also for the files that could not
  // be read.
  EXPECT_EQ(progress->GetLevelCount(), 0);
  TOwnedObject<TSlideShow> results = run.TakeResultSlideShow();
  ASSERT_TRUE(results);
  const std::string prefix = root.string() + "/";
  // Files without a hit get no separator, so three of the six files appear. The number after each
  // name is the place in the document and not among the hits: strand2.jpg is the second hit but
  // the third picture.
  EXPECT_EQ(SearchGroups(results->Objects()),
            (std::vector<TSearchGroup>{
                {"\"A.QELT\" (1 Objekte)", prefix + "A.QELT", {"strand3.jpg@1"}},
                {"\"a.qelt\" (2 Objekte)", prefix + "a.qelt", {"strand1.jpg@1", "strand2.jpg@3"}},
                {"\"c.Qelk\" (1 Objekte)", prefix + "sub/deeper/c.Qelk", {"strand4.jpg@2"}},
            }));

  // A list: a file listed twice is searched once; missing files, folders and
  // damaged files are passed over.
  settings->SearchScope = ssFileList;
  // Six lines separated by CR LF, one of them blank. Without the blank and the repeated a.qelt
  // four entries remain, and all four are counted below even though just one can be read and
  // matched.
  settings->SearchFileList = prefix + "a.qelt\r\n" + prefix + "missing.qelt\r\n\r\n" + prefix + "sub\r\n" + prefix +
                             "sub/damaged.qelt\r\n" + prefix + "a.qelt";
  TSearchRun listRun(*settings, nullptr);
  listRun.StartFileSearch();
  WaitForSearch(listRun);
  EXPECT_EQ(listRun.FilesSearched(), 4);
  EXPECT_EQ(listRun.HitCount(), 2);
  TOwnedObject<TSlideShow> listResults = listRun.TakeResultSlideShow();
  EXPECT_EQ(SearchGroups(listResults->Objects()),
            (std::vector<TSearchGroup>{
                {"\"a.qelt\" (2 Objekte)", prefix + "a.qelt", {"strand1.jpg@1", "strand2.jpg@3"}},
            }));
}

// Shut-down while the worker reads: it is stopped and joined, nothing of the
// run is called afterwards, and the documents stay untouched by it.
TEST(SimpleSearch, ShutDownWhileTheWorkerRuns) {
  TSearchTempFolder temp;
  // Forty documents, ten in each of the folders f0 to f3, are meant to keep the worker busy beyond
  // the moment it is stopped.
  for (int i = 0; i < 40; ++i)
    WriteSearchDocument(temp.Path / ("f" + std::to_string(i / 10)) / ("s" + std::to_string(i) + ".qelt"),
                        {{"strand.jpg", "Strand"}});
  TOwnedObject<TSearchProperties> settings = SearchSettings("strand", ssFolder);
  settings->SearchFolder = temp.Path.string() + "/";

  for (int round = 0; round < 2; ++round) {
    TOwnedObject<TProgress> progress(NewObject<TProgress>());
    // Held by pointer so that the run can be destroyed in the middle of a search, as happens when
    // its dialog goes.
    auto run = std::make_unique<TSearchRun>(*settings, progress.get());
    bool finished = false;
    run->OnFinished = [&] { finished = true; };
    run->StartFileSearch();
    // Some files are handled, then the program ends (round 0) or the dialog
    // goes (round 1).
    WaitDrainingFor([&] { return run->FilesSearched() >= 2; }, std::chrono::seconds(30));
    if (round == 0) {
      // Ends the worker while the run object still exists, so Running must be false as soon as the
      // call returns.
      FinalizeSimpleSearchUnit();
      EXPECT_FALSE(run->Running());
      // Brings the unit back into use for the next round and for the tests that follow.
      InitializeSimpleSearchUnit();
    }
    // Read before the run is destroyed, as the count lives in it.
    const int searched = run->FilesSearched();
    run.reset();
    // Calls that the worker had queued before it ended are delivered now. They must find out that
    // their run is gone and not reach OnFinished, which the next check proves.
    Drain();
    EXPECT_FALSE(finished);
    // A full count would mean that the worker was waited for instead of stopped.
    EXPECT_LT(searched, 40);
  }
}

TEST(SimpleSearch, NewInstanceGetsAnAbsoluteName) {
  const std::string current = fs::current_path().string();
  // The blank stays inside one argument. The name is neither quoted nor split.
  EXPECT_EQ(NewInstanceArguments("/shows/a b.qelt"), (std::vector<std::string>{"/shows/a b.qelt"}));
  // A name that would read as an option stays a name.
  EXPECT_EQ(NewInstanceArguments("-x.qelt"), (std::vector<std::string>{current + "/-x.qelt"}));
  // Relative parts are resolved by text alone: "shows/.." cancels out, without a folder of that
  // name having to exist.
  EXPECT_EQ(NewInstanceArguments("shows/../a.qelt"), (std::vector<std::string>{current + "/a.qelt"}));
}

namespace {

// A search over files delivers a slideshow of its own, one over a given slideshow a list together
// with that slideshow. ShowSlideShow is a plain pointer and owns nothing.
struct TSearchReceived {
  int Calls = 0;
  TOwnedObject<TSlideShow> ResultSlideShow;
  TOwnedObject<TSlideShowObjectList> ResultList;
  TSlideShow* ShowSlideShow = nullptr;
};

// Receives the results for one test.
class TScopedSearchResults {
public:
  TScopedSearchResults() {
    // The handler captures this object, so it must be replaced again before the object goes. The
    // destructor does that by putting the earlier handler back.
    FBefore = SetShowSearchResultsHandler([this](TOwnedObject<TSlideShow> slideShow,
                                                 TOwnedObject<TSlideShowObjectList> list, TSlideShow* show) {
      ++Received.Calls;
      // Taking over both results keeps them alive after the dialog has returned, when the tests
      // look at them.
      Received.ResultSlideShow = std::move(slideShow);
      Received.ResultList = std::move(list);
      Received.ShowSlideShow = show;
    });
  }
  ~TScopedSearchResults() { SetShowSearchResultsHandler(std::move(FBefore)); }
  TSearchReceived Received;

private:
  TShowSearchResultsHandler FBefore;
};

}  // namespace

TEST(SimpleSearchForm, OptionsHistoryAndTheGivenSlideShow) {
  TScopedSearchResults results;
  TOwnedObject<TSearchProperties> settings(NewObject<TSearchProperties>());
  settings->SearchText = "Berg";
  settings->SearchHistory = "Berg\r\nMeer\r\n";
  TOwnedObject<TSlideShow> show(NewObject<TSlideShow>());
  auto* obj = NewObject<TSearchFakeObject>();
  obj->Keywords = "Meer";
  show->Objects()->Add(obj);

  TSimpleSearchForm form(nullptr, settings.get());
  // Takes the stored settings into the controls without showing the dialog.
  form.LoadControls();
  // Stored with both (the defaults), "all terms" wins; ticking one clears the other.
  EXPECT_FALSE(form.ContiguousCheckBox->isChecked());
  EXPECT_TRUE(form.AllTermsCheckBox->isChecked());
  form.ContiguousCheckBox->setChecked(true);
  EXPECT_FALSE(form.AllTermsCheckBox->isChecked());
  EXPECT_EQ(form.SearchWordEdit->currentText(), "Berg");
  // The drop-down offers the two stored history lines. The current text is not added as a further
  // entry.
  EXPECT_EQ(form.SearchWordEdit->count(), 2);

  // Execute takes the settings into the controls again; the user then
  // changes them and clicks.
  QTimer::singleShot(0, &form, [&] {
    form.SearchWordEdit->setCurrentText("meer");
    form.CaseSensitiveCheckBox->setChecked(false);
    form.TextCheckBox->setChecked(false);
    form.OkClicked();
  });
  // Returns only after the dialog has closed, so the click has to be queued beforehand with the
  // timer.
  EXPECT_TRUE(form.Execute(show.get()));
  EXPECT_EQ(settings->SearchFields, 31 & ~sfText);
  // Execute has loaded the stored options again, which undoes the tick set above: "all terms" is
  // on and contiguous off. With the case box cleared, just soAllTerms is left.
  EXPECT_EQ(settings->SearchOptions, soAllTerms);
  EXPECT_EQ(settings->SearchText, "meer");
  // "meer" differs in case from the stored "Meer", so it comes in front as a new line and the old
  // ones keep their order.
  EXPECT_EQ(settings->GetHistoryLines(), (std::vector<std::string>{"meer", "Berg", "Meer"}));
  ASSERT_EQ(results.Received.Calls, 1);
  ASSERT_TRUE(results.Received.ResultList);
  EXPECT_EQ(results.Received.ShowSlideShow, show.get());
  auto* separator = static_cast<TSeparatorSlideShowObject*>(results.Received.ResultList->Items(0));
  ASSERT_EQ(separator->GetChildList()->GetCount(), 1);
  // The very object of the show and not a copy, found through its keyword "Meer" because letter
  // case was switched off.
  EXPECT_EQ(separator->GetChildList()->Items(0), obj);
  EXPECT_FALSE(form.SearchPanel->isVisible());
}

// Closing while files are searched waits for the end, shows the results, and
// then closes as not confirmed.
TEST(SimpleSearchForm, ClosingWaitsForTheFileSearch) {
  TScopedSearchResults results;
  // The dialog's loop drains the main-thread queue, as in the program.
  TScopedMainThreadWakeup wakeup;
  TSearchTempFolder temp;
  for (int i = 0; i < 12; ++i)
    WriteSearchDocument(temp.Path / ("s" + std::to_string(i) + ".qelt"), {{"strand.jpg", "Strand"}});
  // Twelve files with one match each give one separator per file, which is the count expected at
  // the end.
  TOwnedObject<TSearchProperties> settings = SearchSettings("Strand", ssFolder);
  settings->SearchFolder = temp.Path.string() + "/";

  TSimpleSearchForm form(nullptr, settings.get());
  bool wasSearching = false;
  bool panelShown = false;
  // Both ways of closing are tried in the same callback that starts the search. Neither may break
  // it off, and together they may not deliver the results twice.
  QTimer::singleShot(0, &form, [&] {
    form.OkClicked();
    wasSearching = form.Searching();
    panelShown = form.SearchPanel->isVisible();
    form.reject();
    form.close();
  });
  // False although results were shown: the user asked to close, so the dialog does not count as
  // confirmed.
  EXPECT_FALSE(form.Execute(nullptr));
  EXPECT_TRUE(wasSearching);
  EXPECT_TRUE(panelShown);
  EXPECT_FALSE(form.Searching());
  EXPECT_EQ(results.Received.Calls, 1);
  ASSERT_TRUE(results.Received.ResultSlideShow);
  EXPECT_EQ(results.Received.ResultSlideShow->Objects()->GetCount(), 12);
  EXPECT_EQ(form.SlideShowsSearchedLabel->text(), "12");
}

// The storyboard's action: the dialog over its slideshow with a copy of the
// program's settings; the input and history come back, the scope does not.
TEST(SimpleSearchForm, StoryboardHookSearchesTheShow) {
  ASSERT_TRUE(BrowserCommandHooks().SearchSlideShow);
  TScopedSearchResults results;
  TSearchProperties* program = GetSearchProperties();
  ASSERT_NE(program, nullptr);
  TOwnedObject<TSearchProperties> saved(NewObject<TSearchProperties>());
  // The test changes the settings that the whole program shares, so they are saved here and
  // assigned back at the end.
  saved->Assign(program);
  // Deliberately not the scope that the hook searches with. Finding it unchanged afterwards shows
  // that the hook's own scope stayed in its copy.
  program->SearchScope = ssFolder;
  program->SearchText = "";
  program->SearchHistory = "";
  TOwnedObject<TSlideShow> show(NewObject<TSlideShow>());
  auto* obj = NewObject<TSearchFakeObject>();
  // The input below equals part of this name letter for letter, so the case option in the
  // program's settings makes no difference.
  obj->FileName = "/bilder/leuchtturm.jpg";
  show->Objects()->Add(obj);

  // The hook creates the dialog itself, so the test can reach it only from inside its loop, as the
  // active modal widget. Without such a widget the cast gives null and the assertion leaves the
  // lambda.
  QTimer::singleShot(0, [] {
    auto* form = dynamic_cast<TSimpleSearchForm*>(QApplication::activeModalWidget());
    ASSERT_NE(form, nullptr);
    form->SearchWordEdit->setCurrentText("leuchtturm");
    form->OkClicked();
  });
  BrowserCommandHooks().SearchSlideShow(show.get());
  EXPECT_EQ(results.Received.Calls, 1);
  ASSERT_TRUE(results.Received.ResultList);
  EXPECT_EQ(results.Received.ShowSlideShow, show.get());
  EXPECT_EQ(program->SearchText, "leuchtturm");
  EXPECT_EQ(program->GetHistoryLines(), std::vector<std::string>{"leuchtturm"});
  EXPECT_EQ(program->SearchScope, ssFolder);
  program->Assign(saved.get());
}
