/*
 * Asks the server for a newer version and leads the user to the update page. The service creates
 * one auto-update object per check; that object sends the request in a download thread, compares
 * the answer with the running version and shows the dialog. While its download runs, the service
 * keeps it in FPending and deletes it when the download ends. The check, the update page and the
 * plug-in page take their addresses through AppendVersionQuery. Initialize creates the single
 * settings object the checks need, and Finalize takes it out of the program's list before freeing
 * it.
 */
#include "views/update/VantoraRegistrationUpdate.h"

#include "framework/AfterInitializationInt.h"
#include "framework/ApplicationInfoInt.h"
#include "framework/DontShowAgainDialogInt.h"
#include "framework/GlobalPaths.h"
#include "framework/InterfaceFactoryTools.h"
#include "framework/LanguageAccess.h"
#include "framework/Localizer.h"
#include "framework/ProgramPropertiesUnit.h"
#include "framework/XdgOpen.h"
#include "framework/ui/MessageBoxes.h"
#include "framework/vcl/ClassRegistry.h"
#include "platform/Registry.h"
#include "views/update/SetRegistrationUpdate.h"
#include "views/update/UpdateAvailableDialogUnit.h"

#include <QApplication>
#include <QUrl>

namespace {

constexpr TResourceString SUpdateOnlineCaption{"VantoraRegistrationUpdate.SUpdateOnlineCaption",
                                               "Produkt aktualisieren"};
constexpr TResourceString SBuyPluginsCaption{"VantoraRegistrationUpdate.SBuyPluginsCaption",
                                             "Zusätzliche Plug-ins ..."};
constexpr TResourceString SBuyPluginsHint{"VantoraRegistrationUpdate.SBuyPluginsHint",
                                          "Ruft eine Webseite auf, wo es Plug-ins für diese Anwendung gibt"};
constexpr TResourceString SUpdateNotifyText{"VantoraRegistrationUpdate.SUpdateNotifyText", "Bei neuen Updates benachrichtigen"};
constexpr const char* AutoUpdatePropertiesEditorFrameName = "TAutoUpdatePropertiesEditorFrame";
constexpr const char* PluginPagePath = "/main/raravavode/plugins.aspx?app=%s";

// Owned by this unit: created in Initialize, freed in Finalize. While it is null, Start and
// CheckNow do no check.
TVantoraAutoUpdateProperties* autoUpdateProperties = nullptr;

std::string ApplicationVersion() {
  const IPtr<IApplicationInfo> info = FindApplicationInfo();
  return info ? info->GetVersion() : std::string();
}

// The language service goes first; the localizer's own language is the fallback when there is no
// such service.
std::int32_t UpdateLanguageId() {
  if (IPtr<ILanguageAccess> access = GetLanguageAccess()) return access->GetCurrentLanguage();
  return GetLocalizer().GetCurrentLanguage();
}

// Runs after initialization, so it checks again that the settings object and the list exist. The
// search by class keeps a second run from adding a second entry.
void RegisterAutoUpdateProperties() {
  TProgramProperties* list = ModuleProgramProperties();
  if (list == nullptr || autoUpdateProperties == nullptr) return;
  if (list->FindByClass(ClassOf<TVantoraAutoUpdateProperties>()) == nullptr)
    list->AddProperties(ClassOf<TVantoraAutoUpdateProperties>(), autoUpdateProperties,
                        LoadResString(SGrundeinstellungen), false);
}

}  // namespace

// --- addresses ---

std::string VantoraServerBase() {
  // Stays empty without application information, as both the registry key and the homepage host
  // come from there.
  std::string base;
  const IPtr<IApplicationInfo> info = FindApplicationInfo();
  if (info) {
    try {
      TRegistry registry;
      registry.SetRootKey(HKEY_LOCAL_MACHINE);
      if (registry.OpenKeyReadOnly(info->GetRegistryKey()) && registry.ValueExists("UpdateServer"))
        base = registry.ReadString("UpdateServer");
    } catch (const std::exception&) {
      // A registry that can't be read counts as one without the value, so the homepage host is
      // used.
      base.clear();
    }
    if (base.empty()) base = "https://" + info->GetHomepageHost();
  }
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base;
}

