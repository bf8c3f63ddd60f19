// The update check: its settings, the schedule, the version comparison, and
// the whole round against a server of the test's own on 127.0.0.1 (the
// machine hive's "UpdateServer" points there): answers that count and
// failures that change nothing, the request as sent, the notice, the dialog
// and the pages, and objects freed while their download runs.
#include "framework/ui/ModalDialogDriver.h"
#include "views/SettingsTestTools.h"
#include "views/TestHttpServer.h"

#include "browser/widgets/VantoSpinEdit.h"
#include "framework/ApplicationInfoInt.h"
#include "framework/DontShowAgainDialogInt.h"
#include "framework/GlobalPaths.h"
#include "framework/InterfaceFactoryTools.h"
#include "framework/InterfaceImp.h"
#include "framework/Plugins.h"
#include "framework/ui/MessageBoxes.h"
#include "platform/MainThread.h"
#include "views/update/AutoUpdatePropertiesEditorFrameUnit.h"
#include "views/update/BrisvueRegistrationUpdate.h"
#include "views/update/InternetTools.h"
#include "views/update/SetRegistrationUpdate.h"
#include "views/update/UpdateAvailableDialogUnit.h"

#include <QCheckBox>
#include <QPushButton>
#include <QWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <map>

using namespace std::chrono_literals;

namespace {

// A whole day number, so the schedule cases can add and subtract days and a stored LastCheck can
// be compared for exact equality.
constexpr TDateTime UpdateTestToday = 46000.0;

// Records what the update check asks of the don't-show-again service.
class TUpdateTestDontShowAgain : public TInterfaceImp, public IDontShowAgainDialog {
  BV_CLASS(TUpdateTestDontShowAgain, TInterfaceImp)
  BV_INTERFACES(TInterfaceImp, IDontShowAgainDialog)
public:
  // The lookup inserts false for a key not seen before, so an unknown question counts as not
  // suppressed.
  bool IsSuppressed(const std::string& key, const std::string&, bool, TModalResult) override {
    return Suppressed[key];
  }
  // Keeps the text beside the flag; Texts grows in call order, so back() is the wording of the
  // latest call.
  void SetSuppressed(const std::string& key, bool suppressed, const std::string& text, TModalResult) override {
    Suppressed[key] = suppressed;
    Texts.push_back(text);
  }
  // Answers at once without showing anything, so a call through this service cannot block the
  // test.
  TModalResult ShowDialog(const std::string&, const std::string&, TMsgDlgType, TMsgDlgButtons, std::int32_t,
                          const std::string&, bool) override {
    return mrOk;
  }
  std::map<std::string, bool> Suppressed;
  std::vector<std::string> Texts;
};

// The product's service on settings of the test's own.
class TUpdateTestRegistrationUpdate : public TVantoraBrisvueRegistrationUpdate {
  BV_CLASS(TUpdateTestRegistrationUpdate, TVantoraBrisvueRegistrationUpdate)
public:
  // Hands out the address of the member, so the tests and the service work on one object. The
  // pointer is good for as long as the service lives.
  TAutoUpdateProperties* GetProperties() override { return &Settings; }
  TVantoraAutoUpdateProperties Settings;
};

class AutoUpdateTest : public ::testing::Test {
protected:
  // The order matters: the server has to be up before its address can be written to the registry
  // file, and the service is made after the file, the faked day and the cache are ready.
  void SetUp() override {
    ASSERT_TRUE(Server.IsValid());
    const std::string key = FindApplicationInfo()->GetRegistryKey();
    std::ofstream(std::string(std::getenv("BRISVUE_REGISTRY_DIR")) + "/machine.reg")
        << "[" << key.substr(1, key.size() - 2) << "]\n\"UpdateServer\"=sz:\"" << Server.BaseUrl() << "\"\n";
    // Drops what was read earlier, so that the next lookup finds the server address just written.
    ResetRegistryCache();
    TAutoUpdate::TodaySource = [] { return UpdateTestToday; };
    Service = MakeRef<TUpdateTestRegistrationUpdate>();
    // The lambda counts into the fixture, which outlives the service because TearDown releases the
    // service first.
    Service->SetOnUpdateAvailable([this](IInterface*) { ++Notices; });
    DontShowAgain = MakeRef<TUpdateTestDontShowAgain>();
    // The cast picks the interface part of an object with two bases. The fixture keeps its own
    // typed reference, through which the tests set and read the recorded answers.
    GetInterfaceFactory()->RegisterSingleton(IIDOf<IDontShowAgainDialog>(),
                                             static_cast<IDontShowAgainDialog*>(DontShowAgain.get()), HInstance());
    // The dialog stays away unless a test wants it.
    DontShowAgain->Suppressed[UpdateDialogKey] = true;
    // Page addresses are collected instead of opened in a browser; returning true reports that the
    // opening worked. The handler in place before is kept for TearDown.
    SavedOpenUrl = SetOpenUrlHandler([this](const std::string& url) {
      Opened.push_back(url);
      return true;
    });
  }
  // The service goes first, so answers still on the way find no listener. The threads are then
  // waited out before the shared hooks are put back, since these are global and the next test
  // starts from them.
  void TearDown() override {
    Service = nullptr;
    WaitForDownloads();
    GetInterfaceFactory()->UnregisterInterface(IIDOf<IDontShowAgainDialog>());
    SetOpenUrlHandler(SavedOpenUrl);
    TAutoUpdate::TodaySource = nullptr;
    // The timeout is static and some tests shorten it to 400 ms; this brings back the usual 15
    // seconds for the tests that follow.
    TVantoraAutoUpdate::DownloadTimeoutMs = 15000;
    AssignRegistrationUpdate(nullptr);
  }

