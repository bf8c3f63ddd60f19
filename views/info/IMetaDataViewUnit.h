#pragma once
// "Meta-Daten": the metadata of the first selected object as a tree, one
// node per tag list with its tags (name and value) below it.
//
// The lists the user opened stay open from object to object: the view keeps
// the names of the expanded lists, and a view layout stores them with the
// tree's column sizes after the view's own data.
//
// Main thread only.

#include "framework/vcl/StringList.h"
#include "views/docking/ViewPlugin.h"
#include "views/info/SlideShowObjectPropertyInterfaceBaseUnit.h"

#include <string>

class QAction;
class QStandardItemModel;
class QToolBar;
class QTreeView;
class TVirtualTreeColumnSizeManager;

class TIMetaDataView : public TSlideShowObjectPropertyInterfaceBase {
  BV_CLASS(TIMetaDataView, TSlideShowObjectPropertyInterfaceBase)
public:
  // Column 0's width after construction.
  static constexpr int NameColumnWidth = 120;

  explicit TIMetaDataView(QWidget* parent);

  static std::string DefaultCaption();

  QToolBar* ToolBar;
  QAction* ToolButtonReload;
  QTreeView* MetaDataTree;
  QStandardItemModel* MetaDataModel;
  TVirtualTreeColumnSizeManager* ColumnManager;

  // The names of the expanded tag lists.
  TStringList& ExpandedNames() { return FExpandedNames; }

  bool IsNotSupported(std::string& reason) override;
  // Loads the metadata when the object has none yet and shows its lists.
  void ShowSelection() override;
  // After the view's data: the expanded names (one string of lines), then one
  // sub-chunk with the column sizes. A layout written before the view had
  // them ends after the view's data and keeps what the view has.
  bool SaveToStream(TOrvStream* stream) override;
  bool LoadFromStream(TOrvStream* stream) override;

  // Column 0 keeps its width, column 1 takes the rest.
  virtual void ResetColumnSizes();
  // Loads the metadata again from the file, then shows it.
  virtual void ToolButtonReloadClick();

  // Wide enough for the name column to hold the widest names the tree
  // shows; the same with an object shown or none.
  QSize sizeHint() const override;

  // Widens the name column to the longest name shown, at most to half the
  // tree's width; it never narrows (a width the user chose stays).
  void FitNameColumn();

private:
  void TreeExpanded(const QModelIndex& index, bool expanded);

  TStringList FExpandedNames;
  // The name column's width for the widest names, measured once.
  mutable int FWidestName = 0;
};

class TIMetaDataViewPlugin : public TViewPlugin {
  BV_CLASS(TIMetaDataViewPlugin, TViewPlugin)
public:
  TIMetaDataViewPlugin() = default;
  static const TViewClass* ViewClass();
  static std::string PluginDescription();
};

void InitializeIMetaDataViewUnit();
void FinalizeIMetaDataViewUnit();
