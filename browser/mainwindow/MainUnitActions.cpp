// The main window's actions, menus, tool bar and object menu, and the
// commands behind them.
#include "browser/mainwindow/MainUnit.h"

#include "browser/mainwindow/ActionBandPluginManager.h"
#include "browser/mainwindow/ShellFileOperations.h"
#include "browser/scan/BrowserThread.h"
#include "browser/scan/RegisterBrowserSlideShowObjects.h"
#include "framework/DontShowAgainDialogInt.h"
#include "framework/FileNameInt.h"
#include "framework/FilenameTools.h"
#include "framework/FolderManagerInt.h"
#include "framework/InterfaceFactoryInt.h"
#include "framework/InterfaceFactoryTools.h"
#include "framework/Localizer.h"
#include "framework/ui/MessageBoxes.h"
#include "framework/vcl/Font.h"
#include "framework/vcl/InterfaceList.h"
#include "playback/player/BrowserSlideShowPlayer.h"
#include "slideshow/PicSlideShowObject.h"
#include "slideshow/PicTextSoundCompositeSlideShowObject.h"
#include "slideshow/SlideShow.h"
#include "slideshow/SlideShowLogoProperties.h"
#include "slideshow/SlideShowObjectList.h"
#include "slideshow/SlideShowProperties.h"
#include "slideshow/StandardSlideShowPlayerProperties.h"
#include "views/MainApplicationInterfaces.h"
#include "views/docking/ViewManager.h"
#include "views/info/ExplorerViewUnit.h"
#include "views/info/SlideShowControlInterfaces.h"
#include "views/settings/MontraProperties.h"
#include "views/settings/RecentDirProperties.h"
#include "views/update/MenuItemPlugin.h"
#include "views/update/TranslateableShortcuts.h"
#include "views/widgets/ActionFix.h"
#include "views/widgets/VETDirectoryBox.h"
#include "views/wizards/OutputWizardPluginFormUnit.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QToolBar>

#include <set>

