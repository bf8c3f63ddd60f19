// View plug-ins: their class functions follow the view class, they make
// views of it, and the view menu's actions are made from the registry.
#include "framework/vcl/OwnedObject.h"
#include "views/docking/ViewPlugin.h"
#include "views/widgets/ActionListAnchoring.h"

#include <QAction>
#include <QObject>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Checks that a view plug-in takes its caption from the view class it names, that CreateView makes
// a view of that class below a given parent, and that a registry is turned into menu actions. The
// two view classes and the two view plug-ins each form a chain of base and derived class, so an
// answer taken from the wrong level of a chain shows up as the wrong text. The action tests share
// a fixture with a registry, an owner for the actions and an object that records what it is asked
// to place.
class TPluginAlphaView : public TView {
  BV_CLASS(TPluginAlphaView, TView)
public:
  explicit TPluginAlphaView(QWidget* parent) : TView(parent) {}
  static std::string DefaultCaption() { return "Verzeichnisbaum"; }
};

// Hides the inherited caption: a lookup that stopped at the base view would give "Verzeichnisbaum"
// where the tests expect "Vorschau".
class TPluginBetaView : public TPluginAlphaView {
  BV_CLASS(TPluginBetaView, TPluginAlphaView)
public:
  explicit TPluginBetaView(QWidget* parent) : TPluginAlphaView(parent) {}
  static std::string DefaultCaption() { return "Vorschau"; }
};

// Declares no caption and no version, so the caption expected below comes from its view class and
// the version is the same "1.0" that TViewPlugin answers.
class TAlphaViewPlugin : public TViewPlugin {
  BV_CLASS(TAlphaViewPlugin, TViewPlugin)
public:
  TAlphaViewPlugin() = default;
  static const TViewClass* ViewClass() { return ClassOf<TPluginAlphaView>(); }
  static std::string PluginDescription() { return "Zeigt die Ordner"; }
};

// Derives from another view plug-in but makes another view, with a version
// of its own and a caption of its own that the view class overrides.
class TBetaViewPlugin : public TAlphaViewPlugin {
  BV_CLASS(TBetaViewPlugin, TAlphaViewPlugin)
public:
  TBetaViewPlugin() = default;
  static const TViewClass* ViewClass() { return ClassOf<TPluginBetaView>(); }
  static std::string PluginCaption() { return "Eigener Titel"; }
  static std::string PluginDescription() { return "Zeigt das Bild"; }
  static TPluginVersion PluginVersion() { return {"2.3", "7"}; }
};

// Derives from TPlugin directly and names no view class; it fills a registry slot without getting
// an action.
class TOtherPlugin : public TPlugin {
  BV_CLASS(TOtherPlugin, TPlugin)
public:
  TOtherPlugin() = default;
  static std::string PluginCaption() { return "Kein Ansichtsmodul"; }
};

// Second filler, placed between the two view plug-ins, so their registry indexes (1 and 3) differ
// from the indexes of their actions (0 and 1).
class TSecondOtherPlugin : public TOtherPlugin {
  BV_CLASS(TSecondOtherPlugin, TOtherPlugin)
public:
  TSecondOtherPlugin() = default;
};

// Places nothing and keeps each call. The lists hold pointers; the actions themselves stay with
// their parent.
struct TRecordingAnchoring : IActionListAnchoring {
  void AddActionList(const std::string& anchor, const QList<QAction*>& actions) override {
    Calls.push_back({anchor, actions});
  }
  struct TCall {
    std::string Anchor;
    QList<QAction*> Actions;
  };
  std::vector<TCall> Calls;
};

