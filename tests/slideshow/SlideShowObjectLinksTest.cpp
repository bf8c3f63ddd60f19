/*
 * Checks that a link list works on plain pairs of values: sorting and lookup go by the first
 * value, and a copy shares nothing with its source. A link can name an object by serial, and that
 * serial must no longer find anything once the object is gone.
 */
#include "slideshow/SlideShowObjectLinks.h"

#include "SlideShowTestObjects.h"

#include <gtest/gtest.h>

namespace {

TEST(SlideShowObjectLinks, LinksAreMadeCopiedAndFoundByTheirFirstValue) {
  TOwnedObject<TSlideShowObjectLinkList> links(NewObject<TSlideShowObjectLinkList>());
  EXPECT_EQ(links->SlideShow, nullptr);
  TSlideShowObjectLink* made = links->AddLink();
  EXPECT_EQ(made->Value1, -1);
  EXPECT_EQ(made->Value2, 0);
  made->Value1 = 30;
  made->Value2 = 3;
  TSlideShowObjectLink* second = links->AddLink();
  second->Value1 = 10;
  second->Value2 = 1;
  // The links went in as 30 and 10, so sorting swaps them and 30 moves to index 1.
  links->Sort();
  EXPECT_EQ(links->Items(0)->Value1, 10);
  EXPECT_EQ(links->IndexOfValue(30), 1);
  EXPECT_EQ(links->IndexOfValue(99), -1);
  EXPECT_EQ(links->Items(2), nullptr);

  TOwnedObject<TSlideShowObjectLinkList> copy(NewObject<TSlideShowObjectLinkList>());
  // This link must vanish in Assign, so the copy counts 2 and not 3.
  copy->AddLink();
  copy->Assign(links.get());
  ASSERT_EQ(copy->GetCount(), 2);
  EXPECT_NE(copy->Items(0), links->Items(0));
  EXPECT_EQ(copy->Items(1)->Value2, 3);
  links->Items(1)->Value2 = 4;
  EXPECT_EQ(copy->Items(1)->Value2, 3);
}

// Links hold values, not objects: a link naming an object by its serial
// outlives the object safely, and the serial tells that it is gone.
TEST(SlideShowObjectLinks, ALinkedObjectThatDiesLeavesOnlyADeadSerial) {
  TOwnedObject<TSlideShowObjectLinkList> links(NewObject<TSlideShowObjectLinkList>());
  TOwnedObject<TTestObject> target(MakeNamed("target"));
  TSlideShowObjectLink* link = links->AddLink();
  link->Value1 = static_cast<std::int32_t>(target->GetSerial());
  target.reset();
  EXPECT_EQ(links->GetCount(), 1);
  EXPECT_FALSE(ObjectSerialAlive(static_cast<TObjectSerial>(links->Items(0)->Value1)));
  EXPECT_EQ(FindObjectBySerial(static_cast<TObjectSerial>(links->Items(0)->Value1)), nullptr);
}

}  // namespace
