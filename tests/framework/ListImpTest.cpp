#include "framework/InterfaceImp.h"
#include "framework/ListImp.h"

#include <gtest/gtest.h>

namespace {

int destroyed = 0;

class TOwningList : public TInterfacedList {
  BV_CLASS(TOwningList, TInterfacedList)
public:
  ~TOwningList() override {
    TList::Clear();
    ++destroyed;
  }
  int Freed = 0;

protected:
  void Notify(void* item, TListNotification action) override {
    if (action != lnDeleted) return;
    ++Freed;
    // An item that holds the list and lets go of it while being freed.
    IPtr<IInterface> back(static_cast<IInterface*>(item));
  }
};

TEST(InterfacedListTest, LifeFollowsTheReferenceCount) {
  destroyed = 0;
  TOwningList* raw = NewObject<TOwningList>();
  EXPECT_EQ(raw->GetRefCount(), 0);
  {
    IPtr<IInterface> held(raw->AsIInterface());
    EXPECT_EQ(Query<IInterface>(held).get(), raw->AsIInterface());
    try {
      raw->Free();
      FAIL() << "freed while referenced";
    } catch (const Exception& error) {
      EXPECT_EQ(error.Message(), "Interface wird noch referenziert! 1 TOwningList");
    }
    raw->Add(nullptr);
    raw->Add(raw->AsIInterface());  // the list names itself as an item
    EXPECT_EQ(destroyed, 0);
  }
  // The last Release clears the list; the item taking and dropping a
  // reference to the list on its way out does not free it twice.
  EXPECT_EQ(destroyed, 1);
}

}  // namespace
