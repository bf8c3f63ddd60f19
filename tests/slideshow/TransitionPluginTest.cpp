/*
 * Exercises the base transition, the list of transitions built from the plugin registry, the
 * random transition that forwards to one picked from such a list, and the registration and
 * old-name lookup. Drawing tests give a transition a target rectangle and a borrowed picture, call
 * it, then compare its fields, or the frame with a pixel model. Stream tests write bytes through a
 * lambda and read them back under a file version. The global PluginRegistry, the class registry
 * behind GetClass and the random generator are shared state: tests choosing among several classes
 * seed the generator first, and the registration test restores both registries.
 */
#include "TransitionTestTools.h"

#include "framework/vcl/ClassRegistry.h"
#include "platform/Random.h"

#include <gtest/gtest.h>

#include <set>

using namespace transition_test;

namespace {

// Takes over the raw pointer that Clone or CreateOldTransition returns. Null is accepted too, as
// the unknown old names show.
TOwnedObject<TTransitionPlugin> Owned(TTransitionPlugin* transition) { return TOwnedObject<TTransitionPlugin>(transition); }

// T appears in no parameter, so each call has to spell out the class it wants.
template <class T>
TOwnedObject<T> Make() {
  return TOwnedObject<T>(NewObject<T>());
}

// Every registered transition class, in registry order.
TClassList RegisteredTransitionClasses() {
  TClassList classes;
  // PluginRegistry is read anew on each call, so the helper also works while the registration test
  // has a private registry in its place. The filter asks the class descriptor and needs no
  // instance.
  for (int i = 0; i < PluginRegistry->GetCount(); ++i) {
    const TClass* cls = PluginRegistry->GetItem(i)->PluginClass();
    if (cls->InheritsFrom(ClassOf<TTransitionPlugin>())) classes.push_back(cls);
  }
  return classes;
}

}  // namespace

TEST(TransitionPluginTest, ConstructedWithTheDefaults) {
  auto transition = Make<TTransitionPlugin>();
  EXPECT_EQ(transition->Duration, 2000);
  EXPECT_EQ(transition->Alpha, 255);
  EXPECT_EQ(transition->SourceRect, TRect{});
  EXPECT_EQ(transition->Bitmap, nullptr);
  EXPECT_TRUE(TTransitionPlugin::InRandomByDefault());
  EXPECT_EQ(TTransitionPlugin::PluginVersion(), (TPluginVersion{"1.0", ""}));
  EXPECT_EQ(transition->GetPropertyFrameClassName(), "");
  // The list is expected to exist even with nothing in it. The ASSERT stops the test before a null
  // pointer would be dereferenced.
  std::unique_ptr<TStringList> info = ClassOf<TTransitionPlugin>()->CreateInfoList();
  ASSERT_TRUE(info);
  EXPECT_EQ(info->GetCount(), 0);
}

// The last frame of a transition is drawn at exactly T = Duration.
TEST(TransitionPluginTest, IsDoneOnlyAfterTheDuration) {
  auto transition = Make<TTransitionPlugin>();
  transition->Duration = 1500;
  EXPECT_FALSE(transition->IsDone(0));
  EXPECT_FALSE(transition->IsDone(1500));
  EXPECT_TRUE(transition->IsDone(1501));
}

// Progress is T / Duration held within 0 to 1: 250 / 1000 gives 0.25, 5000 is cut to 1 and -10 is
// raised to 0.
TEST(TransitionPluginTest, ProgressIsLimitedAndNeverDividesByZero) {
  auto transition = Make<TTransitionPlugin>();
  transition->Duration = 1000;
  EXPECT_FLOAT_EQ(transition->Progress(0), 0.0f);
  EXPECT_FLOAT_EQ(transition->Progress(250), 0.25f);
  EXPECT_FLOAT_EQ(transition->Progress(5000), 1.0f);
  EXPECT_FLOAT_EQ(transition->Progress(-10), 0.0f);
  // With a zero or negative duration there is nothing to divide by, so the transition counts as
  // complete even at T = 0.
  transition->Duration = 0;
  EXPECT_FLOAT_EQ(transition->Progress(0), 1.0f);
  transition->Duration = -5;
  EXPECT_FLOAT_EQ(transition->Progress(0), 1.0f);
}

