/*
 * Searches slideshow objects for the user's terms and hands the hits to the handler that is set.
 * The dialog stores its input in the settings and builds a run from them. A shown slideshow is
 * searched at once on the main thread and its hits are referred to. Files are listed and read by a
 * worker, which queues their bytes to the main thread, where they are loaded and matched and the
 * hits cloned. Worker and run meet only in a shared block, so queued calls may outlive the run.
 */
#include "views/search/SimpleSearchUnit.h"

#include "browser/mainwindow/BrowserCommandHooks.h"
#include "framework/FilenameTools.h"
#include "framework/GlobalPaths.h"
#include "framework/Localizer.h"
#include "framework/ui/FileLbl.h"
#include "framework/ui/MessageBoxes.h"
#include "framework/ui/ShowProgressUnit.h"
#include "framework/vcl/MemoryStream.h"
#include "framework/vcl/Thread.h"
#include "framework/vcl/WholeFile.h"
#include "platform/MainThread.h"
#include "platform/StringConv.h"
#include "slideshow/TextInterfaces.h"
#include "views/search/SeparatorSlideShowObject.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <filesystem>
#include <mutex>
#include <set>

namespace {

constexpr TResourceString SSearchCaption{"SimpleSearchUnit.SSearchCaption", "Suchen"};
constexpr TResourceString SSearchWordsGroup{"SimpleSearchUnit.SSearchWordsGroup", " &Suchbegriffe"};
constexpr TResourceString SFieldsGroup{"SimpleSearchUnit.SFieldsGroup", " In die Suche einbeziehen: "};
constexpr TResourceString SKeywordsCheckBox{"SimpleSearchUnit.SKeywordsCheckBox", "Stich&worte"};
constexpr TResourceString STextCheckBox{"SimpleSearchUnit.STextCheckBox", "Text"};
constexpr TResourceString SFileNameCheckBox{"SimpleSearchUnit.SFileNameCheckBox", "&Dateinamen"};
constexpr TResourceString SFilePathCheckBox{"SimpleSearchUnit.SFilePathCheckBox", "Datei&pfade"};
constexpr TResourceString SFurtherDataCheckBox{"SimpleSearchUnit.SFurtherDataCheckBox", "weitere Daten"};
constexpr TResourceString SOptionsGroup{"SimpleSearchUnit.SOptionsGroup", " weitere Suchoptionen: "};
constexpr TResourceString SCaseSensitiveCheckBox{"SimpleSearchUnit.SCaseSensitiveCheckBox",
                                                 "&Groß- und Kleinschreibung beachten"};
constexpr TResourceString SContiguousCheckBox{"SimpleSearchUnit.SContiguousCheckBox", "Worte müssen &zusammenhängen"};
constexpr TResourceString SAllTermsCheckBox{"SimpleSearchUnit.SAllTermsCheckBox", "Alle Suchbegriffe müssen passen"};
constexpr TResourceString SOkButton{"SimpleSearchUnit.SOkButton", "&Ok, Suchen"};
constexpr TResourceString SCancelButton{"SimpleSearchUnit.SCancelButton", "&Abbrechen"};
constexpr TResourceString SSearching{"SimpleSearchUnit.SSearching", "Suche läuft..."};
constexpr TResourceString SSlideShowsSearched{"SimpleSearchUnit.SSlideShowsSearched", "Montras durchsucht:"};
constexpr TResourceString SObjectsFound{"SimpleSearchUnit.SObjectsFound", "Objekte gefunden:"};
constexpr TResourceString SCurrentSlideShow{"SimpleSearchUnit.SCurrentSlideShow", "Durchsuche Montra:"};
constexpr TResourceString SOverallProgress{"SimpleSearchUnit.SOverallProgress", "Gesamtfortschritt"};
constexpr TResourceString SCurrentSlideShowCaption{"SimpleSearchUnit.SCurrentSlideShowCaption", "aktuelle Montra"};
constexpr TResourceString SObjects{"SimpleSearchUnit.SObjects", "Objekte"};

// The extensions of slideshow documents and of stored object lists.
constexpr const char* SearchDocumentExtension = "qelt";
constexpr const char* SearchListExtension = "qelk";

// Files read ahead of the main thread: enough to keep both busy, few enough
// that large documents do not pile up in memory.
constexpr int MaxPendingSearchFiles = 4;

QString SearchFormText(const TResourceString& text) { return QString::fromStdString(LoadResString(text)); }

bool SearchContains(const std::string& text, const std::string& term) {
  return text.find(term) != std::string::npos;
}

// A separator's caption: prefix, the file's name in quotes, and in brackets
// the number of hits.
std::string SearchSeparatorCaption(const std::string& prefix, const std::string& fileName, int count) {
  // With the prefix "aktuelle Montra ", the file /fotos/Urlaub.qelt and 3 hits, the German texts
  // give: aktuelle Montra "Urlaub.qelt" (3 Objekte). A file search passes an empty prefix, so its
  // captions begin with the quoted name.
  std::string caption = prefix;
  caption += '"';
  caption += ExtractFileName(fileName);
  caption += "\" (";
  caption += std::to_string(count);
  caption += ' ';
  caption += LoadResString(SObjects);
  caption += ')';
  return caption;
}

TShowSearchResultsHandler& SearchResultsHandler() {
  static TShowSearchResultsHandler handler;
  return handler;
}

// The runs whose workers may still be running, so the shut-down stops them.
std::set<TSearchRun*>& LiveSearchRuns() {
  // The pointers are borrowed. StartFileSearch enters a run, and Stop, which the destructor also
  // calls, takes it out; a finished run stays listed until then.
  static std::set<TSearchRun*> runs;
  return runs;
}

}  // namespace