// Going through QUrl keeps a query the address already has: "app=Foo" becomes
// "app=Foo&version=1.2&Full=1&lang=7" for version 1.2 and language 7, and without a query the new
// part starts it. An empty address stays empty, which callers take as "no page".
std::string AppendVersionQuery(const std::string& address) {
  if (address.empty()) return {};
  QUrl url(QString::fromStdString(address), QUrl::StrictMode);
  const std::string query = url.query(QUrl::FullyEncoded).toStdString();
  const std::string added = "version=" + UrlEncodeQueryValue(ApplicationVersion()) +
                            "&Full=1&lang=" + std::to_string(UpdateLanguageId());
  url.setQuery(QString::fromStdString(query.empty() ? added : query + "&" + added), QUrl::StrictMode);
  return url.toString(QUrl::FullyEncoded).toStdString();
}

std::string VantoraUpdatePageURL() {
  IPtr<IRegistrationUpdate> service = GetRegistrationUpdate();
  return service ? AppendVersionQuery(service->GetUpdatePageAddress()) : std::string();
}

// --- TVantoraAutoUpdateProperties ---

void TVantoraAutoUpdateProperties::GetEditorFrameClassNames(std::string& names) {
  // The names form a list separated by line breaks, so the separator is added only when the base
  // class has put something in.
  Inherited::GetEditorFrameClassNames(names);
  if (!names.empty()) names += "\r\n";
  names += AutoUpdatePropertiesEditorFrameName;
}

TVantoraAutoUpdateProperties* GetAutoUpdateProperties() { return autoUpdateProperties; }

// --- TVantoraAutoUpdate ---

std::int64_t TVantoraAutoUpdate::DownloadTimeoutMs = 15000;

// The service is not owned. It deletes its pending objects in its own destructor, so this class's
// destructor must not call it.
TVantoraAutoUpdate::TVantoraAutoUpdate(TAutoUpdateProperties* properties, TVantoraRegistrationUpdate* service)
    : TAutoUpdate(properties), FService(service) {}

// Both handlers hold a bare pointer to this object, so they are cleared under the link's lock
// before the members go. The link is null when no download was ever started.
TVantoraAutoUpdate::~TVantoraAutoUpdate() {
  if (FLink) {
    std::lock_guard guard(FLink->Lock);
    FLink->Downloaded = nullptr;
    FLink->Finished = nullptr;
  }
}

// A call while a download runs is ignored, so there is one thread at a time per object.
void TVantoraAutoUpdate::StartCheck() {
  if (DownloadRunning()) return;
  auto* thread = new TDownloadThread();
  thread->Request.URL = GetQueryURL();
  thread->Request.UserAgent = GetUserAgent();
  thread->Request.Referer = GetReferer();
  thread->Request.ConnectTimeoutMs = DownloadTimeoutMs;
  thread->Request.TimeoutMs = DownloadTimeoutMs;
  thread->SetOnDownloaded([this](const std::string& text) { ReplyReceived(text); });
  thread->SetOnFinished([this] {
    FDownloadEnded = true;
    if (OnDownloadEnded) OnDownloadEnded();
  });
  // Taken before Start, because the thread may free itself afterwards and must not be touched
  // then; the shared link stays valid. Resetting FDownloadEnded makes a repeated check count as
  // running again.
  FLink = thread->Link();
  FDownloadStarted = true;
  FDownloadEnded = false;
  // From here on the thread is its own: it frees itself in the main thread
  // after its answer was queued.
  thread->SetFreeOnTerminate(true);
  thread->Start();
}

