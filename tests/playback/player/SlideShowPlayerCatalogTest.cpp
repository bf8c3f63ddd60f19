// The player's storyboard headless: its stored layout, the object actions
// without a selection, the main-application link while it is open and
// after, notices between views while one is handled, and the object chosen
// through the player windows' chooser.
#include "playback/player/SlideShowPlayerCatalogUnit.h"

#include "browser/catalog/CatalogViewUnit.h"
#include "framework/vcl/MemoryStream.h"
#include "playback/player/PlayerStoryboardChooser.h"
#include "slideshow/SlideShow.h"
#include "slideshow/SlideShowObjectList.h"
#include "slideshow/SlideShowTestObjects.h"
#include "views/docking/ViewManager.h"
#include "views/info/SlideShowControlViewUnit.h"

#include <QApplication>
#include <QFile>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

namespace catalogviewlayout {

// Stand-ins of the views the storyboard shows beside its catalog, by the
// names their units register them under.
class TIMetaDataView : public TView {
  BV_CLASS(TIMetaDataView, TView)
public:
  explicit TIMetaDataView(QWidget* parent) : TView(parent) {}
};
class TITextView : public TView {
  BV_CLASS(TITextView, TView)
public:
  explicit TITextView(QWidget* parent) : TView(parent) {}
};
class TIKeywordsView : public TView {
  BV_CLASS(TIKeywordsView, TView)
public:
  explicit TIKeywordsView(QWidget* parent) : TView(parent) {}
};

// Counts the selection notices it gets and answers each with one of its own,
// as a view does that changes the selection when told of a change.
class TEchoingView : public TSlideShowControlView {
  BV_CLASS(TEchoingView, TSlideShowControlView)
public:
  explicit TEchoingView(QWidget* parent) : TSlideShowControlView(parent) {}
  void SelectionChanged(ISlideShowControl*) override {
    ++Notices;
    if (OnSelectionChanged && Notices < 100) OnSelectionChanged(this);
  }
  int Notices = 0;
};

}  // namespace catalogviewlayout

namespace {

// The storyboard's layout as the view manager saves it: the catalog, and at
// its right the metadata, text and keyword views one below the other.
std::string BuildPlayerCatalogLayout() {
  QWidget owner;
  owner.resize(748, 430);
  auto* manager = new TViewManager(&owner);
  manager->setGeometry(0, 0, 748, 430);
  owner.show();
  const auto dock = [&](TView* view, const char* name, TView* dropOn, TAlign side, int width, int height) {
    view->setObjectName(name);
    view->resize(width, height);
    view->UndockWidth = width;
    view->UndockHeight = height;
    manager->Views().Add(view);
    EXPECT_TRUE(view->ManualDock(manager, dropOn, side));
    QCoreApplication::sendPostedEvents();
    manager->Relayout();
    return view;
  };
  TView* catalog = dock(NewObject<TCatalogView>(&owner), "CatalogView", nullptr, alClient, 500, 430);
  TView* meta = dock(NewObject<catalogviewlayout::TIMetaDataView>(&owner), "IMetaDataView", catalog, alRight, 240, 180);
  TView* text = dock(NewObject<catalogviewlayout::TITextView>(&owner), "ITextView", meta, alBottom, 240, 125);
  dock(NewObject<catalogviewlayout::TIKeywordsView>(&owner), "IKeywordsView", text, alBottom, 240, 125);
  TMemoryStream stream;
  EXPECT_TRUE(manager->SaveToStream(&stream));
  std::string bytes(static_cast<const char*>(stream.Memory()), static_cast<std::size_t>(stream.GetSize()));
  manager->Clear();
  QCoreApplication::sendPostedEvents();
  return bytes;
}

TEST(PlayerStoryboardTest, TheStoredLayoutIsTheViewManagersOwn) {
  const std::string layout = BuildPlayerCatalogLayout();
  // BRISVUE_WRITE_PLAYER_CATALOG_LAYOUT=<source>/playback/resources/catalogview
  // writes it anew after a change of the layout format.
  if (const char* target = std::getenv("BRISVUE_WRITE_PLAYER_CATALOG_LAYOUT"))
    std::ofstream(target, std::ios::binary) << layout;
  QFile stored(PlayerCatalogLayoutResource);
  ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
  const QByteArray bytes = stored.readAll();
  EXPECT_EQ(bytes.toStdString(), layout);

  // Where only the catalog is given (no unit offers the other views), the
  // layout still loads and docks it.
  QWidget owner;
  owner.resize(748, 430);
  auto* manager = new TViewManager(&owner);
  manager->setGeometry(0, 0, 748, 430);
  owner.show();
  TView* catalog = NewObject<TCatalogView>(&owner);
  manager->OnNeedView = [catalog](TViewManager*, const std::string& className, const std::string&, TView*& view) {
    view = className == "TCatalogView" ? catalog : nullptr;
  };
  TMemoryStream stream;
  stream.WriteBuffer(bytes.constData(), bytes.size());
  stream.SetPosition(0);
  EXPECT_TRUE(manager->LoadFromStream(&stream));
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(manager->Views().ToVector(), std::vector<TView*>{catalog});
  EXPECT_EQ(catalog->HostDockSite(), static_cast<TViewDockSite*>(manager));
  manager->Clear();
  QCoreApplication::sendPostedEvents();
}

// Selects obj in the catalog and sends the catalog's notice (a tree without
// the keyboard focus, as offscreen, sends none itself).
void SelectInCatalog(TSlideShowPlayerCatalogForm* form, TSlideShowObject* obj) {
  form->TreeControl->SelectObject(obj, false);
  form->CatalogView->OnSelectionChanged(form->TreeControl.get());
}

class PlayerStoryboardFixture : public ::testing::Test {
protected:
  void SetUp() override {
    Show.reset(NewObject<TSlideShow>());
    for (const char* name : {"A", "B", "C"}) Show->Objects()->Add(MakeNamed(name, 1000));
  }

