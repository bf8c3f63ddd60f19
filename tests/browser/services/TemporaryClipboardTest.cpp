#include "browser/services/HostServices.h"
#include "browser/services/TemporaryClipboardImp.h"
#include "framework/InterfaceFactoryTools.h"
#include "framework/vcl/CastErrors.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Counts its destructions, so a test sees whether the store freed it.
class TTracked : public TObject {
  BV_CLASS(TTracked, TObject)
public:
  explicit TTracked(int* freed) : FFreed(freed) {}
  ~TTracked() override { ++*FFreed; }

private:
  int* FFreed;
};

IPtr<TTemporaryClipboard> NewClipboard() { return MakeRef<TTemporaryClipboard>(); }

TEST(TemporaryClipboard, EachTypeComesBackAndAbsentKeysGiveTheDefault) {
  IPtr<TTemporaryClipboard> store = NewClipboard();
  int freed = 0;
  TTracked obj(&freed);
  TTracked fallback(&freed);
  EXPECT_EQ(store->GetObject("o", &fallback), &fallback);
  EXPECT_EQ(store->GetString("s", "none"), "none");
  EXPECT_EQ(store->GetDouble("d", 2.5), 2.5);
  EXPECT_EQ(store->GetInteger("i", -7), -7);
  EXPECT_TRUE(store->GetBoolean("b", true));
  EXPECT_EQ(store->IndexOfKey("o"), -1);

  store->SetObject("o", &obj, false);
  store->SetString("s", "Pfad \xC3\xBC");
  store->SetDouble("d", -12.75);
  store->SetInteger("i", INT32_MIN);
  store->SetBoolean("b", false);
  EXPECT_EQ(store->GetObject("o", &fallback), &obj);
  EXPECT_EQ(store->GetString("s", "none"), "Pfad \xC3\xBC");
  EXPECT_EQ(store->GetDouble("d", 2.5), -12.75);
  EXPECT_EQ(store->GetInteger("i", -7), INT32_MIN);
  EXPECT_FALSE(store->GetBoolean("b", true));
  EXPECT_EQ(store->GetCount(), 5);
  // Kept sorted by key.
  EXPECT_EQ(store->IndexOfKey("b"), 0);
  EXPECT_EQ(store->IndexOfKey("s"), 4);
  // An empty string or a zero is a stored value, not the default.
  store->SetString("s", "");
  store->SetInteger("i", 0);
  EXPECT_EQ(store->GetString("s", "none"), "");
  EXPECT_EQ(store->GetInteger("i", -7), 0);
  store.reset();
  EXPECT_EQ(freed, 0);  // not owned
}

TEST(TemporaryClipboard, KeysIgnoreCase) {
  IPtr<TTemporaryClipboard> store = NewClipboard();
  store->SetDouble("MovementPathRotationAngle", 45);
  EXPECT_EQ(store->GetDouble("movementpathrotationangle", 0), 45);
  EXPECT_EQ(store->IndexOfKey("MOVEMENTPATHROTATIONANGLE"), 0);
  store->SetDouble("MOVEMENTPATHROTATIONANGLE", 90);
  EXPECT_EQ(store->GetCount(), 1);
  EXPECT_EQ(store->GetDouble("MovementPathRotationAngle", 0), 90);
  store->Remove("movementPathRotationAngle");
  EXPECT_EQ(store->GetCount(), 0);
}