  // Every download thread has ended and freed itself.
  static void WaitForDownloads() {
    // The 30 seconds leave room for a download that runs into the full 15 second timeout. A failed
    // ASSERT leaves just this function, not the test that called it.
    ASSERT_TRUE(WaitDrainingFor([] { return TDownloadThread::RunningCount() == 0; }, 30s));
    // Two passes, so that work queued while the first one runs is handled as well.
    Drain();
    Drain();
  }
  // Starts an automatic check and waits until its answer was handled.
  void RunCheck(bool forced = false) {
    // A forced check asks the server even when today's check is already recorded; an unforced one
    // follows the schedule.
    Service->Start(forced, false);
    // The count is zero at once when no check was due, so this also returns for a round that sends
    // nothing. The thread may still be ending at that point, hence the second wait.
    ASSERT_TRUE(WaitDrainingFor([this] { return Service->PendingCount() == 0; }, 30s));
    WaitForDownloads();
  }
  TAutoUpdateProperties& Settings() { return Service->Settings; }

  // Declared first and therefore destroyed last, so the registry folder is still there while the
  // server and the service go.
  viewstest::TScopedRegistryFolder Registry;
  viewstest::TTestHttpServer Server;
  // The owning reference; a test sets it to null to free the service in the middle of a download.
  IPtr<TUpdateTestRegistrationUpdate> Service;
  IPtr<TUpdateTestDontShowAgain> DontShowAgain;
  TOpenUrlHandler SavedOpenUrl;
  std::vector<std::string> Opened;
  // Starts at 0 in each test, because GoogleTest builds a new fixture object for each one.
  int Notices = 0;
};

}  // namespace

