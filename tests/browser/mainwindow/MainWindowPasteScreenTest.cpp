// A paste into the program's multi-line text fields, on a real X server from
// the program's own start, while no program owns the clipboard or the
// selection: Ctrl+V, Shift+Insert, a middle click, the context menu's paste
// (its owner gone while the menu was open) and a drop of data without text,
// into the keywords of "Stichworte", floating and docked. The program lives
// and the text typed stays. With another program owning a text, Ctrl+V and
// a middle click paste it. Every editable multi-line field the program
// shows with every view of "Ansicht › Steuerelemente" open is walked.
//
// Runs only on the xcb platform; CTest starts it through xvfb-run (see
// tests/CMakeLists.txt) and skips it where xvfb-run is missing.
#include "browser/StartFixture.h"

#include "browser/application/BrowserMainApplication.h"
#include "browser/catalog/BrowserCatalogViewUnit.h"
#include "browser/catalog/SlideShowCatalog.h"
#include "browser/mainwindow/MainUnit.h"
#include "browser/scan/BrowserThread.h"
#include "framework/vcl/Types.h"
#include "views/docking/FloatingViewForm.h"
#include "views/docking/ViewManager.h"
#include "views/docking/ViewPlugin.h"
#include "views/info/IKeywordsViewUnit.h"

#include "PasteWalk.h"
#include "XTestInput.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTextEdit>
#include <gtest/gtest.h>

#include <iostream>
#include <optional>
#include <set>
#include <string>
#include <vector>

using start_fixture::WaitFor;

namespace {

class MainWindowPasteScreenTest : public StartFixture {};

}  // namespace

