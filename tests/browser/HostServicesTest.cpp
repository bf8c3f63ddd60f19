#include "browser/HostServices.h"
#include "framework/ChangeNotifierInt.h"
#include "framework/InterfaceFactoryTools.h"
#include "framework/Bitmap32Int.h"
#include "framework/DirManagerInt.h"
#include "framework/ErrorCounterInt.h"
#include "framework/ProgressInt.h"
#include "framework/TimerManagerInt.h"
#include "framework/FolderManagerInt.h"
#include "framework/GUIDListInt.h"
#include "framework/GlobalPaths.h"
#include "framework/ImageListInt.h"
#include "framework/OrvStreamInt.h"

#include <gtest/gtest.h>

namespace {

TEST(HostServices, OfferTheProgramsServicesAndTakeThemBack) {
  InitializeHostServices();
  IPtr<IChangeNotifier> a = CreateInterfaceAs<IChangeNotifier>();
  IPtr<IChangeNotifier> b = CreateInterfaceAs<IChangeNotifier>();
  ASSERT_TRUE(a);
  EXPECT_NE(a.get(), b.get());  // a creator: a new notifier per request
  EXPECT_TRUE(CreateInterfaceAs<IOrvStream>());
  EXPECT_TRUE(CreateInterfaceAs<IMemoryStream>());
  EXPECT_TRUE(CreateInterfaceAs<IResourceStream>());
  EXPECT_TRUE(CreateInterfaceAs<IGUIDList>());
  EXPECT_TRUE(CreateInterfaceAs<IFolderManager>());
  EXPECT_TRUE(CreateInterfaceAs<IErrorCounter>());
  EXPECT_TRUE(CreateInterfaceAs<IProgress>());
  EXPECT_TRUE(CreateInterfaceAs<IBitmap32>());
  EXPECT_EQ(CreateInterfaceAs<ITimerManager>().get(), CreateInterfaceAs<ITimerManager>().get());
  EXPECT_EQ(CreateInterfaceAs<IBaseImageList>().get(), CreateInterfaceAs<IBaseImageList>().get());
  EXPECT_NO_THROW(GetApplicationInfoFromFactory()->CheckTempFolder());
  IPtr<IDirManager> dirs = CreateInterfaceAs<IDirManager>();
  EXPECT_EQ(dirs.get(), CreateInterfaceAs<IDirManager>().get());  // one for all
  EXPECT_EQ(dirs->GetDir("HomeDir", nullptr), ProgramFolder);
  EXPECT_EQ(dirs->GetDir("datadir", nullptr), ProgramFolder + "Data/");
  dirs.reset();
  FinalizeHostServices();
  EXPECT_FALSE(TryCreateInterface<IChangeNotifier>());
  EXPECT_FALSE(TryCreateInterface<IOrvStream>());
  EXPECT_FALSE(TryCreateInterface<IBaseImageList>());
}

}  // namespace
