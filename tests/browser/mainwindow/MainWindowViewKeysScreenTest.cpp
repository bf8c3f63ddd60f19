// The keys of the main window's commands and of its menu bar's headers
// pressed in another view, each followed by Delete, on a real X server from
// the program's own start: every view that can float, floating and docked
// beside the catalog, after a click on each place of it the user may click:
// its widget that takes the keys, a part that takes none, and its caption
// strip. The parts "Between" put a step between the click and the key that
// takes the keys out of the view for a while (Alt alone, a menu of the menu
// bar closed by Escape, the view's context menu, the window deactivated and
// activated again), for every view floating and docked and for two views
// docked together as tabs, with the keys that act on files. The key acts in the view or nowhere: no file goes, the catalog's
// selection stays as it was, and the view keeps the keys (the keywords'
// memo clears its text on Ctrl+A and Delete). From a docked view the
// window's own commands (play, refresh, back, forward, help) still run and
// its menus open; a floating view is a window of its own and runs none of
// them nor opens a menu. After such a command, a click into the catalog
// gives the catalog its keys back: a Delete then takes the picture clicked.
//
// One part of the table for each placing and place, a program start each.
// Runs only on the xcb platform; CTest starts it through xvfb-run (see
// tests/CMakeLists.txt) and skips it where xvfb-run is missing.
#include "browser/StartFixture.h"

#include "browser/application/BrowserMainApplication.h"
#include "browser/catalog/BrowserCatalogViewUnit.h"
#include "browser/catalog/SlideShowCatalog.h"
#include "browser/mainwindow/MainUnit.h"
#include "browser/scan/BrowserThread.h"
#include "framework/vcl/Types.h"
#include "slideshow/PicSlideShowObject.h"
#include "slideshow/SlideShow.h"
#include "slideshow/SlideShowLogoProperties.h"
#include "slideshow/SlideShowObjectList.h"
#include "views/docking/DockTreeHost.h"
#include "views/docking/DockPageControl.h"
#include "views/docking/FloatingViewForm.h"
#include "views/docking/PageControlJoinViewUnit.h"
#include "views/docking/ViewManager.h"
#include "views/docking/ViewDrop.h"
#include "views/docking/ViewManagerDockTree.h"
#include "views/docking/ViewPlugin.h"
#include "views/info/IKeywordsViewUnit.h"
#include "views/info/RepositoryViewUnit.h"

#include "WalkDialogAnswerer.h"
#include "XTestInput.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QStyleHints>
#include <QTabBar>
#include <QWindow>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <iostream>
#include <optional>
#include <set>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using start_fixture::WaitFor;

namespace {

constexpr unsigned long ViewKeyDelete = 0xffff;
constexpr unsigned long ViewKeyEscape = 0xff1b;
constexpr unsigned long ViewKeyControl = 0xffe3;
constexpr unsigned long ViewKeyShift = 0xffe1;
constexpr unsigned long ViewKeyAlt = 0xffe9;

// Where the click that gives a view the keys lands.
enum class TClickPlace { KeyWidget, EmptyPart, Caption };

// What the user does between the click that gives the view the keys and the
// key: each leaves the keys to come back to the view (the menu bar's keyboard
// mode gives them back when it ends, a popup closed without a command gives
// them back at once).
enum class TBetween { AltAlone, MenuByLetter, MenuByClick, ContextMenu, Reactivated };

struct TViewKeysPart {
  bool Floating;
  TClickPlace Place;
  // The between column, crossed with the keys that act on files, in place of
  // every key of the window.
  bool Between = false;
  // Two views docked together as the tabs of one group, in place of each
  // view beside the catalog.
  bool Tabbed = false;
};

const char* BetweenName(TBetween between) {
  switch (between) {
    case TBetween::AltAlone: return "Alt alone";
    case TBetween::MenuByLetter: return "the menu \"Hilfe\" opened by its letter and closed by Escape";
    case TBetween::MenuByClick: return "the menu \"Hilfe\" opened by a click and closed by Escape";
    case TBetween::ContextMenu: return "the view's context menu closed by Escape";
    default: return "the window deactivated and activated again";
  }
}

const char* PlaceName(TClickPlace place) {
  switch (place) {
    case TClickPlace::KeyWidget: return "its widget that takes the keys";
    case TClickPlace::EmptyPart: return "a part that takes no keys";
    default: return "its caption strip";
  }
}

class MainWindowViewKeysScreenTest : public StartFixture, public ::testing::WithParamInterface<TViewKeysPart> {};

// A key as XTest gives it: its X key symbol and the modifiers held.
struct TXKey {
  unsigned long Symbol = 0;
  std::vector<unsigned long> Modifiers;
};

// The X key symbol of a Qt key; 0 for one this table does not know.
unsigned long XSymbolOf(Qt::Key key) {
  if (key >= Qt::Key_F1 && key <= Qt::Key_F35) return 0xffbe + (key - Qt::Key_F1);
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return 0x61 + (key - Qt::Key_A);
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return 0x30 + (key - Qt::Key_0);
  switch (key) {
    case Qt::Key_Left: return 0xff51;
    case Qt::Key_Up: return 0xff52;
    case Qt::Key_Right: return 0xff53;
    case Qt::Key_Down: return 0xff54;
    case Qt::Key_Home: return 0xff50;
    case Qt::Key_End: return 0xff57;
    case Qt::Key_PageUp: return 0xff55;
    case Qt::Key_PageDown: return 0xff56;
    case Qt::Key_Insert: return 0xff63;
    case Qt::Key_Delete: return ViewKeyDelete;
    case Qt::Key_Return: return 0xff0d;
    case Qt::Key_Space: return 0x20;
    default: return 0;
  }
}

TXKey XKeyOf(QKeyCombination key) {
  TXKey x;
  x.Symbol = XSymbolOf(key.key());
  if (key.keyboardModifiers() & Qt::ControlModifier) x.Modifiers.push_back(ViewKeyControl);
  if (key.keyboardModifiers() & Qt::ShiftModifier) x.Modifiers.push_back(ViewKeyShift);
  if (key.keyboardModifiers() & Qt::AltModifier) x.Modifiers.push_back(ViewKeyAlt);
  return x;
}

// Notes the keys the program receives: a key given through the X server has
// arrived once it reached a widget of ours (its shortcut override comes
// first; a shortcut it triggers runs from there, and a window that opens may
// take its release).
class TKeyArrival final : public QObject {
public:
  TKeyArrival() { qApp->installEventFilter(this); }
  ~TKeyArrival() override { qApp->removeEventFilter(this); }
  void Expect(Qt::Key key) {
    FKey = key;
    FArrived = false;
  }
  bool Arrived() const { return FArrived; }
  // A click given through the X server has been handled once its release
  // reached a widget of ours (the press moved the keys before).
  void ExpectClick() { FClicked = false; }
  bool Clicked() const { return FClicked; }
  bool eventFilter(QObject*, QEvent* event) override {
    const QEvent::Type type = event->type();
    if ((type == QEvent::ShortcutOverride || type == QEvent::KeyPress || type == QEvent::KeyRelease) &&
        static_cast<QKeyEvent*>(event)->key() == FKey)
      FArrived = true;
    if (type == QEvent::MouseButtonRelease && event->spontaneous()) FClicked = true;
    return false;
  }

private:
  Qt::Key FKey = Qt::Key_unknown;
  bool FArrived = false;
  bool FClicked = false;
};

bool WidgetWithin(const QWidget* widget, const QWidget* outer) {
  return widget != nullptr && outer != nullptr && (widget == outer || outer->isAncestorOf(widget));
}

std::string Joined(const std::set<std::string>& names) {
  std::string text = "{";
  for (const std::string& name : names) text += (text.size() > 1 ? ", " : "") + name;
  return text + "}";
}

// The failures of the running test so far.
int FailureCount() {
  const ::testing::TestResult* result = ::testing::UnitTest::GetInstance()->current_test_info()->result();
  int failures = 0;
  for (int i = 0; i < result->total_part_count(); ++i) failures += result->GetTestPartResult(i).failed() ? 1 : 0;
  return failures;
}

// Runs the events for a while: the step after a command gives the keys on
// queued, and watches for a second whether the active window goes.
void RunEventsFor(std::chrono::milliseconds span) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < span.count()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

}  // namespace

