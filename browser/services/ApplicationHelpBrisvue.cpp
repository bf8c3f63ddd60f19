#include "browser/services/ApplicationHelpBrisvue.h"

#include "framework/InterfaceFactoryTools.h"

namespace {
// The facade's own help, nil when it has none. The facade answers for the
// same interface as this service; the object itself is never asked, so a
// facade that forwarded to the service could not loop back here.
IPtr<IApplicationHelp> FacadeHelp(IApplicationHelp* self) {
  IPtr<IInterfaceFactory> factory = GetInterfaceFactory();
  if (!factory) throw Exception("Keine Interface-Factory zugewiesen");
  IPtr<IInterface> facade = factory->CreateInterface(IIDOf<IMainApplication>());
  IPtr<IApplicationHelp> help = Query<IApplicationHelp>(facade.get());
  if (help && SameObject(help.get(), self)) return {};
  return help;
}
}  // namespace

void TApplicationHelpBrisvue::ShowHelp(std::int32_t helpContext, const std::string& keyword) {
  if (IPtr<IApplicationHelp> help = FacadeHelp(this)) help->ShowHelp(helpContext, keyword);
}

void TApplicationHelpBrisvue::ShowHelpFile(const std::string& keyword, const std::string& helpFile) {
  if (IPtr<IApplicationHelp> help = FacadeHelp(this)) help->ShowHelpFile(keyword, helpFile);
}
