/*
 * Walks a slideshow's tree for the multi-file preview. The base class hands items over as plain
 * interfaces; they are queried back to tree items here, and the tree class is asked for the
 * neighbour below FRoot. FFirstItem and FLastItem are the two ends of the page, which the base
 * class moves while it fills the grid, so SetRoot and SetStartItem have to come before the first
 * fill.
 */
#include "views/preview/FileTreePreviewFrameUnit.h"

#include "framework/CustomTree.h"
#include "framework/FileNameInt.h"
#include "slideshow/SlideShowObject.h"

TFileTreePreviewFrame::TFileTreePreviewFrame(QWidget* parent) : TMultiFilePreviewFrame(parent) {}

void TFileTreePreviewFrame::GetFirstItem(IPtr<IInterface>& item) { item = FFirstItem; }

void TFileTreePreviewFrame::GetLastItem(IPtr<IInterface>& item) { item = FLastItem; }

void TFileTreePreviewFrame::SetFirstItem(IInterface* item) { FFirstItem = Query<ITreeItem>(item); }

void TFileTreePreviewFrame::SetLastItem(IInterface* item) { FLastItem = Query<ITreeItem>(item); }

void TFileTreePreviewFrame::GetNextItem(IInterface* item, IPtr<IInterface>& next) {
  const IPtr<ITreeItem> treeItem = Query<ITreeItem>(item);
  // Without an item the walk would start over at the tree's first one.
  next = treeItem ? ClassOf<TTreeImplement>()->GetNextItem(FRoot.get(), treeItem.get(), true) : nullptr;
}

void TFileTreePreviewFrame::GetPreviousItem(IInterface* item, IPtr<IInterface>& previous) {
  const IPtr<ITreeItem> treeItem = Query<ITreeItem>(item);
  previous = treeItem ? ClassOf<TTreeImplement>()->GetPreviousItem(FRoot.get(), treeItem.get()) : nullptr;
}

void TFileTreePreviewFrame::GetItemFileName(IInterface* item, std::string& name) {
  const IPtr<IFilename> file = Query<IFilename>(item);
  // An item without IFilename clears the name, so a caller's old text does not survive.
  name = file ? file->GetFileName() : std::string();
}

void TFileTreePreviewFrame::SetStartItem(TSlideShowObject* obj) {
  FFirstItem = obj;
  FLastItem = obj;
}