bool TVantoraAutoUpdate::OpenUpdatePage() {
  OpenUrl(GetUpdatePageURL());
  return true;
}

// The key is the one the dialog writes in its done, so unticking the box there makes the next call
// return false without a dialog. ShowAlways skips that test, and without the don't-show-again
// service the user is asked.
bool TVantoraAutoUpdate::AskUser() {
  if (!ShowAlways()) {
    if (IPtr<IDontShowAgainDialog> dialogs = TryCreateInterface<IDontShowAgainDialog>())
      if (dialogs->IsSuppressed(UpdateDialogKey, LoadResString(SUpdateNotifyText), false, 0)) return false;
  }
  TUpdateAvailableDialogForm form(QApplication::activeWindow());
  return form.exec() == QDialog::Accepted;
}

// Strictly greater: an answer naming the running version is no update.
bool TVantoraAutoUpdate::IsNewer(const std::string& text) {
  return CompareVersions(VersionOfAnswer(text), ApplicationVersion()) > 0;
}

// The plain "&" is right because AppendVersionQuery has already put a query on any address that
// isn't empty.
std::string TVantoraAutoUpdate::GetQueryURL() {
  const std::string address = FService ? AppendVersionQuery(FService->GetVersionCheckAddress()) : std::string();
  return address.empty() ? address : address + "&type=ini";
}

std::string TVantoraAutoUpdate::GetUpdatePageURL() {
  return FService ? AppendVersionQuery(FService->GetUpdatePageAddress()) : std::string();
}

// Without application information this gives "/ (Linux)".
std::string TVantoraAutoUpdate::GetUserAgent() {
  const IPtr<IApplicationInfo> info = FindApplicationInfo();
  const std::string product = info ? info->GetProductName() : std::string();
  return product + "/" + ApplicationVersion() + " (Linux)";
}

std::string TVantoraAutoUpdate::GetReferer() {
  const IPtr<IApplicationInfo> info = FindApplicationInfo();
  const std::string product = info ? info->GetProductName() : std::string();
  return VantoraServerBase() + "/" + UrlEncodeQueryValue(product) + "/" + UrlEncodeQueryValue(ApplicationVersion()) +
         "/full";
}

// --- TVantoraRegistrationUpdate ---

TVantoraRegistrationUpdate::~TVantoraRegistrationUpdate() {
  // Deleting an update detaches its download and doesn't call OnDownloadEnded, so Release can't
  // change the set during this loop.
  for (TVantoraAutoUpdate* update : FPending) delete update;
  FPending.clear();
}

void TVantoraRegistrationUpdate::RegisterMenuItems() {
  if (PluginRegistry != nullptr) {
    PluginRegistry->RegisterPlugin(ClassOf<TBuyPluginsMenuItemPlugin>());
    PluginRegistry->RegisterPlugin(ClassOf<TVantoraUpdateOnlineMenuItemPlugin>());
  }
  FForced = false;
  FShowNow = false;
}

std::unique_ptr<TVantoraAutoUpdate> TVantoraRegistrationUpdate::CreateAutoUpdate() {
  auto update = std::make_unique<TVantoraAutoUpdate>(GetProperties(), this);
  update->OnUpdateAvailable = [this] {
    // Held: the handler may drop the service.
    IPtr<IRegistrationUpdate> self(this);
    // The event is copied first, so the handler may set another one while it runs.
    if (TUpdateAvailableEvent event = FOnUpdateAvailable) event(static_cast<IRegistrationUpdate*>(this));
  };
  return update;
}

TAutoUpdateProperties* TVantoraRegistrationUpdate::GetProperties() { return GetAutoUpdateProperties(); }