TEST(TransitionPluginTest, SetupKeepsTheRunAndPrepareFrameAnswersRect) {
  auto picture = MakePicture(40, 20);
  auto frame = MakeFrame(100, 100);
  auto transition = Make<TTransitionPlugin>();
  EXPECT_TRUE(transition->Setup(Rect(10, 10, 90, 30), picture.get(), true));
  EXPECT_EQ(transition->Bitmap, picture.get());
  EXPECT_TRUE(transition->QualityFlag);
  // The source rectangle has to be in place before PrepareFrame, which works out the four scales
  // from it.
  transition->SetSourceRect(Rect(0, 0, 20, 10));
  EXPECT_EQ(transition->PrepareFrame(0, frame.get()), Rect(10, 10, 90, 30));
  // Scale is source size over bitmap size: 20 / 40 and 10 / 20 both give 0.5. RectScale is target
  // size over bitmap size: the target is 80 by 20, so 80 / 40 gives 2 and 20 / 20 gives 1.
  EXPECT_FLOAT_EQ(transition->ScaleX, 0.5f);
  EXPECT_FLOAT_EQ(transition->ScaleY, 0.5f);
  EXPECT_FLOAT_EQ(transition->RectScaleX, 2.0f);
  EXPECT_FLOAT_EQ(transition->RectScaleY, 1.0f);
  // The base draws nothing and asks for the next frame.
  EXPECT_TRUE(transition->Draw(100, frame.get()));
  // Diff answers an empty string when the frame matches the model, and a model without any Put
  // stands for an untouched frame.
  EXPECT_EQ(TFrameModel(100, 100).Diff(*frame), "");
}

// The bitmap's width and height are the divisors of the scales. For a bitmap without pixels the
// result is defined as 0 instead of infinity or NaN.
TEST(TransitionPluginTest, ComputeScaleOfAnEmptyBitmapGivesZeroes) {
  TBitmap32 empty;
  auto transition = Make<TTransitionPlugin>();
  transition->Setup(Rect(0, 0, 50, 50), &empty, false);
  transition->SetSourceRect(Rect(0, 0, 10, 10));
  transition->ComputeScale();
  EXPECT_EQ(transition->ScaleX, 0.0f);
  EXPECT_EQ(transition->ScaleY, 0.0f);
  EXPECT_EQ(transition->RectScaleX, 0.0f);
  EXPECT_EQ(transition->RectScaleY, 0.0f);
}

TEST(TransitionPluginTest, ApplyAlphaMultipliesTheMasterAlpha) {
  auto picture = MakePicture(4, 4);
  auto transition = Make<TTransitionPlugin>();
  transition->Setup(Rect(0, 0, 4, 4), picture.get(), false);

  // The picture's own alpha and the transition's alpha are multiplied in integers: 200 * 128 / 255
  // = 25600 / 255, which is 100 after truncation. ApplyAlpha writes this into the caller's picture
  // and switches it to dmBlend.
  picture->SetMasterAlpha(200);
  transition->SetAlpha(128);
  transition->ApplyAlpha();
  EXPECT_EQ(picture->MasterAlpha(), 200u * 128u / 255u);
  EXPECT_EQ(picture->DrawMode(), dmBlend);

  // Both values are reset because the first ApplyAlpha changed the picture. At alpha 255 the draw
  // mode must stay as it was, and starting from dmOpaque makes an unwanted switch to dmBlend
  // visible.
  picture->SetMasterAlpha(255);
  picture->SetDrawMode(dmOpaque);
  transition->SetAlpha(255);
  transition->ApplyAlpha();
  EXPECT_EQ(picture->MasterAlpha(), 255u);
  EXPECT_EQ(picture->DrawMode(), dmOpaque);
}