namespace {

// The first string of each constant is the key and the second the German text. The category
// strings are not shown in a menu; CreateActions loads them and hangs them on the actions as the
// "Category" property, which groups the actions by topic.
constexpr TResourceString SCategoryObject{"MainUnit.SCategoryObject", "Objekt"};
constexpr TResourceString SCategorySort{"MainUnit.SCategorySort", "Sortierung ..."};
constexpr TResourceString SCategoryOptions{"MainUnit.SCategoryOptions", "Optionen"};
constexpr TResourceString SCategoryView{"MainUnit.SCategoryView", "Ansicht"};
constexpr TResourceString SCategoryHelp{"MainUnit.SCategoryHelp", "Hilfe"};
constexpr TResourceString SCategoryFile{"MainUnit.SCategoryFile", "Datei"};
constexpr TResourceString SCategoryParentMenu{"MainUnit.SCategoryParentMenu", "ParentMenu"};
constexpr TResourceString SDeleteThumbsQuestion{"MainUnit.SDeleteThumbsQuestion",
                                                "Wollen Sie alle angelegten Thumbnail-Cache-Dateien löschen?"};
constexpr TResourceString SRecursiveScanWarning{
    "MainUnit.SRecursiveScanWarning",
    "Die Zweigansicht durchsucht alle Unterordner des gewählten Verzeichnisses. Dies könnte je nach Anzahl der "
    "Dateien rechenintensiv sein."};
constexpr TResourceString SCategoryPlugins{"MainUnit.SCategoryPlugins", "Plugins"};

// One row describes one action, and CreateActions turns the rows into QAction objects in table
// order. A new command needs a row here, a field filled in CreateActions and a connection there.
// Without the connection the entry shows up but does nothing.
struct TActionRow {
  // Becomes the action's object name, the key by which FindAction finds it. It has to match the
  // string used in CreateActions letter by letter, and it is never translated.
  const char* Name;
  // A pointer, so that a row can go without a category; Action7 and DummyWizardAction do, and they
  // get no "Category" property at all.
  const TResourceString* Category;  // nil: none
  TResourceString Caption;
  TResourceString Hint;  // Key nil: none
  // An empty string means no shortcut. Null is not allowed, because CreateActions looks at the
  // first character without testing the pointer.
  const char* Shortcut;
  // Checkable actions carry a state that their handlers read back with isChecked(), as the
  // recursive scan and folder watch commands do.
  bool Checkable;
};

// The window's actions; a caption carries the "&" of its menu entry.
const TActionRow ActionRows[] = {
    {"PlayAction", &SCategoryObject, {"MainUnit.SPlayAction", "Abspielen"},
     {"MainUnit.SPlayActionHint", "Abspielen"}, "F9", false},
    {"PlayAtAction", &SCategoryObject, {"MainUnit.SPlayAtAction", "Abspielen2"},
     {"MainUnit.SPlayAtActionHint", "Ab dem gewählten Objekt abspielen"}, "", false},
    {"Action1", &SCategoryObject, {"MainUnit.SWallpaperAction", "Als Hintergrundbild verwenden"},
     {"MainUnit.SWallpaperActionHint", "Aktuelles Bild als Hintergrundbild des Desktops verwenden"}, "", false},
    {"Action2", &SCategoryObject, {"MainUnit.SRenameAction", "Umbenennen ..."},
     {"MainUnit.SRenameActionHint", "Benennt die zum aktuellen Objekt gehörige Datei um (z.B. Bild)"}, "F2", false},
    {"Action3", &SCategoryObject, {"MainUnit.SFullSizeAction", "Originalansicht ..."},
     {"MainUnit.SFullSizeActionHint", "Originalansicht des Objekts"}, "", false},
    {"Action4", &SCategoryObject, {"MainUnit.SOpenInAppAction", "Datei in Anwendung öffnen"},
     {"MainUnit.SOpenInAppActionHint", "Ausgewählte Objekte in zugehöriger Anwendung öffnen"}, "", false},
    {"Action5", &SCategoryObject, {"MainUnit.SEMailAction", "Als E-Mail versenden"},
     {"MainUnit.SEMailActionHint", "Ausgewählte Objekte per E-Mail versenden"}, "", false},
    {"DeleteFileAction", &SCategoryObject, {"MainUnit.SDeleteFileAction", "Datei löschen"},
     {"MainUnit.SDeleteFileActionHint", "Ausgewählte Datei(en) löschen"}, "", false},
    {"CopyToAction", &SCategoryObject, {"MainUnit.SCopyToAction", "Kopieren nach ..."}, {}, "", false},
    {"CutToAction", &SCategoryObject, {"MainUnit.SCutToAction", "Verschieben nach ..."}, {}, "", false},
    {"ActionSelectAll", &SCategoryObject, {"MainUnit.SSelectAllAction", "Alle Markieren"}, {}, "Ctrl+A", false},
    {"RecursiveScanAction", &SCategoryObject, {"MainUnit.SRecursiveScanAction", "Zweigansicht"},
     {"MainUnit.SRecursiveScanActionHint", "Zweigansicht (Zeigt auch alle Multimedia-Inhalte in Unterordnern an)"},
     "", true},
    {"ShowFoldersAction", &SCategoryObject, {"MainUnit.SShowFoldersAction", "Ordner anzeigen"},
     {"MainUnit.SShowFoldersActionHint", "Ordner anzeigen"}, "", true},
    {"BackAction", &SCategoryObject, {"MainUnit.SBackAction", "Zurück"}, {"MainUnit.SBackActionHint", "Zurück"},
     "Alt+Left", false},
    {"ForwardAction", &SCategoryObject, {"MainUnit.SForwardAction", "Vor"},
     {"MainUnit.SForwardActionHint", "Vorwärts"},
     "Alt+Right", false},
    {"Action8", &SCategoryObject, {"MainUnit.SAction8", "Action8"}, {}, "", false},
    {"SortNameActionUp", &SCategorySort, {"MainUnit.SSortNameUp", "Name - aufsteigend"}, {}, "", true},
    {"SortNameActionDown", &SCategorySort, {"MainUnit.SSortNameDown", "Name - absteigend"}, {}, "", true},
    {"SortDateActionUp", &SCategorySort, {"MainUnit.SSortDateUp", "Datum - aufsteigend"}, {}, "", true},
    {"SortDateActionDown", &SCategorySort, {"MainUnit.SSortDateDown", "Datum - absteigend"}, {}, "", true},
    {"SortExifActionUp", &SCategorySort, {"MainUnit.SSortExifUp", "Aufnahmedatum (EXIF) - aufsteigend"}, {}, "", true},
    {"SortExifActionDown", &SCategorySort, {"MainUnit.SSortExifDown", "Aufnahmedatum (EXIF) - absteigend"}, {}, "",
     true},
    {"SortExtActionUp", &SCategorySort, {"MainUnit.SSortExtUp", "Typ - aufsteigend"}, {}, "", true},
    {"SortExtActionDown", &SCategorySort, {"MainUnit.SSortExtDown", "Typ - absteigend"}, {}, "", true},
    {"RefreshAction", &SCategoryOptions, {"MainUnit.SRefreshAction", "&Aktualisieren"}, {}, "F5", false},
    {"FolderWatchAction", &SCategoryOptions, {"MainUnit.SFolderWatchAction", "&Verzeichnisüberwachung"}, {}, "", true},
    {"ProgrammOptionenAction", &SCategoryOptions, {"MainUnit.SProgramOptionsAction", "&Programm-Einstellungen"}, {}, "",
     false},
    {"DeleteThumbsAction", &SCategoryOptions, {"MainUnit.SDeleteThumbsAction", "&Thumbnail-Dateien löschen"}, {}, "",
     false},
    {"SaveViewAction", &SCategoryView, {"MainUnit.SSaveViewAction", "&Ansicht speichern"}, {}, "", false},
    {"SaveViewAsAction", &SCategoryView, {"MainUnit.SSaveViewAsAction", "A&nsicht speichern unter ..."}, {}, "", false},
    {"LoadViewAction", &SCategoryView, {"MainUnit.SLoadViewAction", "An&sicht laden ..."}, {}, "", false},
    {"EditUserViewsAction", &SCategoryView, {"MainUnit.SEditUserViewsAction", "Ans&ichten verwalten ..."}, {}, "",
     false},
    {"FixedGUIAction", &SCategoryView, {"MainUnit.SFixedGUIAction", "&Oberfläche fixieren"}, {}, "", true},
    {"Action7", nullptr, {"MainUnit.SWizardAction", "&Ausgabe-Assistent"},
     {"MainUnit.SWizardActionHint", "Ausgabe-Assistent"},
     "", false},
    {"DummyWizardAction", nullptr, {"MainUnit.SDummyWizardAction", "&Plugins..."}, {}, "", false},
    {"HelpContentAction", &SCategoryHelp, {"MainUnit.SHelpContentAction", "Hil&fe"}, {}, "F1", false},
    {"Action6", &SCategoryHelp, {"MainUnit.SAboutAction", "&Info über ..."}, {}, "", false},
    {"CloseAction", &SCategoryFile, {"MainUnit.SCloseAction", "&Beenden"}, {}, "", false},
    {"FileMenuAction", &SCategoryParentMenu, {"MainUnit.SFileMenu", "&Datei"}, {}, "", false},
    {"OptionsAction", &SCategoryParentMenu, {"MainUnit.SOptionsMenu", "&Optionen"}, {}, "", false},
    {"ViewMenuAction", &SCategoryParentMenu, {"MainUnit.SViewMenu", "&Ansicht"}, {}, "", false},
    {"ControlsMenuAction", &SCategoryParentMenu, {"MainUnit.SControlsMenu", "S&teuerelemente"}, {}, "", false},
    {"SortMenuAction", &SCategoryParentMenu, {"MainUnit.SSortMenu", "&Sortieren ..."}, {}, "", false},
    {"HelpMenuAction", &SCategoryParentMenu, {"MainUnit.SHelpMenu", "&Hilfe"}, {}, "", false},
    {"WizardsMenuAction", &SCategoryParentMenu, {"MainUnit.SWizardsMenu", "P&lugins"}, {}, "", false},
};

// Where plug-ins put their entries; each anchor's caption is its name
// (one has a caption of its own).
const char* const AnchorNames[] = {
    "FirstAnchor", "FileAnchor", "FileOpenAnchor", "FileSaveAnchor", "FileNewAnchor", "FileExitAnchor", "EditAnchor",
    "EditUndoAnchor", "EditEditAnchor", "ObjectAnchor", "ObjectEditAnchor", "ObjectAfterDefaultEditAnchor",
    "SlideShowAnchor", "SlideShowAddFilesAnchor", "SlideShowAddTypeAnchor", "SlideShowAddDirAnchor",
    "SlideShowAddAnchor", "SlideShowSlideShowOptionsAnchor", "SlideShowPlayAnchor", "SlideShowBackgroundMusicAnchor",
    "SlideShowStatisticAnchor", "OptionsAnchor", "OptionsPrefsAnchor", "OptionsCustomizeMenuAnchor", "WizardsAnchor",
    "WizardsWizardAnchor", "ViewsStandardViewsAnchor", "ViewsAnchor", "ViewsUserViewsAnchor", "ViewsLoadViewAnchor",
    "ViewsSaveViewAnchor", "ViewsSaveViewAsAnchor", "ViewControlsAnchor", "HelpAnchor", "HelpHelpAnchor",
    "HelpInfoAnchor", "HelpAfterHelpAnchor", "HelpUpdateAnchor", "SearchAnchor", "FileImportAnchor"};

// Asks the object for IFilename instead of casting to a class, so it works for whatever kind of
// object offers a file. One without the interface gives an empty string, which CopyOrMoveSelection
// takes as "has no file".
std::string FileNameOf(TSlideShowObject* obj) {
  IPtr<IFilename> file = Query<IFilename>(static_cast<ISlideShowObject*>(obj));
  return file ? file->GetFileName() : std::string();
}

}  // namespace

