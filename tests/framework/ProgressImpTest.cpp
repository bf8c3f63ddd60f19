/*
 * Tests the reference-counted progress as clients get it: made by the interface factory and used
 * through IProgress and ISingleProgress. The fixture registers a creator for IProgress, and most
 * tests then ask the factory for objects. Reference counts are checked at each stage, because they
 * decide who keeps a level or a progress alive.
 */
#include "framework/InterfaceFactoryTools.h"
#include "framework/ProgressImp.h"

#include <gtest/gtest.h>

namespace {

int progressesDestroyed = 0;

// Hands a reference of itself around inside its constructor.
class TSelfReferencingProgress : public TProgressImp {
  BV_CLASS(TSelfReferencingProgress, TProgressImp)
public:
  // The temporary reference brings the count to 2, so one is already held during construction.
  // Without that one, releasing self would drop the count to 0 and destroy the object inside its
  // own constructor.
  TSelfReferencingProgress() {
    IPtr<IProgress> self(this);
    CountSeenInConstructor = GetRefCount();
  }
  ~TSelfReferencingProgress() override { ++progressesDestroyed; }
  int CountSeenInConstructor = 0;
};

class ProgressImp : public ::testing::Test {
protected:
  void SetUp() override {
    creator = MakeRef<TIProgressCreator>();
    ASSERT_TRUE(GetInterfaceFactory()->RegisterCreator(IIDOf<IProgress>(), creator.get(), HInstance()));
  }
  // Unregistering comes first; the creator member is released later, when the fixture itself is
  // destroyed.
  void TearDown() override { GetInterfaceFactory()->UnregisterInterface(IIDOf<IProgress>()); }

  IPtr<TIProgressCreator> creator;
};

TEST_F(ProgressImp, TheFactoryMakesANewProgressEachTime) {
  IPtr<IProgress> first = CreateInterfaceAs<IProgress>();
  IPtr<IProgress> second = CreateInterfaceAs<IProgress>();
  ASSERT_TRUE(first && second);
  EXPECT_FALSE(SameObject(first.get(), second.get()));
  // The reference returned by Query ends with this statement, so the count of 1 below is first
  // alone. The bare pointer is valid only while first holds the object.
  TProgress* object = Query<IGetTProgress>(first)->GetTProgress();
  EXPECT_STREQ(object->ClassName(), "TProgressImp");
  EXPECT_EQ(static_cast<TProgressImp*>(object)->GetRefCount(), 1);
  EXPECT_TRUE(Query<IProgress1>(first));
}

TEST_F(ProgressImp, LevelsThroughTheInterface) {
  IPtr<IProgress> progress = CreateInterfaceAs<IProgress>();
  int marker = 0;
  IPtr<ISingleProgress> outer = progress->AddLevel(0, 10, "Ordner", &marker);
  IPtr<ISingleProgress> inner = progress->AddLevel(0, 100, "Bild", nullptr);
  EXPECT_EQ(outer->GetData(), &marker);
  EXPECT_EQ(outer->GetRefCount(), 2) << "the progress's hold and ours";
  outer->SetPosition(3);
  inner->SetPosition(50);
  // The inner level is half done and counts as half a step of the outer one: (3 + 0.5) / 10.
  EXPECT_DOUBLE_EQ(progress->GetOverallFraction(), 0.35);

  TProgress* object = Query<IGetTProgress>(progress)->GetTProgress();
  progress->RemoveLevel(inner.get());
  EXPECT_EQ(object->GetLevelCount(), 1);
  EXPECT_EQ(inner->GetRefCount(), 1) << "counted now: ours is the last reference";
  progress->RemoveLevel(inner.get());  // removed already: nothing happens
  EXPECT_EQ(inner->GetRefCount(), 1);
  inner->SetPosition(60);
  EXPECT_EQ(inner->GetPosition(), 60);
  // Only the outer level still counts, 3 of 10; moving the removed level to 60 has no effect here.
  EXPECT_DOUBLE_EQ(progress->GetOverallFraction(), 0.3);
}

TEST_F(ProgressImp, ALevelOfAnotherProgressIsLeftAlone) {
  IPtr<IProgress> mine = CreateInterfaceAs<IProgress>();
  IPtr<IProgress> theirs = CreateInterfaceAs<IProgress>();
  IPtr<ISingleProgress> level = theirs->AddLevel(0, 4, "", nullptr);
  mine->RemoveLevel(level.get());
  mine->RemoveLevel(nullptr);
  EXPECT_EQ(Query<IGetTProgress>(theirs)->GetTProgress()->GetLevelCount(), 1);
  EXPECT_EQ(level->GetRefCount(), 2);
}

TEST_F(ProgressImp, LevelsOutliveTheProgressWhileHeld) {
  IPtr<IProgress> progress = CreateInterfaceAs<IProgress>();
  IPtr<ISingleProgress> level = progress->AddLevel(0, 4, "Cap", nullptr);
  level->SetPosition(1);
  // Drops the last reference to the progress, which gives up its hold on the level: the count goes
  // from 2 to 1.
  progress = nullptr;
  EXPECT_EQ(level->GetRefCount(), 1);
  level->SetPosition(2);  // would call into the dead progress if still connected
  EXPECT_EQ(level->GetText(), "Cap ");
}

TEST_F(ProgressImp, CountedLife) {
  progressesDestroyed = 0;
  auto* progress = NewObject<TSelfReferencingProgress>();
  EXPECT_EQ(progress->CountSeenInConstructor, 2);
  EXPECT_EQ(progress->GetRefCount(), 0);
  {
    IPtr<IProgress> held(progress);
    try {
      // With one reference out, Free raises and leaves the object intact; the message carries the
      // count and the class name. The object is still usable below and dies when held leaves the
      // block.
      progress->Free();
      FAIL() << "Free did not raise";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), "Interface wird noch referenziert! 1 TSelfReferencingProgress");
    }
    EXPECT_EQ(progressesDestroyed, 0);
    held->Cancel();
    EXPECT_TRUE(held->GetCancelled());
  }
  EXPECT_EQ(progressesDestroyed, 1);

  NewObject<TProgressImp>()->Free();  // at count 0 Free destroys
}

TEST_F(ProgressImp, CancelHandlerThroughTheInterface) {
  IPtr<IProgress> progress = CreateInterfaceAs<IProgress>();
  int heard = 0;
  progress->SetOnCancel([&](TObject*) { ++heard; });
  TNotifyEvent handler = progress->GetOnCancel();
  ASSERT_TRUE(handler);
  progress->Cancel();
  EXPECT_EQ(heard, 1);
  EXPECT_TRUE(progress->GetCancelled());
  EXPECT_EQ(progress->GetRemainingTime(), -1.0);
}

}  // namespace