TEST(TransitionPluginTest, DrawPartStretchesThePartIntoTheTarget) {
  auto picture = MakePicture(10, 10);
  auto frame = MakeFrame(20, 20);
  auto transition = Make<TTransitionPlugin>();
  transition->Setup(Rect(0, 0, 10, 10), picture.get(), false);
  // The target rectangle comes first, the part of the picture second. Both are 4 by 2 here, so
  // pixel (2, 3) of the picture lands on (5, 5) of the frame; the model's Put takes the same
  // order.
  transition->DrawPart(frame.get(), Rect(5, 5, 9, 7), Rect(2, 3, 6, 5));
  TFrameModel model(20, 20);
  model.Put(Rect(5, 5, 9, 7), Rect(2, 3, 6, 5), 255, *picture);
  EXPECT_EQ(model.Diff(*frame), "");
}

TEST(TransitionPluginTest, AssignCopiesDurationAndAlphaOnly) {
  auto picture = MakePicture(4, 4);
  auto source = Make<TAlphablendingTransitionPlugin>();
  source->Duration = 1234;
  source->SetAlpha(77);
  // Setup runs before Clone so that the bitmap, rectangle and quality flag hold values that would
  // show up in the copy if they were taken along. A clone has to be set up itself before it can
  // run.
  source->Setup(Rect(1, 2, 3, 4), picture.get(), true);
  auto copy = Owned(source->Clone());
  EXPECT_EQ(copy->ClassType(), ClassOf<TAlphablendingTransitionPlugin>());
  EXPECT_EQ(copy->Duration, 1234);
  EXPECT_EQ(copy->Alpha, 77);
  EXPECT_EQ(copy->Bitmap, nullptr);
  EXPECT_EQ(copy->Rect, TRect{});
  EXPECT_FALSE(copy->QualityFlag);
}

TEST(TransitionPluginTest, BaseFieldsRoundTrip) {
  auto transition = Make<TTransitionPlugin>();
  transition->Duration = 4321;
  auto bytes = Written([&](TOrvStream* s) { EXPECT_TRUE(transition->WriteData(s)); });
  // One flag byte comes first, then Duration as a 32-bit little-endian integer: 4321 is 0x10E1,
  // stored as E1 10 00 00.
  EXPECT_EQ(bytes, (std::vector<std::uint8_t>{0, 0xE1, 0x10, 0, 0}));
  auto read = Make<TTransitionPlugin>();
  EXPECT_TRUE(ReadBytes(bytes, 778, [&](TOrvStream* s) { return read->ReadData(s); }));
  EXPECT_EQ(read->Duration, 4321);
}

// The base fields need five bytes. Three bytes hold the flag and only half of the integer, and
// ReadData reports that by returning false.
TEST(TransitionPluginTest, TruncatedDataReadsAsFailure) {
  auto read = Make<TTransitionPlugin>();
  EXPECT_FALSE(ReadBytes({0, 1, 2}, 778, [&](TOrvStream* s) { return read->ReadData(s); }));
}

TEST(TransitionPluginTest, FrameClassesAreFoundByName) {
  auto transition = Make<TTransitionPlugin>();
  // No widget library is linked here: the frame classes are not registered.
  EXPECT_EQ(transition->ResolvePropertyFrameClass(), nullptr);
  // Having a frame class name is not enough: the name must also be registered. Callers therefore
  // have to expect null even from a transition that names its frame.
  auto box = Make<TBoxTopLeftToBottomRightTransitionPlugin>();
  EXPECT_EQ(box->GetPropertyFrameClassName(), "TBoxTransitionPropertyFrame");
  EXPECT_EQ(box->ResolvePropertyFrameClass(), nullptr);
}

// --- the registry and the random transition ---

using TransitionListTest = TransitionRegistryTest;

// The alias gives these tests a suite name of their own while they run on the shared fixture. The
// list follows registry order, so index i of the list and index i of the class list belong
// together.
TEST_F(TransitionListTest, HoldsOneInstanceOfEveryRegisteredClass) {
  TClassList classes = RegisteredTransitionClasses();
  TTransitionPluginList list(PluginRegistry);
  ASSERT_EQ(list.Count(), static_cast<int>(classes.size()));
  for (int i = 0; i < list.Count(); ++i) EXPECT_EQ(list.Item(i)->ClassType(), classes[std::size_t(i)]);
  // Index 3 requires at least four registered transitions. The kept object passes to the caller,
  // who has to free it, while the others are freed by the call.
  TTransitionPlugin* keep = list.Item(3);
  list.FreeAllExcept(keep);
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list.Item(0), keep);
  keep->Free();

  // A null registry gives an empty list, and picking from an empty list answers null.
  TTransitionPluginList none(nullptr);
  EXPECT_EQ(none.Count(), 0);
  EXPECT_EQ(none.PickRandom(nullptr, nullptr, false), nullptr);
}