// The form gets a function rather than a pointer to the show, so it sees the show that is current
// when it asks, or null without a browser application. Capturing this is sound because the form is
// a local that ends before the method returns.
void TMainForm::OutputWizardActionExecute() {
  TSelectPluginForm form(this);
  form.CurrentSlideShow = [this]() -> TSlideShow* {
    return BrowserApplication ? BrowserApplication->GetSlideShow() : nullptr;
  };
  form.Execute();
}

// The window is the action's parent and deletes it. Appending to ActionList makes the action
// visible to FindAction and to the loops over that list, so the moment of the call matters: the
// anchors are made after the shortcut and FollowCommand loops of CreateActions and are not touched
// by them.
QAction* TMainForm::MakeAction(const char* name) {
  auto* action = new QAction(this);
  action->setObjectName(name);
  ActionList.append(action);
  return action;
}

// A linear search by exact, case-sensitive object name. The first match wins when a name occurs
// twice, and an unknown name gives null, so callers that pass a literal rely on it being in one of
// the tables above.
QAction* TMainForm::FindAction(const QString& name) const {
  for (QAction* action : ActionList)
    if (action->objectName() == name) return action;
  return nullptr;
}

// Builds the actions from the table, fills the fields, wires the commands and finally makes the
// plug-in anchors and their manager. It has to run before CreateMenus, CreateToolBar and
// CreatePopupMenu, which use the fields, the anchors and ActionBandPluginManager without testing
// them.
void TMainForm::CreateActions() {
  for (const TActionRow& row : ActionRows) {
    QAction* action = MakeAction(row.Name);
    action->setText(QString::fromStdString(LoadResString(row.Caption)));
    // A row without a hint sets neither text. Qt then derives the tool tip from the caption, while
    // the status tip stays empty.
    if (row.Hint.Key) {
      action->setToolTip(QString::fromStdString(LoadResString(row.Hint)));
      action->setStatusTip(action->toolTip());
    }
    if (row.Category) action->setProperty("Category", QString::fromStdString(LoadResString(*row.Category)));
    if (*row.Shortcut) action->setShortcut(QKeySequence(QString::fromLatin1(row.Shortcut)));
    action->setCheckable(row.Checkable);
  }
  // The fields are filled by name, not by position, so rows can change places in the table. A
  // misspelt name would leave its field null, and the code below uses the fields untested.
  const auto named = [this](const char* name) { return FindAction(QString::fromLatin1(name)); };
  PlayAction = named("PlayAction");
  PlayAtAction = named("PlayAtAction");
  Action1 = named("Action1");
  Action2 = named("Action2");
  Action3 = named("Action3");
  Action4 = named("Action4");
  Action5 = named("Action5");
  DeleteFileAction = named("DeleteFileAction");
  CopyToAction = named("CopyToAction");
  CutToAction = named("CutToAction");
  ActionSelectAll = named("ActionSelectAll");
  RecursiveScanAction = named("RecursiveScanAction");
  ShowFoldersAction = named("ShowFoldersAction");
  BackAction = named("BackAction");
  ForwardAction = named("ForwardAction");
  Action8 = named("Action8");
  RefreshAction = named("RefreshAction");
  FolderWatchAction = named("FolderWatchAction");
  ProgrammOptionenAction = named("ProgrammOptionenAction");
  DeleteThumbsAction = named("DeleteThumbsAction");
  SaveViewAction = named("SaveViewAction");
  SaveViewAsAction = named("SaveViewAsAction");
  LoadViewAction = named("LoadViewAction");
  EditUserViewsAction = named("EditUserViewsAction");
  FixedGUIAction = named("FixedGUIAction");
  Action7 = named("Action7");
  DummyWizardAction = named("DummyWizardAction");
  HelpContentAction = named("HelpContentAction");
  Action6 = named("Action6");
  CloseAction = named("CloseAction");
  FileMenuAction = named("FileMenuAction");
  OptionsAction = named("OptionsAction");
  ViewMenuAction = named("ViewMenuAction");
  ControlsMenuAction = named("ControlsMenuAction");
  SortMenuAction = named("SortMenuAction");
  HelpMenuAction = named("HelpMenuAction");
  WizardsMenuAction = named("WizardsMenuAction");
  // The position in this array is the sort mode: an even number sorts upwards and the following
  // odd one downwards, so 2 is date ascending and 3 date descending. The same number goes to
  // SortBy, into the settings and to CompareForBrowser, so the order must not change here alone.
  const char* const sortNames[8] = {"SortNameActionUp", "SortNameActionDown", "SortDateActionUp",
                                    "SortDateActionDown", "SortExifActionUp",   "SortExifActionDown",
                                    "SortExtActionUp",  "SortExtActionDown"};
  // A QActionGroup is exclusive by default: ticking one sort action takes the tick from the one
  // before, so exactly one order is marked once a first one has been set.
  SortGroup = new QActionGroup(this);
  for (int mode = 0; mode < 8; ++mode) {
    SortActions[mode] = named(sortNames[mode]);
    SortGroup->addAction(SortActions[mode]);
    // The mode is captured by value, since the loop variable is gone when the user clicks. The
    // connection is to triggered, which setChecked does not emit, so SortBy can set the tick
    // itself without being called again.
    QObject::connect(SortActions[mode], &QAction::triggered, this, [this, mode] { SortBy(mode); });
  }
  // The tick starts on. As setChecked does not emit triggered, this line alone runs no
  // FolderWatchActionExecute and writes nothing to the settings.
  FolderWatchAction->setChecked(true);
  // A shortcut works only for an action some shown widget holds; the window
  // holds them all, so that a key such as Ctrl+A, whose action sits in no bar,
  // works wherever its entries are.
  for (QAction* action : ActionList)
    if (!action->shortcut().isEmpty()) addAction(action);

  // Icons of the desktop's style for the tool bar.
  QStyle* style = QApplication::style();
  PlayAction->setIcon(style->standardIcon(QStyle::SP_MediaPlay));
  PlayAtAction->setIcon(style->standardIcon(QStyle::SP_MediaSeekForward));
  DeleteFileAction->setIcon(style->standardIcon(QStyle::SP_TrashIcon));
  BackAction->setIcon(style->standardIcon(QStyle::SP_ArrowBack));
  ForwardAction->setIcon(style->standardIcon(QStyle::SP_ArrowForward));
  ShowFoldersAction->setIcon(style->standardIcon(QStyle::SP_DirIcon));
  RecursiveScanAction->setIcon(style->standardIcon(QStyle::SP_FileDialogDetailedView));
  RefreshAction->setIcon(style->standardIcon(QStyle::SP_BrowserReload));
  Action1->setIcon(style->standardIcon(QStyle::SP_DesktopIcon));
  Action2->setIcon(style->standardIcon(QStyle::SP_FileIcon));
  Action3->setIcon(style->standardIcon(QStyle::SP_TitleBarMaxButton));
  Action4->setIcon(style->standardIcon(QStyle::SP_DialogOpenButton));
  Action5->setIcon(style->standardIcon(QStyle::SP_DriveNetIcon));
  Action7->setIcon(style->standardIcon(QStyle::SP_DialogApplyButton));

  // Qt flips a checkable action before it emits triggered, so the handlers for such actions read
  // the new state with isChecked(). Many of the lambdas test BrowserApplication on each call,
  // because the actions exist independently of it and can be triggered while it is null.
  QObject::connect(PlayAction, &QAction::triggered, this, [this] { Play(false); });
  QObject::connect(PlayAtAction, &QAction::triggered, this, [this] { Play(true); });
  QObject::connect(DeleteFileAction, &QAction::triggered, this, [this] {
    if (BrowserApplication) BrowserApplication->DeleteSelectedFiles();
  });
  QObject::connect(CopyToAction, &QAction::triggered, this, [this] { CopyOrMoveSelection(false); });
  QObject::connect(CutToAction, &QAction::triggered, this, [this] { CopyOrMoveSelection(true); });
  QObject::connect(ProgrammOptionenAction, &QAction::triggered, this, [this] {
    if (BrowserApplication) BrowserApplication->ShowProgramOptions(nullptr);
  });
  QObject::connect(ActionSelectAll, &QAction::triggered, this, [this] {
    if (BrowserApplication) BrowserApplication->SelectAllObjects();
  });
  QObject::connect(RecursiveScanAction, &QAction::triggered, this, [this] { RecursiveScanActionExecute(); });
  QObject::connect(ShowFoldersAction, &QAction::triggered, this, [this] { ShowFoldersActionExecute(); });
  QObject::connect(BackAction, &QAction::triggered, this, [this] { BackActionExecute(); });
  QObject::connect(ForwardAction, &QAction::triggered, this, [this] { ForwardActionExecute(); });
  QObject::connect(RefreshAction, &QAction::triggered, this, [this] { RefreshActionExecute(); });
  QObject::connect(FolderWatchAction, &QAction::triggered, this, [this] { FolderWatchActionExecute(); });
  QObject::connect(DeleteThumbsAction, &QAction::triggered, this, [this] { DeleteThumbsActionExecute(); });
  QObject::connect(SaveViewAction, &QAction::triggered, this, [this] { SaveViewActionExecute(); });
  QObject::connect(SaveViewAsAction, &QAction::triggered, this, [this] { SaveViewAsActionExecute(); });
  QObject::connect(LoadViewAction, &QAction::triggered, this, [this] { LoadViewActionExecute(); });
  QObject::connect(EditUserViewsAction, &QAction::triggered, this, [this] { EditUserViewsActionExecute(); });
  QObject::connect(FixedGUIAction, &QAction::triggered, this, [this] { FixedGUIActionExecute(); });
  // The about dialog is looked up by interface, so this window needs no knowledge of the class
  // behind it. If none can be created, the command quietly does nothing.
  QObject::connect(Action6, &QAction::triggered, this, [] {
    if (IPtr<IMainInfoDialog> about = TryCreateInterface<IMainInfoDialog>()) about->Execute();
  });
  QObject::connect(Action7, &QAction::triggered, this, [this] { OutputWizardActionExecute(); });
  QObject::connect(HelpContentAction, &QAction::triggered, this, [this] { ShowHelp(0, std::string(), std::string()); });
  QObject::connect(Action1, &QAction::triggered, this, [this] {
    if (BrowserApplication) BrowserApplication->SetFocusedAsWallpaper();
  });
  QObject::connect(Action2, &QAction::triggered, this, [this] {
    if (BrowserApplication) BrowserApplication->RenameFocusedFile();
  });
  QObject::connect(Action3, &QAction::triggered, this, [this] {
    if (BrowserApplication) BrowserApplication->ShowFullSize();
  });
  QObject::connect(Action4, &QAction::triggered, this, [this] {
    if (BrowserApplication) BrowserApplication->OpenInAssociatedApplication();
  });
  QObject::connect(Action5, &QAction::triggered, this, [this] {
    if (BrowserApplication) BrowserApplication->SendSelectionByEMail();
  });
  // Goes through QWidget::close(), so the window receives a close event as it does from the title
  // bar button, and whatever handles that event applies to both ways.
  QObject::connect(CloseAction, &QAction::triggered, this, [this] { close(); });
  // Runs over the table's actions only, as ActionList holds nothing else yet. Plug-in actions are
  // passed to FollowCommand where they are made, in CreateMenuItemPluginActions.
  for (QAction* action : ActionList) FollowCommand(action);

  // The anchors: invisible actions plug-ins place their entries after.
  QList<QAction*> anchors;
  // Anchors are ordinary actions, so they can sit in any menu or bar between the real entries.
  // Each gets its name as object name, which is the string a plug-in gives to say where it wants
  // to go.
  for (const char* name : AnchorNames) {
    QAction* anchor = MakeAction(name);
    // The string_view makes the comparison look at the characters; comparing two char pointers
    // would compare addresses. Only the caption differs for this anchor, its object name stays as
    // listed, so a search by name is not affected.
    anchor->setText(QString::fromLatin1(std::string_view(name) == "OptionsCustomizeMenuAnchor"
                                            ? "OpensCustomizeMenuAnchor"
                                            : name));
    anchor->setProperty("Category", QStringLiteral("ActionBanPluginManager"));
    // A hidden action takes no room on screen but keeps its place in the widget's list of actions,
    // and that place is what marks the spot.
    anchor->setVisible(false);
    anchors.append(anchor);
  }
  // The manager must exist before the menus are built, since CreateMenus, CreateToolBar and
  // CreatePopupMenu each end by registering their widget with it. It is given the anchors alone,
  // not the window's commands.
  ActionBandPluginManager = new TActionBandPluginManager(this);
  ActionBandPluginManager->SetActions(anchors);
}

