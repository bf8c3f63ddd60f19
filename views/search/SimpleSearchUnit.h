#pragma once
// The search: the matching of one object against the user's input, the run
// over a slideshow or over slideshow files, and the dialog "Suchen" that
// edits the search settings and runs the search.
//
// A search over files keeps the dialog responsive without pumping the event
// loop: a worker thread lists the files and reads each one whole; the main
// thread loads each file's slideshow from those bytes, searches it and moves
// the counters. The worker never touches a document. The search over the
// given slideshow runs in the main thread in one go (it reads no file).

#include "framework/ProgressUnit.h"
#include "framework/vcl/OwnedObject.h"
#include "slideshow/SlideShow.h"
#include "slideshow/SlideShowObjectList.h"
#include "views/search/SearchPropertiesUnit.h"

#include <QDialog>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class TFileLabel;
class TProgressDisplay;
class TSeparatorSlideShowObject;

// True when the object holds the input's terms in the fields of the bit set
// (sf*), matched as the option bits (so*) say. The input is cut at blanks
// into terms (with soContiguous it is one term); without soAllTerms one term
// found in one field is enough. Empty terms never match, so an empty input
// matches nothing. Without soCaseSensitive both sides are upper-cased with
// AnsiUpperCase.
bool ObjectMatches(TSlideShowObject* obj, const std::string& searchText, std::uint8_t fields, std::uint8_t options);

// The names of the slideshow files a search over files looks at: below the
// folder (with its sub-folders) for ssFolder, the lines of the file list for
// ssFileList; sorted by bytes, each name once.
std::vector<std::string> CollectSearchFiles(std::uint8_t scope, const std::string& folder,
                                            const std::string& fileList);

struct TSearchRunShared;
class TSearchFileReader;

// One search, without widgets. Main thread only (its worker excepted).
class TSearchRun {
public:
  // Takes a copy of what it needs from settings; progress (nil for none)
  // gets the levels of the run and must outlive it.
  TSearchRun(const TSearchProperties& settings, TProgress* progress);
  // Stops a worker that still runs and waits for it.
  ~TSearchRun();
  TSearchRun(const TSearchRun&) = delete;
  TSearchRun& operator=(const TSearchRun&) = delete;

  // ssSlideShow: searches show now and keeps the hits themselves under one
  // separator in the result list (nil when nothing was found).
  void SearchSlideShow(TSlideShow* show);
  // ssFolder, ssFileList: starts the worker and returns; the files are
  // searched as their bytes arrive through the main-thread queue, each hit
  // copied with its tree path into a separator of the result slideshow.
  // OnFinished follows when the last file is done.
  void StartFileSearch();
  // Ends the worker early (no more files are searched) and waits for it;
  // OnFinished is not called.
  void Stop();
  bool Running() const { return FRunning; }

  // The results; the caller takes them over.
  TOwnedObject<TSlideShow> TakeResultSlideShow() { return std::move(FResultSlideShow); }
  TOwnedObject<TSlideShowObjectList> TakeResultList() { return std::move(FResultList); }

  // The number of files listed, the number of the file last done, and the
  // hits counted so far.
  int FileCount() const { return FFileCount; }
  int FilesSearched() const { return FFilesSearched; }
  int HitCount() const { return FHitCount; }

  // A file's turn has come (before it is loaded).
  std::function<void(const std::string& fileName)> OnFileStarted;
  // A counter moved.
  std::function<void()> OnCountsChanged;
  // The file search has ended (also when every file failed).
  std::function<void()> OnFinished;

private:
  friend class TSearchFileReader;
  void FilesListed(int count);
  void FileRead(int index, const std::string& fileName, const std::string* bytes);
  void WorkerDone();
  // Loads the slideshow of one file and puts its hits under a new separator.
  void SearchFileBytes(const std::string& fileName, const std::string& bytes);
  // Walks the objects in tree order; each hit goes into separator (itself,
  // or a copy with its path).
  void SearchObjects(TSlideShowObjectList* objects, TSeparatorSlideShowObject* separator, bool copies);
  void EndFilesLevel();

