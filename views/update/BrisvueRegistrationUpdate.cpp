/*
 * Puts together the two server addresses that the update check of this product needs and installs
 * the object that supplies them.
 */
#include "views/update/BrisvueRegistrationUpdate.h"

#include "framework/ApplicationInfoInt.h"
#include "framework/GlobalPaths.h"
#include "framework/XdgOpen.h"
#include "views/update/SetRegistrationUpdate.h"

namespace {

// Fixed, not translatable: a language file must not be able to send the
// request elsewhere.
constexpr const char* UpdatePagePath = "/main/raravavode/update.aspx?app=";
constexpr const char* VersionCheckPath = "/globalcontent/versioncheck.aspx?app=";

// Empty when no application info is found, as the product is then unknown. The folder name is
// encoded because it stands in the query, where a blank or "&" would break the value of "app".
std::string BrisvueServerAddress(const char* path) {
  const IPtr<IApplicationInfo> info = FindApplicationInfo();
  if (!info) return {};
  return VantoraServerBase() + path + UrlEncodeQueryValue(info->GetProductFolderName());
}

}  // namespace

std::string TVantoraBrisvueRegistrationUpdate::GetUpdatePageAddress() { return BrisvueServerAddress(UpdatePagePath); }

std::string TVantoraBrisvueRegistrationUpdate::GetVersionCheckAddress() {
  return BrisvueServerAddress(VersionCheckPath);
}

void InitializeBrisvueRegistrationUpdate() {
  AssignRegistrationUpdate(MakeRef<TVantoraBrisvueRegistrationUpdate>().get());
}

void FinalizeBrisvueRegistrationUpdate() { AssignRegistrationUpdate(nullptr); }
