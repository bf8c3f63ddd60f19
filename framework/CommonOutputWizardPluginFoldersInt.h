#pragma once
// The program's eight folders of the output wizard. An entry names in its
// GetFolderIDs the folders that show it; a folder nothing names is not shown.

#include "platform/Guid.h"

inline constexpr TGUID GUID_CdDvdFolderOutputWizardPlugin = TGUID::Literal("{FCFC8346-9164-42F4-9DF9-2C7F997CB61C}");
inline constexpr TGUID GUID_WebFolderOutputWizardPlugin = TGUID::Literal("{D004C99B-0837-4E7D-A01A-EBA4F07D85D7}");
inline constexpr TGUID GUID_PdfFolderOutputWizardPlugin = TGUID::Literal("{1BBB1C4D-5D3D-4504-A353-12F2423BC6AE}");
inline constexpr TGUID GUID_PrintFolderOutputWizardPlugin = TGUID::Literal("{114EAAD1-2C8B-4FF6-8C7D-DC76766EAE8C}");
inline constexpr TGUID GUID_PcExeFolderOutputWizardPlugin = TGUID::Literal("{3DEA659C-5D36-4F8E-B82F-449C9079CEE2}");
inline constexpr TGUID GUID_SinglePicFolderOutputWizardPlugin = TGUID::Literal("{7AA06223-A91B-4073-BC18-B4D275AA2B59}");
inline constexpr TGUID GUID_ScreenSaverFolderOutputWizardPlugin = TGUID::Literal("{AACAD13F-7827-4C0D-A09B-DD72A88AE4D4}");
inline constexpr TGUID GUID_MobileDeviceFolderOutputWizardPlugin = TGUID::Literal("{105C7ECC-B304-48B2-9761-1550888EB6FA}");