// Fills the menu bar from left to right: each header action gets its menu, goes into the bar and
// is followed by a hidden anchor, so that a plug-in can add a whole menu between two of the
// window's own. The bar is handed to the plug-in manager last, when its entries are complete.
void TMainForm::CreateMenus() {
  QMenuBar* bar = ActionMainMenuBar;
  const auto anchor = [this](const char* name) { return FindAction(QString::fromLatin1(name)); };
  // Hangs a new menu on a header action but leaves it to the caller to place the header.
  // QAction::setMenu does not take ownership, so the window is made the menu's parent. The object
  // name is built from the header's: "FileMenuAction" gives "FileMenuActionMenu".
  const auto subMenu = [this](QAction* header) {
    auto* menu = new QMenu(header->text(), this);
    menu->setObjectName(header->objectName() + "Menu");
    header->setMenu(menu);
    return menu;
  };

  bar->addAction(anchor("FirstAnchor"));
  QMenu* file = subMenu(FileMenuAction);
  file->addAction(CloseAction);
  bar->addAction(FileMenuAction);
  bar->addAction(anchor("FileAnchor"));

  QMenu* options = subMenu(OptionsAction);
  QMenu* sort = subMenu(SortMenuAction);
  for (int mode = 0; mode < 8; ++mode) {
    // Draws a line before modes 2, 4 and 6, which keeps the ascending and descending entries of
    // one criterion together: 0 and 1, 2 and 3, 4 and 5, 6 and 7. Mode 0 is excluded so that the
    // menu does not begin with a line.
    if (mode > 0 && mode % 2 == 0) sort->addSeparator();
    sort->addAction(SortActions[mode]);
  }
  options->addAction(SortMenuAction);
  options->addAction(RefreshAction);
  options->addSeparator();
  options->addAction(FolderWatchAction);
  options->addAction(ProgrammOptionenAction);
  options->addSeparator();
  options->addAction(DeleteThumbsAction);
  bar->addAction(OptionsAction);
  bar->addAction(anchor("OptionsAnchor"));

  QMenu* view = subMenu(ViewMenuAction);
  view->addAction(anchor("ViewsStandardViewsAnchor"));
  view->addSeparator();
  view->addAction(FixedGUIAction);
  // This submenu starts with nothing but a hidden anchor; its visible entries have to be added
  // later, at "ViewControlsAnchor".
  QMenu* controls = subMenu(ControlsMenuAction);
  controls->addAction(anchor("ViewControlsAnchor"));
  view->addAction(ControlsMenuAction);
  view->addSeparator();
  view->addAction(anchor("ViewsUserViewsAnchor"));
  view->addSeparator();
  view->addAction(SaveViewAction);
  view->addAction(EditUserViewsAction);
  view->addSeparator();
  view->addAction(LoadViewAction);
  view->addAction(SaveViewAsAction);
  bar->addAction(ViewMenuAction);
  bar->addAction(anchor("ViewsAnchor"));

  QMenu* wizards = subMenu(WizardsMenuAction);
  wizards->addAction(Action7);
  wizards->addAction(DummyWizardAction);
  wizards->addSeparator();
  wizards->addAction(anchor("WizardsWizardAnchor"));
  bar->addAction(WizardsMenuAction);
  bar->addAction(anchor("WizardsAnchor"));

  QMenu* help = subMenu(HelpMenuAction);
  help->addAction(HelpContentAction);
  help->addAction(anchor("HelpAnchor"));
  help->addAction(anchor("HelpAfterHelpAnchor"));
  help->addAction(anchor("HelpUpdateAnchor"));
  help->addSeparator();
  help->addAction(anchor("HelpInfoAnchor"));
  help->addAction(Action6);
  bar->addAction(HelpMenuAction);
  // The help anchor stands once more at the bar's end; Qt lists an action
  // once per widget, so the bar carries a second anchor of the same name.
  QAction* helpAnchorAgain = MakeAction("HelpAnchor");
  // The second anchor also shares the object name. FindAction still gives the one inside the help
  // menu, because that one was appended to ActionList earlier.
  helpAnchorAgain->setText(QStringLiteral("HelpAnchor"));
  helpAnchorAgain->setVisible(false);
  bar->addAction(helpAnchorAgain);

  ActionBandPluginManager->AddActionBand(bar);
}