// With showNow the dialog comes at once, without asking the server, and the update object ends
// with this call. Otherwise the object must outlive the call if a download began: ownership then
// passes from the unique_ptr to FPending until Release.
void TVantoraRegistrationUpdate::Start(bool forced, bool showNow) {
  FForced = forced;
  FShowNow = showNow;
  if (GetProperties() == nullptr) return;
  std::unique_ptr<TVantoraAutoUpdate> update = CreateAutoUpdate();
  if (showNow) {
    if (update->ShowUpdateDialog()) update->OpenUpdatePage();
    return;
  }
  update->Start(forced, showNow);
  if (!update->DownloadRunning()) return;
  TVantoraAutoUpdate* pending = update.release();
  // Setting this after the start is early enough: the end of the download is reported in the main
  // thread, which is still busy here.
  pending->OnDownloadEnded = [this, pending] { Release(pending); };
  FPending.insert(pending);
}

void TVantoraRegistrationUpdate::CheckNow() {
  if (GetProperties() == nullptr) return;
  // Released at once: a download it started is detached and its answer
  // dropped.
  CreateAutoUpdate()->Check();
}

// Only an object still in the set is deleted, so a pointer already released does nothing.
void TVantoraRegistrationUpdate::Release(TVantoraAutoUpdate* update) {
  if (FPending.erase(update) != 0) delete update;
}

// --- menu entries ---

std::string TVantoraUpdateOnlineMenuItemPlugin::PluginCaption() { return LoadResString(SUpdateOnlineCaption); }

bool TVantoraUpdateOnlineMenuItemPlugin::Execute() {
  const std::string url = VantoraUpdatePageURL();
  if (url.empty()) return false;
  OpenUrl(url);
  return true;
}

std::string TBuyPluginsMenuItemPlugin::PluginCaption() { return LoadResString(SBuyPluginsCaption); }

std::string TBuyPluginsMenuItemPlugin::Hint(const TMenuItemPluginClass*) { return LoadResString(SBuyPluginsHint); }

// The folder name replaces the "%s": "Foo" gives the query "app=Foo", to which the version and
// language are added. Without application information there is no address and Execute returns
// false.
std::string TBuyPluginsMenuItemPlugin::PluginPageURL() {
  const IPtr<IApplicationInfo> info = FindApplicationInfo();
  if (!info) return {};
  std::string path = PluginPagePath;
  path.replace(path.find("%s"), 2, UrlEncodeQueryValue(info->GetProductFolderName()));
  return AppendVersionQuery(VantoraServerBase() + path);
}

bool TBuyPluginsMenuItemPlugin::Execute() {
  const std::string url = PluginPageURL();
  if (url.empty()) return false;
  OpenUrl(url);
  return true;
}

// --- units ---

void InitializeVantoraRegistrationUpdate() {
  RegisterClass(ClassOf<TVantoraAutoUpdateProperties>());
  // A repeated call keeps the existing object and doesn't queue the list entry twice.
  if (autoUpdateProperties != nullptr) return;
  autoUpdateProperties = NewObject<TVantoraAutoUpdateProperties>();
  GetAfterInitialization()->Add(&RegisterAutoUpdateProperties);
}

void FinalizeVantoraRegistrationUpdate() {
  if (autoUpdateProperties != nullptr) {
    if (TProgramProperties* list = ModuleProgramProperties()) {
      TPropertiesListItem* item = list->FindItemByClass(ClassOf<TVantoraAutoUpdateProperties>());
      // Removed before the object is freed, or the list would keep a dangling pointer. An entry of
      // this class that holds another object is left alone.
      if (item != nullptr && item->Properties == autoUpdateProperties) list->RemoveProperties(autoUpdateProperties);
    }
    autoUpdateProperties->Free();
    autoUpdateProperties = nullptr;
  }
  if (PluginRegistry != nullptr) {
    PluginRegistry->UnregisterPlugin(ClassOf<TVantoraUpdateOnlineMenuItemPlugin>());
    PluginRegistry->UnregisterPlugin(ClassOf<TBuyPluginsMenuItemPlugin>());
  }
  UnRegisterClass(ClassOf<TVantoraAutoUpdateProperties>());
}