TEST(AutoUpdate, VersionsCompareByTheirNumberParts) {
  // Parts compare as numbers, so 08 equals 8, and a missing part ranks below a present one: 2.0 is
  // older than 2.0.08. Text after the number is ignored, a part without digits counts as 0, and an
  // empty part ends the comparison, which makes 3..1 and 3..2 equal. A number too large to hold
  // ranks below 1 instead of passing for a newer version.
  const struct {
    const char* A;
    const char* B;
    int Sign;
  } cases[] = {
      {"2.1", "2.0.08", 1},       {"2.0.8", "2.0.08", 0},  {"2.0.08 beta", "2.0.8", 0}, {"", "2.0.08", -1},
      {"", "", 0},                {"99", "2.0.08", 1},     {"2.0.09", "2.0.08", 1},     {"2.0", "2.0.08", -1},
      {"x.5", "0.5", 0},          {"3..1", "3..2", 0},     {"99999999999", "1", -1},     {"-1", "0", -1},
  };
  for (const auto& c : cases) {
    // Reduces the result to its sign, so the size of the number is left open: 5 becomes 1 - 0 = 1
    // and -3 becomes 0 - 1 = -1.
    const int result = CompareVersions(c.A, c.B);
    EXPECT_EQ((result > 0) - (result < 0), c.Sign) << '"' << c.A << "\" vs \"" << c.B << '"';
  }
  // The name is matched without regard to case and the first match wins, so 2.1 is taken and the
  // later 3 is not.
  EXPECT_EQ(VersionOfAnswer("name=x\r\nVERSION=2.1\r\nversion=3"), "2.1");
  // No version line gives an empty text, which the table above ranks below 2.0.08; such an answer
  // cannot announce an update.
  EXPECT_EQ(VersionOfAnswer("a=1\nb"), "");
}

TEST(AutoUpdate, SettingsStoreTheirThreeSubChunks) {
  TVantoraAutoUpdateProperties settings;
  // -1 stands for a check that has not happened yet; the schedule test below shows that it counts
  // as due.
  EXPECT_EQ(settings.LastCheck, -1.0);
  EXPECT_EQ(settings.CheckInterval, 1);
  EXPECT_TRUE(settings.AutoCheck);
  EXPECT_FALSE(settings.UpdateAvailable);
  settings.LastCheck = 45999.0;
  settings.CheckInterval = 7;
  settings.AutoCheck = false;
  settings.UpdateAvailable = true;
  using viewstest::TStored;
  // The stored order differs from the order of the assignments: interval and switch share the
  // first sub-chunk, the last check has the second, the notice flag the third. Changing this order
  // would make settings already stored unreadable.
  const viewstest::Bytes expected =
      TStored().Sub(TStored().I32(7).Bool(false)).Sub(TStored().F64(45999.0)).Sub(TStored().Bool(true)).Data;
  EXPECT_EQ(viewstest::StoredForm(&settings), expected);
  TVantoraAutoUpdateProperties read;
  // Loads the hand-built bytes and not the output of the save, so a mistake made alike in saving
  // and loading would still show.
  ASSERT_TRUE(viewstest::LoadStored(&read, expected));
  EXPECT_EQ(read.LastCheck, 45999.0);
  EXPECT_EQ(read.CheckInterval, 7);
  EXPECT_FALSE(read.AutoCheck);
  EXPECT_TRUE(read.UpdateAvailable);
  // Cut short: the load fails.
  TVantoraAutoUpdateProperties cut;
  // Five bytes less cut into the last sub-chunk, the one with the notice flag.
  EXPECT_FALSE(viewstest::LoadStored(&cut, viewstest::Bytes(expected.begin(), expected.end() - 5)));
  std::string names;
  settings.GetEditorFrameClassNames(names);
  EXPECT_EQ(names, "TAutoUpdatePropertiesEditorFrame");
}