TEST_P(MainWindowViewKeysScreenTest, TheWindowsKeysPressedInAViewActThereOrNowhere) {
  if (QGuiApplication::platformName() != "xcb")
    GTEST_SKIP() << "needs an X server (the xcb platform); CTest runs it under xvfb-run";
  TXTestInput input;
  ASSERT_TRUE(input.IsValid()) << "needs the X libraries with XTest (libx11-6, libxtst6)";
  const TViewKeysPart part = GetParam();
  const std::vector<std::string> pictures = {"blue.jpg", "green.jpg", "red.jpg", "yellow.jpg"};
  StartWith({"brisvue", Pictures.string()});
  std::vector<std::string> walked;
  RunProgram([&](TMainForm& form) {
    TBrowserMainApplication* app = form.GetBrowserApplication();
    TDialogAnswerer answerer(form, "blue", "neu");
    TKeyArrival arrival;
    // Where the last click that gave a view the keys landed.
    QPoint lastClick;
    const auto catalogView = [&] { return CatalogOf(form); };
    const auto settled = [&] {
      TBrowserThread* scan = app->GetScanThread();
      return QApplication::activeModalWidget() == nullptr && (scan == nullptr || scan->Finished()) &&
             !app->ThumbnailThreadsRunning() && !form.GetUpdateTimer().isActive() && !form.IsFolderRescanDue();
    };
    ASSERT_TRUE(WaitFor([&] { return !form.IsFormCreated() && settled() && AllThumbnailsDone(form, 4); }));
    // No logo before a show: the answerer closes the player at once.
    app->GetSlideShow()->LogoProperties()->LogoKind = lkNone;

    // The keys of the window's commands: every shortcut of an action of the
    // window (not of a view).
    struct TKeyColumn {
      std::string Name;
      QKeyCombination Key;
      QAction* Command;  // nil for a menu's header
    };
    std::vector<TKeyColumn> keys;
    for (QAction* action : form.findChildren<QAction*>()) {
      bool inView = false;
      for (QObject* up = action->parent(); up != nullptr && !inView; up = up->parent())
        inView = dynamic_cast<TView*>(up) != nullptr;
      if (inView) continue;
      for (const QKeySequence& shortcut : action->shortcuts()) {
        if (shortcut.isEmpty()) continue;
        const std::string name = action->text().remove('&').toStdString() + " (" +
                                 shortcut.toString(QKeySequence::PortableText).toStdString() + ")";
        if (std::none_of(keys.begin(), keys.end(), [&](const TKeyColumn& k) { return k.Key == shortcut[0]; }))
          keys.push_back({name, shortcut[0], action});
        ASSERT_NE(XKeyOf(shortcut[0]).Symbol, 0u) << name << ": the test knows no X key symbol for it";
      }
    }
    // The menu bar's headers carry their mnemonics (Alt+D opens "Datei").
    std::size_t menuKeys = 0;
    for (QAction* action : form.GetMenuBar()->actions()) {
      const QKeySequence mnemonic = QKeySequence::mnemonic(action->text());
      if (mnemonic.isEmpty() || !action->isVisible()) continue;
      keys.push_back({action->text().remove('&').toStdString() + " (" +
                          mnemonic.toString(QKeySequence::PortableText).toStdString() + ")",
                      mnemonic[0], nullptr});
      ++menuKeys;
    }
    ASSERT_GE(menuKeys, 4u) << "the menu bar's mnemonics were not found";
    for (const char* key : {"F9", "F2", "Ctrl+A", "F5", "F1", "Alt+Left", "Alt+Right"})
      ASSERT_TRUE(std::any_of(keys.begin(), keys.end(),
                              [&](const TKeyColumn& k) { return QKeySequence(k.Key) == QKeySequence(key); }))
          << "no command of the window carries " << key;
    // The catalog's own keys, which act on its selection wherever they are
    // pressed while it has the keys.
    for (QKeyCombination key : {QKeyCombination(Qt::Key_Return), QKeyCombination(Qt::ShiftModifier, Qt::Key_Delete)})
      if (std::none_of(keys.begin(), keys.end(), [&](const TKeyColumn& k) { return k.Key == key; }))
        keys.push_back({"the catalog's " + QKeySequence(key).toString(QKeySequence::PortableText).toStdString(), key,
                        nullptr});

    // The selection the catalog holds while a view has the keys: one
    // picture, which Delete in the catalog would take.
    const auto catalogSelection = [&] {
      std::set<std::string> names;
      TSlideShowCatalog* catalog = catalogView()->Catalog;
      for (TVirtualTreeDataNode* node = catalog->GetFirst(); node != nullptr; node = catalog->GetNextSibling(node))
        if (catalog->IsSelected(node)) names.insert(FileNameOfObject(catalogView()->GetNodeObject(node)));
      return names;
    };
    const auto focusedName = [&] {
      TSlideShowCatalog* catalog = catalogView()->Catalog;
      return catalog->FocusedNode() ? FileNameOfObject(catalogView()->GetNodeObject(catalog->FocusedNode())) : "";
    };
    const auto describeFocus = [&] {
      QWidget* focus = QApplication::focusWidget();
      QWidget* active = QApplication::activeWindow();
      std::string text = std::string("active window ") + (active ? typeid(*active).name() : "none") +
                         ", focus on " + (focus ? typeid(*focus).name() : "nothing");
      for (QWidget* up = focus; up != nullptr; up = up->parentWidget())
        if (auto* view = dynamic_cast<TView*>(up)) {
          text += " in the view \"" + view->Caption() + "\"";
          break;
        }
      return text;
    };
    const auto putCatalogState = [&]() -> bool {
      // The folder tree shows the shared /tmp, where other test processes'
      // folders come and go; watched, its rows moved under the walk's clicks
      // on a loaded machine, and another folder opened. Its rows change here
      // only when a key or the walk changes them.
      form.SetExplorerChangeNotifiers(false);
      if (!WaitFor([&] {
            return settled() && app->GetLastFolder() == Pictures.string() + "/" && AllThumbnailsDone(form, 4);
          })) {
        ADD_FAILURE() << "the folder did not come back";
        return false;
      }
      TSlideShowCatalog* catalog = catalogView()->Catalog;
      TVirtualTreeDataNode* green = nullptr;
      for (TVirtualTreeDataNode* node = catalog->GetFirst(); node != nullptr; node = catalog->GetNextSibling(node))
        if (FileNameOfObject(catalogView()->GetNodeObject(node)) == "green.jpg") green = node;
      if (green == nullptr) return false;
      catalog->ClearSelection();
      catalog->SetSelected(green, true);
      catalog->SetFocusedNode(green);
      if (!WaitFor([&] { return catalogSelection() == std::set<std::string>{"green.jpg"}; })) return false;
      // The user comes from the catalog: a click on a row of a list that
      // has the keys already would start editing its name.
      form.activateWindow();
      catalog->setFocus();
      return WaitFor([&] { return QApplication::activeWindow() == &form && catalog->hasFocus(); });
    };
    // The files as they were, after a case that took one.
    const auto restorePictures = [&] {
      bool restored = false;
      for (const auto& [name, colour] : start_fixture::FixtureColours())
        if (!fs::exists(Pictures / name)) {
          QImage image(64, 48, QImage::Format_RGB32);
          image.fill(colour);
          image.save(QString::fromStdString((Pictures / name).string()), "JPG");
          restored = true;
        }
      if (restored || !AllThumbnailsDone(form, 4)) app->SetFolder(Pictures.string() + "/", true);
    };

    // The view's widget that takes the keys by a click; nil for a view
    // without one (the "Vorschau").
    const auto keyWidgetOf = [&](TView* view) -> QWidget* {
      if (auto* repository = dynamic_cast<TRepositoryView*>(view)) return repository->CatalogView->Catalog;
      for (QWidget* widget : view->findChildren<QWidget*>())
        if (widget->isVisibleTo(view) && widget->isEnabled() && (widget->focusPolicy() & Qt::ClickFocus))
          return widget;
      return nullptr;
    };
    // A place of the view where a click meets no widget that takes the keys
    // (Qt gives them to the first widget under the pointer, or above it, that
    // takes them by a click); none for a view its widgets fill.
    const auto emptyPartOf = [&](TView* view) -> std::optional<QPoint> {
      constexpr int step = 6;
      for (int y = view->height() - 4; y >= 4; y -= step)
        for (int x = 4; x < view->width() - 4; x += step) {
          const QPoint global = view->mapToGlobal(QPoint(x, y));
          QWidget* at = QApplication::widgetAt(global);
          if (!WidgetWithin(at, view)) continue;
          bool takesKeys = false;
          for (QWidget* up = at; up != nullptr && !takesKeys; up = up == view ? nullptr : up->parentWidget())
            takesKeys = up->isEnabled() && (up->focusPolicy() & Qt::ClickFocus);
          if (!takesKeys) return global;
        }
      return std::nullopt;
    };
    // The middle of the view's caption strip: the grabber its dock site
    // draws above a docked view (away from its close button), the drag
    // strip of a floating view's window.
    const auto captionOf = [&](TView* view) -> std::optional<QPoint> {
      if (view->IsFloating()) {
        TFloatingViewForm* floating = view->FloatingForm();
        const QPoint global = floating->mapToGlobal(QPoint(floating->width() / 3, TFloatingViewForm::StripHeight / 2));
        if (QApplication::widgetAt(global) != floating) return std::nullopt;
        return global;
      }
      TDockTreeHost* host = form.GetViewManager()->DockHost();
      const TRect strip = host->Tree()->GrabberRect(view);
      for (int y = strip.Top; y < strip.Bottom; y += 2)
        for (int x = strip.Left + (strip.Right - strip.Left) / 3; x < strip.Right; x += 4) {
          const TDockHit hit = host->Tree()->HitTest(TPoint{x, y});
          if (hit.Kind != TDockHitKind::Caption || hit.Control != static_cast<TDockTreeClient*>(view)) continue;
          const QPoint global = host->HostWidget()->mapToGlobal(QPoint(x, y));
          if (QApplication::widgetAt(global) == host->HostWidget()) return global;
        }
      return std::nullopt;
    };
    // Where the part clicks into the view: the between parts click its
    // widget that takes the keys, else a part that takes none, else its
    // caption strip (a tab has none of its own).
    const auto placeFor = [&](TView* view) {
      if (!part.Between || keyWidgetOf(view) != nullptr) return part.Place;
      return emptyPartOf(view).has_value() ? TClickPlace::EmptyPart : TClickPlace::Caption;
    };
    // Whether the part's click has a place in the view.
    const auto hasPlace = [&](TView* view) {
      switch (placeFor(view)) {
        case TClickPlace::KeyWidget: return keyWidgetOf(view) != nullptr;
        case TClickPlace::EmptyPart: return emptyPartOf(view).has_value();
        default: return captionOf(view).has_value();
      }
    };
    // The "Ablage" holds two entries to click on.
    const auto fillRepository = [&](TView* view) {
      auto* repository = dynamic_cast<TRepositoryView*>(view);
      if (repository == nullptr) return;
      TSlideShow* show = repository->GetRepository();
      while (show->Objects()->GetCount() < 2) {
        auto* picture = NewObject<TPicSlideShowObject>();
        picture->SetFileName((Pictures / (show->Objects()->GetCount() == 0 ? "blue.jpg" : "red.jpg")).string());
        show->Objects()->Add(picture);
        const TPath path = picture->GetPath();
        show->AddChange(nullptr, picture, &path, 0, ckInserted);
      }
      repository->ContentChanged();
    };
    // A click on the view's widget that takes the keys, as the user gives
    // them to it.
    const auto clickKeyWidget = [&](TView* view) -> bool {
      QWidget* target = keyWidgetOf(view);
      if (target == nullptr) return false;
      // A list is clicked on its selected (else current) row, which the
      // click leaves so: a click on another folder of the folder tree would
      // open that one.
      auto* list = qobject_cast<QAbstractItemView*>(target);
      if (list == nullptr && target->parentWidget() != nullptr)
        list = qobject_cast<QAbstractItemView*>(target->parentWidget());
      const auto place = [&]() -> QPoint {
        if (auto* repository = dynamic_cast<TRepositoryView*>(view)) {
          TSlideShowCatalog* shelf = repository->CatalogView->Catalog;
          if (shelf->GetFirst() == nullptr) return {};
          const TRect cell = shelf->ContentToClientRect(shelf->GetNodeRect(shelf->GetFirst()));
          return shelf->mapToGlobal(QPoint((cell.Left + cell.Right) / 2, (cell.Top + cell.Bottom) / 2));
        }
        QModelIndex chosen = list != nullptr ? list->currentIndex() : QModelIndex();
        if (list != nullptr && list->selectionModel() != nullptr && !list->selectionModel()->selectedIndexes().isEmpty())
          chosen = list->selectionModel()->selectedIndexes().first();
        if (chosen.isValid()) {
          list->scrollTo(chosen);
          const QRect row = list->visualRect(chosen);
          return list->viewport()->mapToGlobal(QPoint(row.left() + std::min(row.width() / 2, 30), row.center().y()));
        }
        return target->mapToGlobal(QPoint(std::min(target->width() / 2, 40), std::min(target->height() / 2, 12)));
      };
      // Clicked once the place shows the widget and stays where it is (a
      // view just docked or floated is still being laid out, and the folder
      // tree reads its folders as it shows them).
      QPoint point, last;
      if (!WaitFor([&] {
            last = std::exchange(point, place());
            return point == last && target->isVisible() && target->width() > 8 && target->height() > 8 &&
                   WidgetWithin(QApplication::widgetAt(point), target);
          })) {
        ADD_FAILURE() << "the view's widget is not under its place " << point.x() << "," << point.y();
        return false;
      }
      // The row clicked on, to tell a click another row took.
      QPersistentModelIndex aimed;
      if (list != nullptr) aimed = list->indexAt(list->viewport()->mapFromGlobal(point));
      lastClick = point;
      input.Click(point);
      input.Sync();
      QElapsedTimer sinceClick;
      sinceClick.start();
      if (!WaitFor([&] {
            return QApplication::activeWindow() == view->window() && WidgetWithin(QApplication::focusWidget(), view);
          })) {
        ADD_FAILURE() << "the view did not take the keys: " << describeFocus();
        return false;
      }
      // The row aimed at took the click (the walk's folder tree watches no
      // folder, so that other processes' folders coming and going in the
      // shared /tmp do not move its rows under the pointer).
      if (aimed.isValid() && list->currentIndex() != QModelIndex(aimed)) {
        ADD_FAILURE() << "the click into " << view->Caption() << " took another row";
        return false;
      }
      // A click on the selected row starts editing its name once the
      // double-click time has passed: the user ends that with Escape.
      if (list == nullptr || !(list->editTriggers() & QAbstractItemView::SelectedClicked)) return true;
      const auto editing = [&] {
        return list->findChildren<QLineEdit*>().size() > 0 && QApplication::focusWidget() != list;
      };
      WaitFor([&] {
        return editing() || sinceClick.elapsed() > QGuiApplication::styleHints()->mouseDoubleClickInterval() + 300;
      });
      if (editing()) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
      return WaitFor([&] { return !editing() && WidgetWithin(QApplication::focusWidget(), view); });
    };
    // A click on a part of the view that takes no keys, or on its caption
    // strip: the view is to have the keys after it, which the case checks.
    const auto clickPlace = [&](TView* view, const std::function<std::optional<QPoint>()>& placeOf) -> bool {
      std::optional<QPoint> point, last;
      if (!WaitFor([&] {
            last = std::exchange(point, placeOf());
            return point.has_value() && point == last;
          })) {
        ADD_FAILURE() << "the view has no " << PlaceName(placeFor(view)) << " that stays where it is";
        return false;
      }
      lastClick = *point;
      arrival.ExpectClick();
      input.Click(*point);
      input.Sync();
      if (!WaitFor([&] { return arrival.Clicked() && QApplication::activeWindow() == view->window(); })) {
        ADD_FAILURE() << "the click on " << PlaceName(placeFor(view)) << " never arrived: " << describeFocus();
        return false;
      }
      return true;
    };
    const auto giveTheKeys = [&](TView* view) -> bool {
      switch (placeFor(view)) {
        case TClickPlace::KeyWidget: return clickKeyWidget(view);
        case TClickPlace::EmptyPart: return clickPlace(view, [&] { return emptyPartOf(view); });
        default: return clickPlace(view, [&] { return captionOf(view); });
      }
    };
    // The commands of the window that ran since the last key, and in the
    // case walked.
    bool commandRan = false;
    std::vector<QAction*> ran;
    for (QAction* action : form.findChildren<QAction*>())
      QObject::connect(action, &QAction::triggered, &form, [&, action] {
        commandRan = true;
        ran.push_back(action);
      });
    const auto press = [&](QKeyCombination key) -> bool {
      const TXKey x = XKeyOf(key);
      arrival.Expect(key.key());
      for (unsigned long modifier : x.Modifiers) input.KeyDown(modifier);
      input.KeyClick(x.Symbol);
      for (auto it = x.Modifiers.rbegin(); it != x.Modifiers.rend(); ++it) input.KeyUp(*it);
      input.Sync();
      // Arrived, and what it started is through: a dialog answered, a
      // rescan done; then the queued steps after a command.
      if (!WaitFor([&] { return arrival.Arrived() && settled(); })) {
        TBrowserThread* scan = app->GetScanThread();
        std::string windows;
        for (QWidget* window : QApplication::topLevelWidgets())
          if (window->isVisible()) windows += std::string(" ") + window->metaObject()->className();
        ADD_FAILURE() << "the key " << QKeySequence(key).toString().toStdString() << " never "
                      << (arrival.Arrived() ? "settled" : "arrived") << ": modal "
                      << (QApplication::activeModalWidget() ? QApplication::activeModalWidget()->metaObject()->className()
                                                            : "none")
                      << ", scan " << (scan == nullptr ? "none" : scan->Finished() ? "finished" : "running")
                      << ", thumbnails " << (app->ThumbnailThreadsRunning() ? "running" : "done") << ", windows"
                      << windows << ", " << describeFocus();
        return false;
      }
      // A command of the window ran: the step after it gives the keys on
      // queued and watches the active window for a second.
      RunEventsFor(std::exchange(commandRan, false) ? 1200ms : 100ms);
      return WaitFor(settled);
    };
    const auto isWindowCommand = [&](const QAction* command) {
      return command == form.PlayAction || command == form.RefreshAction || command == form.BackAction ||
             command == form.ForwardAction || command == form.HelpContentAction;
    };

    QMenuBar* menuBar = form.GetMenuBar();
    QAction* helpHeader = nullptr;
    for (QAction* header : menuBar->actions())
      if (header->isVisible() && header->text().remove('&') == QStringLiteral("Hilfe")) helpHeader = header;
    ASSERT_NE(helpHeader, nullptr) << "the menu bar has no \"Hilfe\"";
    const QKeySequence helpLetter = QKeySequence::mnemonic(helpHeader->text());
    ASSERT_FALSE(helpLetter.isEmpty());
    const auto popupOpen = [] { return QApplication::activePopupWidget() != nullptr; };
    // Another program's window, to take the activation from the view's (a
    // tool window: the answerer closes the plain windows that open).
    QWidget otherWindow(nullptr, Qt::Tool);
    otherWindow.setWindowTitle(QStringLiteral("Ein anderes Programm"));
    otherWindow.setGeometry(40, 40, 200, 80);
    // Escape ends what a key left open: a menu, the menu bar's keyboard mode.
    const auto closeMenus = [&] {
      WaitFor([&] {
        if (QWidget* popup = QApplication::activePopupWidget()) {
          QTest::keyClick(popup, Qt::Key_Escape);
          return false;
        }
        if (QApplication::focusWidget() != menuBar) return true;
        QTest::keyClick(menuBar, Qt::Key_Escape);
        return false;
      });
    };
    // The menu that opener opened, closed by the user's Escape.
    const auto escapeTheMenu = [&](const char* opener) -> bool {
      if (!WaitFor(popupOpen)) {
        ADD_FAILURE() << opener << " opened no menu: " << describeFocus();
        return false;
      }
      input.KeyClick(ViewKeyEscape);
      input.Sync();
      if (!WaitFor([&] { return !popupOpen() && settled(); })) {
        ADD_FAILURE() << "Escape did not close the menu";
        return false;
      }
      return true;
    };
    // The step between the click and the key, as the user takes it through
    // the X server; false (with the failure added) when it could not be
    // taken. menuBarKeys tells whether it left the menu bar the keys,
    // contextMenu whether a context menu opened.
    const auto takeStep = [&](TView* view, TBetween between, bool& menuBarKeys, bool& contextMenu) -> bool {
      switch (between) {
        case TBetween::AltAlone:
          arrival.Expect(Qt::Key_Alt);
          input.KeyClick(ViewKeyAlt);
          input.Sync();
          if (!WaitFor([&] { return arrival.Arrived() && settled(); })) {
            ADD_FAILURE() << "Alt never arrived";
            return false;
          }
          // Qt's menu bar takes the keys in its keyboard mode when Alt is
          // let go in its window (once the release has reached it).
          if (!view->IsFloating() && !WaitFor([&] { return QApplication::focusWidget() == menuBar; })) {
            ADD_FAILURE() << "Alt alone did not give the menu bar the keys: " << describeFocus();
            return false;
          }
          break;
        case TBetween::MenuByLetter: {
          const TXKey letter = XKeyOf(helpLetter[0]);
          arrival.Expect(helpLetter[0].key());
          for (unsigned long modifier : letter.Modifiers) input.KeyDown(modifier);
          input.KeyClick(letter.Symbol);
          for (auto it = letter.Modifiers.rbegin(); it != letter.Modifiers.rend(); ++it) input.KeyUp(*it);
          input.Sync();
          if (view->IsFloating()) {
            if (!WaitFor([&] { return arrival.Arrived() && settled(); })) {
              ADD_FAILURE() << "the menu's letter never arrived";
              return false;
            }
            EXPECT_FALSE(popupOpen()) << "the menu's letter opened a menu of the main window from a floating view";
            break;
          }
          if (!escapeTheMenu("the menu's letter")) return false;
          break;
        }
        case TBetween::MenuByClick: {
          const QPoint header = menuBar->mapToGlobal(menuBar->actionGeometry(helpHeader).center());
          input.Click(header);
          input.Sync();
          if (!escapeTheMenu("the click on \"Hilfe\"")) return false;
          break;
        }
        case TBetween::ContextMenu: {
          // On the place the click gave the keys; a view without a menu
          // there opens none. A menu may run a loop of its own until it
          // closes: the user's Escape comes from a timer, which runs there.
          QTimer escape;
          escape.setInterval(20);
          QObject::connect(&escape, &QTimer::timeout, [&] {
            if (!popupOpen() || contextMenu) return;
            contextMenu = true;
            input.KeyClick(ViewKeyEscape);
          });
          escape.start();
          arrival.ExpectClick();
          input.Click(lastClick, 3);
          input.Sync();
          if (!WaitFor([&] { return arrival.Clicked() && settled(); })) {
            ADD_FAILURE() << "the right click never arrived";
            return false;
          }
          // A menu that opens on the release opens meanwhile.
          RunEventsFor(100ms);
          if (!WaitFor([&] { return !popupOpen() && settled(); })) {
            ADD_FAILURE() << "Escape did not close the context menu";
            return false;
          }
          break;
        }
        case TBetween::Reactivated: {
          // Activated as a window manager would, once the server shows it (a
          // window not yet mapped cannot take the input focus).
          const auto activate = [&](QWidget* window) {
            return WaitFor([&] {
              if (QApplication::activeWindow() == window) return true;
              if (window->windowHandle() != nullptr && window->windowHandle()->isExposed()) window->activateWindow();
              return false;
            });
          };
          QWidget* window = view->window();
          otherWindow.show();
          if (!activate(&otherWindow)) {
            ADD_FAILURE() << "the other window did not become active";
            return false;
          }
          const bool back = activate(window) && WaitFor(settled);
          otherWindow.hide();
          if (!back) {
            ADD_FAILURE() << "the view's window did not become active again";
            return false;
          }
          break;
        }
      }
      menuBarKeys = QApplication::focusWidget() == menuBar;
      return true;
    };

    // One case: the click that gives the view the keys, the step between (if
    // any), the key, then Delete. False when it failed.
    const auto walkCase = [&](TView* view, const std::string& what, const TKeyColumn& key,
                              std::optional<TBetween> between) -> bool {
      SCOPED_TRACE(what);
      const int failuresBefore = FailureCount();
      fillRepository(view);
      if (!putCatalogState()) {
        ADD_FAILURE() << "the catalog's state could not be set";
        return false;
      }
      // The keywords' memo edits its text with the keys: a word typed,
      // Ctrl+A and Delete clear it.
      auto* keywords = dynamic_cast<TIKeywordsView*>(view);
      if (keywords != nullptr) {
        keywords->KeywordsEdit->selectAll();
        QTest::keyClicks(keywords->KeywordsEdit, QStringLiteral("Urlaub"));
        EXPECT_EQ(keywords->KeywordsEdit->toPlainText(), QStringLiteral("Urlaub"));
      }
      if (!giveTheKeys(view)) {
        ADD_FAILURE() << describeFocus();
        return false;
      }
      // Docked, the view has the keys after any click into it; the memo
      // when the click left them there.
      if (!view->IsFloating()) {
        EXPECT_TRUE(WidgetWithin(QApplication::focusWidget(), view))
            << "the click on " << PlaceName(placeFor(view)) << " left the keys outside the view: " << describeFocus();
      }
      const bool memoHasTheKeys = keywords != nullptr && QApplication::focusWidget() == keywords->KeywordsEdit;
      const bool selectsAll = QKeySequence(key.Key) == QKeySequence(QKeySequence::SelectAll);
      // As the click into the view left it.
      const std::set<std::string> selectedBefore = catalogSelection();
      const std::string focusedBefore = focusedName();
      answerer.Reset();
      answerer.Answer = TAnswer::Cancel;
      bool menuBarKeys = false, contextMenu = false;
      if (between.has_value() && !takeStep(view, *between, menuBarKeys, contextMenu)) return false;
      // From a docked view the window's own commands run, as they can.
      const bool shouldRun = !view->IsFloating() && key.Command != nullptr && isWindowCommand(key.Command) &&
                             key.Command->isEnabled();
      ran.clear();
      bool menuOpened = false;
      if (press(key.Key)) {
        // A loaded machine's rescan may end after the step that gave the
        // keys back: made here by a second one, which empties the
        // selection again (the information views hide their fields).
        if (shouldRun && key.Command == form.RefreshAction) {
          app->SetFolder(app->GetLastFolder(), true);
          WaitFor([&] { return settled() && WidgetWithin(QApplication::focusWidget(), view); });
        }
        // A menu of the window's menu bar, opened from a docked view (or in
        // the menu bar's keyboard mode by Return), takes the Delete; Escape
        // closes it, and another leaves the menu bar.
        menuOpened = popupOpen();
        press(QKeyCombination(Qt::Key_Delete));
        closeMenus();
      }
      EXPECT_FALSE(menuOpened && view->IsFloating()) << "a menu of the main window opened";
      if (shouldRun)
        EXPECT_EQ(ran, std::vector<QAction*>{key.Command}) << "the window's command did not run (alone)";
      else
        EXPECT_TRUE(ran.empty()) << "the window's command " << ran.front()->text().toStdString() << " ran";
      // A docked view holds the keys itself where no widget of it takes
      // them; a floating one's window has them.
      const bool keptTheKeys =
          QApplication::activeWindow() == view->window() &&
          (!view->IsFloating() || keyWidgetOf(view) == nullptr || WidgetWithin(QApplication::focusWidget(), view)) &&
          (view->IsFloating() || WidgetWithin(QApplication::focusWidget(), view));
      const std::string focusThen = describeFocus();
      if (memoHasTheKeys && selectsAll) {
        EXPECT_EQ(keywords->KeywordsEdit->toPlainText().toStdString(), "") << "Ctrl+A and Delete left the keywords";
      }
      // What the view's keys began (a name being edited) ends unchanged.
      if (QWidget* focus = QApplication::focusWidget(); focus != nullptr && WidgetWithin(focus, view)) {
        QTest::keyClick(focus, Qt::Key_Escape);
        WaitFor(settled);
      }
      for (const std::string& name : pictures)
        EXPECT_TRUE(fs::exists(Pictures / name)) << name << " went";
      EXPECT_EQ(catalogSelection(), selectedBefore)
          << "the catalog's selection changed from " << Joined(selectedBefore) << " to " << Joined(catalogSelection());
      EXPECT_EQ(focusedName(), focusedBefore) << "the catalog's focus moved";
      EXPECT_TRUE(keptTheKeys) << "the view lost the keys: " << focusThen;
      for (const std::string& box : answerer.UnexpectedBoxes)
        EXPECT_TRUE(box == "Keine Hilfe verfügbar" && !view->IsFloating()) << "a box showed: " << box;
      walked.push_back(what + (menuBarKeys ? " [the menu bar had the keys]" : "") +
                       (contextMenu ? " [a context menu opened]" : "") +
                       (answerer.Seen.empty() ? "" : " [" + answerer.Seen.front() + "]"));
      return FailureCount() == failuresBefore;
    };

    // A view whose keys reach the catalog fails alike with every key, each
    // slowly (what the keys open, the files put back): its first failure
    // speaks for it. The next view starts from the files as they were.
    const auto stopAtTheFirstFailure = [&](const std::string& viewName) {
      restorePictures();
      walked.push_back(viewName + ": the view's walk stopped at its first failing case");
    };
    const auto walkKeys = [&](TView* view, const std::string& placing) {
      const std::string viewName = "\"" + view->Caption() + "\" " + placing + ", a click on " + PlaceName(part.Place);
      for (const TKeyColumn& key : keys)
        if (!walkCase(view, viewName + ", " + key.Name + " then Delete", key, std::nullopt))
          return stopAtTheFirstFailure(viewName);
    };
    // The keys that act on files: the catalog's selection and its pictures.
    std::vector<TKeyColumn> fileKeys;
    for (const QKeyCombination fileKey :
         {QKeyCombination(Qt::ControlModifier, Qt::Key_A), QKeyCombination(Qt::Key_F2), QKeyCombination(Qt::Key_F5),
          QKeyCombination(Qt::Key_Return)})
      for (const TKeyColumn& key : keys)
        if (key.Key == fileKey) fileKeys.push_back(key);
    // Delete is the catalog's own key, and follows every case anyway.
    fileKeys.push_back({"the catalog's Del", QKeyCombination(Qt::Key_Delete), nullptr});
    ASSERT_EQ(fileKeys.size(), 5u) << "a key that acts on files is missing from the window's keys";
    // Each view starts the column and the keys at another step and key: a
    // view's walk stops at its first failure, so the views together tell
    // which steps and keys a fault reaches.
    int betweenWalks = 0;
    const auto walkBetween = [&](TView* view, const std::string& placing) {
      const std::string viewName =
          "\"" + view->Caption() + "\" " + placing + ", a click on " + PlaceName(placeFor(view));
      const std::vector<TBetween> column = {TBetween::AltAlone, TBetween::MenuByLetter, TBetween::MenuByClick,
                                            TBetween::ContextMenu, TBetween::Reactivated};
      const std::size_t turn = static_cast<std::size_t>(betweenWalks++);
      for (std::size_t b = 0; b < column.size(); ++b) {
        const TBetween between = column[(b + turn) % column.size()];
        // A floating view's window has no menu bar: a click on the main
        // window's takes the user into the main window.
        if (view->IsFloating() && between == TBetween::MenuByClick) continue;
        for (std::size_t k = 0; k < fileKeys.size(); ++k) {
          const TKeyColumn& key = fileKeys[(k + turn) % fileKeys.size()];
          if (!walkCase(view, viewName + ", " + BetweenName(between) + ", " + key.Name + " then Delete", key,
                        between))
            return stopAtTheFirstFailure(viewName);
        }
      }
    };

    // After a window's command that a key in the docked view ran, the keys
    // stay in the view until the user's next press: a click into the catalog
    // gives the catalog its keys back, and Delete takes the picture clicked.
    const auto walkClickBackIntoTheCatalog = [&](TView* view) {
      const std::string what = "\"" + view->Caption() + "\" docked, F5, a click on red.jpg in the catalog, Delete";
      SCOPED_TRACE(what);
      ASSERT_TRUE(putCatalogState());
      ASSERT_TRUE(giveTheKeys(view)) << describeFocus();
      answerer.Reset();
      answerer.Answer = TAnswer::Cancel;
      ASSERT_TRUE(press(QKeyCombination(Qt::Key_F5)));
      ASSERT_TRUE(WaitFor([&] { return settled() && WidgetWithin(QApplication::focusWidget(), view); }))
          << "the view did not keep the keys after F5: " << describeFocus();
      TSlideShowCatalog* catalog = catalogView()->Catalog;
      const auto redCell = [&]() -> std::optional<QPoint> {
        for (TVirtualTreeDataNode* node = catalog->GetFirst(); node != nullptr; node = catalog->GetNextSibling(node))
          if (FileNameOfObject(catalogView()->GetNodeObject(node)) == "red.jpg") {
            const TRect cell = catalog->ContentToClientRect(catalog->GetNodeRect(node));
            const QPoint global =
                catalog->mapToGlobal(QPoint((cell.Left + cell.Right) / 2, (cell.Top + cell.Bottom) / 2));
            if (QApplication::widgetAt(global) == catalog) return global;
          }
        return std::nullopt;
      };
      std::optional<QPoint> point, last;
      ASSERT_TRUE(WaitFor([&] {
        last = std::exchange(point, redCell());
        return point.has_value() && point == last;
      })) << "red.jpg's cell is not on the screen";
      arrival.ExpectClick();
      input.Click(*point);
      input.Sync();
      ASSERT_TRUE(WaitFor([&] { return arrival.Clicked() && settled(); }));
      // What the program queued on the click has run.
      RunEventsFor(100ms);
      EXPECT_TRUE(WidgetWithin(QApplication::focusWidget(), catalogView()))
          << "the click into the catalog did not give it the keys: " << describeFocus();
      EXPECT_EQ(catalogSelection(), std::set<std::string>{"red.jpg"}) << "the click did not select red.jpg";
      answerer.Reset();
      answerer.Answer = TAnswer::Accept;
      press(QKeyCombination(Qt::Key_Delete));
      answerer.Answer = TAnswer::Cancel;
      EXPECT_FALSE(fs::exists(Pictures / "red.jpg")) << "Delete did not take red.jpg: " << describeFocus();
      for (const char* name : {"blue.jpg", "green.jpg", "yellow.jpg"})
        EXPECT_TRUE(fs::exists(Pictures / name)) << name << " went";
      walked.push_back(what);
      restorePictures();
    };

    // Two views docked together as the tabs of one group beside the catalog,
    // each brought to the front by a click on its tab, then walked.
    if (part.Tabbed) {
      std::vector<std::pair<QAction*, TView*>> tabbed;
      for (QAction* action : form.ViewActions()) {
        TViewPlugin* plugin = ViewPluginOfAction(action);
        if (plugin == nullptr) continue;
        const TViewClass* cls = plugin->ViewPluginClassType()->ViewClass();
        if (cls == ClassOf<TBrowserCatalogView>()) continue;
        const bool open = form.GetViewManager()->FindView(cls) != nullptr;
        if (!open) action->trigger();
        TView* view = form.GetViewManager()->FindView(cls);
        ASSERT_NE(view, nullptr) << action->text().toStdString() << " did not open";
        if (view->Caption() == "Text" || view->Caption() == "Ablage")
          tabbed.push_back({action, view});
        else if (!open)
          action->trigger();
      }
      ASSERT_EQ(tabbed.size(), 2u) << "\"Text\" and \"Ablage\" are not both in the view menu";
      TView* first = tabbed[0].second;
      TView* second = tabbed[1].second;
      TBrowserCatalogView* catalog = catalogView();
      ASSERT_TRUE(first->ManualDock(catalog->HostDockSite(), catalog, alRight));
      ASSERT_TRUE(WaitFor([&] { return !first->IsFloating() && first->isVisible() && first->width() > 40; }));
      TViewDragDock drag;
      drag.Control = second;
      drag.DragPos = first->mapToGlobal(first->rect().center());
      drag.DropAlign = alClient;
      ASSERT_TRUE(DropOntoView(first, drag));
      TPageControlJoinView* join = nullptr;
      ASSERT_TRUE(WaitFor([&] {
        for (TView* view : form.GetViewManager()->Views().ToVector())
          if (auto* tabs = dynamic_cast<TPageControlJoinView*>(view); tabs != nullptr && tabs->ViewCount() == 2)
            join = tabs;
        return join != nullptr && join->isVisible();
      })) << "the two views did not become tabs";
      for (int index = 0; index < 2; ++index) {
        TView* view = join->GetView(index);
        TView* other = join->GetView(1 - index);
        QTabBar* tabs = join->PageControl->tabBar();
        const QPoint tab = tabs->mapToGlobal(tabs->tabRect(index).center());
        arrival.ExpectClick();
        input.Click(tab);
        input.Sync();
        ASSERT_TRUE(WaitFor([&] {
          return arrival.Clicked() && join->PageControl->currentIndex() == index && view->isVisible() && settled();
        })) << "the click on the tab of \"" << view->Caption() << "\" did not bring it to the front";
        ASSERT_TRUE(putCatalogState());
        ASSERT_TRUE(WaitFor([&] { return hasPlace(view); })) << view->Caption() << " has no place to click";
        walkBetween(view, "docked as a tab beside \"" + other->Caption() + "\"");
        if (HasFatalFailure()) return;
      }
      for (const auto& [action, view] : tabbed) action->trigger();
      return;
    }

    // The views from "Ansicht › Steuerelemente".
    const std::set<std::string> expectedViews = {"Vorschau",     "Text",         "Stichworte", "Meta-Daten",
                                                 "Datei - Informationen", "Suchergebnisse", "Verzeichnisbaum",
                                                 "Ablage"};
    std::set<std::string> seenViews;
    std::vector<std::string> withoutPlace;
    const QList<QAction*> viewActions = form.ViewActions();
    for (QAction* action : viewActions) {
      TViewPlugin* plugin = ViewPluginOfAction(action);
      if (plugin == nullptr) continue;
      const TViewClass* cls = plugin->ViewPluginClassType()->ViewClass();
      if (cls == ClassOf<TBrowserCatalogView>()) continue;
      TView* view = form.GetViewManager()->FindView(cls);
      if (view == nullptr) {
        action->trigger();
        view = form.GetViewManager()->FindView(cls);
      }
      ASSERT_NE(view, nullptr) << action->text().toStdString() << " did not open";
      ASSERT_TRUE(WaitFor([&] { return view->isVisible(); }));
      seenViews.insert(view->Caption());
      if (part.Floating) {
        // Floating over the main window.
        if (!view->IsFloating()) {
          const QRect frame = form.frameGeometry();
          ASSERT_TRUE(view->ManualFloat(Rect(frame.left() + 120, frame.top() + 160, frame.left() + 520,
                                             frame.top() + 460)));
        }
        ASSERT_TRUE(WaitFor([&] { return view->IsFloating() && view->FloatingForm()->isVisible(); }));
      } else {
        // Docked beside the catalog.
        TBrowserCatalogView* catalog = catalogView();
        if (view->IsFloating() || view->HostDockSite() != catalog->HostDockSite()) {
          ASSERT_TRUE(view->ManualDock(catalog->HostDockSite(), catalog, alRight));
        }
        ASSERT_TRUE(WaitFor([&] { return !view->IsFloating() && view->isVisible(); }));
      }
      // Laid out (a view's fields follow the catalog's selection).
      ASSERT_TRUE(putCatalogState());
      if (WaitFor([&] { return hasPlace(view); })) {
        if (part.Between)
          walkBetween(view, part.Floating ? "floating" : "docked");
        else
          walkKeys(view, part.Floating ? "floating" : "docked");
        if (HasFatalFailure()) return;
        if (!part.Floating && part.Place == TClickPlace::KeyWidget && !part.Between) {
          walkClickBackIntoTheCatalog(view);
          if (HasFatalFailure()) return;
        }
      } else {
        withoutPlace.push_back(view->Caption());
      }
      // Closed again, so that the catalog keeps its room.
      action->trigger();
      ASSERT_TRUE(WaitFor([&] { return form.GetViewManager()->FindView(cls) == nullptr; }))
          << view->Caption() << " did not close";
    }
    for (const std::string& name : expectedViews)
      EXPECT_TRUE(seenViews.count(name)) << "the view \"" << name << "\" was not walked";
    // Every view has a caption strip, and a docked one takes a click on any
    // part of it; the parts that take no keys are the information views'
    // empty room and the faces of the views without a widget for the keys.
    if (part.Place == TClickPlace::Caption) {
      EXPECT_TRUE(withoutPlace.empty());
    }
    if (part.Place == TClickPlace::EmptyPart) {
      EXPECT_LE(withoutPlace.size(), expectedViews.size() / 2) << "too few views with a part that takes no keys";
    }
    for (const std::string& name : withoutPlace) walked.push_back("\"" + name + "\": no " + PlaceName(part.Place));
  }, std::chrono::minutes(20));
  std::cout << "walked " << walked.size() << " cases:\n";
  for (const std::string& line : walked) std::cout << "  " << line << "\n";
}