// Puts the same action objects into the bar that the menus use, so a change of state shows
// everywhere at once: when Play disables PlayAction, the button goes grey and F9 stops working
// too. The icons were set in CreateActions; the bar holds no anchors of its own.
void TMainForm::CreateToolBar() {
  QToolBar* bar = ActionToolBar;
  bar->addAction(PlayAction);
  bar->addAction(PlayAtAction);
  bar->addSeparator();
  bar->addAction(Action2);
  bar->addAction(Action3);
  bar->addAction(Action5);
  bar->addAction(Action4);
  bar->addAction(Action1);
  bar->addSeparator();
  bar->addAction(Action7);
  bar->addSeparator();
  bar->addAction(DeleteFileAction);
  bar->addSeparator();
  bar->addAction(RecursiveScanAction);
  bar->addSeparator();
  bar->addAction(ShowFoldersAction);
  bar->addSeparator();
  bar->addAction(BackAction);
  bar->addAction(ForwardAction);
  ActionBandPluginManager->AddActionBand(bar);
}

// Builds the menu for the objects in the catalog. It shares its actions with the tool bar where
// both have them, while ActionSelectAll, CopyToAction and CutToAction appear in neither the tool
// bar nor the menu bar and are reached by mouse only here.
void TMainForm::CreatePopupMenu() {
  ObjectsPopupMenu = new QMenu(this);
  ObjectsPopupMenu->setObjectName("ObjectsPopupMenu");
  // The entry is the action itself, so it shows the action's caption and
  // shortcut text.
  ObjectsPopupMenu->addAction(ActionSelectAll);
  ObjectsPopupMenu->addSeparator();
  ObjectsPopupMenu->addAction(Action1);
  ObjectsPopupMenu->addAction(Action2);
  ObjectsPopupMenu->addAction(Action3);
  ObjectsPopupMenu->addAction(Action4);
  ObjectsPopupMenu->addAction(Action5);
  // The hidden anchor closes the group of default commands, so plug-in entries placed at it appear
  // below the e-mail command and above the separator.
  ObjectsPopupMenu->addAction(FindAction("ObjectAfterDefaultEditAnchor"));
  ObjectsPopupMenu->addSeparator();
  ObjectsPopupMenu->addAction(CopyToAction);
  ObjectsPopupMenu->addAction(CutToAction);
  QAction* separator = ObjectsPopupMenu->addSeparator();
  // Of the three separators in this menu only this one carries data. The other two keep an empty
  // QVariant, so data() is enough to tell the line above the delete entry from them.
  separator->setData(1);
  ObjectsPopupMenu->addAction(DeleteFileAction);
  ActionBandPluginManager->AddPopupMenu(ObjectsPopupMenu);
}

void TMainForm::SetActionsEnabled() {
  // May be called before the browser application is set; there is no state to show then.
  if (!BrowserApplication) return;
  UpdateNavigation();
}

// --- commands ---