TEST(AutoUpdate, DueAfterTheIntervalOrWhenTheLastCheckLiesAhead) {
  TAutoUpdate::TodaySource = [] { return UpdateTestToday; };
  TAutoUpdateProperties settings;
  // The object keeps a pointer to the settings, so the loop can change them after construction and
  // IsDue sees the new values.
  TVantoraAutoUpdate update(&settings, nullptr);
  // Due once the days since the last check reach the interval: 2 days with interval 3 is not due,
  // 3 days is. A last check that lies ahead, as after the clock was set back, is due at once;
  // otherwise the check would wait until that day came.
  const struct {
    double LastCheck;
    std::int32_t Interval;
    bool Due;
  } cases[] = {{-1.0, 1, true},
               {UpdateTestToday - 1, 1, true},
               {UpdateTestToday, 1, false},
               {UpdateTestToday + 1, 1, true},
               {UpdateTestToday - 2, 3, false},
               {UpdateTestToday - 3, 3, true}};
  for (const auto& c : cases) {
    settings.LastCheck = c.LastCheck;
    settings.CheckInterval = c.Interval;
    EXPECT_EQ(update.IsDue(), c.Due) << c.LastCheck - UpdateTestToday << " days, interval " << c.Interval;
  }
  // The source is static and this test has no fixture to reset it, so it must be cleared here.
  TAutoUpdate::TodaySource = nullptr;
}

TEST(InternetTools, OnlyHttpsLeavesThisMachine) {
  // The whole 127 block counts, as do localhost and the bracketed IPv6 form, with or without a
  // port.
  for (const char* url : {"http://127.0.0.1:8080/x", "http://localhost/", "https://127.1.2.3/", "http://[::1]:80/"})
    EXPECT_TRUE(IsLoopbackAddress(url)) << url;
  for (const char* url : {"http://127.0.0.1.example.com/", "http://www.vantora.example/", "ftp://127.0.0.1/",
                          "http://128.0.0.1/", "file:///etc/passwd", "http://127.0.0.1@evil.example/"})
    EXPECT_FALSE(IsLoopbackAddress(url)) << url;
  // Filled beforehand, so the empty text below proves that a refused request clears its output.
  std::string text = "old";
  TDownloadRequest request;
  request.URL = "http://www.vantora.example/x";
  EXPECT_EQ(HttpGet(request, text), TDownloadResult::Refused);
  EXPECT_EQ(text, "");
  request.URL = "file:///etc/hostname";
  EXPECT_EQ(HttpGet(request, text), TDownloadResult::Refused);
}

TEST_F(AutoUpdateTest, ANewerVersionNotifiesOnceAndIsAskedWithTheProgramsQuery) {
  // The reply has to be queued before the check starts. 99 is newer than the program's 2.0.08 by
  // its first part alone.
  Server.AddReply({viewstest::TTestHttpServer::Answer(200, "name=Brisvue\r\nversion=99\r\n")});
  RunCheck();
  EXPECT_EQ(Notices, 1);
  EXPECT_TRUE(Settings().UpdateAvailable);
  // An answer that counts records the faked day, which is what keeps the next unforced round from
  // asking again.
  EXPECT_EQ(Settings().LastCheck, UpdateTestToday);
  EXPECT_TRUE(Opened.empty());  // the dialog is switched off

  const std::vector<std::string> requests = Server.Requests();
  // Stops the test here if no request came, since the next line takes the first element.
  ASSERT_EQ(requests.size(), 1u);
  const std::string& head = requests[0];
  // Cuts the request at its first line end, so the whole request line is compared, query order
  // included.
  EXPECT_EQ(head.substr(0, head.find("\r\n")),
            "GET /globalcontent/versioncheck.aspx?app=Brisvue&version=2.0.08&Full=1&lang=7&type=ini HTTP/1.1");
  // The line ends on both sides make sure that a complete header line is matched and not a piece
  // of a longer one.
  EXPECT_NE(head.find("\r\nUser-Agent: Brisvue/2.0.08 (Linux)\r\n"), std::string::npos) << head;
  EXPECT_NE(head.find("\r\nReferer: " + Server.BaseUrl() + "/Brisvue/2.0.08/full\r\n"), std::string::npos) << head;
  EXPECT_EQ(head.find("Cookie"), std::string::npos);
  EXPECT_EQ(head.find("Authorization"), std::string::npos);

  // Checked today: the next start asks nothing and repeats the notice.
  RunCheck();
  // LastCheck equals today, so no second request goes out; the second notice comes from the stored
  // UpdateAvailable flag.
  EXPECT_EQ(Server.Requests().size(), 1u);
  EXPECT_EQ(Notices, 2);
  // An answer that is not newer clears the notice.
  Server.AddReply({viewstest::TTestHttpServer::Answer(200, "version=2.0.08 beta")});
  // Forced, because the schedule would skip a second check on the same day. The answer 2.0.08 beta
  // compares equal to the program's version.
  RunCheck(true);
  EXPECT_EQ(Server.Requests().size(), 2u);
  EXPECT_FALSE(Settings().UpdateAvailable);
  EXPECT_EQ(Notices, 2);
}