// Every getter on a key of another type raises; a setter of another type
// replaces the entry, after which only the new type reads.
TEST(TemporaryClipboard, ReadingAnotherTypeRaisesInvalidCast) {
  int freed = 0;
  TTracked obj(&freed);
  const std::vector<std::function<void(ITemporaryClipboard&)>> setters = {
      [&](ITemporaryClipboard& s) { s.SetObject("key", &obj, false); },
      [](ITemporaryClipboard& s) { s.SetString("key", "text"); },
      [](ITemporaryClipboard& s) { s.SetDouble("key", 1.5); },
      [](ITemporaryClipboard& s) { s.SetInteger("key", 3); },
      [](ITemporaryClipboard& s) { s.SetBoolean("key", true); },
  };
  const std::vector<std::function<void(ITemporaryClipboard&)>> getters = {
      [](ITemporaryClipboard& s) { s.GetObject("KEY", nullptr); },
      [](ITemporaryClipboard& s) { s.GetString("KEY", ""); },
      [](ITemporaryClipboard& s) { s.GetDouble("KEY", 0); },
      [](ITemporaryClipboard& s) { s.GetInteger("KEY", 0); },
      [](ITemporaryClipboard& s) { s.GetBoolean("KEY", false); },
  };
  IPtr<TTemporaryClipboard> store = NewClipboard();
  for (std::size_t set = 0; set < setters.size(); ++set) {
    setters[set](*store);  // replaces whatever the key held before
    EXPECT_EQ(store->GetCount(), 1);
    for (std::size_t get = 0; get < getters.size(); ++get) {
      SCOPED_TRACE("set " + std::to_string(set) + ", get " + std::to_string(get));
      if (get == set)
        EXPECT_NO_THROW(getters[get](*store));
      else
        EXPECT_THROW(getters[get](*store), EInvalidCast);
    }
  }
  EXPECT_EQ(store->GetInteger("absent", 4), 4);  // an absent key never raises
}

TEST(TemporaryClipboard, OwnedObjectsGoWithTheirEntry) {
  int ownedFreed = 0, loanFreed = 0, removedFreed = 0, keptFreed = 0;
  TTracked loan(&loanFreed);
  IPtr<TTemporaryClipboard> store = NewClipboard();

  store->SetObject("path", NewObject<TTracked>(&ownedFreed), true);
  store->SetObject("path", &loan, false);  // replacing an owned object frees it
  EXPECT_EQ(ownedFreed, 1);
  store->SetString("path", "copied");  // replacing a lent object leaves it alone
  EXPECT_EQ(loanFreed, 0);

  store->SetObject("removed", NewObject<TTracked>(&removedFreed), true);
  store->Remove("REMOVED");
  EXPECT_EQ(removedFreed, 1);
  store->Remove("removed");  // absent: nothing happens
  store->DeleteAtChecked(-1);
  store->DeleteAtChecked(store->GetCount());
  EXPECT_EQ(store->GetCount(), 1);

  store->SetObject("kept", NewObject<TTracked>(&keptFreed), true);
  store->SetObject("lent", &loan, false);
  store.reset();  // the store frees what it owns only
  EXPECT_EQ(keptFreed, 1);
  EXPECT_EQ(loanFreed, 0);
}

// Storing the object a key holds already keeps it alive; the new call decides
// who owns it from then on.
TEST(TemporaryClipboard, StoringTheSameObjectAgainKeepsIt) {
  int freed = 0;
  auto* obj = NewObject<TTracked>(&freed);
  IPtr<TTemporaryClipboard> store = NewClipboard();
  store->SetObject("TemporaryCopiedMovementPath", obj, true);
  store->SetObject("TemporaryCopiedMovementPath", obj, true);
  EXPECT_EQ(freed, 0);
  EXPECT_EQ(store->GetObject("TemporaryCopiedMovementPath", nullptr), obj);

  store->SetObject("TemporaryCopiedMovementPath", obj, false);  // handed back to the caller
  EXPECT_EQ(freed, 0);
  store->Remove("TemporaryCopiedMovementPath");
  EXPECT_EQ(freed, 0);

  store->SetObject("TemporaryCopiedMovementPath", obj, false);
  store->SetObject("TemporaryCopiedMovementPath", obj, true);  // taken over
  store.reset();
  EXPECT_EQ(freed, 1);
}

TEST(TemporaryClipboard, TheProgramsStoreComesFromTheFactory) {
  EXPECT_FALSE(TryCreateInterface<ITemporaryClipboard>());
  EXPECT_ANY_THROW(GetTemporaryClipboard());
  InitializeHostServices();
  IPtr<ITemporaryClipboard> store = GetTemporaryClipboard();
  ASSERT_TRUE(store);
  EXPECT_EQ(store.get(), GetTemporaryClipboard().get());  // one for the whole program
  store->SetBoolean("MovementPathRotationClockwise", false);
  EXPECT_FALSE(GetTemporaryClipboard()->GetBoolean("MovementPathRotationClockwise", true));
  store.reset();
  FinalizeHostServices();
  EXPECT_FALSE(TryCreateInterface<ITemporaryClipboard>());
}

}  // namespace
