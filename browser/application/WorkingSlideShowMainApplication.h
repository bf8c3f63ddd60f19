#pragma once
// The main application that works with slideshow documents: it opens a
// document (or a file of the older format) as the current slideshow, hands
// the view states stored in it to the view-state manager, and inserts files
// into the slideshow as objects, as one undo step, while the busy window
// counts the progress.
//
// Main thread only.

#include "browser/application/BaseSlideShowMainApplication.h"
#include "framework/vcl/OwnedObject.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QWidget;
class TOrvStreamWinTypes;
class TSlideShow;
class TSlideShowDocumentBase;
class TSlideShowObjectList;
class TStringList;
class TViewStateManager;
struct ISlideShowControl;

class TWorkingSlideShowMainApplication : public TSimpleSlideShowMainApplication {
  BV_CLASS(TWorkingSlideShowMainApplication, TSimpleSlideShowMainApplication)
public:
  explicit TWorkingSlideShowMainApplication(QWidget* mainForm = nullptr);
  ~TWorkingSlideShowMainApplication() override;

  // 0 when a slideshow was read and made current, 2 when not (the current
  // one stays, and nothing is shown).
  std::int32_t OpenSlideShow(const std::string& fileName) override;
  // Inserts the objects made for files (sorted by the main settings' file
  // order first) into list at index (-1: append), each file's objects as one
  // block; one undo step.
  void InsertFiles(ISlideShowControl* sender, TStringList* files, TSlideShowObjectList* list,
                   std::int32_t index) override;
  // The same right after the focused object (afterFocused and an object of
  // the slideshow has the focus) or at the end of the slideshow's top list;
  // the files sorted by sortKind first.
  virtual void InsertFilesAt(TStringList* files, bool afterFocused, std::uint8_t sortKind);
  // The full-size view of the focused object.
  void ShowFullSize() override;
  TViewStateManager* GetViewStateManager() const { return FViewStateManager.get(); }

  // The reader's handler for the chunks of a document's extra-data block:
  // view states go to the view-state manager, anything else to the stream's
  // unknown-chunk event. Each chunk is read only within its bounds and left
  // at its end.
  void ReadExtraChunks(TOrvStreamWinTypes* stream);

protected:
  // Hands the states the view-state manager read to the views.
  virtual void ApplyViewStates();
  // The objects for one file (nil: none).
  virtual TOwnedObject<TSlideShowObjectList> CreateFileObjects(const std::string& fileName);

private:
  // Inserts the objects of each file into list from index on (-1: append),
  // counting the progress; records the changes and the undo step's objects.
  // inserted counts the objects that went in, also when it raises.
  void InsertFileObjects(TStringList* files, TSlideShowObjectList* list, std::int32_t index, int& inserted);
  // Ends the insertion's undo step; cancels it when nothing went in.
  static void EndInsertStep(TSlideShowDocumentBase* document, int inserted);
  // Makes show current under fileName, unmodified.
  void TakeOpenedSlideShow(TOwnedObject<TSlideShow> show, const std::string& fileName);

  std::unique_ptr<TViewStateManager> FViewStateManager;
};

// Reads a slideshow file as OpenSlideShow does: a document of today's format,
// else, through the opener's import, one of the older format. flags are the
// document reader's (rsComplete and the others). Nil when neither reads; the
// name is not set. onExtraData reads the chunks of the extra-data block.
TOwnedObject<TSlideShow> ReadSlideShowFile(const std::string& fileName, std::int32_t& flags,
                                           const std::function<void(TOrvStreamWinTypes*)>& onExtraData = {});
// What OpenSlideShow tells after a document read with these flags: the
// warning for a newer version's document and the question about objects left
// out. Nothing for an imported file.
void ShowSlideShowReadNotices(const std::string& fileName, std::int32_t flags);

// The modal busy window (the interface factory's IWorkProgress); each does
// nothing when there is none.
void ShowWorkProgress(const std::string& text);
void SetWorkProgressText(const std::string& text);
void HideWorkProgress();

// The address of the maker's page about the full slideshow product, with the
// query keys moreobjects, app, version and lang, in this order; "" without
// application information.
std::string MoreObjectsPageUrl();

// Fills the opener's hook for files of the older slideshow format with the
// import (when no other hook is set) and takes it out again.
void InitializeWorkingSlideShowMainApplication();
void FinalizeWorkingSlideShowMainApplication();
