/*
 * Fetches the directory manager through the interface factory and shows that a missing or wrong
 * registration raises an Exception instead of giving a null pointer. The factory is shared by the
 * process, so each registration is taken back before the next step.
 */
#include "framework/DirManagerAccess.h"

#include "framework/DirManagerImp.h"
#include "framework/InterfaceFactoryTools.h"

#include <gtest/gtest.h>

namespace {

// Registered under IDirManager's GUID but without the interface.
class TNotADirManager : public TInterfaceImp {
  BV_CLASS(TNotADirManager, TInterfaceImp)
};

TEST(DirManagerAccess, FetchesTheRegisteredManagerAndRaisesOtherwise) {
  IPtr<IInterfaceFactory> factory = GetInterfaceFactory();
  factory->UnregisterInterface(IIDOf<IDirManager>());
  EXPECT_THROW(GetDirManager(), Exception);

  IPtr<IDirManager> dirs(NewObject<TDirManager>());
  ASSERT_TRUE(factory->RegisterSingleton(IIDOf<IDirManager>(), dirs.get(), HInstance()));
  EXPECT_EQ(GetDirManager().get(), dirs.get());
  factory->UnregisterInterface(IIDOf<IDirManager>());

  // Registering does not check the type; the wrong object is noticed when GetDirManager asks for
  // it.
  IPtr<IInterface> other(NewObject<TNotADirManager>()->AsIInterface());
  ASSERT_TRUE(factory->RegisterSingleton(IIDOf<IDirManager>(), other.get(), HInstance()));
  EXPECT_THROW(GetDirManager(), Exception);
  factory->UnregisterInterface(IIDOf<IDirManager>());
}

}  // namespace
