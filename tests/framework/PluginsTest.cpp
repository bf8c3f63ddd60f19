/*
 * Tests TPlugins, a list of plug-in classes that can be described, searched, filtered and sorted
 * without making an object, and the two lifetimes of TInterfacedPlugin. An entry makes its
 * instance on first request and frees it when it goes itself. The fixture fills a list of its own
 * with four classes, while registering also enters a class in the name registry outside that list.
 * The counters made and freed are shared by the whole file, so a test that relies on them must
 * start from zero.
 */
#include "framework/InterfacedPlugin.h"
#include "framework/Plugins.h"
#include "framework/vcl/ClassRegistry.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

int made = 0;
// Raised by TTransition and also by TCountedPlugin, whose test has no fixture to reset it.
int freed = 0;

class TTransition : public TPlugin {
  BV_CLASS(TTransition, TPlugin)
public:
  TTransition() { ++made; }
  ~TTransition() override { ++freed; }
};

class TFade : public TTransition {
  BV_CLASS(TFade, TTransition)
public:
  // Static, yet reached through ClassOf without an instance; what a class leaves out, such as the
  // description here, comes back empty.
  static std::string PluginCaption() { return "Blende"; }
  static TPluginVersion PluginVersion() { return {"1.0", ""}; }
};

class TWipe : public TTransition {
  BV_CLASS(TWipe, TTransition)
public:
  static std::string PluginCaption() { return "Wischen"; }
  static std::string PluginDescription() { return "von links nach rechts"; }
};

class TZoom : public TTransition {
  BV_CLASS(TZoom, TTransition)
public:
  // The lower-case initial matters: sorting by caption must put it before "Blende", while a plain
  // byte comparison would put it last.
  static std::string PluginCaption() { return "aufziehen"; }
};

class TPlayer : public TPlugin {
  BV_CLASS(TPlayer, TPlugin)
};

// Serves as the list class to create in the filter test, and as a filter that matches no entry.
class TOwnPluginList : public TPlugins {
  BV_CLASS(TOwnPluginList, TPlugins)
};

// Another class that answers to the name of an existing one, as one from a package would.
struct TFadeTwin : TPluginClass {
  // Differs from TFade in case alone, so it collides only if names are compared without regard to
  // case.
  TFadeTwin() : TPluginClass("tfade", nullptr) {}
  bool IsAbstract() const override { return false; }
  TObject* Create() const override { return nullptr; }
  std::string PluginCaption() const override { return "twin"; }
  std::string PluginCopyright() const override { return {}; }
  std::string PluginDescription() const override { return {}; }
  TPluginVersion PluginVersion() const override { return {}; }
};

class PluginsTest : public ::testing::Test {
protected:
  void SetUp() override {
    made = freed = 0;
    plugins = NewObject<TPlugins>();
    // TPlayer stands between the transitions on purpose of the filter and sort tests, which check
    // that the others keep their relative order.
    plugins->RegisterPlugin(ClassOf<TWipe>());
    plugins->RegisterPlugin(ClassOf<TPlayer>());
    plugins->RegisterPlugin(ClassOf<TFade>());
    plugins->RegisterPlugin(ClassOf<TZoom>());
  }
  void TearDown() override { FreeAndNil(plugins); }

  std::vector<std::string> Names(const TPlugins* list) {
    std::vector<std::string> names;
    for (int i = 0; i < list->GetCount(); ++i) names.push_back(list->GetItem(i)->PluginClass()->ClassName());
    return names;
  }
  TPlugins* plugins = nullptr;
};

TEST_F(PluginsTest, ClassFunctionsDescribeClassesWithoutInstances) {
  const TPluginClass* fade = plugins->FindPluginClass("TFADE");
  ASSERT_EQ(fade, ClassOf<TFade>());
  EXPECT_EQ(fade->PluginCaption(), "Blende");
  EXPECT_EQ(fade->PluginVersion(), (TPluginVersion{"1.0", ""}));
  EXPECT_EQ(fade->PluginDescription(), "");
  EXPECT_EQ(ClassOf<TWipe>()->PluginDescription(), "von links nach rechts");
  EXPECT_EQ(ClassOf<TWipe>()->PluginVersion(), TPluginVersion{});
  EXPECT_EQ(made, 0);
}

TEST_F(PluginsTest, RegisteringTwiceOrUnderTheSameNameKeepsOneEntry) {
  plugins->RegisterPlugin(ClassOf<TFade>());
  TFadeTwin twin;
  plugins->RegisterPlugin(&twin);
  // AddPlugin refuses a known name just as RegisterPlugin does; the class entered first stays.
  plugins->AddPlugin(&twin);
  EXPECT_EQ(plugins->GetCount(), 4);
  EXPECT_EQ(plugins->FindPluginClass("TFade"), ClassOf<TFade>());
}

