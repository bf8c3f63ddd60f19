#pragma once
// Registers the application information and keeps the module-wide holders of
// the language information, the player information and the info dialogs.

#include "framework/ApplicationInfoInt.h"
#include "framework/InfoDialogInt.h"
#include "framework/LanguageInfoInt.h"

// Makes a TBrisvueApplicationInfo and registers it as the singleton of
// IApplicationInfo with this module's handle.
void RegisterApplicationInfo();

bool IsLanguageInfoAssigned();
void SetLanguageInfo(ILanguageInfo* info);
IPtr<ILanguageInfo> GetLanguageInfo();

// Nothing in this program fills these; readers go without when they are nil.
IPtr<IApplicationInfo> GetPlayerApplicationInfo();
IPtr<IInfoDialog> GetInfoDialog();
// Set at start by the main info dialog's unit; nothing reads it back.
void SetMainInfoDialog(IInterface* dialog);

void FinalizeSetApplication();
