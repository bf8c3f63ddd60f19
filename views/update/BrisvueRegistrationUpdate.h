#pragma once
// The update service of this product: the addresses of its update page and
// of its version check on the maker's server.

#include "views/update/VantoraRegistrationUpdate.h"

class TVantoraBrisvueRegistrationUpdate : public TVantoraRegistrationUpdate {
  BV_CLASS(TVantoraBrisvueRegistrationUpdate, TVantoraRegistrationUpdate)
public:
  TVantoraBrisvueRegistrationUpdate() = default;

  // The server's base + "/main/raravavode/update.aspx?app=" + product folder.
  std::string GetUpdatePageAddress() override;
  // The server's base + "/globalcontent/versioncheck.aspx?app=" + product folder.
  std::string GetVersionCheckAddress() override;
};

// Makes the service and hands it to the program-wide holder; the
// finalization releases it.
void InitializeBrisvueRegistrationUpdate();
void FinalizeBrisvueRegistrationUpdate();
