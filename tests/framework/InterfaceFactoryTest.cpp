/*
 * Exercises two registries that give out objects by GUID: one keeps a single creator or singleton
 * per id, the other, for plug-ins, collects several entries per id. Small widget and creator
 * classes are registered under a module number, fetched through requests that raise or answer nil,
 * and removed again by id or by module. Widget serials tell new objects from shared ones, and
 * reference counts show what a factory still holds. The fixture's tests use factories of their
 * own, while the last test works on the program-wide ones and has to take its entry out again.
 */
#include "framework/InterfaceFactoryTools.h"
#include "framework/InterfaceFactoryUnit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

struct IWidget : IInterface {
  BV_GUID(IWidget, "{7A3C1E55-0D4B-4E2F-9C81-2B6D5F3A9E10}")
  virtual int Serial() = 0;
};

struct IOther : IInterface {
  BV_GUID(IOther, "{7A3C1E55-0D4B-4E2F-9C81-2B6D5F3A9E11}")
};

// Creators run outside the factory's lock, so widgets are made on several
// threads at once (LookupsFromThreadsDuringUnregistration).
std::atomic<int> nextSerial{0};

class TWidget : public TInterfaceImp, public IWidget {
  BV_CLASS(TWidget, TInterfaceImp)
  BV_INTERFACES(TInterfaceImp, IWidget)
public:
  int Serial() override { return FSerial; }

private:
  // Taken once per object, so different serials mean different widgets and a higher serial means a
  // later creation.
  int FSerial = ++nextSerial;
};

class TWidgetCreator : public TInterfaceImp, public ICreator {
  BV_CLASS(TWidgetCreator, TInterfaceImp)
  BV_INTERFACES(TInterfaceImp, ICreator)
public:
  IPtr<IInterface> CreateInterface() override {
    ++Calls;
    return Query<IInterface>(NewObject<TWidget>());
  }
  // Counts the runs, so a test can tell that one creator registered twice is also run twice.
  std::atomic<int> Calls{0};
};

class TNilCreator : public TInterfaceImp, public ICreator {
  BV_CLASS(TNilCreator, TInterfaceImp)
  BV_INTERFACES(TInterfaceImp, ICreator)
public:
  IPtr<IInterface> CreateInterface() override { return nullptr; }
};

IPtr<TWidgetCreator> widgetCreator() { return MakeRef<TWidgetCreator>(); }
IPtr<IInterface> widget() { return Query<IInterface>(NewObject<TWidget>()); }

class InterfaceFactoryTest : public ::testing::Test {
protected:
  // Each test gets new factories, so no registration carries over from one test to the next.
  IPtr<TInterfaceFactory> factory = MakeRef<TInterfaceFactory>();
  IPtr<TPluginInterfaceFactory> plugins = MakeRef<TPluginInterfaceFactory>();
  const TGUID widgetId = IIDOf<IWidget>();
};

TEST_F(InterfaceFactoryTest, CreatorThenSingletonKeepsTheCreator) {
  // The temporary reference from widgetCreator() ends with this statement; the creator lives on
  // only because the factory takes a reference of its own.
  EXPECT_TRUE(factory->RegisterCreator(widgetId, widgetCreator().get(), 1));
  // The id is taken, so the second registration is refused with false and the creator stays. Had
  // the singleton won, both requests below would answer one object with equal serials.
  EXPECT_FALSE(factory->RegisterSingleton(widgetId, widget().get(), 1));
  IPtr<IWidget> a = factory->CreateInterfaceAs<IWidget>();
  IPtr<IWidget> b = factory->CreateInterfaceAs<IWidget>();
  EXPECT_NE(a->Serial(), b->Serial());
}

TEST_F(InterfaceFactoryTest, SingletonIsTheSameObjectForEveryCaller) {
  IPtr<IInterface> single = widget();
  EXPECT_TRUE(factory->RegisterSingleton(widgetId, single.get(), 1));
  EXPECT_EQ(factory->CreateInterface(widgetId).get(), single.get());
  // Both sides are compared as IInterface, because pointers to different interfaces of one object
  // need not have the same address.
  EXPECT_EQ(Query<IInterface>(factory->TryCreateInterface<IWidget>()).get(), single.get());
}