void TMainForm::Play(bool fromFocused) {
  // FPlaying refuses a second start while a player is open. Disabling the two actions covers menu,
  // button and key, but not a direct call of this method. Without a browser application or a show
  // there is likewise nothing to do.
  if (!BrowserApplication || FPlaying) return;
  TSlideShow* current = BrowserApplication->GetSlideShow();
  if (current == nullptr) return;
  // Can be null, and each use below has its own fallback: no file names, transitions on, an
  // interval of 5, and the player's StartPaused left as it is.
  TMontraProperties* montra = BrowserApplication->MontraProperties;
  // From the object the user chose: the focused one when selected.
  TSlideShowObject* focused = fromFocused ? BrowserApplication->SelectedFocusedObject() : nullptr;
  // One player at a time: the play commands wait until it has closed.
  struct TPlayingGuard {
    // The guard ties the playing state to this scope, so it is undone on every way out: the normal
    // end, the early return for an empty show and an exception. The player and the temporary show
    // are declared after it and therefore destroyed before the commands are enabled again.
    TMainForm* Form;
    explicit TPlayingGuard(TMainForm* form) : Form(form) {
      Form->FPlaying = true;
      Form->PlayAction->setEnabled(false);
      Form->PlayAtAction->setEnabled(false);
    }
    // Restarts the thumbnail threads that are stopped right after the guard is made.
    // BrowserApplication is tested again because the whole playback lies between the two moments.
    ~TPlayingGuard() {
      Form->FPlaying = false;
      Form->PlayAction->setEnabled(true);
      Form->PlayAtAction->setEnabled(true);
      if (Form->BrowserApplication) Form->BrowserApplication->StartThumbnailThreads();
    }
  } playing(this);
  BrowserApplication->StopThumbnailThreads();

  // Plays a temporary show filled with new objects, so captions, transitions and durations can be
  // set for the player without changing the browser's own catalog.
  TOwnedObject<TSlideShow> show(NewObject<TSlideShow>());
  // The player's logo follows the browser's show.
  show->LogoProperties()->Assign(current->LogoProperties());
  // The browser's shows have no aspect: the pictures fill the screen.
  show->SlideShowProperties()->AspectX = current->SlideShowProperties()->AspectX;
  show->SlideShowProperties()->AspectY = current->SlideShowProperties()->AspectY;
  const bool fileNames = montra && montra->ShowFileNames;
  const bool transitions = !montra || montra->UseTransitions;
  TSlideShowObject* from = nullptr;
  for (TSlideShowObject* obj = current->GetNextObject(nullptr); obj; obj = current->GetNextObject(obj)) {
    // Objects of other classes are left out of the played show. If the focused object is one of
    // them, from stays null and playing starts at the beginning.
    if (!obj->InheritsFrom(ClassOf<TBPSSO>())) continue;
    const std::string file = FileNameOf(obj);
    TSlideShowObject* copy = nullptr;
    // With file names on, each picture becomes a composite object, which can carry a caption;
    // otherwise a plain picture object is enough. The caption is the file name without its folder.
    if (fileNames) {
      auto* composite = NewObject<TPicTextSoundCompositeSlideShowObject>();
      composite->SetFileName(file);
      composite->SetCaption(ExtractFileName(file));
      // The font is copied, changed and handed back through SetCaptionFont, so the object learns
      // of the new size by its setter instead of having its font altered behind its back.
      TFont font = *composite->GetFont();
      font.Size = 12;
      composite->SetCaptionFont(font);
      // Null removes the transition. When transitions are wanted nothing is set, and the object
      // keeps whatever it was created with.
      if (!transitions) composite->SetTransition(nullptr);
      copy = composite;
    } else {
      auto* picture = NewObject<TExtPicSlideShowObject>();
      picture->SetFileName(file);
      if (!transitions) picture->SetTransition(nullptr);
      copy = picture;
    }
    show->Objects()->Add(copy);
    // PlayFrom needs an object of the show it plays, so the focused object of the catalog is
    // translated into its copy here. Without a focused object the comparison never holds, as obj
    // is not null inside the loop.
    if (obj == focused) from = copy;
  }
  // Nothing to show: no black screen that only Escape ends.
  if (show->Objects()->GetCount() == 0) return;
  // The configured interval is multiplied by 1000 for the duration; without montra settings the 5
  // gives 5000.
  show->SlideShowProperties()->DefaultDuration = (montra ? montra->Interval : 5) * 1000;

  TOwnedObject<TBrowserSlideShowPlayer> player(NewObject<TBrowserSlideShowPlayer>());
  // Settings are matched by class: the player says which properties class it works with, and only
  // if the browser's show has stored an object of that class is it passed on. Otherwise the player
  // goes on with its own properties.
  const TPropertiesClass* settingsClass = player->PlayerClassType()->GetPropertiesClass();
  if (TProperties* stored = current->PropertiesList()->FindByClass(settingsClass))
    player->SetProperties(static_cast<TSlideShowPlayerProperties*>(stored));
  // Comes after SetProperties, so the StartPaused of the montra settings has the last word over
  // the stored player settings. The class test has to precede the cast, as a player may use
  // properties of another kind.
  if (montra && player->Properties && player->Properties->InheritsFrom(ClassOf<TStandardSlideShowPlayerProperties>()))
    static_cast<TStandardSlideShowPlayerProperties*>(player->Properties.get())->StartPaused = montra->StartPaused;
  if (from)
    player->PlayFrom(show.get(), from, false);
  else
    player->Play(show.get(), false);
}

void TMainForm::SortBy(int mode) {
  // The range is checked because mode indexes the eight SortActions at the end and is narrowed to
  // a byte for the settings. A call with a value outside 0 to 7 changes nothing.
  if (!BrowserApplication || mode < 0 || mode > 7) return;
  StartWorking();
  // The new order keeps the objects: the same ones stay selected.
  const TBrowserMainApplication::TCatalogPlace place = BrowserApplication->TakePlace();
  // StartWorking needs its StopWorking on both ways out, so the exception is caught, the working
  // state ended and the exception passed on. The inner try does the same for BeginUpdate and
  // EndUpdate.
  try {
    BrowserApplication->StopThumbnailThreads();
    TSlideShow* show = BrowserApplication->GetSlideShow();
    show->BeginUpdate();
    try {
      // The mode is also kept in the settings, so they name the same order as the list that is
      // sorted in the next step.
      BrowserApplication->Settings()->SortMode = static_cast<std::uint8_t>(mode);
      show->Objects()->Sort([mode](TSlideShowObject* a, TSlideShowObject* b) {
        return CompareForBrowser(a, b, static_cast<std::uint8_t>(mode));
      });
    } catch (...) {
      show->EndUpdate();
      throw;
    }
    show->EndUpdate();
    // The views are connected to the reordered list and told of the changes before RestorePlace,
    // which puts back the selection taken at the start. Restoring it earlier would address views
    // that still stand on the old order.
    BrowserApplication->ReconnectViews();
    BrowserApplication->DispatchChanges();
    BrowserApplication->RestorePlace(place);
    BrowserApplication->StartThumbnailThreads();
  } catch (...) {
    StopWorking();
    throw;
  }
  StopWorking();
  // Needed when the call does not come from the menu: the tick follows the order that is now in
  // force. After a click it is set already and nothing changes.
  SortActions[mode]->setChecked(true);
}

void TMainForm::RecursiveScanActionExecute() {
  if (!BrowserApplication) return;
  TBrowserMainApplicationProperties* settings = BrowserApplication->Settings();
  // The action already shows the new state here, so the warning appears only when the branch view
  // is being switched on, not when it is switched off.
  if (RecursiveScanAction->isChecked()) {
    if (IPtr<IDontShowAgainDialog> dontShow = TryCreateInterface<IDontShowAgainDialog>()) {
      const std::string text = LoadResString(SRecursiveScanWarning);
      // A user who has suppressed this message gets no dialog, and the scan goes ahead as if OK
      // had been pressed. The same happens when no dialog can be created at all.
      if (!dontShow->IsSuppressed("RecursiveScanPerformanceWarning", text, false, mrOk)) {
        const TModalResult answer = dontShow->ShowDialog("RecursiveScanPerformanceWarning", text, mtWarning,
                                                         mbOKCancel, 0, std::string(), false);
        // Cancel takes the tick back. The state is read again below: if the branch view was off
        // before, recursive is false, equals the stored setting, and the method ends without a new
        // scan.
        if (answer != mrOk) RecursiveScanAction->setChecked(false);
      }
    }
  }
  const bool recursive = RecursiveScanAction->isChecked();
  if (recursive) ShowFoldersAction->setChecked(false);
  // Skips reading the folder again when nothing has changed, which also covers the cancelled
  // warning.
  if (settings->Recursive == recursive) return;
  settings->Recursive = recursive;
  UpdateNavigation();
  // The folder stays the same and only the way it is read changes, so true is passed, as by the
  // refresh command; going back and forward passes false with another folder.
  BrowserApplication->SetFolder(CurrentFolder(), true);
}