INSTANTIATE_TEST_SUITE_P(FloatingKeyWidget, MainWindowViewKeysScreenTest,
                         ::testing::Values(TViewKeysPart{true, TClickPlace::KeyWidget}));
INSTANTIATE_TEST_SUITE_P(FloatingEmptyPart, MainWindowViewKeysScreenTest,
                         ::testing::Values(TViewKeysPart{true, TClickPlace::EmptyPart}));
INSTANTIATE_TEST_SUITE_P(FloatingCaption, MainWindowViewKeysScreenTest,
                         ::testing::Values(TViewKeysPart{true, TClickPlace::Caption}));
INSTANTIATE_TEST_SUITE_P(DockedKeyWidget, MainWindowViewKeysScreenTest,
                         ::testing::Values(TViewKeysPart{false, TClickPlace::KeyWidget}));
INSTANTIATE_TEST_SUITE_P(DockedEmptyPart, MainWindowViewKeysScreenTest,
                         ::testing::Values(TViewKeysPart{false, TClickPlace::EmptyPart}));
INSTANTIATE_TEST_SUITE_P(DockedCaption, MainWindowViewKeysScreenTest,
                         ::testing::Values(TViewKeysPart{false, TClickPlace::Caption}));
INSTANTIATE_TEST_SUITE_P(DockedBetween, MainWindowViewKeysScreenTest,
                         ::testing::Values(TViewKeysPart{false, TClickPlace::KeyWidget, true}));
INSTANTIATE_TEST_SUITE_P(FloatingBetween, MainWindowViewKeysScreenTest,
                         ::testing::Values(TViewKeysPart{true, TClickPlace::KeyWidget, true}));
INSTANTIATE_TEST_SUITE_P(TabbedBetween, MainWindowViewKeysScreenTest,
                         ::testing::Values(TViewKeysPart{false, TClickPlace::KeyWidget, true, true}));