TEST_F(AutoUpdateTest, FailedAnswersChangeNothingAndTheThreadEnds) {
  using viewstest::TTestHttpServer;
  // Short enough for the stalled case to end soon by its timeout.
  TVantoraAutoUpdate::DownloadTimeoutMs = 400;
  // 20 * 1024 = 20480 bytes of filler. It follows a valid version line, so a reader that accepted
  // the beginning of an oversized answer would report 99 and be noticed.
  const std::string big(20 * 1024, 'x');
  const struct {
    const char* Name;
    TTestHttpServer::TReply Reply;
  } cases[] = {
      {"status 500", {TTestHttpServer::Answer(500, "version=99")}},
      {"cut short", {"HTTP/1.1 200 OK\r\nContent-Length: 100\r\nConnection: close\r\n\r\nversion=99"}},
      {"20 KiB", {TTestHttpServer::Answer(200, "version=99\r\n" + big)}},
      {"20 KiB without length", {"HTTP/1.1 200 OK\r\nConnection: close\r\n\r\nversion=99\r\n" + big}},
      {"redirect to http",
       {"HTTP/1.1 302 Found\r\nLocation: " + Server.BaseUrl() + "/other\r\nContent-Length: 0\r\n\r\n"}},
      {"stalled", {"", true}},
      {"empty", {TTestHttpServer::Answer(200, "")}},
  };
  std::size_t requests = 0;
  for (const auto& c : cases) {
    // Makes the unforced check due for each case and keeps the cases independent of one another.
    Settings().LastCheck = -1.0;
    Settings().UpdateAvailable = false;
    Server.AddReply(c.Reply);
    RunCheck();
    // The expected total grows by one per case. A followed redirect would fetch /other from the
    // same server and push the count one too high.
    EXPECT_EQ(Server.Requests().size(), ++requests) << c.Name;  // a redirect is not followed
    EXPECT_EQ(Settings().LastCheck, -1.0) << c.Name;
    EXPECT_FALSE(Settings().UpdateAvailable) << c.Name;
    EXPECT_EQ(Notices, 0) << c.Name;
  }
  // The base that is no loopback address and no https is refused outright.
  TDownloadRequest request;
  request.URL = "http://www.vantora.example/";
  std::string text;
  EXPECT_EQ(HttpGet(request, text), TDownloadResult::Refused);
}

