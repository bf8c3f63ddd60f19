#include "browser/HostServices.h"
#include "framework/ChangeNotifierInt.h"
#include "framework/InterfaceFactoryTools.h"

#include <gtest/gtest.h>

namespace {

TEST(HostServices, OfferTheProgramsServicesAndTakeThemBack) {
  InitializeHostServices();
  IPtr<IChangeNotifier> a = CreateInterfaceAs<IChangeNotifier>();
  IPtr<IChangeNotifier> b = CreateInterfaceAs<IChangeNotifier>();
  ASSERT_TRUE(a);
  EXPECT_NE(a.get(), b.get());  // a creator: a new notifier per request
  FinalizeHostServices();
  EXPECT_FALSE(TryCreateInterface<IChangeNotifier>());
}

}  // namespace
