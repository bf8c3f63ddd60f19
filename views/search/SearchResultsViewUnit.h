#pragma once
// "Suchergebnisse": the hits of the last search, grouped under one separator
// entry per searched slideshow, in a slideshow tree.
//
// Results of a file search are a slideshow of their own (copies of the hits,
// each separator keeping the hits' places in their file); results of a
// search in the shown slideshow are a list of separators that refer to that
// slideshow's objects. The view owns what it shows and frees it when new
// results come or it goes. Selecting a hit ("Gehe zu") selects it in every
// tree view of the main application.
//
// Main thread only.

#include "slideshow/ObjectSerials.h"
#include "views/docking/ViewPlugin.h"
#include "views/info/SlideShowControlViewUnit.h"

#include <functional>
#include <string>
#include <vector>

class QAction;
class QToolBar;
class TSeparatorSlideShowObject;
class TSlideShowTree;
class TVirtualTreeColumnSizeManager;

class TSearchResultsView : public TSlideShowControlView {
  BV_CLASS(TSearchResultsView, TSlideShowControlView)
public:
  // Opens wide enough for every column's heading (as far as the screen
  // allows) and ResultsHeight high: the designed size of a view cut them.
  explicit TSearchResultsView(QWidget* parent);
  static constexpr int ResultsHeight = 320;
  // Frees the results it owns.
  ~TSearchResultsView() override;

  static std::string DefaultCaption();

  TSlideShowTree* Tree;
  QToolBar* ToolBar;
  TVirtualTreeColumnSizeManager* ColumnManager;
  QAction* OpenInSlideShowAction;
  QAction* OpenNewSlideShowInstanceAction;
  QAction* GoToAction;
  QAction* SelectResultsAction;

  TSlideShow* GetResultSlideShow() const { return FResultSlideShow; }
  TSlideShowObjectList* GetResultList() const { return FResultList; }
  // True from creation: the view frees the results it is given.
  bool OwnsResults = true;

  // Each does nothing when both the new and the current value are nil;
  // otherwise the current results go, the new ones are shown (a single
  // top-level node expanded) and the actions follow.
  virtual void SetResultSlideShow(TSlideShow* show);
  virtual void SetResultList(TSlideShowObjectList* list);
  // Empties the tree and frees the results the view owns.
  virtual void ClearResults();
  virtual void UpdateActions();
  // The separator above a node (the node's top-level ancestor); nil for a
  // separator itself or no node.
  TSeparatorSlideShowObject* SeparatorOfNode(const QModelIndex& node);
  // The size the constructor gives.
  void FitToColumns();

  virtual void GoToActionExecute();
  virtual void SelectResultsActionExecute();
  virtual void OpenInSlideShowActionExecute();
  virtual void OpenNewSlideShowInstanceActionExecute();
  // Separators cannot stay selected; then the actions follow and "Gehe zu"
  // runs.
  virtual void TreeSelectionChanged();

  // Changed hits are repainted, deleted ones leave the results.
  void ChangesApplied() override;
  void SetSlideShow(TSlideShow* slideShow, TSlideShowObjectList* selection) override;

  // After the view's data, one sub-chunk with the column sizes. A restored
  // set of another column count resets the columns.
  bool SaveToStream(TOrvStream* stream) override;
  bool LoadFromStream(TOrvStream* stream) override;
  virtual void ResetColumnSizes();

  // The slideshow the results of a search in a shown slideshow belong to:
  // the tree shows the results as its objects (so going to a hit works on
  // that slideshow), and the results go when it goes.
  void SetShowSlideShow(TSlideShow* show);

private:
  // Clears results that refer to a slideshow that is gone.
  bool DropDeadResults();

  TSlideShow* FResultSlideShow = nullptr;
  TSlideShowObjectList* FResultList = nullptr;
  TObjectSerial FSearchedSerial = NoObjectSerial;
};

class TSearchResultsViewPlugin : public TViewPlugin {
  BV_CLASS(TSearchResultsViewPlugin, TViewPlugin)
public:
  TSearchResultsViewPlugin() = default;
  static const TViewClass* ViewClass();
  static std::string PluginDescription();
};

// Shows search results: with a result list or at least one hit in the result
// slideshow, the main application's results view (made when missing) takes
// both, and its tree shows showSlideShow when given (so going to a hit works
// on the searched slideshow); the view owns the results then. Otherwise the
// user hears "Die Suche war erfolglos." and the results are freed.
void ShowSearchResults(TSlideShow* resultSlideShow, TSlideShowObjectList* resultList, TSlideShow* showSlideShow);

// Starts a new instance of the program: program, its arguments, its working
// folder. Replaceable for tests; answers whether it started.
using TStartProgramInstance =
    std::function<bool(const std::string& program, const std::vector<std::string>& arguments, const std::string& folder)>;
extern TStartProgramInstance SearchResultsStartInstance;

void InitializeSearchResultsViewUnit();
void FinalizeSearchResultsViewUnit();