TEST_F(MainWindowPasteScreenTest, APasteOfNothingLeavesTheTextAndAnotherProgramsTextIsPasted) {
  if (QGuiApplication::platformName() != "xcb")
    GTEST_SKIP() << "needs an X server (the xcb platform); CTest runs it under xvfb-run";
  TXTestInput input;
  ASSERT_TRUE(input.IsValid()) << "needs the X libraries with XTest (libx11-6, libxtst6)";
  std::vector<std::string> walked;
  StartWith({"brisvue", Pictures.string()});
  RunProgram([&](TMainForm& form) {
    TBrowserMainApplication* app = form.GetBrowserApplication();
    const auto settled = [&] {
      TBrowserThread* scan = app->GetScanThread();
      return QApplication::activeModalWidget() == nullptr && (scan == nullptr || scan->Finished()) &&
             !app->ThumbnailThreadsRunning() && !form.GetUpdateTimer().isActive() && !form.IsFolderRescanDue();
    };
    ASSERT_TRUE(WaitFor([&] { return !form.IsFormCreated() && settled() && AllThumbnailsDone(form, 4); }));
    form.SetExplorerChangeNotifiers(false);
    TPasteWalk walk(input, [](const std::function<bool()>& condition) { return WaitFor(condition); });

    // Every view of "Ansicht › Steuerelemente", docked beside the catalog;
    // the one walked floats in the screen's corner, where it does not cover
    // the catalog's pictures.
    const auto dock = [&](TView* view) {
      if (!view->IsFloating() && view->HostDockSite() == CatalogOf(form)->HostDockSite()) return true;
      return view->ManualDock(CatalogOf(form)->HostDockSite(), CatalogOf(form), alRight) &&
             WaitFor([&] { return !view->IsFloating() && view->isVisible(); });
    };
    const auto floatInTheCorner = [&](TView* view) {
      if (view->IsFloating()) return true;
      const QRect screen = form.screen()->availableGeometry();
      return view->ManualFloat(Rect(screen.right() - 440, screen.bottom() - 300, screen.right() - 40,
                                    screen.bottom() - 40)) &&
             WaitFor([&] { return view->IsFloating() && view->FloatingForm()->isVisible(); });
    };
    TIKeywordsView* keywords = nullptr;
    for (QAction* action : form.ViewActions()) {
      TViewPlugin* plugin = ViewPluginOfAction(action);
      if (plugin == nullptr) continue;
      const TViewClass* cls = plugin->ViewPluginClassType()->ViewClass();
      if (cls == ClassOf<TBrowserCatalogView>()) continue;
      if (form.GetViewManager()->FindView(cls) == nullptr) action->trigger();
      TView* view = form.GetViewManager()->FindView(cls);
      ASSERT_TRUE(view != nullptr && WaitFor([&] { return view->isVisible(); }))
          << action->text().toStdString() << " did not open";
      ASSERT_TRUE(dock(view));
      if (auto* found = dynamic_cast<TIKeywordsView*>(view)) keywords = found;
    }
    ASSERT_NE(keywords, nullptr) << "\"Stichworte\" did not open";

    // green.jpg selected with a click, as the user does: its keywords show.
    const auto selectGreen = [&]() -> bool {
      form.activateWindow();
      TBrowserCatalogView* catalogView = CatalogOf(form);
      TSlideShowCatalog* catalog = catalogView->Catalog;
      const auto cell = [&]() -> std::optional<QPoint> {
        for (TVirtualTreeDataNode* node = catalog->GetFirst(); node != nullptr; node = catalog->GetNextSibling(node)) {
          if (FileNameOfObject(catalogView->GetNodeObject(node)) != "green.jpg") continue;
          const TRect rect = catalog->ContentToClientRect(catalog->GetNodeRect(node));
          const QPoint global = catalog->mapToGlobal(QPoint((rect.Left + rect.Right) / 2, (rect.Top + rect.Bottom) / 2));
          if (QApplication::widgetAt(global) == catalog) return global;
        }
        return std::nullopt;
      };
      std::optional<QPoint> point, last;
      if (!WaitFor([&] {
            last = std::exchange(point, cell());
            return point.has_value() && point == last && settled();
          })) {
        ADD_FAILURE() << "green.jpg's cell is not on the screen";
        return false;
      }
      input.Click(*point);
      input.Sync();
      QPlainTextEdit* field = keywords->KeywordsEdit;
      if (!WaitFor([&] { return field->isVisible() && !field->isReadOnly() && field->isEnabled(); })) {
        ADD_FAILURE() << "the keywords did not show for green.jpg";
        return false;
      }
      return true;
    };

    std::set<const QWidget*> walkedFields;
    // Every editable multi-line field on the screen was walked.
    const auto checkEveryFieldWalked = [&](const std::string& when) {
      for (QWidget* widget : QApplication::allWidgets()) {
        if (!widget->isVisible()) continue;
        auto* plain = qobject_cast<QPlainTextEdit*>(widget);
        auto* rich = qobject_cast<QTextEdit*>(widget);
        if (((plain != nullptr && !plain->isReadOnly()) || (rich != nullptr && !rich->isReadOnly())) &&
            walkedFields.count(widget) == 0)
          ADD_FAILURE() << when << ": an editable text field the walk did not paste into: "
                        << widget->metaObject()->className() << " \"" << widget->objectName().toStdString() << "\"";
      }
    };
    for (const bool floating : {true, false}) {
      ASSERT_TRUE(floating ? floatInTheCorner(keywords) : dock(keywords));
      walkedFields.insert(keywords->KeywordsEdit);
      walk.PastesOfNothing(keywords->KeywordsEdit, std::string("\"Stichworte\" ") + (floating ? "floating" : "docked"),
                           selectGreen);
      if (HasFatalFailure()) return;
      checkEveryFieldWalked(floating ? "\"Stichworte\" floating" : "\"Stichworte\" docked");
    }
    if (TOtherClipboardOwner::Available()) walk.PastesOfAnotherProgram(keywords->KeywordsEdit, "\"Stichworte\" docked", selectGreen);
    walked = walk.Walked;
    form.close();
  });
  std::cout << "walked " << walked.size() << " cases:\n";
  for (const std::string& line : walked) std::cout << "  " << line << "\n";
  if (!TOtherClipboardOwner::Available())
    GTEST_SKIP() << "xclip (tools/install-deps.sh) is missing: the context menu's paste and another program's "
                    "text were not tried";
}