// Looks for each term as a substring of the chosen texts, with both sides in upper case unless
// case counts. With soAllTerms the first miss decides, otherwise the first hit. Different terms
// may match in different fields. Empty input matches nothing, as the loop is not entered.
bool ObjectMatches(TSlideShowObject* obj, const std::string& searchText, std::uint8_t fields, std::uint8_t options) {
  if (obj == nullptr) return false;
  const bool caseSensitive = (options & soCaseSensitive) != 0;
  // The texts of the chosen fields the object has, read once for all terms.
  std::vector<std::string> texts;
  auto addText = [&](const std::string& text) { texts.push_back(caseSensitive ? text : AnsiUpperCase(text)); };
  if (fields & sfKeywords)
    if (IPtr<IKeywords> keywords = Query<IKeywords>(obj)) addText(keywords->GetKeywords());
  if (fields & sfText)
    if (IPtr<IText> text = Query<IText>(obj)) addText(text->GetText());
  if (fields & (sfFileName | sfFilePath)) {
    if (IPtr<IFilename> file = Query<IFilename>(obj)) {
      const std::string name = file->GetFileName();
      if (fields & sfFileName) addText(ExtractFileName(name));
      if (fields & sfFilePath) addText(ExtractFilePath(name));
    }
  }
  if (fields & sfFurtherData)
    if (IPtr<ISearchText> further = Query<ISearchText>(obj)) addText(further->GetSearchText());

  std::string rest = searchText;
  bool hit = false;
  while (!rest.empty()) {
    std::string term;
    if (options & soContiguous) {
      term = std::move(rest);
      rest.clear();
    } else {
      const std::size_t start = rest.find_first_not_of(' ');
      // Blanks at the end make no term of their own.
      if (start == std::string::npos) break;
      // For "rot  Haus" with two blanks, the first pass takes "rot" and leaves " Haus"; the second
      // skips the blank, takes "Haus" and leaves nothing. When only blanks remain, the break comes
      // before hit is reset, so the last term's result stands.
      const std::size_t blank = rest.find(' ', start);
      term = rest.substr(start, blank == std::string::npos ? std::string::npos : blank - start);
      rest = blank == std::string::npos ? std::string() : rest.substr(blank + 1);
    }
    hit = false;
    if (!term.empty()) {
      const std::string wanted = caseSensitive ? term : AnsiUpperCase(term);
      hit = std::any_of(texts.begin(), texts.end(), [&](const std::string& text) { return SearchContains(text, wanted); });
    }
    if (options & soAllTerms) {
      if (!hit) return false;
    } else if (hit) {
      return true;
    }
  }
  return hit;
}

