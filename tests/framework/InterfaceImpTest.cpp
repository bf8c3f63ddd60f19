/*
 * Checks when interface objects live and die: counted objects go with their last reference, owned
 * ones when their owner frees them, and switchable ones can pass from one life to the other. The
 * test classes count their destructor runs in a shared variable, which the tests read beside
 * GetRefCount. The fixture sets that variable to zero before each of its tests, and the list test,
 * which has no fixture, does so itself. Further tests cover interface queries, module handles,
 * counting across threads and the interface list.
 */
#include "framework/InterfaceImp.h"
#include "framework/vcl/InterfaceList.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

struct IGreeter : IInterface {
  BV_GUID(IGreeter, "{0B1E2F9A-55C1-4D7A-8E62-1C3B5A7D9F01}")
  virtual std::string Greet() = 0;
};

struct IPolite : IGreeter {
  BV_GUID(IPolite, "{0B1E2F9A-55C1-4D7A-8E62-1C3B5A7D9F02}")
  virtual std::string Bow() = 0;
};

struct IUnused : IInterface {
  BV_GUID(IUnused, "{0B1E2F9A-55C1-4D7A-8E62-1C3B5A7D9F03}")
};

int destroyed = 0;

// Answers IPolite directly and IGreeter by way of it, since IGreeter is a base of IPolite. IUnused
// is not in the table, so a query for it has to fail.
class TGreeter : public TInterfaceImp, public IPolite {
  BV_CLASS(TGreeter, TInterfaceImp)
  BV_INTERFACES(TInterfaceImp, IPolite, Via<IGreeter, IPolite>)
public:
  ~TGreeter() override { ++destroyed; }
  std::string Greet() override { return "Hallo"; }
  std::string Bow() override { return "*"; }
};

// Hands a reference of itself to another routine inside its constructor.
class TSelfReferencing : public TInterfaceImp {
  BV_CLASS(TSelfReferencing, TInterfaceImp)
public:
  TSelfReferencing() {
    // Taken and dropped while the object is still being built. Without an extra count held during
    // construction, the drop would reach zero and destroy the half-built object.
    IPtr<IInterface> self(AsIInterface());
    // Gives 2: the count held for the construction and the one of self.
    CountSeenInConstructor = GetRefCount();
  }
  ~TSelfReferencing() override { ++destroyed; }
  int CountSeenInConstructor = 0;
};

class TDocument : public TSwitchableReference {
  BV_CLASS(TDocument, TSwitchableReference)
public:
  using TSwitchableReference::TSwitchableReference;
  ~TDocument() override { ++destroyed; }
};

class TSharedDocument : public TDocument {
  BV_CLASS(TSharedDocument, TDocument)
public:
  using TDocument::TDocument;
  // A virtual call made in a base constructor would not reach this override, so the class's
  // default can only take effect once the whole object is built.
  bool DefaultReferenceCounted() override { return true; }
};

class InterfaceImpTest : public ::testing::Test {
protected:
  void SetUp() override { destroyed = 0; }
};

TEST_F(InterfaceImpTest, ReferenceCountedObjectDiesWithItsLastReference) {
  TGreeter* raw = NewObject<TGreeter>();
  // A counted object starts at 0 and belongs to no one until the first IPtr takes it.
  EXPECT_EQ(raw->GetRefCount(), 0);
  {
    IPtr<IGreeter> greeter = Query<IGreeter>(raw);
    ASSERT_TRUE(greeter);
    EXPECT_EQ(greeter->Greet(), "Hallo");
    IPtr<IPolite> polite = Query<IPolite>(greeter);
    // greeter and polite hold one reference each on the same object.
    EXPECT_EQ(raw->GetRefCount(), 2);
    EXPECT_FALSE(Query<IUnused>(greeter));
    EXPECT_TRUE(SameObject(greeter.get(), polite.get()));
  }
  EXPECT_EQ(destroyed, 1);
}