// The setting is stored first and the current folder then read again, so that the catalog is
// rebuilt under the new choice.
void TMainForm::ShowFoldersActionExecute() {
  if (!BrowserApplication) return;
  BrowserApplication->Settings()->ShowFolders = ShowFoldersAction->isChecked();
  BrowserApplication->SetFolder(CurrentFolder(), true);
}

// Reads the current folder again for the catalog and then has the folder views refreshed as well,
// since subfolders may have come or gone too.
void TMainForm::RefreshActionExecute() {
  if (!BrowserApplication) return;
  BrowserApplication->SetFolder(CurrentFolder(), true);
  BrowserApplication->RefreshFolderViews();
}

// The setting is stored only when there is a browser application; the explorer views are switched
// in either case, so they agree with the tick.
void TMainForm::FolderWatchActionExecute() {
  if (BrowserApplication) BrowserApplication->Settings()->FolderWatch = FolderWatchAction->isChecked();
  SetExplorerChangeNotifiers(FolderWatchAction->isChecked());
}

void TMainForm::SetExplorerChangeNotifiers(bool on) {
  // Walks over a copy of the view list, so a view that opens or closes during the calls cannot
  // upset the loop. Views that are not explorer views are passed over.
  for (TView* view : std::vector<TView*>(ViewManager->Views().ToVector()))
    if (view->InheritsFrom(ClassOf<TExplorerView>())) static_cast<TExplorerView*>(view)->SetChangeNotifier(on);
}

void TMainForm::DeleteThumbsActionExecute() {
  // Only an explicit Yes empties the cache; No, or any other result of the question, leaves it as
  // it is.
  if (!BrowserApplication) return;
  // The caches also keep the keywords and texts typed for the files.
  if (ShowFileLosingQuestion(LoadResString(SDeleteThumbsQuestion), mtConfirmation, MsgDlgButtons(mbYes, mbNo)) ==
      mrYes)
    BrowserApplication->ClearThumbnailCache();
}

// Asks the folder history for the entry before the current folder and goes there. Without a
// history object the command does nothing. The false sets this apart from the commands that read
// the same folder again.
void TMainForm::BackActionExecute() {
  if (!BrowserApplication || !BrowserApplication->RecentDirProperties) return;
  BrowserApplication->SetFolder(BrowserApplication->RecentDirProperties->GetPreviousFolder(CurrentFolder()), false);
}

// The counterpart of BackActionExecute, with the same conditions: only the direction in which the
// history is asked differs.
void TMainForm::ForwardActionExecute() {
  if (!BrowserApplication || !BrowserApplication->RecentDirProperties) return;
  BrowserApplication->SetFolder(BrowserApplication->RecentDirProperties->GetNextFolder(CurrentFolder()), false);
}

void TMainForm::CopyOrMoveSelection(bool move, const std::string& chosenFolder) {
  // The work goes in fixed steps: note objects and files, find the target folder, run the file
  // operation, and for a move take the objects out of the catalog. A caller that passes a folder
  // skips the chooser and leaves the remembered folders alone; the menu commands pass none.
  if (!BrowserApplication) return;
  IPtr<ISlideShowTreeControl> tree = BrowserApplication->GetActiveTreeControl();
  if (!tree) return;
  std::vector<std::string> files;
  // The objects with their files, taken before the files move.
  std::vector<std::pair<TSlideShowObject*, std::string>> objects;
  {
    // The inner block lets go of the selection list before the chooser opens and files are
    // touched; what is needed later is kept in files and objects.
    TOwnedObject<TSlideShowObjectList> selected = tree->GetSelectionWithChildren();
    // The first selected object decides whether the command runs at all: if it has no file,
    // nothing happens. Later objects without a file are merely skipped in the loop.
    if (!selected || selected->GetCount() == 0 || FileNameOf(selected->Items(0)).empty()) return;
    std::set<std::string> seen;
    for (int i = 0; i < selected->GetCount(); ++i) {
      TSlideShowObject* obj = selected->Items(i);
      const std::string name = obj ? FileNameOf(obj) : std::string();
      if (name.empty()) continue;
      objects.emplace_back(obj, name);
      // Each file is handed over once, even if several objects show it. Two objects on a.jpg give
      // two entries in objects but one in files, so the file is moved once and both objects can
      // still be removed afterwards.
      if (seen.insert(name).second) files.push_back(name);
    }
  }

  std::string folder = chosenFolder;
  // The chooser starts at the folder remembered for it and remembers the
  // folder afterwards (a move also when none was chosen).
  TVETDirectoryBox box(this);
  box.setObjectName(QStringLiteral("VETDirectoryBox"));
  // A folder typed there that does not exist yet is made, after asking.
  box.DialogOptions = vdoCreate | vdoAskCreate;
  IPtr<IFolderManager> folderManager = GetFolderManager();
  // Noted before the dialog fills folder, because afterwards a chosen folder could not be told
  // from one passed in. It decides further down whether the folder is remembered.
  const bool choose = folder.empty();
  if (choose) {
    if (folderManager) folderManager->PrepareFolderDialog(&box, CurrentFolder(), "");
    // A hook, when set, takes the place of the dialog. Either way the result is read from
    // box.Directory, so a hook that returns true has to fill it.
    const bool chosen = FolderChooserHook ? FolderChooserHook(box) : box.Execute();
    if (chosen) folder = box.Directory;
  }
  // Reached when the dialog is cancelled or leaves the directory empty. No file has been touched
  // and folder watching has not been switched off yet, so there is nothing to put back.
  if (folder.empty()) {
    if (choose && move && folderManager) folderManager->StoreFolderDialog(&box, "");
    return;
  }

  // Watching pauses while the command works, so its own file changes are not reported as changes
  // from outside while the catalog is still being adjusted. It resumes after the catalog has been
  // brought up to date.
  SetFolderWatchActive(false);
  // Has to be taken before objects are removed, since it tells KeepFocusAfterRemoval where the
  // focus was.
  const TBrowserMainApplication::TCatalogPlace place = BrowserApplication->TakePlace();
  const TFileOperationOutcomes outcomes = move ? MoveFilesTo(folder, files, 0) : CopyFilesTo(folder, files, 0);
  if (move) {
    // Only the objects whose files went leave the catalog.
    std::set<std::string> moved;
    // An outcome other than Done, such as a failed file, keeps its object in the catalog. With
    // three files of which one fails, the objects of the other two go. The match is by name, so
    // Source must be spelt as it was passed in.
    for (const TFileOperationOutcome& outcome : outcomes)
      if (outcome.Result == TFileOperationResult::Done) moved.insert(outcome.Source);
    TSlideShowObjectList gone(nullptr, false);
    for (const auto& [obj, name] : objects)
      if (moved.count(name)) gone.Add(obj);
    // Nothing moved: the selection stays as the user left it.
    if (gone.GetCount() > 0) {
      // RemoveSelectedObjects works on the selection, so the selection is first replaced by
      // exactly the objects whose files have gone. Without this step, objects whose files stayed
      // behind would be removed as well.
      BrowserApplication->UnselectAll(true);
      BrowserApplication->SelectObjects(&gone, true, false);
      RemoveSelectedObjects();
      // The keys go on from the neighbour, as after a delete.
      BrowserApplication->KeepFocusAfterRemoval(place);
    }
    BrowserApplication->UpdateStatusTotals();
  }
  const std::string current = CurrentFolder();
  // The closing backslash lets the chosen folder itself match in the comparison below: "C:\Pics"
  // becomes "C:\Pics\", which equals a current folder written in that way.
  const std::string target = IncludeTrailingBackslash(folder);
  // In the branch view a target below the current folder is part of what is shown, so the files
  // must appear at their new place. With "C:\Pics\" current and "C:\Pics\Sea\" as target the first
  // 8 characters agree and the folder is read again; "D:\Pics\" does not match.
  if (BrowserApplication->Settings()->Recursive && !current.empty() && target.compare(0, current.size(), current) == 0)
    BrowserApplication->SetFolder(current, true);
  SetFolderWatchActive(true);
  // A folder passed in by the caller was not picked in the dialog and is therefore not remembered.
  if (choose && folderManager) folderManager->StoreFolderDialog(&box, "");
}