TEST_F(TransitionListTest, PickRandomFollowsTheListModes) {
  TTransitionPluginList list(PluginRegistry);
  const TClass* random = ClassOf<TRandomTransitionPlugin>();
  const TClass* alpha = ClassOf<TAlphablendingTransitionPlugin>();
  TClassList all = RegisteredTransitionClasses();
  TClassList onlyAlpha{alpha};
  TClassList allButAlpha;
  for (const TClass* cls : all)
    if (cls != alpha) allButAlpha.push_back(cls);
  TClassList empty;

  // The first argument is a class that must not be picked. With false the list names the excluded
  // classes, and a null list excludes nothing; with true it names the only allowed ones, and a
  // null or empty list allows nothing. Picks stay in the list, so the same list serves every seed.
  for (std::uint32_t seed = 1; seed < 40; ++seed) {
    SetRandSeed(seed);
    TTransitionPlugin* pick = list.PickRandom(random, nullptr, false);
    ASSERT_NE(pick, nullptr);
    EXPECT_NE(pick->ClassType(), random);
    EXPECT_EQ(list.PickRandom(random, &allButAlpha, false)->ClassType(), alpha);
    EXPECT_EQ(list.PickRandom(random, &onlyAlpha, true)->ClassType(), alpha);
    EXPECT_EQ(list.PickRandom(random, &all, false), nullptr);
    EXPECT_EQ(list.PickRandom(random, &empty, true), nullptr);
    EXPECT_EQ(list.PickRandom(random, nullptr, true), nullptr);
    // The random transition is never chosen, even when it is the only one allowed.
    TClassList onlyRandom{random};
    EXPECT_EQ(list.PickRandom(random, &onlyRandom, true), nullptr);
  }
  // Null matches no item, so this frees the whole list.
  list.FreeAllExcept(nullptr);
}

TEST_F(TransitionListTest, PickRandomDrawsTheCandidatesAsTheGeneratorSays) {
  TTransitionPluginList list(PluginRegistry);
  // Without exclusions the first draw decides.
  SetRandSeed(12345);
  // The same seed is set twice: once to learn what the generator will say, once to let PickRandom
  // use that same number. It must draw with the list's count as the range and take the result as
  // an index.
  std::int32_t expected = Random(list.Count());
  SetRandSeed(12345);
  EXPECT_EQ(list.PickRandom(nullptr, nullptr, false), list.Item(expected));
  list.FreeAllExcept(nullptr);
}

TEST_F(TransitionListTest, RandomTransitionNeverPicksItselfAndForwards) {
  auto picture = MakePicture(30, 20);
  auto frame = MakeFrame(40, 30);
  std::set<const TClass*> seen;
  for (std::uint32_t seed = 0; seed < 60; ++seed) {
    SetRandSeed(seed);
    auto random = Make<TRandomTransitionPlugin>();
    // Duration is set before Setup because Setup picks the transition and hands the duration,
    // picture and quality flag on to it.
    random->Duration = 800;
    EXPECT_TRUE(random->Setup(Rect(5, 5, 35, 25), picture.get(), true));
    TTransitionPlugin* chosen = random->Chosen();
    ASSERT_NE(chosen, nullptr);
    EXPECT_FALSE(chosen->InheritsFrom(ClassOf<TRandomTransitionPlugin>()));
    seen.insert(chosen->ClassType());
    EXPECT_EQ(chosen->Duration, 800);
    EXPECT_TRUE(chosen->QualityFlag);
    EXPECT_EQ(chosen->Bitmap, picture.get());
    // After Setup, the setters for rectangle, source rectangle and alpha must reach the chosen
    // transition, since that is the one that does the drawing.
    random->SetRect(Rect(6, 6, 36, 26));
    EXPECT_EQ(chosen->Rect, Rect(6, 6, 36, 26));
    EXPECT_EQ(random->GetRect(), Rect(6, 6, 36, 26));
    random->SetSourceRect(Rect(0, 0, 30, 20));
    EXPECT_EQ(chosen->SourceRect, Rect(0, 0, 30, 20));
    random->SetAlpha(99);
    EXPECT_EQ(chosen->GetAlpha(), 99);
    EXPECT_EQ(random->IsDone(800), chosen->IsDone(800));
    EXPECT_TRUE(random->Draw(400, frame.get()));
    random->Finish();
  }
  // The choice varies with the generator.
  EXPECT_GT(seen.size(), 5u);
}