TEST_F(AutoUpdateTest, SwitchedOffItDoesNothingAndANoticeClickOffersThePage) {
  Settings().AutoCheck = false;
  Settings().UpdateAvailable = true;
  // The stored flag would normally repeat the notice, as in the test above; with the check
  // switched off even that is left out.
  RunCheck();
  EXPECT_EQ(Notices, 0);
  EXPECT_TRUE(Server.Requests().empty());

  // The notice's click: the dialog without a request; "&Update" opens the
  // update page.
  DontShowAgain->Suppressed[UpdateDialogKey] = false;
  {
    // The driver must exist before Start, which does not return until the modal dialog is closed;
    // the lambda runs inside that call. The block ends this driver before the next one is made.
    TModalDialogDriver<TUpdateAvailableDialogForm> driver([](TUpdateAvailableDialogForm& dialog) {
      EXPECT_TRUE(dialog.NotifyCheckBox->isChecked());
      EXPECT_EQ(dialog.windowTitle(), "Update verfügbar");
      dialog.UpdateButton->click();
    });
    // The second argument asks for the dialog now. It works with AutoCheck off and sends no
    // request.
    Service->Start(true, true);
    EXPECT_TRUE(driver.Shown());
  }
  EXPECT_TRUE(Service->LastForced());
  EXPECT_TRUE(Service->LastShowNow());
  ASSERT_EQ(Opened.size(), 1u);
  EXPECT_EQ(Opened[0], Server.BaseUrl() + "/main/raravavode/update.aspx?app=Brisvue&version=2.0.08&Full=1&lang=7");
  EXPECT_TRUE(Server.Requests().empty());
  EXPECT_EQ(Service->PendingCount(), 0u);

  // Closed with the box unticked: the dialog is switched off, and the next
  // click shows nothing.
  {
    TModalDialogDriver<TUpdateAvailableDialogForm> driver([](TUpdateAvailableDialogForm& dialog) {
      dialog.NotifyCheckBox->setChecked(false);
      dialog.CloseButton->click();
    });
    Service->Start(true, true);
    EXPECT_TRUE(driver.Shown());
  }
  // The tick box and the stored flag are opposites: an unticked box is stored as suppressed.
  EXPECT_TRUE(DontShowAgain->Suppressed[UpdateDialogKey]);
  EXPECT_EQ(DontShowAgain->Texts.back(), "Bei neuen Updates benachrichtigen");
  // No driver is waiting here, so a dialog would hold the test up; the call returns and no further
  // page is opened.
  Service->Start(true, true);
  EXPECT_EQ(Opened.size(), 1u);

  // The menu entries open the update page and the plug-in page.
  AssignRegistrationUpdate(Service.get());
  Service->RegisterMenuItems();
  EXPECT_TRUE(PluginRegistry->ContainsPlugin(ClassOf<TVantoraUpdateOnlineMenuItemPlugin>()));
  EXPECT_TRUE(PluginRegistry->ContainsPlugin(ClassOf<TBuyPluginsMenuItemPlugin>()));
  // The clicks above left this true; after registering it is false again, as an unforced start
  // leaves it.
  EXPECT_FALSE(Service->LastForced());
  EXPECT_TRUE(ClassOf<TVantoraUpdateOnlineMenuItemPlugin>()->Execute());
  EXPECT_TRUE(ClassOf<TBuyPluginsMenuItemPlugin>()->Execute());
  // The registry is global and outlives the test, so both entries must be taken out again.
  PluginRegistry->UnregisterPlugin(ClassOf<TVantoraUpdateOnlineMenuItemPlugin>());
  PluginRegistry->UnregisterPlugin(ClassOf<TBuyPluginsMenuItemPlugin>());
  // One page from the dialog's button and one from each menu entry.
  ASSERT_EQ(Opened.size(), 3u);
  EXPECT_EQ(Opened[1], Opened[0]);
  EXPECT_EQ(Opened[2], Server.BaseUrl() + "/main/raravavode/plugins.aspx?app=Brisvue&version=2.0.08&Full=1&lang=7");
  EXPECT_EQ(ClassOf<TVantoraUpdateOnlineMenuItemPlugin>()->PluginCaption(), "Produkt aktualisieren");
  EXPECT_EQ(ClassOf<TVantoraUpdateOnlineMenuItemPlugin>()->Hint(), "");
  EXPECT_EQ(ClassOf<TBuyPluginsMenuItemPlugin>()->Hint(),
            "Ruft eine Webseite auf, wo es Plug-ins für diese Anwendung gibt");
  EXPECT_EQ(ClassOf<TBuyPluginsMenuItemPlugin>()->GlyphSmall(), nullptr);
}