TEST_F(InterfaceImpTest, QueryInterfaceAnswersTheTableThenTheBase) {
  IPtr<TGreeter> obj = MakeRef<TGreeter>();
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(obj->QueryInterface(IIDOf<IUnused>(), &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  // Whichever interface the query starts from, IInterface comes back as the same pointer, so
  // comparing it tells whether two interfaces belong to one object.
  IPtr<IInterface> a = Query<IInterface>(obj);
  IPtr<IInterface> b = Query<IInterface>(Query<IGreeter>(obj));
  EXPECT_EQ(a.get(), b.get());  // one identity
}

TEST_F(InterfaceImpTest, SelfReferenceInConstructorDoesNotDestroy) {
  TSelfReferencing* obj = NewObject<TSelfReferencing>();
  EXPECT_EQ(obj->CountSeenInConstructor, 2);
  EXPECT_EQ(obj->GetRefCount(), 0);
  EXPECT_EQ(destroyed, 0);
  // The count is back at 0 after construction, so hold is the first and only reference and its
  // reset destroys the object.
  IPtr<TSelfReferencing> hold(obj);
  hold.reset();
  EXPECT_EQ(destroyed, 1);
}

TEST_F(InterfaceImpTest, OwnedObjectFreedWhileReferencedRaisesAndSurvives) {
  TDocument* doc = NewObject<TDocument>();
  EXPECT_FALSE(doc->IsReferenceCounted());
  // An owned object starts at 1, the count of its owner. The reference below makes it 2, which is
  // the number in the error text.
  EXPECT_EQ(doc->GetRefCount(), 1);
  IPtr<IInterface> ref = Query<IInterface>(doc);
  try {
    doc->Free();
    FAIL() << "Free should raise";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Interface wird noch referenziert! 2 TDocument");
  }
  // The refused Free leaves the object and its owner's count as they were, so it can be freed once
  // ref is gone.
  EXPECT_EQ(destroyed, 0);
  ref.reset();
  EXPECT_EQ(doc->GetRefCount(), 1);
  doc->Free();
  EXPECT_EQ(destroyed, 1);
}

TEST_F(InterfaceImpTest, OwnedNeverReferencedFreesWithoutError) {
  TDocument* doc = NewObject<TDocument>();
  EXPECT_NO_THROW(doc->Free());
  EXPECT_EQ(destroyed, 1);
}

TEST_F(InterfaceImpTest, MakeReferenceCountedHandsOverTheLife) {
  TDocument* doc = NewObject<TDocument>();
  {
    IPtr<IInterface> ref = doc->MakeReferenceCounted();
    EXPECT_TRUE(doc->IsReferenceCounted());
    // The owner's count has passed to ref, so it stays at 1. From here doc is only a plain
    // pointer, dead as soon as the block's references end.
    EXPECT_EQ(doc->GetRefCount(), 1);
    // Already counted: only adds a reference.
    IPtr<IInterface> second = doc->MakeReferenceCounted();
    EXPECT_EQ(doc->GetRefCount(), 2);
  }
  EXPECT_EQ(destroyed, 1);
}

TEST_F(InterfaceImpTest, MakeOwnedTakesTheObjectBack) {
  // The argument true makes the object counted from the start, so ref is its only holder.
  IPtr<IReferenceSwitch> ref = Query<IReferenceSwitch>(NewObject<TDocument>(true));
  ASSERT_TRUE(ref);
  EXPECT_TRUE(ref->IsReferenceCounted());
  EXPECT_EQ(ref->GetRefCount(), 1);
  TSwitchableReference* owned = ref->MakeOwned();
  EXPECT_FALSE(ref->IsReferenceCounted());
  // One count for ref and one for the new owner. When ref goes, the owner's count keeps the object
  // until Free.
  EXPECT_EQ(ref->GetRefCount(), 2);
  EXPECT_EQ(owned->MakeOwned(), owned);  // owned already: no change
  EXPECT_EQ(ref->GetRefCount(), 2);
  ref.reset();
  EXPECT_EQ(destroyed, 0);
  owned->Free();
  EXPECT_EQ(destroyed, 1);
}

TEST_F(InterfaceImpTest, DefaultLifeComesFromTheFinalClass) {
  TSharedDocument* shared = NewObject<TSharedDocument>();
  EXPECT_TRUE(shared->IsReferenceCounted());
  EXPECT_EQ(shared->GetRefCount(), 0);
  IPtr<IReferenceSwitch> ref = Query<IReferenceSwitch>(shared);
  EXPECT_TRUE(ref->DefaultReferenceCounted());
  ref.reset();
  EXPECT_EQ(destroyed, 1);

  // An explicit life wins over the class's default.
  TDocument* owned = NewObject<TSharedDocument>(false);
  EXPECT_FALSE(owned->IsReferenceCounted());
  owned->Free();
  EXPECT_EQ(destroyed, 2);
}

TEST_F(InterfaceImpTest, ModuleInstanceNamesThisModule) {
  IPtr<ISwitchableReference> ref = Query<ISwitchableReference>(NewObject<TDocument>(true));
  EXPECT_NE(ref->GetModuleInstance(), 0u);
  EXPECT_EQ(ref->GetModuleInstance(), HInstance());
  // The lookup by the address of HInstance has to lead to the same module that a call of HInstance
  // names.
  EXPECT_EQ(ModuleHandleOfAddress(reinterpret_cast<const void*>(&HInstance)), HInstance());
}

TEST_F(InterfaceImpTest, KeepAndDropInterfaceReference) {
  TGreeter* raw = NewObject<TGreeter>();
  {
    IPtr<IGreeter> g(static_cast<IPolite*>(raw));
    // Adds a reference that no IPtr looks after, so the object outlives g with a count of 1. It
    // needs exactly one matching drop, or it is never destroyed.
    KeepInterfaceReference(g.get());
  }
  EXPECT_EQ(destroyed, 0);
  EXPECT_EQ(raw->GetRefCount(), 1);
  DropInterfaceReference(static_cast<IPolite*>(raw));
  EXPECT_EQ(destroyed, 1);
}

TEST_F(InterfaceImpTest, CountsAreAtomicAcrossThreads) {
  std::int32_t count = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&] {
      // Each round adds one on balance, so 8 threads with 10000 rounds give 80000; a lost update
      // would make the sum differ.
      for (int i = 0; i < 10000; ++i) {
        AtomicIncrement(count);
        AtomicDecrement(count);
        AtomicIncrement(count);
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(count, 80000);
}

TEST(InterfaceList, KeepsReferencesAndFindsByIdentity) {
  destroyed = 0;
  IPtr<IInterfaceList> list = NewInterfaceList();
  IPtr<TGreeter> a = MakeRef<TGreeter>();
  IPtr<TGreeter> b = MakeRef<TGreeter>();
  list->Add(Query<IGreeter>(a).get());
  list->Add(Query<IInterface>(b).get());
  // A null entry takes up a place: the count becomes 3 and index 2 answers null, while index 3
  // lies outside and raises.
  list->Add(nullptr);
  EXPECT_EQ(list->GetCount(), 3);
  // b was added as IInterface and is searched as IPolite: the list matches the object, not the
  // pointer handed in.
  EXPECT_EQ(list->IndexOf(Query<IPolite>(b).get()), 1);
  EXPECT_EQ(list->GetAs<IGreeter>(0)->Greet(), "Hallo");
  EXPECT_FALSE(list->Get(2));
  EXPECT_THROW(list->Get(3), EListError);
  a.reset();
  EXPECT_EQ(destroyed, 0);
  // Remove answers the index the entry had. b lives on through its own IPtr, so Clear then
  // destroys only a, which the list alone was holding.
  EXPECT_EQ(list->Remove(Query<IInterface>(b).get()), 1);
  list->Clear();
  EXPECT_EQ(destroyed, 1);
  b.reset();
  EXPECT_EQ(destroyed, 2);
}

}  // namespace