std::vector<std::string> CollectSearchFiles(std::uint8_t scope, const std::string& folder,
                                            const std::string& fileList) {
  std::vector<std::string> names;
  if (scope == ssFolder) {
    if (!folder.empty()) {
      const std::string masks = std::string("*.") + SearchDocumentExtension + "\r\n*." + SearchListExtension;
      names = FindFilesByMasks(folder, masks, true);
    }
  } else if (scope == ssFileList) {
    std::size_t start = 0;
    while (start < fileList.size()) {
      // A CR LF pair yields an empty piece between its two characters, which the length test
      // drops, as it does blank lines. With no line end left, end becomes the size and start one
      // past it, which ends the loop.
      std::size_t end = fileList.find_first_of("\r\n", start);
      if (end == std::string::npos) end = fileList.size();
      if (end > start) names.push_back(fileList.substr(start, end - start));
      start = end + 1;
    }
  }
  // Linux names differ in letter case: "a.qelt" and "A.QELT" are two files.
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

// --- the worker of a file search ---

struct TSearchRunShared {
  // Guards Pending and Stop, which both threads use. Run needs no lock, as only the main thread
  // reads or writes it. The block is held by shared_ptr because calls still in the queue may run
  // after both the run and the reader have gone.
  std::mutex Lock;
  std::condition_variable Wake;
  // Files read and queued whose handling has not ended.
  int Pending = 0;
  bool Stop = false;
  // Main thread only: nil once the run stopped or went.
  TSearchRun* Run = nullptr;
};

// Lists the files and reads each one whole; everything it learns goes to the
// main thread through the queue, where the run (if it is still there) takes it.
class TSearchFileReader : public TThread {
public:
  TSearchFileReader(std::shared_ptr<TSearchRunShared> shared, std::uint8_t scope, std::string folder,
                    std::string fileList)
      : TThread("TSearchFileReader"), FShared(std::move(shared)), FScope(scope), FFolder(std::move(folder)),
        FFileList(std::move(fileList)) {}

  ~TSearchFileReader() override {
    // The base class's destructor would come too late for this: the thread works with this class's
    // members and its TerminatedSet, which are gone once this destructor has ended.
    Terminate();
    WaitFor();
  }

protected:
  void Execute() override {
    const std::shared_ptr<TSearchRunShared> shared = FShared;
    const std::vector<std::string> names = CollectSearchFiles(FScope, FFolder, FFileList);
    const int count = static_cast<int>(names.size());
    Queue([shared, count] {
      if (shared->Run) shared->Run->FilesListed(count);
    });
    for (int index = 0; index < count; ++index) {
      {
        std::unique_lock lock(shared->Lock);
        // Holds the reader back at the limit: with files 0 to 3 read and none taken up, it waits
        // before file 4. The stop is looked at only here, once per file, so stopping waits out a
        // listing or a read under way.
        shared->Wake.wait(lock, [&] { return shared->Stop || shared->Pending < MaxPendingSearchFiles; });
        if (shared->Stop) return;
        ++shared->Pending;
      }
      // A file that cannot be read (missing, a folder, too large) is passed
      // over like one that does not load.
      std::shared_ptr<std::string> bytes;
      // On failure bytes stays null and the call is queued all the same, so that the run counts
      // the file and Pending goes down again.
      try {
        bytes = std::make_shared<std::string>(ReadWholeFile(names[std::size_t(index)]));
      } catch (const std::exception&) {
      }
      Queue([shared, index, name = names[std::size_t(index)], bytes] {
        {
          std::lock_guard lock(shared->Lock);
          // The place is given back before the file is searched, so the reader can fetch the next
          // one while the main thread works on this one.
          --shared->Pending;
        }
        shared->Wake.notify_all();
        if (shared->Run) shared->Run->FileRead(index, name, bytes.get());
      });
    }
    Queue([shared] {
      if (shared->Run) shared->Run->WorkerDone();
    });
  }

  void TerminatedSet() override {
    {
      std::lock_guard lock(FShared->Lock);
      FShared->Stop = true;
    }
    FShared->Wake.notify_all();
  }

private:
  std::shared_ptr<TSearchRunShared> FShared;
  std::uint8_t FScope;
  std::string FFolder;
  std::string FFileList;
};

// --- the run ---

TSearchRun::TSearchRun(const TSearchProperties& settings, TProgress* progress)
    : FSearchText(settings.SearchText), FFields(settings.SearchFields), FOptions(settings.SearchOptions),
      FScope(settings.SearchScope), FFolder(settings.SearchFolder), FFileList(settings.SearchFileList),
      FProgress(progress) {}

TSearchRun::~TSearchRun() {
  Stop();
  EndFilesLevel();
}

// May be called more than once, and also for a run that has started no file search. Results
// gathered so far stay, and OnFinished is not called.
void TSearchRun::Stop() {
  if (FShared) {
    // Without a run, calls still queued do nothing. The stop flag releases a reader waiting at the
    // limit, since the main thread, about to wait for it, cannot run the queued calls that lower
    // Pending.
    FShared->Run = nullptr;
    {
      std::lock_guard lock(FShared->Lock);
      FShared->Stop = true;
    }
    FShared->Wake.notify_all();
  }
  // The worker's destructor waits for it; calls it queued find no run.
  FWorker.reset();
  LiveSearchRuns().erase(this);
  FRunning = false;
}

// Runs to its end within the call. It leaves one separator with its hits or, for a nil slideshow
// or no hit, a nil list. The list refers to the slideshow's own objects, so it must not be used
// after they are gone.
void TSearchRun::SearchSlideShow(TSlideShow* show) {
  FResultList.reset(NewObject<TSlideShowObjectList>());
  if (show == nullptr) {
    FResultList.reset();
    return;
  }
  auto* separator = NewObject<TSeparatorSlideShowObject>();
  separator->FileName = show->GetFileName();
  // Must be set before the child list is made, as that fixes the ownership; an owning list would
  // free objects that belong to the slideshow.
  separator->OwnsHits = false;
  FResultList->Add(separator);
  SearchObjects(show->Objects(), separator, false);
  TSlideShowObjectList* hits = separator->CreateChildList();
  separator->Caption =
      SearchSeparatorCaption(LoadResString(SCurrentSlideShowCaption) + " ", separator->FileName, hits->CountAll());
  // The separator itself counts as one, so a count of 1 means that nothing was found.
  if (FResultList->CountAll() <= 1) FResultList.reset();
}

void TSearchRun::StartFileSearch() {
  if (FRunning) return;
  FResultSlideShow.reset(NewObject<TSlideShow>());
  FShared = std::make_shared<TSearchRunShared>();
  FShared->Run = this;
  FRunning = true;
  LiveSearchRuns().insert(this);
  FWorker = std::make_unique<TSearchFileReader>(FShared, FScope, FFolder, FFileList);
  FWorker->Start();
}

void TSearchRun::FilesListed(int count) {
  FFileCount = count;
  if (FProgress) FFilesLevel = FProgress->AddLevel(0, count, LoadResString(SOverallProgress));
}

// Counts files that could not be read or loaded too: after index 4, five files are searched.
// Catching the exception per file keeps one damaged file from ending the whole search.
void TSearchRun::FileRead(int index, const std::string& fileName, const std::string* bytes) {
  if (FFilesLevel) FFilesLevel->SetPositionAndSubCaption(index, fileName);
  if (OnFileStarted) OnFileStarted(fileName);
  if (bytes != nullptr) {
    try {
      SearchFileBytes(fileName, *bytes);
    } catch (const std::exception&) {
      // Damaged data the reader let through count as a file that does not load.
    }
  }
  FFilesSearched = index + 1;
  if (FFilesLevel) FFilesLevel->SetPosition(FFilesSearched);
  if (OnCountsChanged) OnCountsChanged();
}

// The loaded slideshow lives only for this call, which is why its hits are cloned. The group joins
// the results as the last step, so a file that does not load, throws or has no hit leaves no
// separator behind.
void TSearchRun::SearchFileBytes(const std::string& fileName, const std::string& bytes) {
  TOwnedObject<TSlideShow> show(NewObject<TSlideShow>());
  TOwnedObject<TMemoryStream> memory(NewObject<TMemoryStream>());
  if (!bytes.empty()) memory->WriteBuffer(bytes.data(), std::int64_t(bytes.size()));
  memory->SetPosition(0);
  // A file that does not load completely is passed over.
  if (!(show->LoadFromStream(memory.get()) & rsComplete)) return;
  show->SetFileName(fileName);
  TOwnedObject<TSeparatorSlideShowObject> separator(NewObject<TSeparatorSlideShowObject>());
  separator->FileName = show->GetFileName();
  SearchObjects(show->Objects(), separator.get(), true);
  TSlideShowObjectList* hits = separator->GetChildList();
  if (hits == nullptr || hits->GetCount() == 0) return;
  separator->Caption = SearchSeparatorCaption(std::string(), separator->FileName, hits->CountAll());
  FResultSlideShow->Objects()->Add(separator.release());
}

void TSearchRun::WorkerDone() {
  // The worker has queued its last call; it is joined when the run stops or goes.
  FShared->Run = nullptr;
  FRunning = false;
  EndFilesLevel();
  // The handler may free the run: it runs from a copy, and nothing of the
  // run is touched after it.
  if (std::function<void()> finished = OnFinished) finished();
}

// May run twice, from WorkerDone and again from the destructor; the nil pointer makes the second
// call do nothing.
void TSearchRun::EndFilesLevel() {
  if (FProgress && FFilesLevel) FProgress->RemoveAndFreeLevel(FFilesLevel);
  FFilesLevel = nullptr;
}

// Puts the hits directly under the separator. With copies, a clone goes in with the path of its
// original, which vanishes with the loaded slideshow. Without, the object itself is added and no
// path is recorded, so GetHitPath answers an empty one.
void TSearchRun::SearchObjects(TSlideShowObjectList* objects, TSeparatorSlideShowObject* separator, bool copies) {
  TSingleProgress* level = FProgress ? FProgress->AddLevel(0, objects->CountAll(), std::string()) : nullptr;
  try {
    for (TSlideShowObject* obj = objects->GetNextObject(nullptr, true); obj != nullptr;
         obj = objects->GetNextObject(obj, true)) {
      if (level) level->StepBy(obj->GetDisplayName(), 1);
      if (!ObjectMatches(obj, FSearchText, FFields, FOptions)) continue;
      ++FHitCount;
      if (copies) {
        TOwnedObject<TSlideShowObject> copy = obj->Clone();
        const TPath path = obj->GetPath();
        separator->AddHit(copy.release(), path);
      } else {
        separator->CreateChildList()->Add(obj);
      }
    }
  } catch (...) {
    // In a file search the files level is still open on the same progress object. This level must
    // therefore go on the failing way too, or it would stay behind when FileRead catches the
    // exception and the next file comes.
    if (level) FProgress->RemoveAndFreeLevel(level);
    throw;
  }
  if (level) FProgress->RemoveAndFreeLevel(level);
  if (OnCountsChanged) OnCountsChanged();
}

// --- the results ---

TShowSearchResultsHandler SetShowSearchResultsHandler(TShowSearchResultsHandler handler) {
  TShowSearchResultsHandler before = std::move(SearchResultsHandler());
  SearchResultsHandler() = std::move(handler);
  return before;
}

// --- the dialog ---

TSimpleSearchForm::TSimpleSearchForm(QWidget* owner, TSearchProperties* settings)
    : QDialog(owner), FSettings(settings ? settings : GetSearchProperties()), FProgress(NewObject<TProgress>()) {
  setObjectName("SimpleSearchForm");
  setWindowTitle(SearchFormText(SSearchCaption));
  setProperty("HelpContext", 1500);
  setFixedSize(620, 254);

  SearchWordsGroup = new QGroupBox(SearchFormText(SSearchWordsGroup), this);
  SearchWordsGroup->setObjectName("SearchWordsGroup");
  SearchWordsGroup->setGeometry(8, 8, 604, 54);
  SearchWordEdit = new QComboBox(SearchWordsGroup);
  SearchWordEdit->setObjectName("SearchWordEdit");
  SearchWordEdit->setEditable(true);
  SearchWordEdit->setInsertPolicy(QComboBox::NoInsert);
  SearchWordEdit->setProperty("HelpContext", 1508);
  SearchWordEdit->setGeometry(10, 22, 584, 24);

  auto makeCheckBox = [](QWidget* parent, const char* name, const TResourceString& caption, int helpContext, int y) {
    auto* box = new QCheckBox(SearchFormText(caption), parent);
    box->setObjectName(name);
    if (helpContext != 0) box->setProperty("HelpContext", helpContext);
    box->setGeometry(10, y, 276, 20);
    return box;
  };
  FieldsGroup = new QGroupBox(SearchFormText(SFieldsGroup), this);
  FieldsGroup->setObjectName("FieldsGroup");
  FieldsGroup->setGeometry(8, 68, 300, 136);
  KeywordsCheckBox = makeCheckBox(FieldsGroup, "KeywordsCheckBox", SKeywordsCheckBox, 1501, 20);
  TextCheckBox = makeCheckBox(FieldsGroup, "TextCheckBox", STextCheckBox, 1502, 42);
  FileNameCheckBox = makeCheckBox(FieldsGroup, "FileNameCheckBox", SFileNameCheckBox, 1503, 64);
  FilePathCheckBox = makeCheckBox(FieldsGroup, "FilePathCheckBox", SFilePathCheckBox, 1504, 86);
  FurtherDataCheckBox = makeCheckBox(FieldsGroup, "FurtherDataCheckBox", SFurtherDataCheckBox, 0, 108);

  OptionsGroup = new QGroupBox(SearchFormText(SOptionsGroup), this);
  OptionsGroup->setObjectName("OptionsGroup");
  OptionsGroup->setGeometry(316, 68, 296, 136);
  CaseSensitiveCheckBox = makeCheckBox(OptionsGroup, "CaseSensitiveCheckBox", SCaseSensitiveCheckBox, 1505, 20);
  ContiguousCheckBox = makeCheckBox(OptionsGroup, "ContiguousCheckBox", SContiguousCheckBox, 1506, 42);
  AllTermsCheckBox = makeCheckBox(OptionsGroup, "AllTermsCheckBox", SAllTermsCheckBox, 1507, 64);
  // "Contiguous" makes one term of the input, so "all terms" means nothing
  // beside it: ticking one clears the other.
  connect(ContiguousCheckBox, &QCheckBox::toggled, this, [this](bool checked) {
    if (!checked) return;
    const QSignalBlocker blocker(AllTermsCheckBox);
    AllTermsCheckBox->setChecked(false);
  });
  connect(AllTermsCheckBox, &QCheckBox::toggled, this, [this](bool checked) {
    if (!checked) return;
    const QSignalBlocker blocker(ContiguousCheckBox);
    ContiguousCheckBox->setChecked(false);
  });

  OkButton = new QPushButton(SearchFormText(SOkButton), this);
  OkButton->setObjectName("OkButton");
  OkButton->setGeometry(396, 216, 104, 28);
  OkButton->setDefault(true);
  CancelButton = new QPushButton(SearchFormText(SCancelButton), this);
  CancelButton->setObjectName("CancelButton");
  CancelButton->setGeometry(508, 216, 104, 28);
  connect(OkButton, &QPushButton::clicked, this, [this] { OkClicked(); });
  connect(CancelButton, &QPushButton::clicked, this, [this] { reject(); });

  SearchPanel = new QWidget(this);
  SearchPanel->setObjectName("SearchPanel");
  // Covers the two groups exactly: they reach from 8 to 308 and from 316 to 612, and the panel
  // spans 8 to 612 with the same top and height. The filled background keeps them from showing
  // through.
  SearchPanel->setGeometry(8, 68, 604, 136);
  SearchPanel->setAutoFillBackground(true);
  auto makeLabel = [this](const char* name, const QString& text, const QRect& bounds) {
    auto* label = new QLabel(text, SearchPanel);
    label->setObjectName(name);
    label->setGeometry(bounds);
    return label;
  };
  SearchingLabel = makeLabel("SearchingLabel", SearchFormText(SSearching), QRect(8, 4, 300, 20));
  QFont bold = SearchingLabel->font();
  bold.setBold(true);
  SearchingLabel->setFont(bold);
  SlideShowsSearchedCaption =
      makeLabel("SlideShowsSearchedCaption", SearchFormText(SSlideShowsSearched), QRect(8, 26, 150, 18));
  SlideShowsSearchedLabel = makeLabel("SlideShowsSearchedLabel", "0", QRect(160, 26, 100, 18));
  ObjectsFoundCaption = makeLabel("ObjectsFoundCaption", SearchFormText(SObjectsFound), QRect(8, 46, 150, 18));
  ObjectsFoundLabel = makeLabel("ObjectsFoundLabel", "0", QRect(160, 46, 100, 18));
  CurrentSlideShowCaption =
      makeLabel("CurrentSlideShowCaption", SearchFormText(SCurrentSlideShow), QRect(8, 66, 150, 18));
  CurrentSlideShowLabel = new TFileLabel(SearchPanel);
  CurrentSlideShowLabel->setObjectName("CurrentSlideShowLabel");
  CurrentSlideShowLabel->SetBounds(QRect(160, 66, 436, 18));
  Animation = new QProgressBar(SearchPanel);
  Animation->setObjectName("Animation");
  Animation->setGeometry(496, 4, 100, 16);
  Animation->setTextVisible(false);
  Animation->setRange(0, 1);
  ProgressDisplay = new TProgressDisplay(SearchPanel);
  ProgressDisplay->setObjectName("ProgressDisplay");
  ProgressDisplay->setGeometry(8, 88, 588, 46);
  ProgressDisplay->SetProgress(FProgress.get());
  SearchPanel->hide();

  // Puts the dialog's centre on the screen's: with 1920 by 1080 available from the origin, the
  // centres are (959, 539) and (309, 126), so the dialog moves to (650, 413).
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
}

TSimpleSearchForm::~TSimpleSearchForm() {
  // The run's progress levels go before the display lets go of the component.
  FRun.reset();
  // The display is a child widget, which the base class deletes only after the members, FProgress
  // among them, have gone. It must let go of the component here.
  ProgressDisplay->SetProgress(nullptr);
}

// Answers true only when a search ran to its end and no closing was asked for meanwhile. The
// slideshow is borrowed and must last until the call returns.
bool TSimpleSearchForm::Execute(TSlideShow* slideShow) {
  FSlideShow = slideShow;
  LoadControls();
  return exec() == QDialog::Accepted;
}

void TSimpleSearchForm::LoadControls() {
  if (FSettings == nullptr) return;
  const std::uint8_t fields = FSettings->SearchFields;
  KeywordsCheckBox->setChecked(fields & sfKeywords);
  TextCheckBox->setChecked(fields & sfText);
  FileNameCheckBox->setChecked(fields & sfFileName);
  FilePathCheckBox->setChecked(fields & sfFilePath);
  FurtherDataCheckBox->setChecked(fields & sfFurtherData);
  const std::uint8_t options = FSettings->SearchOptions;
  CaseSensitiveCheckBox->setChecked(options & soCaseSensitive);
  // In this order the handlers clear each other as the user's clicks would:
  // stored with both (the defaults), "all terms" stays.
  ContiguousCheckBox->setChecked(options & soContiguous);
  AllTermsCheckBox->setChecked(options & soAllTerms);
  SearchWordEdit->clear();
  for (const std::string& line : FSettings->GetHistoryLines()) SearchWordEdit->addItem(QString::fromStdString(line));
  SearchWordEdit->setCurrentText(QString::fromStdString(FSettings->SearchText));
  SearchWordEdit->lineEdit()->selectAll();
  SearchWordEdit->setFocus();
}

void TSimpleSearchForm::OkClicked() {
  if (FRun || FSettings == nullptr) return;
  std::uint8_t fields = 0;
  if (KeywordsCheckBox->isChecked()) fields |= sfKeywords;
  if (TextCheckBox->isChecked()) fields |= sfText;
  if (FileNameCheckBox->isChecked()) fields |= sfFileName;
  if (FilePathCheckBox->isChecked()) fields |= sfFilePath;
  if (FurtherDataCheckBox->isChecked()) fields |= sfFurtherData;
  std::uint8_t options = 0;
  if (CaseSensitiveCheckBox->isChecked()) options |= soCaseSensitive;
  if (ContiguousCheckBox->isChecked()) options |= soContiguous;
  if (AllTermsCheckBox->isChecked()) options |= soAllTerms;
  // Written before the run is built, since the run takes its text, fields, options and scope from
  // the settings. The scope is left alone here, as the dialog has no control for it.
  FSettings->SearchFields = fields;
  FSettings->SearchOptions = options;
  FSettings->SearchText = SearchWordEdit->currentText().toStdString();
  FSettings->AddToHistory(FSettings->SearchText);
  {
    const QSignalBlocker blocker(SearchWordEdit);
    SearchWordEdit->clear();
    for (const std::string& line : FSettings->GetHistoryLines())
      SearchWordEdit->addItem(QString::fromStdString(line));
    SearchWordEdit->setCurrentText(QString::fromStdString(FSettings->SearchText));
  }
  FSearchStarted = true;
  FCloseRequested = false;
  FRun = std::make_unique<TSearchRun>(*FSettings, FProgress.get());
  FRun->OnCountsChanged = [this] { UpdateCounts(); };
  FRun->OnFileStarted = [this](const std::string& fileName) { CurrentSlideShowLabel->SetFileName(fileName); };
  FRun->OnFinished = [this] { FinishSearch(); };
  ShowSearchPanel(true);
  UpdateCounts();
  // A slideshow search ends within this block, and FinishSearch closes the dialog. StartFileSearch
  // returns once the worker is started, and the end comes later through OnFinished. An exception
  // leaves the dialog open after the message, so the user can try again.
  try {
    if (FSettings->SearchScope == ssSlideShow) {
      CurrentSlideShowLabel->SetFileName(FSlideShow ? FSlideShow->GetFileName() : std::string());
      FRun->SearchSlideShow(FSlideShow);
      FinishSearch();
    } else {
      FRun->StartFileSearch();
    }
  } catch (const std::exception& error) {
    FailSearch(error.what());
  }
}

void TSimpleSearchForm::ShowSearchPanel(bool visible) {
  SearchPanel->setVisible(visible);
  SearchPanel->raise();
  // A busy bar stands for the animation while it plays.
  Animation->setRange(0, visible ? 0 : 1);
  OkButton->setEnabled(!visible);
  FieldsGroup->setEnabled(!visible);
  OptionsGroup->setEnabled(!visible);
  SearchWordsGroup->setEnabled(!visible);
}

void TSimpleSearchForm::UpdateCounts() {
  if (!FRun) return;
  // The user's own digit grouping, not the program language's.
  const QLocale locale = QLocale::system();
  SlideShowsSearchedLabel->setText(locale.toString(FRun->FilesSearched()));
  ObjectsFoundLabel->setText(locale.toString(FRun->HitCount()));
}

void TSimpleSearchForm::FinishSearch() {
  // With the run moved out, the dialog counts as idle: reject and closeEvent close it normally
  // again, and UpdateCounts does nothing. The results are taken next, before the run goes and
  // would free them.
  std::unique_ptr<TSearchRun> run = std::move(FRun);
  ShowSearchPanel(false);
  TOwnedObject<TSlideShow> resultSlideShow = run->TakeResultSlideShow();
  TOwnedObject<TSlideShowObjectList> resultList = run->TakeResultList();
  // Only a slideshow search yields a list. The hits of a file search are clones, so there is no
  // shown slideshow to pass along.
  TSlideShow* showSlideShow = resultList ? FSlideShow : nullptr;
  // The run goes first: its worker has ended, and the receiver may take long.
  run.reset();
  if (const TShowSearchResultsHandler& handler = SearchResultsHandler())
    handler(std::move(resultSlideShow), std::move(resultList), showSlideShow);
  QDialog::done(FCloseRequested ? QDialog::Rejected : QDialog::Accepted);
}

void TSimpleSearchForm::FailSearch(const std::string& message) {
  // Freed before the message box opens, because the box runs an event loop of its own, in which
  // queued calls could still reach the failed run.
  FRun.reset();
  ShowSearchPanel(false);
  ShowMessageBox(message, mtError, MsgDlgButtons(mbOK), this);
}

// Reached from the Cancel button and the Esc key. During a search it only notes the wish: the
// search goes on to its end, its results are handed over, and FinishSearch then closes the dialog
// with Rejected.
void TSimpleSearchForm::reject() {
  if (FRun) {
    FCloseRequested = true;
    return;
  }
  QDialog::reject();
}

void TSimpleSearchForm::closeEvent(QCloseEvent* event) {
  if (FRun) {
    FCloseRequested = true;
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

// --- the storyboard's search ---

void SearchSlideShowWithDialog(TSlideShow* show) {
  TSearchProperties* programSettings = GetSearchProperties();
  // The dialog works on a copy, so forcing the scope to the shown slideshow leaves the program's
  // settings as they are while it is open.
  TOwnedObject<TSearchProperties> settings(NewObject<TSearchProperties>());
  if (programSettings != nullptr) settings->Assign(programSettings);
  settings->SearchScope = ssSlideShow;
  bool started = false;
  {
    TSimpleSearchForm form(QApplication::activeWindow(), settings.get());
    form.Execute(show);
    started = form.SearchStarted();
  }
  // The input and its history outlive the dialog; the scope stays the
  // program's own.
  if (started && programSettings != nullptr) {
    // The copy carries the forced scope, so the program's own is kept aside and put back after
    // Assign. If no search was started, nothing is written back and the input in the dialog is
    // lost.
    const std::uint8_t scope = programSettings->SearchScope;
    programSettings->Assign(settings.get());
    programSettings->SearchScope = scope;
  }
}

// --- a new instance ---

std::vector<std::string> NewInstanceArguments(const std::string& fileName) {
  // An absolute name holds in whatever working folder the new instance runs. From /home/me,
  // ../fotos/a.qelt becomes /home/me/../fotos/a.qelt and then /home/fotos/a.qelt. The dots are
  // removed from the text alone, so the file need not exist. If no absolute path can be formed,
  // the name is used as given.
  std::error_code error;
  std::filesystem::path path = std::filesystem::absolute(fileName, error);
  if (error) path = fileName;
  return {path.lexically_normal().string()};
}

// --- start-up and shut-down ---

void InitializeSimpleSearchUnit() { BrowserCommandHooks().SearchSlideShow = &SearchSlideShowWithDialog; }

void FinalizeSimpleSearchUnit() {
  BrowserCommandHooks().SearchSlideShow = nullptr;
  // Copied first: stopping takes a run out of the set.
  const std::vector<TSearchRun*> runs(LiveSearchRuns().begin(), LiveSearchRuns().end());
  // Stop waits for the run's worker, so none of them is still reading after this loop. The runs
  // themselves are not freed here; they belong to whoever made them.
  for (TSearchRun* run : runs) run->Stop();
}
