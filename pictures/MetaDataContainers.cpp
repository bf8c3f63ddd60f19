#include "pictures/MetaDataContainers.h"

#include "framework/AfterInitializationInt.h"
#include "framework/CreateableObject.h"
#include "framework/InterfaceFactoryTools.h"
#include "framework/InterfaceIdentImp.h"
#include "framework/ModuleInstance.h"
#include "pictures/ExifMetaData.h"
#include "pictures/FileInfoMetaData.h"
#include "pictures/IPTCMetaData.h"
#include "pictures/JPEGCommentMetaData.h"
#include "pictures/JPEGMetaDataCreator.h"

namespace {

bool initialized = false;
bool registered = false;

void RegisterCreator(IPluginInterfaceFactory* plugins, IPtr<IInterface> creator) {
  plugins->RegisterCreator(IIDOf<IMetaDataCreator>(), Query<ICreator>(creator).get(), nullptr, HInstance());
}

void RegisterKind(IPluginInterfaceFactory* plugins, const TGUID& ident, const TClass* containerClass) {
  IPtr<ICreator> creator = NewCreatorImplement(containerClass);
  IPtr<IInterface> kind = Query<IInterface>(NewObject<TInterfaceIdent>(ident, creator.get()));
  plugins->RegisterSingleton(IIDOf<IInterfaceIdent>(), kind.get(), HInstance());
}

void RegisterMetaDataKinds() {
  if (!initialized || registered) return;
  IPtr<IPluginInterfaceFactory> plugins = GetPluginFactory();
  if (!plugins) return;
  registered = true;
  RegisterCreator(plugins.get(), Query<IInterface>(NewObject<TJPEGMetaDataCreator>()));
  RegisterCreator(plugins.get(), Query<IInterface>(NewObject<TFileInfoMetaDataCreator>()));
  RegisterKind(plugins.get(), ExifMetaDataIdent, ClassOf<TExifMetaDataContainer>());
  RegisterKind(plugins.get(), IPTCMetaDataIdent, ClassOf<TIPTCMetaDataContainer>());
  RegisterKind(plugins.get(), JPEGCommentMetaDataIdent, ClassOf<TJPEGCommentMetaDataContainer>());
  RegisterKind(plugins.get(), FileInfoMetaDataIdent, ClassOf<TFileInfoMetaDataContainer>());
}

}  // namespace

void InitializeMetaDataContainers() {
  if (initialized) return;
  initialized = true;
  RegisterNowOrAfterInitialization(&RegisterMetaDataKinds);
}

void FinalizeMetaDataContainers() {
  initialized = false;
  if (!registered) return;
  registered = false;
  if (IPtr<IPluginInterfaceFactory> plugins = GetPluginFactory()) plugins->UnregisterModule(HInstance());
}