TEST_F(AutoUpdateTest, ANewerVersionWithTheDialogOnOffersThePage) {
  DontShowAgain->Suppressed[UpdateDialogKey] = false;
  Server.AddReply({viewstest::TTestHttpServer::Answer(200, "version=2.1")});
  // Lives to the end of the test, because the dialog comes up within RunCheck, while the main
  // thread's queue is drained.
  TModalDialogDriver<TUpdateAvailableDialogForm> driver(
      [](TUpdateAvailableDialogForm& dialog) { dialog.UpdateButton->click(); });
  RunCheck();
  EXPECT_TRUE(driver.Shown());
  EXPECT_EQ(Notices, 1);
  ASSERT_EQ(Opened.size(), 1u);
  EXPECT_NE(Opened[0].find("/main/raravavode/update.aspx?app=Brisvue&version=2.0.08"), std::string::npos);
}

TEST_F(AutoUpdateTest, AnObjectFreedWhileItsDownloadRunsNeverHearsTheAnswer) {
  // CheckNow lets its object go at once: the answer falls on the floor.
  Server.AddReply({viewstest::TTestHttpServer::Answer(200, "version=99")});
  // Nothing stays pending, as the service keeps no reference to the object it started.
  Service->CheckNow();
  EXPECT_EQ(Service->PendingCount(), 0u);
  WaitForDownloads();
  // The request did go out, so the unchanged settings below show that the answer was dropped and
  // not that nothing was asked.
  EXPECT_EQ(Server.Requests().size(), 1u);
  EXPECT_FALSE(Settings().UpdateAvailable);
  EXPECT_EQ(Settings().LastCheck, -1.0);

  // The service goes while a download waits on a stalled server: its object
  // goes with it, detached; the thread ends on its own.
  TVantoraAutoUpdate::DownloadTimeoutMs = 400;
  Server.AddReply({"", true});
  // LastCheck is still -1, so the unforced start is due and the download begins.
  Service->Start(false, false);
  EXPECT_EQ(Service->PendingCount(), 1u);
  // The settings are a member of the service and go with it; an answer handled after this point
  // would write to freed memory.
  Service = nullptr;
  WaitForDownloads();
  EXPECT_EQ(Notices, 0);
}

TEST(AutoUpdatePropertiesEditorFrame, TheIntervalIsEditableOnlyWhileTheCheckIsOn) {
  QWidget parent;
  TVantoraAutoUpdateProperties settings;
  settings.CheckInterval = 5;
  // The parent widget owns the frame and deletes it, so there is no delete here.
  auto* frame = NewObject<TAutoUpdatePropertiesEditorFrame>(&parent);
  frame->SetProperties(&settings);
  EXPECT_EQ(TAutoUpdatePropertiesEditorFrame::GetFrameCaption(), "Autom. Update");
  EXPECT_TRUE(frame->AutoCheckBox->isChecked());
  EXPECT_TRUE(frame->IntervalPanel->isEnabled());
  EXPECT_EQ(static_cast<int>(frame->IntervalEdit->GetValue()), 5);
  // Setting the box by code sends the same signal as a click, and the frame writes to the settings
  // at once, without a separate step to apply them.
  frame->AutoCheckBox->setChecked(false);
  EXPECT_FALSE(settings.AutoCheck);
  EXPECT_FALSE(frame->IntervalPanel->isEnabled());
  frame->AutoCheckBox->setChecked(true);
  frame->IntervalEdit->SetValue(12);
  EXPECT_EQ(settings.CheckInterval, 12);
  // The field limits its value: 500 is cut to the maximum of 99 before it reaches the settings.
  frame->IntervalEdit->SetValue(500);
  EXPECT_EQ(settings.CheckInterval, 99);
}
