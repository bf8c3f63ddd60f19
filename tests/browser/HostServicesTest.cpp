/*
 * Takes the host services through their whole life: InitializeHostServices makes the program's
 * interfaces obtainable from the factory, and after FinalizeHostServices the factory must refuse
 * them. While they are up, pointer comparison tells interfaces that give a new object per request
 * from those that share one. The second test uses the same pair of calls around a read of one PNG
 * from the program's resources, decoded by Qt.
 */
#include "browser/DontShowAgainDialog.h"
#include "browser/HostServices.h"
#include "browser/MRUManagerInt.h"
#include "browser/NotifyHintInt.h"
#include "browser/TemporaryClipboardInt.h"
#include "framework/ChangeNotifierInt.h"
#include "framework/InterfaceFactoryTools.h"
#include "framework/Bitmap32Int.h"
#include "framework/DirManagerInt.h"
#include "framework/ErrorCounterInt.h"
#include "framework/ProgressInt.h"
#include "framework/TimerManagerInt.h"
#include "framework/WorkProgressInt.h"
#include "framework/FolderManagerInt.h"
#include "framework/GUIDListInt.h"
#include "framework/GlobalPaths.h"
#include "framework/ImageListInt.h"
#include "framework/OrvStreamInt.h"
#include "framework/ModuleInstance.h"
#include "framework/StreamImp.h"
#include "framework/vcl/OwnedObject.h"
#include "slideshow/VariableInt.h"

#include <QImage>
#include <vector>

#include <gtest/gtest.h>

namespace {

// a and b stay held across FinalizeHostServices, so the checks after it are about new requests
// failing, not about objects already handed out.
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
  // Both temporaries live until the comparison is done, so the second hint cannot land on the
  // freed address of the first. For the same reason equal addresses in the checks below mean one
  // shared object.
  EXPECT_NE(CreateInterfaceAs<INotifyHint>().get(), CreateInterfaceAs<INotifyHint>().get());  // a new hint each time
  EXPECT_EQ(CreateInterfaceAs<ITimerManager>().get(), CreateInterfaceAs<ITimerManager>().get());
  EXPECT_EQ(CreateInterfaceAs<IBaseImageList>().get(), CreateInterfaceAs<IBaseImageList>().get());
  // The busy window and the busy indicator: one each for the whole program.
  EXPECT_EQ(CreateInterfaceAs<IWorkProgress>().get(), CreateInterfaceAs<IWorkProgress>().get());
  EXPECT_EQ(CreateInterfaceAs<INonModalWorkProgress>().get(), CreateInterfaceAs<INonModalWorkProgress>().get());
  EXPECT_EQ(CreateInterfaceAs<ITemporaryClipboard>().get(), CreateInterfaceAs<ITemporaryClipboard>().get());
  EXPECT_EQ(CreateInterfaceAs<IVariableList>().get(), CreateInterfaceAs<IVariableList>().get());
  // The settings object the browser made at start-up is the service itself.
  ASSERT_TRUE(GetDontShowAgainDialogProperties());
  // The cast selects the settings object's interface base, so that both arguments are pointers to
  // the same interface.
  EXPECT_TRUE(SameObject(CreateInterfaceAs<IDontShowAgainDialog>().get(),
                         static_cast<IDontShowAgainDialog*>(GetDontShowAgainDialogProperties())));
  IPtr<IMRUManager> mru = CreateInterfaceAs<IMRUManager>();
  EXPECT_EQ(mru.get(), CreateInterfaceAs<IMRUManager>().get());
  // The list comes back through the second argument, looked up under the product name.
  IPtr<IBasicMRUList> visited;
  mru->GetList(GetApplicationInfoFromFactory()->GetProductName(), visited);
  EXPECT_TRUE(visited);  // the browser's list of visited folders
  // The list is released before its manager, and both before FinalizeHostServices, so the test
  // holds neither when the services go.
  visited.reset();
  mru.reset();
  EXPECT_NO_THROW(GetApplicationInfoFromFactory()->CheckTempFolder());
  IPtr<IDirManager> dirs = CreateInterfaceAs<IDirManager>();
  EXPECT_EQ(dirs.get(), CreateInterfaceAs<IDirManager>().get());  // one for all
  EXPECT_EQ(dirs->GetDir("HomeDir", nullptr), ProgramFolder);
  // ProgramFolder ends in a slash, as the plain joining shows: "/opt/app/" would give
  // "/opt/app/Data/".
  EXPECT_EQ(dirs->GetDir("datadir", nullptr), ProgramFolder + "Data/");
  dirs.reset();
  FinalizeHostServices();
  // From here each request must come back empty, for creators such as IChangeNotifier as well as
  // for shared objects such as IMRUManager.
  EXPECT_FALSE(TryCreateInterface<IChangeNotifier>());
  EXPECT_FALSE(TryCreateInterface<IOrvStream>());
  EXPECT_FALSE(TryCreateInterface<IBaseImageList>());
  EXPECT_FALSE(TryCreateInterface<IWorkProgress>());
  EXPECT_FALSE(TryCreateInterface<INonModalWorkProgress>());
  EXPECT_FALSE(TryCreateInterface<INotifyHint>());
  EXPECT_FALSE(TryCreateInterface<IMRUManager>());
  EXPECT_FALSE(TryCreateInterface<ITemporaryClipboard>());
  EXPECT_FALSE(TryCreateInterface<IVariableList>());
  EXPECT_FALSE(TryCreateInterface<IDontShowAgainDialog>());
  EXPECT_TRUE(GetDontShowAgainDialogProperties());  // the browser frees it when it ends
}

// The picture units find their pictures among the program's resources by
// name, once the host services have named the program's resource folder.
TEST(HostServices, TheProgramsResourcesHoldTheEffectsBadge) {
  InitializeHostServices();
  // Owned by this scope, so the stream is freed only after FinalizeHostServices has run.
  TOwnedObject<TResourceStreamImp> bytes(NewObject<TResourceStreamImp>());
  ASSERT_TRUE(bytes->LoadFromResourceName(HInstance(), "TExtPicSlideShowObjectThumbnailBitmapFX", "PNG"));
  std::vector<char> buffer(static_cast<std::size_t>(bytes->GetSize()));
  // A short read ends the test here, before the decoder could fail on a partly filled buffer.
  ASSERT_EQ(bytes->Read(buffer.data(), static_cast<std::int64_t>(buffer.size())), bytes->GetSize());
  QImage badge;
  ASSERT_TRUE(badge.loadFromData(reinterpret_cast<const uchar*>(buffer.data()), int(buffer.size()), "PNG"));
  EXPECT_EQ(badge.size(), QSize(32, 32));
  EXPECT_TRUE(badge.hasAlphaChannel());
  FinalizeHostServices();
}

}  // namespace