TEST_F(TransitionListTest, RandomTransitionWithEverythingExcludedDrawsNothing) {
  auto picture = MakePicture(30, 20);
  auto frame = MakeFrame(40, 30);
  TClassList all = RegisteredTransitionClasses();
  TClassList empty;
  // Each case leaves PickRandom without a candidate. ShowList is a borrowed pointer to exclusions
  // and is used while UseOwnList is false; OwnList is held by value and names the allowed classes
  // when it is true.
  struct TCase {
    const char* name;
    bool useOwnList;
    const TClassList* showList;
    TClassList ownList;
  } cases[] = {
      {"exclusion list holds every class", false, &all, {}},
      {"own inclusion list is empty", true, nullptr, {}},
      {"own inclusion list holds only itself", true, nullptr, {ClassOf<TRandomTransitionPlugin>()}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto random = Make<TRandomTransitionPlugin>();
    random->UseOwnList = c.useOwnList;
    random->ShowList = c.showList;
    random->OwnList = c.ownList;
    random->Duration = 1000;
    EXPECT_TRUE(random->Setup(Rect(0, 0, 30, 20), picture.get(), false));
    EXPECT_EQ(random->Chosen(), nullptr);
    // With nothing chosen there is nobody to forward to, so the random transition falls back on
    // its own rectangle and duration. It keeps asking for frames and ends after 1000 like any
    // other, leaving the frame untouched.
    random->SetRect(Rect(1, 1, 31, 21));
    EXPECT_EQ(random->Rect, Rect(1, 1, 31, 21));
    EXPECT_EQ(random->PrepareFrame(500, frame.get()), Rect(1, 1, 31, 21));
    EXPECT_TRUE(random->Draw(500, frame.get()));
    EXPECT_EQ(TFrameModel(40, 30).Diff(*frame), "");
    EXPECT_FALSE(random->IsDone(1000));
    EXPECT_TRUE(random->IsDone(1001));
  }
}

TEST_F(TransitionListTest, RandomTransitionOwnListChoosesOnlyFromIt) {
  auto picture = MakePicture(30, 20);
  for (std::uint32_t seed = 0; seed < 20; ++seed) {
    SetRandSeed(seed);
    auto random = Make<TRandomTransitionPlugin>();
    random->UseOwnList = true;
    // The own list has to be filled before Setup, because the choice is made there.
    random->OwnList = {ClassOf<TBlindTransitionPlugin>(), ClassOf<TStripeTransitionPlugin>()};
    // The show's exclusion list has no say over an own list.
    TClassList excluded{ClassOf<TBlindTransitionPlugin>()};
    random->ShowList = &excluded;
    random->Setup(Rect(0, 0, 30, 20), picture.get(), false);
    ASSERT_NE(random->Chosen(), nullptr);
    const TClass* cls = random->Chosen()->ClassType();
    EXPECT_TRUE(cls == ClassOf<TBlindTransitionPlugin>() || cls == ClassOf<TStripeTransitionPlugin>());
  }
}

TEST_F(TransitionListTest, CloneOfRandomCopiesTheOwnListButNotTheRun) {
  auto picture = MakePicture(10, 10);
  auto random = Make<TRandomTransitionPlugin>();
  random->UseOwnList = true;
  // A list with a single class makes the pick certain, so no seed is needed for Chosen to be set.
  random->OwnList = {ClassOf<TAlphablendingTransitionPlugin>()};
  TClassList show{ClassOf<TStripeTransitionPlugin>()};
  random->ShowList = &show;
  random->Duration = 900;
  random->Setup(Rect(0, 0, 10, 10), picture.get(), false);
  ASSERT_NE(random->Chosen(), nullptr);
  auto copy = Owned(random->Clone());
  // Clone returns the base type, and the cast is needed to reach the fields of the random
  // transition.
  auto* copied = dynamic_cast<TRandomTransitionPlugin*>(copy.get());
  ASSERT_NE(copied, nullptr);
  EXPECT_TRUE(copied->UseOwnList);
  EXPECT_EQ(copied->OwnList, random->OwnList);
  // The show's list is borrowed, so a clone starts without it and has to be given one by whoever
  // uses it.
  EXPECT_EQ(copied->ShowList, nullptr);
  EXPECT_EQ(copied->Chosen(), nullptr);
  EXPECT_EQ(copied->Duration, 900);
}

TEST_F(TransitionListTest, RandomTransitionStoresItsOwnList) {
  auto random = Make<TRandomTransitionPlugin>();
  random->Duration = 3000;
  random->UseOwnList = true;
  random->OwnList = {ClassOf<TBlindTransitionPlugin>(), ClassOf<TAlphablendingTransitionPlugin>()};
  auto bytes = Written([&](TOrvStream* s) { EXPECT_TRUE(random->WriteData(s)); });

  auto read = Make<TRandomTransitionPlugin>();
  EXPECT_TRUE(ReadBytes(bytes, 778, [&](TOrvStream* s) { return read->ReadData(s); }));
  EXPECT_EQ(read->Duration, 3000);
  EXPECT_TRUE(read->UseOwnList);
  // The comparison covers the order too: the classes must come back in the sequence they were
  // written.
  EXPECT_EQ(read->OwnList, random->OwnList);

  // A version-773 file carries only the base fields: the rest stays as constructed.
  auto base = Written([&](TOrvStream* s) {
    s->WriteBoolean(false);
    s->WriteInteger(2500);
    // A marker behind the transition's data. The second lambda reads it after ReadData, so getting
    // 0x7777 back proves that no byte too many or too few was consumed.
    s->WriteInteger(0x7777);
  });
  auto old = Make<TRandomTransitionPlugin>();
  std::int32_t after = 0;
  EXPECT_TRUE(ReadBytes(base, 773, [&](TOrvStream* s) { return old->ReadData(s); },
                        [&](TOrvStream* s) { after = s->GetInteger(); }));
  EXPECT_EQ(old->Duration, 2500);
  EXPECT_FALSE(old->UseOwnList);
  EXPECT_TRUE(old->OwnList.empty());
  EXPECT_EQ(after, 0x7777);
}

TEST_F(TransitionListTest, RandomTransitionReadsOnlyTransitionClasses) {
  // The data is laid out by hand: the two base fields, then a sub-chunk with the own-list flag as
  // one byte, the number of names and the names themselves.
  auto bytes = Written([&](TOrvStream* s) {
    s->WriteBoolean(false);
    s->WriteInteger(1000);
    s->BeginWriteSubChunk();
    std::uint8_t one = 1;
    s->WriteBuffer(&one, 1);
    s->WriteInteger(4);
    // Only the first name ends up in the list. An unknown name, an empty one and a class that is
    // no transition are skipped, and the read as a whole still succeeds.
    s->WriteString("TStripeTransitionPlugin");
    s->WriteString("TNoSuchTransition");
    s->WriteString("");
    s->WriteString("TPlugins");  // a registered class, but no transition
    s->EndWriteSubChunk();
    s->WriteInteger(0x5555);
  });
  // TPlugins must be registered during the read, so that its name is found and then turned down
  // for its ancestry. It is unregistered afterwards only if this test registered it, which leaves
  // the class registry as it was.
  const bool known = GetClass("TPlugins") != nullptr;
  if (!known) RegisterClass(ClassOf<TPlugins>());
  auto read = Make<TRandomTransitionPlugin>();
  std::int32_t after = 0;
  EXPECT_TRUE(ReadBytes(bytes, 778, [&](TOrvStream* s) { return read->ReadData(s); },
                        [&](TOrvStream* s) { after = s->GetInteger(); }));
  if (!known) UnRegisterClass(ClassOf<TPlugins>());
  EXPECT_EQ(read->OwnList, (TClassList{ClassOf<TStripeTransitionPlugin>()}));
  // The marker lies behind the sub-chunk, so skipped names must not shift the position from which
  // reading goes on.
  EXPECT_EQ(after, 0x5555);
}

TEST_F(TransitionListTest, RandomTransitionRefusesACountLargerThanItsData) {
  auto bytes = Written([&](TOrvStream* s) {
    s->WriteBoolean(false);
    s->WriteInteger(1000);
    s->BeginWriteSubChunk();
    std::uint8_t one = 1;
    s->WriteBuffer(&one, 1);
    // The count promises 2147483647 names, but only one follows. The read has to fail and must not
    // accept the short list.
    s->WriteInteger(0x7FFFFFFF);
    s->WriteString("TStripeTransitionPlugin");
    s->EndWriteSubChunk();
  });
  auto read = Make<TRandomTransitionPlugin>();
  EXPECT_FALSE(ReadBytes(bytes, 778, [&](TOrvStream* s) { return read->ReadData(s); }));
  // What was read before the failure keeps its new value.
  EXPECT_EQ(read->Duration, 1000);
  EXPECT_TRUE(read->UseOwnList);
}

// As with the base class, the answer is an empty list and not null.
TEST_F(TransitionListTest, CreateInfoListJoinsNothingInThisSystem) {
  std::unique_ptr<TStringList> info = ClassOf<TRandomTransitionPlugin>()->CreateInfoList();
  ASSERT_TRUE(info);
  EXPECT_EQ(info->GetCount(), 0);
}

// The lookup ignores case, as the all-lowercase first name shows, and several old names may lead
// to the same class. A name that is not known gives null, with no substitute class.
TEST(TransitionPluginTest, CreateOldTransitionMapsTheOlderNames) {
  struct TCase {
    const char* name;
    const TClass* cls;
  } cases[] = {
      {"ttpalphablending", ClassOf<TAlphablendingTransitionPlugin>()},
      {"TTPAlphablendingSmoother", ClassOf<TAlphablendingTransitionPlugin>()},
      {"TTPRandomTransition", ClassOf<TRandomTransitionPlugin>()},
      {"TTPBlindRightTransition", ClassOf<TBlindTransitionPlugin>()},
      {"TTPStripeTopBottomTransition", ClassOf<TStripeTransitionPlugin>()},
      {"TTPMovePictureLeftTransition", ClassOf<TMovePictureTransitionPlugin>()},
      {"TTPBoxRandomSmallTransition", ClassOf<TBoxRandomTransitionPlugin>()},
      {"TTPBoxMODEffektTransition", ClassOf<TBoxMODEffectTransitionPlugin>()},
      {"TTPBoxSpriralRadarTransition", ClassOf<TBoxSpiralRadarTransitionPlugin>()},
      {"TTPBoxQuarterSpiralRadarTransition", ClassOf<TBoxQuarterSpiralRadarTransitionPlugin>()},
      {"", nullptr},
      {"TTPNoSuchTransition", nullptr},
      {"TTPBoxSpiralRadarTransition", nullptr},  // only the old misspelling is known
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto transition = Owned(CreateOldTransition(c.name));
    if (c.cls == nullptr) {
      EXPECT_EQ(transition, nullptr);
    } else {
      ASSERT_NE(transition, nullptr);
      EXPECT_EQ(transition->ClassType(), c.cls);
    }
  }
  // Defaults, not settings derived from the name.
  auto blind = Owned(CreateOldTransition("TTPBlindLeftTransition"));
  // The static_cast is not checked at run time and relies on this old name giving a
  // TBlindTransitionPlugin.
  EXPECT_EQ(static_cast<TBlindTransitionPlugin*>(blind.get())->Direction, 4);
}

// The order matters beyond display: a transition list follows the registry and PickRandom draws an
// index into it, so moving a class changes what a given seed selects.
TEST(TransitionPluginTest, RegistrationKeepsTheOrderAndUndoesIt) {
  const TClass* expected[] = {
      ClassOf<TRandomTransitionPlugin>(),
      ClassOf<TAlphablendingTransitionPlugin>(),
      ClassOf<TBoxTopLeftToBottomRightTransitionPlugin>(),
      ClassOf<TBoxTopRightToBottomLeftTransitionPlugin>(),
      ClassOf<TBoxBottomLeftToTopRightTransitionPlugin>(),
      ClassOf<TBoxBottomRightToTopLeftTransitionPlugin>(),
      ClassOf<TBoxRandomTransitionPlugin>(),
      ClassOf<TBoxAllSimultaneousTransitionPlugin>(),
      ClassOf<TBoxCircleGrowTransitionPlugin>(),
      ClassOf<TBoxCircleShrinkTransitionPlugin>(),
      ClassOf<TBoxCircleRingTransitionPlugin>(),
      ClassOf<TBoxSmallCirclesTransitionPlugin>(),
      ClassOf<TBoxMODEffectTransitionPlugin>(),
      ClassOf<TBoxRadarTransitionPlugin>(),
      ClassOf<TBoxSpiralRadarTransitionPlugin>(),
      ClassOf<TBoxQuarterRadarTransitionPlugin>(),
      ClassOf<TBoxQuarterSpiralRadarTransitionPlugin>(),
      ClassOf<TMovePictureTransitionPlugin>(),
      ClassOf<TBlindTransitionPlugin>(),
      ClassOf<TStripeTransitionPlugin>(),
  };
  // In a registry of its own, as the library's start-up fills the program's.
  TPlugins* saved = PluginRegistry;
  // Everything below works on the global pointer, so the swap has to come before the first
  // registration.
  PluginRegistry = NewObject<TPlugins>();
  // The program-wide registry also names the classes; let the private one
  // leave the module's class registry as it was.
  std::vector<bool> known;
  // This has to be recorded before registering, because afterwards each of the names would be
  // found.
  for (const TClass* cls : expected) known.push_back(GetClass(cls->ClassName()) != nullptr);
  RegisterTransitionPlugins();
  RegisterPicTransitions();
  TClassList registered = RegisteredTransitionClasses();
  // The checks up to the restore are EXPECTs on purpose: an ASSERT would leave the function at
  // once, with the private registry still installed.
  EXPECT_EQ(registered, TClassList(std::begin(expected), std::end(expected)));
  for (const TClass* cls : expected) EXPECT_EQ(GetClass(cls->ClassName()), cls);
  // Undone in the reverse order of registration. The count of 0 then shows that the two calls
  // together remove everything that was added.
  UnregisterPicTransitions();
  UnregisterTransitionPlugins();
  EXPECT_EQ(PluginRegistry->GetCount(), 0);
  // The private registry is freed while the global still points to it; only then is the saved one
  // put back.
  PluginRegistry->Free();
  PluginRegistry = saved;
  // Unregistering also took the names out of the class registry, so those known beforehand are
  // entered again. Entry i of known belongs to expected[i].
  for (std::size_t i = 0; i < known.size(); ++i)
    if (known[i]) RegisterClass(expected[i]);
}

// The captions are compared exactly, umlauts included, so the encoding of these literals has to
// match that of the captions in the classes.
TEST(TransitionPluginTest, CaptionsAreTheSystemsTexts) {
  EXPECT_EQ(ClassOf<TRandomTransitionPlugin>()->PluginCaption(), "Zufällige Überblendung");
  EXPECT_EQ(ClassOf<TAlphablendingTransitionPlugin>()->PluginCaption(), "Alphablending");
  EXPECT_EQ(ClassOf<TBoxCircleGrowTransitionPlugin>()->PluginCaption(), "Kreis (größer werdend)");
  EXPECT_EQ(ClassOf<TBoxSmallCirclesTransitionPlugin>()->PluginCaption(), "kleine Kreise");
  EXPECT_EQ(ClassOf<TMovePictureTransitionPlugin>()->PluginCaption(), "Schieben");
  EXPECT_EQ(ClassOf<TBlindTransitionPlugin>()->PluginCaption(), "Jalousie");
  EXPECT_EQ(ClassOf<TStripeTransitionPlugin>()->PluginCaption(), "Streifen");
}
