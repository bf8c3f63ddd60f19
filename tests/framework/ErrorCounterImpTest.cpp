/*
 * Shows how the reference-counted error counter lives and dies: the factory makes a new one per
 * request, the last released reference destroys it, and Free by hand is refused while a reference
 * exists. TPayload objects hung on error entries show the moment of destruction by counting their
 * destructor calls.
 */
#include "framework/ErrorCounterImp.h"
#include "framework/InterfaceFactoryTools.h"

#include <gtest/gtest.h>

namespace {

int payloadsFreed = 0;

class TPayload : public TObject {
  BV_CLASS(TPayload, TObject)
public:
  ~TPayload() override { ++payloadsFreed; }
};

class ErrorCounterImp : public ::testing::Test {
protected:
  void SetUp() override {
    creator = MakeRef<TIErrorCounterCreator>();
    ASSERT_TRUE(GetInterfaceFactory()->RegisterCreator(IIDOf<IErrorCounter>(), creator.get(), HInstance()));
  }
  void TearDown() override { GetInterfaceFactory()->UnregisterInterface(IIDOf<IErrorCounter>()); }

  IPtr<TIErrorCounterCreator> creator;
};

TEST_F(ErrorCounterImp, TheFactoryMakesANewCounterThatDiesWithItsLastReference) {
  IPtr<IErrorCounter> first = CreateInterfaceAs<IErrorCounter>();
  IPtr<IErrorCounter> second = CreateInterfaceAs<IErrorCounter>();
  ASSERT_TRUE(first && second);
  EXPECT_FALSE(SameObject(first.get(), second.get()));

  TErrorCounter* object = Query<IGetTErrorCounter>(first)->GetTErrorCounter();
  EXPECT_STREQ(object->ClassName(), "TErrorCounterImp");
  // Only first counts here: the pointer from Query is gone at the end of its statement, and object
  // is a plain pointer.
  EXPECT_EQ(static_cast<TErrorCounterImp*>(object)->GetRefCount(), 1);

  payloadsFreed = 0;
  first->AddError("x", 1, etCriticalError)->Data = NewObject<TPayload>();
  // A second interface of the same object shares its count, so dropping first alone frees nothing.
  IPtr<IInterface> other = Query<IInterface>(first);
  first = nullptr;
  EXPECT_EQ(payloadsFreed, 0);
  other = nullptr;
  EXPECT_EQ(payloadsFreed, 1);
}

TEST_F(ErrorCounterImp, FreeWhileReferencedRaisesAndLeavesItAlive) {
  TErrorCounterImp* counter = NewObject<TErrorCounterImp>();
  EXPECT_EQ(counter->GetRefCount(), 0);
  {
    // NewObject leaves the count at 0; this pointer raises it to 1, the number in the message
    // below.
    IPtr<IErrorCounter> held(counter);
    try {
      counter->Free();
      FAIL() << "Free did not raise";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), "Interface wird noch referenziert! 1 TErrorCounterImp");
    }
    held->AddError("still alive", 1, etHint);
    EXPECT_TRUE(held->HasHints());
  }  // the last reference frees it
}

TEST_F(ErrorCounterImp, FreeAtCountZeroDestroys) {
  TErrorCounterImp* counter = NewObject<TErrorCounterImp>();
  ASSERT_EQ(counter->GetRefCount(), 0);
  payloadsFreed = 0;
  counter->AddError("x", 1, etHint)->Data = NewObject<TPayload>();
  // No IPtr has held this object, so nothing but this call destroys it here.
  EXPECT_NO_THROW(counter->Free());
  EXPECT_EQ(payloadsFreed, 1);  // the destructor freed the error list
}

}  // namespace
