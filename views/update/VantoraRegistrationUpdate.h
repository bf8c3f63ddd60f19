#pragma once
// The maker's side of the update check: the request to the maker's server
// in a download thread, the update page, the dialog that offers it, the two
// menu entries and the service object behind IRegistrationUpdate. The
// product's subclass (BrisvueRegistrationUpdate.h) names the addresses.
//
// The server's base address is "https://" + the homepage host of the
// application information; the machine hive's string "UpdateServer" under
// the application key replaces it when it is set (tests point it at a
// server of their own). Main thread only.

#include "framework/InterfaceImp.h"
#include "views/update/AutoUpdate.h"
#include "views/update/InternetTools.h"
#include "views/update/MenuItemPlugin.h"
#include "views/update/RegistrationUpdateInt.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>

class TVantoraRegistrationUpdate;

// The settings with their option page "Autom. Update".
class TVantoraAutoUpdateProperties : public TAutoUpdateProperties {
  BV_CLASS(TVantoraAutoUpdateProperties, TAutoUpdateProperties)
public:
  TVantoraAutoUpdateProperties() = default;
  // Adds "TAutoUpdatePropertiesEditorFrame".
  void GetEditorFrameClassNames(std::string& names) override;
};

// The instance in the program-wide settings list; nil outside the units'
// lifetime.
TVantoraAutoUpdateProperties* GetAutoUpdateProperties();

class TVantoraAutoUpdate : public TAutoUpdate {
public:
  TVantoraAutoUpdate(TAutoUpdateProperties* properties, TVantoraRegistrationUpdate* service);
  // A download still under way is let go: its events are detached first,
  // so its answer falls on the floor and it never reaches this object.
  ~TVantoraAutoUpdate() override;

  void StartCheck() override;
  bool OpenUpdatePage() override;
  // Unless ShowAlways: nothing when the user switched the dialog off;
  // otherwise the dialog, true for "&Update".
  bool AskUser() override;
  bool IsNewer(const std::string& text) override;
  std::string GetQueryURL() override;
  std::string GetUpdatePageURL() override;
  // "<product>/<version> (Linux)".
  std::string GetUserAgent();
  // The server's base + "/" + product + "/" + version + "/full".
  std::string GetReferer();

  bool DownloadRunning() const { return FDownloadStarted && !FDownloadEnded; }
  // Runs in the main thread once the download ended and its answer was
  // handled: the owner frees the object there.
  std::function<void()> OnDownloadEnded;

  // The connect and total time-out of every request (15 s); tests shorten it.
  static std::int64_t DownloadTimeoutMs;

private:
  TVantoraRegistrationUpdate* FService;
  std::shared_ptr<TDownloadThread::TLink> FLink;  // the download's events
  bool FDownloadStarted = false;
  bool FDownloadEnded = false;
};

class TVantoraRegistrationUpdate : public TInterfaceImp, public IRegistrationUpdate {
  BV_CLASS(TVantoraRegistrationUpdate, TInterfaceImp)
  BV_INTERFACES(TInterfaceImp, IRegistrationUpdate)
public:
  TVantoraRegistrationUpdate() = default;
  // Auto-update objects still waiting for their download go (detached).
  ~TVantoraRegistrationUpdate() override;

  void RegisterMenuItems() override;
  void Start(bool forced, bool showNow) override;
  void CheckNow() override;
  std::string GetUpdatePageAddress() override = 0;
  std::string GetVersionCheckAddress() override = 0;
  TUpdateAvailableEvent GetOnUpdateAvailable() override { return FOnUpdateAvailable; }
  void SetOnUpdateAvailable(TUpdateAvailableEvent event) override { FOnUpdateAvailable = std::move(event); }

  // A new auto-update object on the registered settings with the service's
  // event; the caller owns it.
  virtual std::unique_ptr<TVantoraAutoUpdate> CreateAutoUpdate();
  virtual TAutoUpdateProperties* GetProperties();

  bool LastForced() const { return FForced; }
  bool LastShowNow() const { return FShowNow; }
  // Auto-update objects whose download runs.
  std::size_t PendingCount() const { return FPending.size(); }

private:
  void Release(TVantoraAutoUpdate* update);

  bool FForced = false;
  bool FShowNow = false;
  TUpdateAvailableEvent FOnUpdateAvailable;
  std::set<TVantoraAutoUpdate*> FPending;
};

// The maker's server: "https://" + homepage host, or the machine hive's
// "UpdateServer"; never with a trailing "/".
std::string VantoraServerBase();
// address + "&version=" + the encoded version + "&Full=1&lang=" + the
// current language's id: the query the pages and the check share.
std::string AppendVersionQuery(const std::string& address);
// The update page of the program-wide service ("" without one).
std::string VantoraUpdatePageURL();

class TVantoraUpdateOnlineMenuItemPlugin : public TMenuItemPlugin {
  BV_CLASS(TVantoraUpdateOnlineMenuItemPlugin, TMenuItemPlugin)
public:
  static std::string PluginCaption();  // "Produkt aktualisieren"
  static std::string Hint(const TMenuItemPluginClass*) { return {}; }
  static std::string GlyphSmallResourceName(const TMenuItemPluginClass*) { return "UpdateIcon"; }
  static std::string AnchorItemName() { return "HelpUpdateAnchor"; }
  // Opens the update page as OpenUpdatePage does.
  static bool Execute();
};

class TBuyPluginsMenuItemPlugin : public TMenuItemPlugin {
  BV_CLASS(TBuyPluginsMenuItemPlugin, TMenuItemPlugin)
public:
  static std::string PluginCaption();  // "Zusätzliche Plug-ins ..."
  static std::string Hint(const TMenuItemPluginClass*);
  static std::string GlyphSmallResourceName(const TMenuItemPluginClass*) { return {}; }
  static std::string AnchorItemName() { return "HelpUpdateAnchor"; }
  // Opens the maker's plug-in page for this program.
  static bool Execute();
  static std::string PluginPageURL();
};

void InitializeVantoraRegistrationUpdate();
void FinalizeVantoraRegistrationUpdate();
