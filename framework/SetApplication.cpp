/*
 * Holds four module-wide interface references behind one mutex, which Read and Write take for each
 * access. RegisterApplicationInfo uses none of them: it hands a new object to the interface
 * factory, or does nothing further when there is no factory.
 */
#include "framework/SetApplication.h"

#include "framework/BrisvueApplicationInfo.h"
#include "framework/InterfaceFactoryTools.h"

#include <mutex>

namespace {
std::mutex holderLock;
IPtr<ILanguageInfo> languageInfo;
IPtr<IApplicationInfo> playerApplicationInfo;
IPtr<IInfoDialog> infoDialog;
IPtr<IInterface> mainInfoDialog;

template <class T>
IPtr<T> Read(const IPtr<T>& holder) {
  // The reference is copied while the lock is held, so the caller's copy stays valid if another
  // thread replaces the holder.
  std::lock_guard guard(holderLock);
  return holder;
}

template <class T>
void Write(IPtr<T>& holder, T* value) {
  // Declared outside the locked block so that the previous object is released after unlocking. A
  // destructor that called back into these functions would otherwise deadlock on the non-recursive
  // mutex.
  IPtr<T> old(value);
  {
    std::lock_guard guard(holderLock);
    holder.swap(old);
  }
}
}  // namespace

void RegisterApplicationInfo() {
  IPtr<IApplicationInfo> info = Query<IApplicationInfo>(NewObject<TBrisvueApplicationInfo>());
  if (IPtr<IInterfaceFactory> factory = GetInterfaceFactory())
    factory->RegisterSingleton(IIDOf<IApplicationInfo>(), info.get(), HInstance());
}

bool IsLanguageInfoAssigned() { return bool(Read(languageInfo)); }
void SetLanguageInfo(ILanguageInfo* info) { Write(languageInfo, info); }
IPtr<ILanguageInfo> GetLanguageInfo() { return Read(languageInfo); }

IPtr<IApplicationInfo> GetPlayerApplicationInfo() { return Read(playerApplicationInfo); }
IPtr<IInfoDialog> GetInfoDialog() { return Read(infoDialog); }
void SetMainInfoDialog(IInterface* dialog) { Write(mainInfoDialog, dialog); }

void FinalizeSetApplication() {
  Write<ILanguageInfo>(languageInfo, nullptr);
  Write<IApplicationInfo>(playerApplicationInfo, nullptr);
  Write<IInfoDialog>(infoDialog, nullptr);
  Write<IInterface>(mainInfoDialog, nullptr);
}