// --- plug-in commands and shortcut texts ---

void TMainForm::CreateMenuItemPluginActions() {
  // Plug-in commands come from two sources: classes in the registry, handled in this block, and
  // menu items created by the plug-in libraries, handled below. Either may be missing. The plug-in
  // manager must exist before, as both parts place their actions through it.
  if (PluginRegistry != nullptr) {
    // The list is freed at the end of this block, but the class pointers read from it live on in
    // the actions. They therefore have to stay valid as long as the actions do.
    std::unique_ptr<TPlugins> classes(PluginRegistry->GetPluginsOfClass(ClassOf<TMenuItemPlugin>()));
    const QString category = QString::fromStdString(LoadResString(SCategoryPlugins));
    // The last registered first: each goes right after its anchor, so the
    // first registered ends up topmost.
    for (int i = classes ? classes->GetCount() - 1 : -1; i >= 0; --i) {
      // Works on the class, not on an instance: caption, hint, icon and anchor are all asked of
      // it. With three classes at one anchor the third is placed first, then the second above it,
      // then the first, so they read in order of registration.
      const auto* cls = static_cast<const TMenuItemPluginClass*>(classes->GetItem(i)->PluginClass());
      // Made directly rather than by MakeAction, so it goes into PluginActionList and not into
      // ActionList, and FindAction does not find it.
      auto* action = new QAction(this);
      action->setObjectName(QString::fromLatin1(cls->ClassName()));
      action->setIcon(SmallImageListIcon(cls->ObjectSmallImageIndex()));
      action->setText(QString::fromStdString(cls->PluginCaption()));
      action->setProperty("Category", category);
      const QString hint = QString::fromStdString(cls->Hint());
      action->setToolTip(hint);
      action->setStatusTip(hint);
      // The class pointer travels as a quintptr inside the action's data. RunMenuItemPlugin reads
      // it back as the same type, so the two places have to be changed together.
      action->setData(QVariant::fromValue(reinterpret_cast<quintptr>(cls)));
      // Zero means the plug-in wants no shortcut. A key that has no Qt counterpart is skipped as
      // well, and the command then stays reachable through its entry alone. The window also holds
      // the action, for the reason given in CreateActions.
      if (const TShortCut shortCut = cls->ShortCut()) {
        const QKeyCombination key = KeyFromShortCut(shortCut);
        if (key.key() != Qt::Key_unknown) {
          action->setShortcut(QKeySequence(key));
          addAction(action);
        }
      }
      // An exception must not leave a Qt slot, so errors derived from std::exception end here as a
      // message box. RunMenuItemPlugin has restarted the thumbnail threads by then.
      QObject::connect(action, &QAction::triggered, this, [this, action] {
        try {
          RunMenuItemPlugin(action);
        } catch (const std::exception& error) {
          ShowMessageBox(error.what(), mtError, MsgDlgButtons(mbOK));
        }
      });
      FollowCommand(action);
      PluginActionList.append(action);
      ActionBandPluginManager->AddAction(cls->AnchorItemName(), action);
    }
  }
  // The plug-in libraries' menu items.
  if (IPtr<IPluginInterfaceFactory> factory = GetPluginFactory()) {
    // New items and the factory's singletons are joined into one list. If CreateAll gives no list,
    // the singletons' list is used as it stands; otherwise its entries are appended to the new
    // one, so the singletons' list is not written to.
    IPtr<IInterfaceList> items = factory->CreateAll(IIDOf<IMenuItem>());
    if (IPtr<IInterfaceList> singletons = factory->GetSingletons(IIDOf<IMenuItem>())) {
      if (!items) items = singletons;
      else
        for (int i = 0; i < singletons->GetCount(); ++i) items->Add(singletons->Get(i).get());
    }
    if (items)
      for (QAction* action : ActionBandPluginManager->AddMenuItems(
               items.get(), &ExternalPluginActionList, QString::fromStdString(LoadResString(SCategoryPlugins))))
        FollowCommand(action);
  }
}

void TMainForm::RunMenuItemPlugin(QAction* action) {
  // An action without data yields 0 and so a null class, which ends the call before any thread is
  // stopped.
  const auto* cls = action ? reinterpret_cast<const TMenuItemPluginClass*>(action->data().value<quintptr>()) : nullptr;
  if (cls == nullptr) return;
  // The thumbnail threads rest while the plug-in runs, as it may change the files or the show they
  // work on. They start again on both ways out; an exception is passed on to the caller, which
  // shows it.
  if (BrowserApplication) BrowserApplication->StopThumbnailThreads();
  try {
    cls->Execute();
  } catch (...) {
    if (BrowserApplication) BrowserApplication->StartThumbnailThreads();
    throw;
  }
  if (BrowserApplication) BrowserApplication->StartThumbnailThreads();
}

void TMainForm::ApplyShortCutTexts() {
  ::ApplyShortCutTexts(ActionList);
  ::ApplyShortCutTexts(PluginActionList);
  ::ApplyShortCutTexts(ExternalPluginActionList);
}