TEST_F(PluginsTest, RegistrationAlsoRegistersTheClassByName) {
  EXPECT_EQ(GetClass("TWipe"), ClassOf<TWipe>());
  // Takes the class out of the list and out of the name registry together.
  plugins->UnregisterPlugin(ClassOf<TWipe>());
  EXPECT_EQ(GetClass("TWipe"), nullptr);
  EXPECT_EQ(plugins->FindItem("TWipe"), nullptr);
  plugins->UnregisterPlugin(ClassOf<TWipe>());  // not registered: no change
  EXPECT_EQ(plugins->GetCount(), 3);

  // AddPlugin, unlike RegisterPlugin, fills the list alone and leaves the name registry untouched.
  plugins->AddPlugin(ClassOf<TWipe>());
  EXPECT_EQ(GetClass("TWipe"), nullptr);
  EXPECT_TRUE(plugins->ContainsPlugin(ClassOf<TWipe>()));
}

TEST_F(PluginsTest, FilterByBaseClassSharesEntriesInRegistryOrder) {
  // The result is a new list the caller has to free. It points to the same entries without owning
  // them, so freeing it leaves the registry's entries alive.
  TPlugins* transitions = plugins->GetPluginsOfClass(ClassOf<TTransition>());
  ASSERT_NE(transitions, nullptr);
  EXPECT_EQ(Names(transitions), (std::vector<std::string>{"TWipe", "TFade", "TZoom"}));
  EXPECT_EQ(transitions->GetItem(0), plugins->GetItem(0));
  EXPECT_FALSE(transitions->OwnsItems());
  transitions->SortByCaption();
  EXPECT_EQ(Names(transitions), (std::vector<std::string>{"TZoom", "TFade", "TWipe"}));
  transitions->Free();  // the registry's entries stay
  EXPECT_EQ(plugins->GetCount(), 4);

  TPlugins* all = plugins->GetPluginsOfClass(ClassOf<TPlugin>());
  EXPECT_EQ(all->GetCount(), 4);
  all->Free();
  // No match gives a null pointer, not an empty list, so callers must check before use.
  EXPECT_EQ(plugins->GetPluginsOfClass(ClassOf<TOwnPluginList>()), nullptr);

  TPlugins* own = plugins->GetPluginsOfClassAs(ClassOf<TPlayer>(), ClassOf<TOwnPluginList>());
  EXPECT_STREQ(own->ClassName(), "TOwnPluginList");
  EXPECT_EQ(Names(own), std::vector<std::string>{"TPlayer"});
  own->Free();
}

TEST_F(PluginsTest, SortWithTheCallersComparison) {
  plugins->SortWith([](TPluginListItem* a, TPluginListItem* b) {
    return -std::string(a->PluginClass()->ClassName()).compare(b->PluginClass()->ClassName());
  });
  EXPECT_EQ(Names(plugins), (std::vector<std::string>{"TZoom", "TWipe", "TPlayer", "TFade"}));
}

// A plug-in class with a name chosen at run time, so a list can hold many.
struct TPluginName {
  std::string Name;
};
struct TNamedPluginClass : TPluginName, TPluginClass {
  // TPluginName has to stay the first base: bases are built in the order they are declared, and
  // the pointer passed to TPluginClass must point into a finished string.
  explicit TNamedPluginClass(const std::string& name) : TPluginName{name}, TPluginClass(Name.c_str(), nullptr) {}
  bool IsAbstract() const override { return false; }
  TObject* Create() const override { return nullptr; }
  std::string PluginCaption() const override { return Name; }
  std::string PluginCopyright() const override { return {}; }
  std::string PluginDescription() const override { return {}; }
  TPluginVersion PluginVersion() const override { return {}; }
};

// Comparisons come from callers and plug-ins; one that is no ordering at all
// must neither read outside the list nor lose or duplicate an entry.
TEST(PluginsSortTest, AnInconsistentComparisonKeepsEveryEntry) {
  // Held by pointer so that the class objects stay in place when the vector grows; the list refers
  // to them until it is freed.
  std::vector<std::unique_ptr<TNamedPluginClass>> classes;
  TPlugins* list = NewObject<TPlugins>();
  // Compares entries regardless of order, while a lost or doubled one still shows.
  std::multiset<TPluginListItem*> before;
  for (int i = 0; i < 40; ++i) {
    classes.push_back(std::make_unique<TNamedPluginClass>("TPlugin" + std::to_string(i)));
    list->AddPlugin(classes.back().get());
    before.insert(list->GetItem(i));
  }
  // The first two give the same answer for a pair and its reverse. The third looks at its first
  // argument alone: "TPlugin7" has 8 characters and gives 1, "TPlugin10" has 9 and gives -1.
  const std::vector<TPlugins::TCompare> comparisons = {
      [](TPluginListItem*, TPluginListItem*) { return -1; },
      [](TPluginListItem*, TPluginListItem*) { return 1; },
      [](TPluginListItem* a, TPluginListItem*) { return a->PluginClass()->PluginCaption().size() % 2 ? -1 : 1; },
  };
  for (const auto& compare : comparisons) {
    list->SortWith(compare);
    std::multiset<TPluginListItem*> after;
    for (int i = 0; i < list->GetCount(); ++i) after.insert(list->GetItem(i));
    EXPECT_EQ(after, before);
  }
  list->Free();
}