TEST_F(InterfaceFactoryTest, MissingEntriesRaiseOrAnswerNil) {
  // The message ends with the requested id in braces, here the one from IWidget's BV_GUID.
  const std::string text = "Interface konnte nicht erstellt werden. ({7A3C1E55-0D4B-4E2F-9C81-2B6D5F3A9E10})";
  try {
    factory->CreateInterface(widgetId);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), text);
  }
  EXPECT_FALSE(factory->FindInterface(widgetId));
  // Starting from a non-null value proves that the failed request itself clears the out pointer.
  void* obj = reinterpret_cast<void*>(1);
  EXPECT_FALSE(factory->TryCreateInterface(widgetId, &obj));
  EXPECT_EQ(obj, nullptr);

  // A creator that answers nil raises the same error.
  factory->RegisterCreator(widgetId, IPtr<ICreator>(NewObject<TNilCreator>()).get(), 1);
  EXPECT_THROW(factory->CreateInterface(widgetId), Exception);
}

TEST_F(InterfaceFactoryTest, ObjectWithoutTheInterfaceIsRefusedByTheTypedRequests) {
  const TGUID otherId = IIDOf<IOther>();
  factory->RegisterSingleton(otherId, widget().get(), 1);  // a widget is no IOther
  // The untyped lookup goes by the id alone and finds the entry. The typed requests also ask the
  // object for IOther, which a widget does not have, so one answers nil and the other raises.
  EXPECT_TRUE(factory->FindInterface(otherId));
  EXPECT_FALSE(factory->TryCreateInterface<IOther>());
  EXPECT_THROW(factory->CreateInterfaceAs<IOther>(), Exception);
}

TEST_F(InterfaceFactoryTest, UnregisterModuleRemovesOnlyThatModule) {
  const TGUID ids[] = {TGUID::Literal("{00000001-0000-0000-0000-000000000000}"),
                       TGUID::Literal("{00000002-0000-0000-0000-000000000000}"),
                       TGUID::Literal("{00000003-0000-0000-0000-000000000000}")};
  factory->RegisterSingleton(ids[0], widget().get(), 10);
  factory->RegisterSingleton(ids[1], widget().get(), 20);
  factory->RegisterSingleton(ids[2], widget().get(), 10);
  factory->UnregisterModule(10);
  EXPECT_FALSE(factory->FindInterface(ids[0]));
  EXPECT_TRUE(factory->FindInterface(ids[1]));
  EXPECT_FALSE(factory->FindInterface(ids[2]));
  factory->UnregisterInterface(ids[1]);
  EXPECT_FALSE(factory->FindInterface(ids[1]));
  factory->UnregisterInterface(ids[1]);  // nothing there: no effect

  factory->RegisterSingleton(ids[0], widget().get(), 10);
  factory->RegisterSingleton(ids[1], widget().get(), 20);
  // Module 0 stands for every module: the entries of 10 and 20 both go.
  factory->UnregisterModule(0);
  EXPECT_FALSE(factory->FindInterface(ids[0]));
  EXPECT_FALSE(factory->FindInterface(ids[1]));
  EXPECT_THROW(factory->CreateInterface(ids[0]), Exception);
}

TEST_F(InterfaceFactoryTest, RemovedSingletonIsReleased) {
  IPtr<IInterface> single = widget();
  factory->RegisterSingleton(widgetId, single.get(), 1);
  // TInterfaceImp and IWidget are separate bases of TWidget, so the way from one to the other
  // leads through TWidget. The reference made by Query ends with this statement, which leaves two:
  // single and the factory's.
  TInterfaceImp* raw = static_cast<TWidget*>(Query<IWidget>(single).get());
  EXPECT_EQ(raw->GetRefCount(), 2);
  factory->UnregisterModule(1);
  EXPECT_EQ(raw->GetRefCount(), 1);
}

