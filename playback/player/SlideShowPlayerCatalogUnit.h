#pragma once
// The standard player's storyboard: a modal window with a catalog of the
// show's objects and the views of the selected object (metadata, text,
// keywords, where the program has them), from which the user starts the
// show at an object, previews it, sets it as wallpaper, mails it, opens it
// in its program or searches the show.
//
// While it exists it stands in for the main application: views and context
// menus that address the module-wide main-application link reach the form
// (through its TSlideShowPlayerCatalogApplication); the previous link is
// back when the form is gone. Main thread only.

#include "browser/application/MainApplicationLink.h"
#include "browser/application/OldSlideShowMainApplicationInt.h"
#include "framework/InterfaceImp.h"
#include "framework/vcl/OwnedObject.h"

#include <QDialog>
#include <QPointer>

#include <memory>
#include <string>
#include <vector>

class QAction;
class QMenu;
class QMenuBar;
class QStatusBar;
class QToolBar;
class TCatalogView;
class TComponent;
class TSlideShow;
class TSlideShowObject;
class TSlideShowObjectList;
class TSlideShowPlayerCatalogForm;
class TStoryboardThumbnails;
class TView;
class TViewManager;

// Puts an application into the module-wide link for its own life and puts
// back the one it found.
class TMainApplicationLinkScope {
public:
  explicit TMainApplicationLinkScope(IOldSlideShowMainApplication* application);
  ~TMainApplicationLinkScope();
  TMainApplicationLinkScope(const TMainApplicationLinkScope&) = delete;
  TMainApplicationLinkScope& operator=(const TMainApplicationLinkScope&) = delete;
  const IPtr<IOldSlideShowMainApplication>& Saved() const { return FSaved; }

private:
  IPtr<IOldSlideShowMainApplication> FSaved;
};

// The form's answers as the main application. Counted: whoever still holds
// it after the form is gone gets the neutral answers.
class TSlideShowPlayerCatalogApplication : public TInterfaceImp, public IOldSlideShowMainApplication {
  BV_CLASS(TSlideShowPlayerCatalogApplication, TInterfaceImp)
  BV_INTERFACES(TInterfaceImp, IOldSlideShowMainApplication)
public:
  explicit TSlideShowPlayerCatalogApplication(TSlideShowPlayerCatalogForm* form = nullptr) : Form(form) {}

  void ShowFullSize() override;
  void OpenInAssociatedApplication() override;
  void EditPicture() override {}
  void RenameFocusedFile() override {}
  void SetFocusedAsWallpaper() override;
  void SendSelectionByEMail() override;
  TViewManager* GetViewManager() override;
  TComponent* ShowViewOfClass(const TClass* viewPluginClass) override;
  TComponent* ShowViewOfBaseClass(const TClass* baseClass) override;
  void ViewDestroyed(TComponent*) override {}
  std::int32_t OpenSlideShow(const std::string&) override { return 1; }
  std::int32_t ReservedQuery() override { return 1; }
  void SelectObject(TSlideShowObject* obj, bool allViews, bool withChildren) override;
  void SelectObjects(TSlideShowObjectList* list, bool allViews, bool withChildren) override;
  bool IsObjectSelected(TSlideShowObject* obj) override;
  void ScrollToObject(TSlideShowObject* obj, bool allViews) override;
  TSlideShowObject* ScrollToPath(const TPath* path, bool allViews) override;
  void UnselectAll(bool allViews) override;
  void SetFocusedObject(TSlideShowObject* obj, bool allViews) override;
  TSlideShowObject* GetFocusedObject() override;
  TSlideShow* GetSlideShow() override;
  std::int32_t Hook2(std::int32_t) override { return 0; }
  std::int32_t ShowProgramOptions(const TClass*) override { return 0; }
  void AddFiles(TStringList*) override {}
  QMenu* GetObjectsPopupMenu() override;
  IPtr<ISlideShowTreeControl> GetActiveTreeControl() override { return nullptr; }
  // "Keine Hilfe verfügbar".
  void ShowHelp(std::int32_t helpContext, const std::string& keyword, const std::string& helpFile) override;
  void DispatchChanges() override {}
  TFolderSlideShowContextMenuManager* GetFolderContextMenuManager() override { return nullptr; }
  void DeleteSelection() override {}
  void CommandDone() override {}
  // Nothing calls it while the form is open; it does nothing.
  void Hook1() override {}