  std::string FSearchText;
  std::uint8_t FFields;
  std::uint8_t FOptions;
  std::uint8_t FScope;
  std::string FFolder;
  std::string FFileList;
  TProgress* FProgress;
  TSingleProgress* FFilesLevel = nullptr;
  TOwnedObject<TSlideShow> FResultSlideShow;
  TOwnedObject<TSlideShowObjectList> FResultList;
  int FFileCount = 0;
  int FFilesSearched = 0;
  int FHitCount = 0;
  bool FRunning = false;
  std::shared_ptr<TSearchRunShared> FShared;
  std::unique_ptr<TSearchFileReader> FWorker;
};

// Receives the results of a search: the result slideshow (file searches),
// the result list (the given slideshow) and the slideshow the list's hits
// belong to. Either result may be empty; the receiver owns them.
using TShowSearchResultsHandler = std::function<void(
    TOwnedObject<TSlideShow> resultSlideShow, TOwnedObject<TSlideShowObjectList> resultList, TSlideShow* showSlideShow)>;
// Sets the receiver; answers the one before. Without one the results are freed.
TShowSearchResultsHandler SetShowSearchResultsHandler(TShowSearchResultsHandler handler);

class TSimpleSearchForm : public QDialog {
public:
  // Works on settings (the program-wide search settings when nil), which
  // must outlive the form.
  explicit TSimpleSearchForm(QWidget* owner, TSearchProperties* settings = nullptr);
  ~TSimpleSearchForm() override;

  // Remembers the slideshow to search, shows the dialog modally and answers
  // True when it closed with OK.
  bool Execute(TSlideShow* slideShow);

  // Takes the settings into the controls (Execute does this).
  void LoadControls();
  // "&Ok, Suchen": the controls into the settings, the input into the
  // history, then the search. Nothing while a search runs.
  void OkClicked();
  // While a search runs, closing waits for its end (and its results).
  void reject() override;
  bool Searching() const { return bool(FRun); }
  // True once a search was started (the settings then hold a new input).
  bool SearchStarted() const { return FSearchStarted; }
  TSearchProperties* Settings() const { return FSettings; }
  TProgress* Progress() const { return FProgress.get(); }

  QGroupBox* SearchWordsGroup;
  QComboBox* SearchWordEdit;
  QGroupBox* FieldsGroup;
  QCheckBox* KeywordsCheckBox;
  QCheckBox* TextCheckBox;
  QCheckBox* FileNameCheckBox;
  QCheckBox* FilePathCheckBox;
  QCheckBox* FurtherDataCheckBox;
  QGroupBox* OptionsGroup;
  QCheckBox* CaseSensitiveCheckBox;
  QCheckBox* ContiguousCheckBox;
  QCheckBox* AllTermsCheckBox;
  QPushButton* OkButton;
  QPushButton* CancelButton;
  // Shown while searching.
  QWidget* SearchPanel;
  QLabel* SearchingLabel;
  QLabel* SlideShowsSearchedCaption;
  QLabel* SlideShowsSearchedLabel;
  QLabel* ObjectsFoundCaption;
  QLabel* ObjectsFoundLabel;
  QLabel* CurrentSlideShowCaption;
  TFileLabel* CurrentSlideShowLabel;
  QProgressBar* Animation;
  TProgressDisplay* ProgressDisplay;

protected:
  void closeEvent(QCloseEvent* event) override;

private:
  void ShowSearchPanel(bool visible);
  void UpdateCounts();
  // Hands the results on and closes the dialog.
  void FinishSearch();
  void FailSearch(const std::string& message);

  TSearchProperties* FSettings;
  TSlideShow* FSlideShow = nullptr;
  TOwnedObject<TProgress> FProgress;
  std::unique_ptr<TSearchRun> FRun;
  bool FCloseRequested = false;
  bool FSearchStarted = false;
};

// The dialog over show with a copy of the program-wide settings set to
// search the given slideshow; the inputs of a search that ran go back into
// the program-wide settings (not the scope).
void SearchSlideShowWithDialog(TSlideShow* show);

// The arguments that make a new instance of the program open fileName
// (absolute, so that no name reads as an option).
std::vector<std::string> NewInstanceArguments(const std::string& fileName);

// Fills the storyboard's search hook; the finalization clears it and stops
// searches that still run.
void InitializeSimpleSearchUnit();
void FinalizeSimpleSearchUnit();
