#pragma once
// The program-wide main-application facade and the about-dialog service.
//
// Views, option pages and plug-ins ask the interface factory for
// IMainApplication and reach the main application through this facade. It
// exists from start-up on but answers emptily until the main window links
// it to the main application through IMainApplicationLink. Main thread only.

#include "browser/application/MainApplicationLink.h"
#include "browser/application/OldSlideShowMainApplicationInt.h"
#include "framework/InterfaceImp.h"
#include "views/MainApplicationInterfaces.h"

#include <cstdint>
#include <string>

class TBrisvueMainApplication : public TSwitchableReference,
                                public IMainApplication,
                                public IMainApplicationLink,
                                public IMainApplicationCommands,
                                public IMainApplicationDocument,
                                public IApplicationHelp,
                                public IMainApplicationHooks,
                                public IMainApplicationServices,
                                public IMainApplicationMarker {
  BV_CLASS(TBrisvueMainApplication, TSwitchableReference)
public:
  TBrisvueMainApplication() = default;

  HRESULT QueryInterface(const TGUID& iid, void** obj) override;
  std::int32_t AddRef() override { return TSwitchableReference::AddRef(); }
  std::int32_t Release() override { return TSwitchableReference::Release(); }
  // The facade is shared through the interface factory.
  bool DefaultReferenceCounted() override { return true; }

  // IMainApplication
  IPtr<IMainApplicationServices> GetServices() override;
  bool IsAvailable() override { return true; }
  IPtr<IMainApplicationServices> GetServicesIf(bool flag) override;

  // IMainApplicationLink
  IPtr<IOldSlideShowMainApplication> GetMainApplication() override { return FMainApplication; }
  void SetMainApplication(IOldSlideShowMainApplication* application) override;

  // IMainApplicationCommands
  std::int32_t GetSelectionCount() override;
  IPtr<IInterface> GetFirstSelected() override;
  IPtr<IInterface> GetObjectAfter(IInterface* item) override;
  IPtr<IInterface> GetLastSelected() override;
  IPtr<IInterface> GetObjectByIndex(std::int32_t index) override;
  IPtr<IInterfaceList> GetSelection() override;
  bool IsSelected(IInterface* item) override;
  void DeleteSelection() override;
  void CopySelection() override;
  void CutSelection() override;
  void PasteSelection() override;
  void CommandDone() override;

  // IMainApplicationDocument
  IPtr<ITree> GetSlideShowTree() override;
  void BeginUpdate() override;
  void EndUpdate() override;
  void NotifyChange() override;
  void Reserved() override {}
  void ObjectChanged(ISlideShowObject* item) override;

  // IApplicationHelp
  void ShowHelp(std::int32_t helpContext, const std::string& keyword) override;
  void ShowHelpFile(const std::string& keyword, const std::string& helpFile) override;

  // IMainApplicationHooks
  void Hook1(std::int32_t value) override;
  void Hook2(std::int32_t value) override;

  // IMainApplicationServices
  IPtr<IInterface> GetService0() override { return nullptr; }
  IPtr<IMainApplicationMarker> GetMarker() override;
  IPtr<IInterface> GetService2() override;

private:
  IPtr<IOldSlideShowMainApplication> FMainApplication;
};

// Opens the program's about dialog with the further-credits button.
class TBrisvueMainInfoDialog : public TInterfaceImp, public IMainInfoDialog {
  BV_CLASS(TBrisvueMainInfoDialog, TInterfaceImp)
  BV_INTERFACES(TInterfaceImp, IMainInfoDialog)
public:
  TBrisvueMainInfoDialog() = default;
  void Execute() override;
};

// Clear the module-wide link to the main application.
void InitializeBrisvueMainApplication();
void FinalizeBrisvueMainApplication();