  // Nil once the form is gone.
  TSlideShowPlayerCatalogForm* Form;
};

class TSlideShowPlayerCatalogForm : public QDialog {
public:
  // Takes the module-wide link until it is destroyed.
  explicit TSlideShowPlayerCatalogForm(QWidget* owner);
  // Frees the views, then puts the previous link back.
  ~TSlideShowPlayerCatalogForm() override;

  // The show to present; set by the opener before showing, not owned.
  TSlideShow* SlideShow = nullptr;
  // The object the user chose to play from; nil until PlayAtAction.
  TSlideShowObject* ChosenObject = nullptr;
  // The active tree view.
  IPtr<ISlideShowTreeControl> TreeControl;
  // Shared with the views; owns nothing.
  TOwnedObject<TSlideShowObjectList> Selection;
  // Set while a view's notice is handled: notices it causes are dropped.
  bool Busy = false;
  bool FirstActivation = true;

  IOldSlideShowMainApplication* MainApplication() const;

  // Hands the view the show and the selection and takes its events.
  virtual void WireView(TComponent* control);
  // The object actions follow the tree view's selection.
  virtual void UpdateActions();
  // The stored layout; errors are ignored.
  virtual void LoadViewLayout();
  // The first activation: the layout, the views wired, the catalog's tree,
  // and the show's thumbnails begin to be made.
  void FormActivate();
  void ViewManagerNeedView(const std::string& className, TView*& view);

  QMenuBar* ActionMainMenuBar1 = nullptr;
  QToolBar* ToolBar1 = nullptr;
  TViewManager* ViewManager = nullptr;
  QStatusBar* StatusBar = nullptr;
  QMenu* ObjectsPopupMenu = nullptr;
  TCatalogView* CatalogView = nullptr;
  QAction* QuitAction = nullptr;
  QAction* PlayAtAction = nullptr;
  QAction* InfoAction = nullptr;
  QAction* PreviewAction = nullptr;
  QAction* WinBackgroundAction = nullptr;
  QAction* SendEMailAction = nullptr;
  QAction* OpenInApplicationAction = nullptr;
  QAction* SearchAction = nullptr;
  QAction* FloatWindowsAction = nullptr;
  QAction* SaveViewAction = nullptr;

protected:
  void showEvent(QShowEvent* event) override;

private:
  void CreateActions();
  void CreateMenus();
  void CreateDesignedViews();
  // The slideshow and tree controls of the manager's views, in list order.
  std::vector<IPtr<ISlideShowControl>> SlideShowControls() const;
  std::vector<IPtr<ISlideShowTreeControl>> TreeControls() const;
  bool IsTreeControl(ISlideShowTreeControl* sender) const;
  // Hands the show's change list to every slideshow control, then clears it.
  void DispatchShowChanges();

  // The views made with the form, until the manager takes them.
  std::vector<QPointer<TView>> FDesignedViews;
  IPtr<TSlideShowPlayerCatalogApplication> FApplication;
  std::unique_ptr<TMainApplicationLinkScope> FLink;
  std::unique_ptr<TStoryboardThumbnails> FThumbnails;
};

// The name of the stored layout (a Qt resource of the program).
extern const char* const PlayerCatalogLayoutResource;

// The storyboard becomes the player windows' chooser (PlayerStoryboardChooser).
void InitializeSlideShowPlayerCatalogUnit();
void FinalizeSlideShowPlayerCatalogUnit();