TEST(ViewPluginTest, ClassFunctionsFollowTheViewClass) {
  struct TCase {
    const TViewPluginClass* Class;
    const TViewClass* ViewClass;
    std::string Caption;
    TPluginVersion Version;
  };
  const TCase cases[] = {
      {ClassOf<TViewPlugin>(), nullptr, "", {"1.0", ""}},
      {ClassOf<TAlphaViewPlugin>(), ClassOf<TPluginAlphaView>(), "Verzeichnisbaum", {"1.0", ""}},
      {ClassOf<TBetaViewPlugin>(), ClassOf<TPluginBetaView>(), "Vorschau", {"2.3", "7"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Class->ClassName());
    EXPECT_EQ(c.Class->ViewClass(), c.ViewClass);
    EXPECT_EQ(c.Class->PluginCaption(), c.Caption);
    EXPECT_EQ(c.Class->PluginVersion(), c.Version);
    // Through an instance, as the registry's entries are asked.
    TOwnedObject<TViewPlugin> plugin(CreateAs<TViewPlugin>(c.Class));
    // The getter typed for view plug-ins and the general one must both lead to the class the
    // instance was made from.
    EXPECT_EQ(plugin->ViewPluginClassType()->PluginCaption(), c.Caption);
    EXPECT_EQ(plugin->PluginClassType()->PluginCaption(), c.Caption);
  }
}

TEST(ViewPluginTest, MakesViewsOfItsClass) {
  QWidget owner;
  // The base class names no view class, so the result is null and the owner gets no child.
  EXPECT_EQ(ClassOf<TViewPlugin>()->CreateView(&owner), nullptr);
  EXPECT_TRUE(owner.children().isEmpty());

  TView* alpha = ClassOf<TAlphaViewPlugin>()->CreateView(&owner);
  ASSERT_NE(alpha, nullptr);
  EXPECT_EQ(alpha->ClassType(), ClassOf<TPluginAlphaView>());
  // The views are children of owner, which deletes them at the end of the test; nothing here may
  // delete them as well.
  EXPECT_EQ(alpha->parentWidget(), &owner);

  TView* beta = ClassOf<TBetaViewPlugin>()->CreateView(&owner);
  ASSERT_NE(beta, nullptr);
  EXPECT_EQ(beta->ClassType(), ClassOf<TPluginBetaView>());
  EXPECT_EQ(beta->parentWidget(), &owner);
}

class ViewPluginActionsTest : public testing::Test {
protected:
  void SetUp() override {
    Registry.reset(NewObject<TPlugins>());
    // Registry order, with plug-ins that are no view plug-ins in between.
    Registry->AddPlugin(ClassOf<TOtherPlugin>());
    // Beta goes in before alpha, its base. An order by inheritance or by caption would put alpha
    // first, so registry order can be told from both.
    Registry->AddPlugin(ClassOf<TBetaViewPlugin>());
    Registry->AddPlugin(ClassOf<TSecondOtherPlugin>());
    Registry->AddPlugin(ClassOf<TAlphaViewPlugin>());
  }

  // Declared before Owner and so destroyed after it: the actions go before the registry whose
  // plug-ins they lead to.
  TOwnedObject<TPlugins> Registry;
  QObject Owner;
  TRecordingAnchoring Anchoring;
};

TEST_F(ViewPluginActionsTest, OneActionPerViewPluginInRegistryOrder) {
  // Lives on the stack although it has a parent. It is destroyed at the end of the test body and
  // leaves Owner then, before Owner deletes its children.
  QAction earlier(&Owner);
  QList<QAction*> actionList{&earlier};
  std::vector<QAction*> executed;
  const QList<QAction*> made =
      CreateViewPluginActions("ViewControlsAnchor", actionList, &Anchoring, Registry.get(),
                              [&](QAction* action) { executed.push_back(action); }, &Owner);

  ASSERT_EQ(made.size(), 2);
  // The new actions are appended; what the list already held stays in front.
  EXPECT_EQ(actionList, (QList<QAction*>{&earlier, made[0], made[1]}));
  struct TExpected {
    const char* Text;
    const char* Hint;
    TPlugin* Plugin;
  };
  const TExpected expected[] = {{"Vorschau", "Zeigt das Bild", Registry->GetItem(1)->GetInstance()},
                                {"Verzeichnisbaum", "Zeigt die Ordner", Registry->GetItem(3)->GetInstance()}};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(expected[i].Text);
    QAction* action = made[i];
    EXPECT_EQ(action->text().toStdString(), expected[i].Text);
    EXPECT_EQ(action->toolTip().toStdString(), expected[i].Hint);
    EXPECT_EQ(action->statusTip().toStdString(), expected[i].Hint);
    EXPECT_EQ(action->parent(), &Owner);
    EXPECT_EQ(ViewPluginOfAction(action), expected[i].Plugin);
  }
  // An action from elsewhere and a null pointer are both answered with null.
  EXPECT_EQ(ViewPluginOfAction(&earlier), nullptr);
  EXPECT_EQ(ViewPluginOfAction(nullptr), nullptr);

  // Handed over once, at the anchor, in their order.
  ASSERT_EQ(Anchoring.Calls.size(), 1u);
  EXPECT_EQ(Anchoring.Calls[0].Anchor, "ViewControlsAnchor");
  // Equal to made, so the action that was in the list before is not handed over.
  EXPECT_EQ(Anchoring.Calls[0].Actions, made);

  // Triggered in reverse order, so a handler given the wrong action would leave the list in the
  // wrong order.
  made[1]->trigger();
  made[0]->trigger();
  EXPECT_EQ(executed, (std::vector<QAction*>{made[1], made[0]}));
}

TEST_F(ViewPluginActionsTest, WithoutManagerOrViewPluginsNothingIsPlaced) {
  QList<QAction*> actionList;
  // No manager yet: the actions are made and placed nowhere; no handler:
  // triggering does nothing.
  const QList<QAction*> made =
      CreateViewPluginActions("ViewControlsAnchor", actionList, nullptr, Registry.get(), nullptr, &Owner);
  EXPECT_EQ(made.size(), 2);
  EXPECT_EQ(actionList, made);
  made[0]->trigger();

  // A registry without view plug-ins, or none at all.
  TOwnedObject<TPlugins> others(NewObject<TPlugins>());
  others->AddPlugin(ClassOf<TOtherPlugin>());
  QList<QAction*> none;
  EXPECT_TRUE(CreateViewPluginActions("ViewControlsAnchor", none, &Anchoring, others.get(), nullptr, &Owner).isEmpty());
  EXPECT_TRUE(CreateViewPluginActions("ViewControlsAnchor", none, &Anchoring, nullptr, nullptr, &Owner).isEmpty());
  EXPECT_TRUE(none.isEmpty());
  // Both calls above were given the anchoring object, so an empty result must not reach it as a
  // call with an empty list.
  EXPECT_TRUE(Anchoring.Calls.empty());
}

}  // namespace
