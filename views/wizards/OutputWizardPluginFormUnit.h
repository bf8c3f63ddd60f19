#pragma once
// The output wizard "Ausgabe-Assistent": every registered output-wizard entry
// as a tile of a catalog tree, grouped by category, in a hierarchy of
// folders. Opening a folder shows its entries, "..." goes one level up,
// opening a runnable entry runs it. Made for one showing: the entries it
// gathered, the folder history and the tiles are released with it, so a
// plug-in library's entries never outlive their library.

#include "framework/OutputWizardPluginInt.h"
#include "framework/vcl/InterfaceList.h"
#include "pictures/OutputWizardPluginImp.h"

#include <QDialog>

#include <functional>

class QLabel;
class QPushButton;
class TCatalogTree;
class TSlideShow;
class TWizardCatalogNode;

// The mark of the level-up entry "...".
struct ILevelUpFolderOutputWizardPlugin : IInterface {
  BV_GUID(ILevelUpFolderOutputWizardPlugin, "{89AC57AA-00C6-4E52-99A9-403BEFBE73FA}")
};

// Never registered: the dialog makes one for every folder level below the top.
class TLevelUpFolderOutputWizardPlugin : public TFolderOutputWizardPluginImp, public ILevelUpFolderOutputWizardPlugin {
  BV_CLASS(TLevelUpFolderOutputWizardPlugin, TFolderOutputWizardPluginImp)
  BV_INTERFACES(TFolderOutputWizardPluginImp, ILevelUpFolderOutputWizardPlugin)
public:
  std::string GetName() override { return "..."; }
  TGUID GetFolderID() override { return IIDOf<ILevelUpFolderOutputWizardPlugin>(); }
};

// What a tile holds: its entry and its icon, taken once when the tile was made.
class TOutputWizardTileData : public TObject {
  BV_CLASS(TOutputWizardTileData, TObject)
public:
  IPtr<IOutputWizardPlugin> Entry;
  IPtr<IBitmap32> Icon;
};

class TSelectPluginForm : public QDialog {
public:
  explicit TSelectPluginForm(QWidget* owner = nullptr);
  ~TSelectPluginForm() override;

  // Gathers the entries, shows the top level and the dialog modally; True
  // when it closed with OK.
  bool Execute();

  // Every registered entry, a new instance each, without the folders that
  // no entry lists.
  virtual void GatherEntries();
  // The entries listing the folder; at the top level (GUID_NULL) also those listing none.
  virtual IPtr<IInterfaceList> GetFolderEntries(const TGUID& folder);
  virtual void ShowFolder(const TGUID& folder);
  // The "&Öffnen" button and a double click on a tile. A runnable entry runs
  // with the dialog hidden; when it does not succeed the dialog shows again
  // at the same folder (inside Execute, modal again).
  void OpenFocused();

  // The slideshow a runnable entry that needs one runs on (the main
  // application's current one); nil counts as empty.
  std::function<TSlideShow*()> CurrentSlideShow;

  TCatalogTree* PluginsCatalogTree = nullptr;
  QLabel* LogoImage = nullptr;
  QLabel* CaptionLabel = nullptr;
  QPushButton* CancelButton = nullptr;
  QPushButton* OpenButton = nullptr;

  IInterfaceList* Entries() const { return FEntries.get(); }
  IInterfaceList* FolderHistory() const { return FFolderHistory.get(); }

protected:
  void customEvent(QEvent* event) override;

private:
  // Runs the entry, reporting an exception; True when it succeeded.
  bool RunEntry(IRunnableOutputWizardPlugin* runnable);
  void LoadLogo();
  bool IsHiddenDemo(IOutputWizardPlugin* entry);
  void DrawTileThumbnail(QPainter& painter, TWizardCatalogNode* node, const QRect& rect, int row, int column);
  void DrawTileText(QPainter& painter, TWizardCatalogNode* node, const QRect& rect, int row, int column,
                    std::uint32_t flags);

  IPtr<IInterfaceList> FEntries;
  IPtr<IInterfaceList> FFolderHistory;
  // Inside Execute's modal loop: hiding the dialog would end the loop, so an
  // entry to run ends it on purpose and Execute runs the entry.
  bool FInModalLoop = false;
  IPtr<IRunnableOutputWizardPlugin> FEntryToRun;
};
