/*
 * Checks that a creator built from a class reference makes a new object per call, works as a
 * factory registration, and rejects null or unsuitable classes when it is constructed.
 */
#include "framework/CreateableObject.h"
#include "framework/InterfaceFactoryTools.h"
#include "framework/vcl/Persistent.h"

#include <gtest/gtest.h>

namespace {

struct IClock : IInterface {
  BV_GUID(IClock, "{C1A2B3D4-0000-4000-8000-00000000C10C}")
  virtual int Now() = 0;
};

class TClock : public TCreateableObject, public IClock {
  BV_CLASS(TClock, TCreateableObject)
  BV_INTERFACES(TCreateableObject, IClock)
public:
  int Now() override { return 12; }
};

TEST(CreatorImplement, MakesAFreshInstanceEachTimeWithOneReference) {
  IPtr<ICreator> creator = NewCreatorImplement(ClassOf<TClock>());
  IPtr<IInterface> a = creator->CreateInterface();
  IPtr<IInterface> b = creator->CreateInterface();
  ASSERT_TRUE(a);
  EXPECT_NE(a.get(), b.get());
  EXPECT_EQ(Query<IClock>(a)->Now(), 12);
  TClock* raw = static_cast<TClock*>(Query<IClock>(a).get());
  // Only a still holds the object: the pointers returned by Query are temporaries that have
  // released it by now. A higher count would mean a leaked reference.
  EXPECT_EQ(raw->GetRefCount(), 1);
}

TEST(CreatorImplement, ServesTheInterfaceFactory) {
  IPtr<IInterfaceFactory> factory = GetInterfaceFactory();
  factory->RegisterCreator(IIDOf<IClock>(), NewCreatorImplement(ClassOf<TClock>()).get(), HInstance());
  EXPECT_EQ(CreateInterfaceAs<IClock>()->Now(), 12);
  // The factory is shared by the whole process, so the registration is taken back.
  factory->UnregisterInterface(IIDOf<IClock>());
}

TEST(CreatorImplement, RefusesClassesThatAreNotCreatable) {
  EXPECT_THROW(NewCreatorImplement(ClassOf<TPersistent>()), EClassError);
  EXPECT_THROW(NewCreatorImplement(nullptr), EClassError);
}

}  // namespace