TEST_F(InterfaceFactoryTest, PluginFactoryCollectsInRegistrationOrder) {
  IPtr<TWidgetCreator> creator = widgetCreator();
  IPtr<IInterface> single = widget();
  EXPECT_TRUE(plugins->RegisterCreator(widgetId, creator.get(), nullptr, 1));
  EXPECT_TRUE(plugins->RegisterSingleton(widgetId, single.get(), 1));
  EXPECT_TRUE(plugins->RegisterCreator(widgetId, creator.get(), nullptr, 2));  // the same creator twice

  IPtr<IInterfaceList> created = plugins->CreateAll(widgetId);
  // Of the three entries only the two creator registrations are run here; the singleton is reached
  // through GetSingletons alone.
  ASSERT_EQ(created->GetCount(), 2);
  EXPECT_EQ(creator->Calls, 2);
  // Serials rise in creation order, so the list holds the objects in the order in which they were
  // made.
  EXPECT_LT(created->GetAs<IWidget>(0)->Serial(), created->GetAs<IWidget>(1)->Serial());

  IPtr<IInterfaceList> singles = plugins->GetSingletons(widgetId);
  ASSERT_EQ(singles->GetCount(), 1);
  EXPECT_EQ(singles->Get(0).get(), single.get());

  // An id without entries gives an empty list, not a null one, so callers can ask for the count at
  // once.
  EXPECT_EQ(plugins->CreateAll(IIDOf<IOther>())->GetCount(), 0);
  plugins->UnregisterModule(2);
  // Module 2 takes away only its own registration of the shared creator; the one made for module 1
  // still runs.
  EXPECT_EQ(plugins->CreateAll(widgetId)->GetCount(), 1);
  plugins->UnregisterModule(0);
  EXPECT_EQ(plugins->GetSingletons(widgetId)->GetCount(), 0);
}

// A creator may use the factory itself: nothing is held while it runs.
class TReentrantCreator : public TInterfaceImp, public ICreator {
  BV_CLASS(TReentrantCreator, TInterfaceImp)
  BV_INTERFACES(TInterfaceImp, ICreator)
public:
  explicit TReentrantCreator(IInterfaceFactory* f) : FFactory(f) {}
  IPtr<IInterface> CreateInterface() override {
    // The widget does not implement IOther, which does no harm because the untyped request below
    // does not ask it for that interface.
    FFactory->RegisterSingleton(IIDOf<IOther>(), Query<IInterface>(NewObject<TWidget>()).get(), 1);
    return FFactory->CreateInterface(IIDOf<IOther>());
  }

private:
  // A plain pointer on purpose of lifetime: the factory holds this creator, and a counted pointer
  // back would form a cycle that keeps both alive. The factory must therefore outlive the creator.
  IInterfaceFactory* FFactory;
};

TEST_F(InterfaceFactoryTest, CreatorMayCallTheFactory) {
  factory->RegisterCreator(widgetId, IPtr<ICreator>(NewObject<TReentrantCreator>(factory.get())).get(), 1);
  EXPECT_TRUE(factory->CreateInterface(widgetId));
}

TEST_F(InterfaceFactoryTest, LookupsFromThreadsDuringUnregistration) {
  factory->RegisterCreator(widgetId, widgetCreator().get(), 1);
  std::atomic<bool> stop{false};
  // The main thread waits for 100 hits before it unregisters, so lookups are already running when
  // the entry goes.
  std::atomic<int> found{0};
  std::vector<std::thread> readers;
  for (int t = 0; t < 4; ++t)
    readers.emplace_back([&] {
      while (!stop)
        if (factory->FindInterface(widgetId)) ++found;
    });
  while (found < 100) std::this_thread::yield();
  factory->UnregisterModule(0);
  // Set only after the removal, so that lookups overlap it. The threads use stop, found and the
  // factory by reference and must be joined before these go out of scope.
  stop = true;
  for (auto& r : readers) r.join();
  EXPECT_FALSE(factory->FindInterface(widgetId));
}

TEST(InterfaceFactoryHolders, TheProgramsFactoriesAreAssigned) {
  EXPECT_TRUE(IsInterfaceFactoryAssigned());
  EXPECT_TRUE(GetPluginFactory());
  IPtr<IInterface> single = widget();
  RegisterInterfaceSingleton(single.get(), IIDOf<IWidget>());
  EXPECT_EQ(Query<IInterface>(TryCreateInterface<IWidget>()).get(), single.get());
  // The program's factory outlives this test; without this line it would keep the widget and
  // answer it to later tests in the same process.
  GetInterfaceFactory()->UnregisterInterface(IIDOf<IWidget>());
}

}  // namespace