TEST_F(PluginsTest, EqualEntriesKeepTheirOrder) {
  plugins->SortWith([](TPluginListItem*, TPluginListItem*) { return 0; });
  EXPECT_EQ(Names(plugins), (std::vector<std::string>{"TWipe", "TPlayer", "TFade", "TZoom"}));
  plugins->SortWith([](TPluginListItem* a, TPluginListItem* b) {
    auto isTransition = [](TPluginListItem* item) { return item->PluginClass()->InheritsFrom(ClassOf<TTransition>()); };
    // With a transition as a and TPlayer as b this is 0 - 1 = -1, so a comes first; two
    // transitions give 0 and keep their order.
    return int(isTransition(b)) - int(isTransition(a));
  });
  EXPECT_EQ(Names(plugins), (std::vector<std::string>{"TWipe", "TFade", "TZoom", "TPlayer"}));
}

TEST_F(PluginsTest, InstanceIsMadeOnFirstRequestAndFreedWithTheEntry) {
  TPluginListItem* item = plugins->FindItem("TFade");
  EXPECT_EQ(made, 0);
  TPlugin* instance = item->GetInstance();
  // The entry keeps its instance, so a second request makes no further object.
  EXPECT_EQ(item->GetInstance(), instance);
  EXPECT_STREQ(instance->ClassName(), "TFade");
  EXPECT_EQ(made, 1);
  plugins->UnregisterPlugin(ClassOf<TFade>());
  EXPECT_EQ(freed, 1);

  // Here the entry is built around an existing object: it takes the class from it and frees it
  // along with itself.
  TPluginListItem* adopted = TPluginListItem::CreateForInstance(NewObject<TZoom>(), false);
  EXPECT_EQ(adopted->PluginClass(), ClassOf<TZoom>());
  adopted->Free();
  EXPECT_EQ(freed, 2);
}

TEST(PluginRegistry, ExistsWhileTheFrameworkRuns) {
  ASSERT_NE(PluginRegistry, nullptr);
  PluginRegistry->RegisterPlugin(ClassOf<TZoom>());
  // Works because registering also entered the class by name, in any case. The object belongs to
  // the caller, not to the entry.
  TTransition* zoom = CreateObjectByName<TTransition>("tzoom");
  EXPECT_EQ(zoom->ClassType(), ClassOf<TZoom>());
  zoom->Free();
  // The registry outlives the test, so the class is taken out again.
  PluginRegistry->UnregisterPlugin(ClassOf<TZoom>());
}

class TOwnedPlugin : public TInterfacedPlugin {
  BV_CLASS(TOwnedPlugin, TInterfacedPlugin)
};

class TCountedPlugin : public TInterfacedPlugin {
  BV_CLASS(TCountedPlugin, TInterfacedPlugin)
public:
  // Switches the lifetime before a reference can be taken; the count then rests at 0 instead of 1.
  TCountedPlugin() { BecomeReferenceCounted(); }
  ~TCountedPlugin() override { ++freed; }
};

TEST(InterfacedPlugin, OwnedRestsAtOneAndRefusesFreeWhileReferenced) {
  TOwnedPlugin* owned = NewObject<TOwnedPlugin>();
  EXPECT_EQ(owned->GetRefCount(), 1);
  EXPECT_FALSE(owned->IsReferenceCounted());
  IPtr<IInterfacedPlugin> ref = Query<IInterfacedPlugin>(owned);
  try {
    owned->Free();
    FAIL();
  } catch (const Exception& e) {
    // The count is the resting 1 plus ref; the refusal leaves the object usable for the calls
    // below.
    EXPECT_STREQ(e.what(), "Interface wird noch referenziert! 2 TOwnedPlugin");
  }
  IPtr<IInterfaceList> given = NewInterfaceList();
  // A list passed in is handed back itself; with a null pointer a new, empty one is made.
  EXPECT_EQ(ref->GetInterfaceList(given.get()).get(), given.get());
  IPtr<IInterfaceList> fresh = ref->GetInterfaceList(nullptr);
  ASSERT_TRUE(fresh);
  EXPECT_EQ(fresh->GetCount(), 0);
  // Without this release the Free below would be refused again.
  ref.reset();
  owned->Free();
}

TEST(InterfacedPlugin, CountedRestsAtZeroAndDiesWithItsLastReference) {
  freed = 0;
  TCountedPlugin* counted = NewObject<TCountedPlugin>();
  EXPECT_EQ(counted->GetRefCount(), 0);
  IPtr<IInterface> ref = Query<IInterface>(counted);
  EXPECT_EQ(counted->GetRefCount(), 1);
  // Destroys the object, so counted must not be used or freed from here on.
  ref.reset();
  EXPECT_EQ(freed, 1);
}

}  // namespace
