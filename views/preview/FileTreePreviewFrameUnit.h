#pragma once
// The multi-file preview over a slideshow's tree: the items are the
// slideshow's objects in tree order, children included.

#include "framework/CustomTreeInt.h"
#include "views/preview/MultiFilePreviewFrameUnit.h"

class TSlideShowObject;

class TFileTreePreviewFrame : public TMultiFilePreviewFrame {
  BV_CLASS(TFileTreePreviewFrame, TMultiFilePreviewFrame)
public:
  explicit TFileTreePreviewFrame(QWidget* parent = nullptr);

  void GetFirstItem(IPtr<IInterface>& item) override;
  void GetLastItem(IPtr<IInterface>& item) override;
  void SetFirstItem(IInterface* item) override;
  void SetLastItem(IInterface* item) override;
  void GetNextItem(IInterface* item, IPtr<IInterface>& next) override;
  void GetPreviousItem(IInterface* item, IPtr<IInterface>& previous) override;
  // The object's file; empty for an object without one.
  void GetItemFileName(IInterface* item, std::string& name) override;

  void SetRoot(ITree* root) { FRoot = root; }
  // The object becomes first and last item.
  void SetStartItem(TSlideShowObject* obj);

private:
  IPtr<ITree> FRoot;
  IPtr<ITreeItem> FFirstItem;
  IPtr<ITreeItem> FLastItem;
};
