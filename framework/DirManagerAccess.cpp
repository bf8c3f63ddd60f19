/*
 * Fetches the directory manager through the interface factory on each call.
 */
#include "framework/DirManagerAccess.h"

#include "framework/InterfaceFactoryTools.h"

IPtr<IDirManager> GetDirManager() { return CreateInterfaceAs<IDirManager>(); }