  std::unique_ptr<TSlideShowPlayerCatalogForm> OpenForm() {
    auto form = std::make_unique<TSlideShowPlayerCatalogForm>(nullptr);
    form->SlideShow = Show.get();
    form->show();
    QApplication::processEvents();
    return form;
  }

  static std::vector<bool> ObjectActionsEnabled(TSlideShowPlayerCatalogForm* form) {
    std::vector<bool> result;
    for (QAction* action : {form->PlayAtAction, form->PreviewAction, form->WinBackgroundAction,
                            form->SendEMailAction, form->OpenInApplicationAction})
      result.push_back(action->isEnabled());
    return result;
  }

  TOwnedObject<TSlideShow> Show;
};

TEST_F(PlayerStoryboardFixture, TheObjectActionsWaitForASelection) {
  auto form = OpenForm();
  ASSERT_TRUE(form->TreeControl);
  EXPECT_EQ(form->TreeControl->ViewObject(), static_cast<TObject*>(form->CatalogView));
  EXPECT_EQ(ObjectActionsEnabled(form.get()), std::vector<bool>(5, false));
  // The search is there, so its action shows; the info has no dialog.
  EXPECT_TRUE(form->SearchAction->isVisible());
  EXPECT_FALSE(form->InfoAction->isVisible());

  TSlideShowObject* b = Show->Objects()->Items(1);
  SelectInCatalog(form.get(), b);
  EXPECT_EQ(ObjectActionsEnabled(form.get()), std::vector<bool>(5, true));
  form->PlayAtAction->trigger();
  EXPECT_EQ(form->ChosenObject, b);
  EXPECT_FALSE(form->isVisible());
}

TEST_F(PlayerStoryboardFixture, TheFormIsTheMainApplicationWhileItExists) {
  IPtr<TSlideShowPlayerCatalogApplication> before(NewObject<TSlideShowPlayerCatalogApplication>());
  MainApplicationLinkGlobal() = before.get();
  {
    auto form = OpenForm();
    EXPECT_EQ(MainApplicationLinkGlobal().get(), form->MainApplication());
    EXPECT_EQ(MainApplicationLinkGlobal()->GetSlideShow(), Show.get());
    EXPECT_EQ(MainApplicationLinkGlobal()->GetViewManager(), form->ViewManager);
    // Nothing calls it, and it does nothing.
    MainApplicationLinkGlobal()->Hook1();
    form->close();
  }
  EXPECT_EQ(MainApplicationLinkGlobal().get(), static_cast<IOldSlideShowMainApplication*>(before.get()));
  MainApplicationLinkGlobal() = nullptr;
}

TEST_F(PlayerStoryboardFixture, NoticesCausedWhileANoticeIsHandledAreDropped) {
  auto form = OpenForm();
  auto* echo = NewObject<catalogviewlayout::TEchoingView>(form.get());
  form->ViewManager->Views().Add(echo);
  form->WireView(echo);
  echo->Notices = 0;
  echo->OnSelectionChanged(echo);
  // Told once; its own answer to the notice went nowhere.
  EXPECT_EQ(echo->Notices, 1);
}

// Runs act on the modal storyboard once it is open and activated (loading
// its layout delivers pending events, timers included; the tree view is
// taken after it).
void WhenStoryboardOpen(std::function<void(TSlideShowPlayerCatalogForm*)> act) {
  QTimer::singleShot(0, [act] {
    auto* form = dynamic_cast<TSlideShowPlayerCatalogForm*>(QApplication::activeModalWidget());
    if (form && form->isVisible() && form->TreeControl)
      act(form);
    else
      WhenStoryboardOpen(act);
  });
}

TEST_F(PlayerStoryboardFixture, ThePlayerWindowsChooserAnswersTheChosenObject) {
  ASSERT_TRUE(PlayerStoryboardChooser());
  TSlideShowObject* c = Show->Objects()->Items(2);
  WhenStoryboardOpen([c](TSlideShowPlayerCatalogForm* form) {
    SelectInCatalog(form, c);
    form->PlayAtAction->trigger();
  });
  EXPECT_EQ(PlayerStoryboardChooser()(nullptr, Show.get()), c);
  // Closed without a choice: nothing.
  WhenStoryboardOpen([](TSlideShowPlayerCatalogForm* form) { form->close(); });
  EXPECT_EQ(PlayerStoryboardChooser()(nullptr, Show.get()), nullptr);
}

}  // namespace
