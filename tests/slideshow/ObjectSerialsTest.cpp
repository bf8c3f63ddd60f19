/*
 * Exercises the registry that gives each object a serial number and finds the living object for it
 * again. A serial is handed out when an object is made, in rising order, and stops resolving once
 * the object is destroyed, so a kept serial shows whether its object still lives. The tests follow
 * serials through single objects, copies and owned children, then ask from a second thread, and
 * last run the counter to its end in a child process.
 */
#include "slideshow/ObjectSerials.h"

#include "SlideShowTestObjects.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <limits>
#include <thread>
#include <vector>

namespace {

TEST(ObjectSerials, EveryObjectGetsANewSerialThatDiesWithIt) {
  TOwnedObject<TTestObject> first(MakeNamed("first"));
  TOwnedObject<TTestObject> second(MakeNamed("second"));
  const TObjectSerial a = first->GetSerial();
  const TObjectSerial b = second->GetSerial();
  EXPECT_NE(a, NoObjectSerial);
  EXPECT_GT(b, a);
  EXPECT_EQ(FindObjectBySerial(a), first.get());
  EXPECT_EQ(FindObjectBySerial(b), second.get());
  // Compared as a difference, since other objects may be registered too.
  const std::size_t live = LiveObjectSerialCount();

  first.reset();
  EXPECT_EQ(FindObjectBySerial(a), nullptr);
  EXPECT_FALSE(ObjectSerialAlive(a));
  EXPECT_TRUE(ObjectSerialAlive(b));
  EXPECT_EQ(LiveObjectSerialCount(), live - 1);

  // The next object, which may well get the freed address, gets a new serial.
  TOwnedObject<TTestObject> third(MakeNamed("third"));
  EXPECT_GT(third->GetSerial(), b);
  EXPECT_EQ(FindObjectBySerial(a), nullptr);
  EXPECT_EQ(FindObjectBySerial(NoObjectSerial), nullptr);
}

TEST(ObjectSerials, CopiesAreOtherObjects) {
  TOwnedObject<TTestObject> source(MakeNamed("source"));
  TOwnedObject<TTestObject> target(MakeNamed("target"));
  const TObjectSerial before = target->GetSerial();
  target->Assign(source.get());
  EXPECT_EQ(target->GetSerial(), before);
  TOwnedObject<TSlideShowObject> clone = source->Clone();
  EXPECT_NE(clone->GetSerial(), source->GetSerial());
  EXPECT_EQ(FindObjectBySerial(clone->GetSerial()), clone.get());
}

TEST(ObjectSerials, ObjectsInAListDieWithIt) {
  // Declared outside the block, so the numbers can still be asked about after the list has gone.
  std::vector<TObjectSerial> serials;
  {
    TOwnedObject<TSlideShowObjectList> list(NewObject<TSlideShowObjectList>());
    TTestCollection* collection = MakeCollection("c");
    list->Add(collection);
    collection->CreateChildList()->Add(MakeNamed("child"));
    serials = {collection->GetSerial(), collection->GetChildList()->Items(0)->GetSerial()};
    for (TObjectSerial serial : serials) EXPECT_TRUE(ObjectSerialAlive(serial));
  }
  for (TObjectSerial serial : serials) EXPECT_FALSE(ObjectSerialAlive(serial));
}

TEST(ObjectSerials, OtherThreadsMayAskWhileObjectsComeAndGo) {
  TOwnedObject<TTestObject> kept(MakeNamed("kept"));
  const TObjectSerial keptSerial = kept->GetSerial();
  std::atomic<bool> stop{false};
  std::atomic<int> wrong{0};
  std::thread asker([&] {
    while (!stop.load()) {
      if (!ObjectSerialAlive(keptSerial)) ++wrong;
      // Serials follow one another, so about halfway through the 2000 passing objects this one is
      // given out and dies again. The answer depends on timing and is ignored; only the concurrent
      // lookup matters.
      ObjectSerialAlive(keptSerial + 1000);
    }
  });
  for (int i = 0; i < 2000; ++i) TOwnedObject<TTestObject> passing(MakeNamed("passing"));
  stop = true;
  // The join comes before the count is read, so no late failure is lost.
  asker.join();
  EXPECT_EQ(wrong.load(), 0);
}

// In a child process: using up the serials there leaves this process's alone.
TEST(ObjectSerialsDeathTest, TheLastSerialIsNeverFollowedByARepeat) {
  EXPECT_EXIT(
      {
        const TObjectSerial last = std::numeric_limits<TObjectSerial>::max();
        SkipObjectSerialsTo(last - 1);
        SkipObjectSerialsTo(5);  // never backwards
        const TObjectSerial before = RegisterObjectSerial(nullptr);
        const TObjectSerial final = RegisterObjectSerial(nullptr);
        int code = (before == last - 1 && final == last) ? 0 : 1;
        try {
          // The two calls before took last - 1 and last. This one must throw; exit code 2 means
          // that it returned, and code 1 that the numbers before it were wrong.
          RegisterObjectSerial(nullptr);
          code = 2;
        } catch (const EObjectSerialsExhausted&) {
        }
        std::_Exit(code);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
