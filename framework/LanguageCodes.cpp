#include "framework/LanguageCodes.h"

#include "platform/StringConv.h"


namespace {

constexpr TLanguageCodeEntry entries[] = {
    {1025, "ARA", "Arabic", "العربية"},
    {1026, "BGR", "Bulgarian", "български"},
    {1027, "CAT", "Catalan", "català"},
    {1028, "CHT", "Chinese", "中文"},
    {1029, "CSY", "Czech", "čeština"},
    {1030, "DAN", "Danish", "dansk"},
    {1031, "DEU", "German", "Deutsch"},
    {1032, "ELL", "Greek", "Ελληνικά"},
    {1033, "ENU", "English", "English"},
    {1034, "ESP", "Spanish", "español"},
    {1035, "FIN", "Finnish", "suomi"},
    {1036, "FRA", "French", "français"},
    {1037, "HEB", "Hebrew", "עברית"},
    {1038, "HUN", "Hungarian", "magyar"},
    {1039, "ISL", "Icelandic", "íslenska"},
    {1040, "ITA", "Italian", "italiano"},
    {1041, "JPN", "Japanese", "日本語"},
    {1042, "KOR", "Korean", "한국어"},
    {1043, "NLD", "Dutch", "Nederlands"},
    {1044, "NOR", "Norwegian (Bokmål)", "norsk (bokmål)"},
    {1045, "PLK", "Polish", "polski"},
    {1046, "PTB", "Portuguese", "português"},
    {1048, "ROM", "Romanian", "română"},
    {1049, "RUS", "Russian", "русский"},
    {1050, "HRV", "Croatian", "hrvatski"},
    {1051, "SKY", "Slovak", "slovenčina"},
    {1052, "SQI", "Albanian", "shqip"},
    {1053, "SVE", "Swedish", "svenska"},
    {1054, "THA", "Thai", "ไทย"},
    {1055, "TRK", "Turkish", "Türkçe"},
    {1057, "IND", "Indonesian", "Bahasa Indonesia"},
    {1058, "UKR", "Ukrainian", "українська"},
    {1059, "BEL", "Belarusian", "беларуская"},
    {1060, "SLV", "Slovenian", "slovenščina"},
    {1061, "ETI", "Estonian", "eesti"},
    {1062, "LVI", "Latvian", "latviešu"},
    {1063, "LTH", "Lithuanian", "lietuvių"},
    {1066, "VIT", "Vietnamese", "Tiếng Việt"},
    {1069, "EUQ", "Basque", "euskara"},
    {1071, "MKI", "Macedonian", "македонски"},
    {1078, "AFK", "Afrikaans", "Afrikaans"},
    {1080, "FOS", "Faroese", "føroyskt"},
    {1081, "HIN", "Hindi", "हिंदी"},
    {1086, "MSL", "Malay", "Bahasa Melayu"},
    {1110, "GLC", "Galician", "galego"},
    {2052, "CHS", "Chinese", "中文"},
    {2055, "DES", "German", "Deutsch"},
    {2057, "ENG", "English", "English"},
    {2058, "ESM", "Spanish", "español"},
    {2060, "FRB", "French", "français"},
    {2064, "ITS", "Italian", "italiano"},
    {2067, "NLB", "Dutch", "Nederlands"},
    {2068, "NON", "Norwegian (Nynorsk)", "norsk (nynorsk)"},
    {2070, "PTG", "Portuguese", "português"},
    {2074, "SRL", "Serbian", "srpski"},
    {2077, "SVF", "Swedish", "svenska"},
    {3079, "DEA", "German", "Deutsch"},
    {3081, "ENA", "English", "English"},
    {3082, "ESN", "Spanish", "español"},
    {3084, "FRC", "French", "français"},
    {3098, "SRB", "Serbian", "српски"},
    {4103, "DEL", "German", "Deutsch"},
    {4105, "ENC", "English", "English"},
    {4108, "FRS", "French", "français"},
    {5127, "DEC", "German", "Deutsch"},
    {5129, "ENZ", "English", "English"},
    {5132, "FRL", "French", "français"},
    {6153, "ENI", "English", "English"},
    {7177, "ENS", "English", "English"},
};

bool isNeutral(std::int32_t languageId) { return SubLanguageId(languageId) == 0; }

}  // namespace

std::span<const TLanguageCodeEntry> LanguageCodeTable() { return entries; }

const TLanguageCodeEntry* FindLanguageEntry(std::int32_t languageId) {
  if (languageId <= 0 || languageId > 0xFFFF) return nullptr;
  const std::int32_t wanted = isNeutral(languageId) ? (1 << 10) | languageId : languageId;
  for (const TLanguageCodeEntry& entry : entries)
    if (entry.Id == wanted) return &entry;
  return nullptr;
}

std::string LanguageCodeOf(std::int32_t languageId) {
  const TLanguageCodeEntry* entry = FindLanguageEntry(languageId);
  if (entry == nullptr) return {};
  std::string code = entry->Code;
  if (isNeutral(languageId)) code.resize(2);
  return code;
}

std::int32_t LanguageIdFromCode(std::string_view code) {
  if (code.size() == 3) {
    for (const TLanguageCodeEntry& entry : entries)
      if (SameText(code, entry.Code)) return entry.Id;
  } else if (code.size() == 2) {
    for (const TLanguageCodeEntry& entry : entries)
      if (SubLanguageId(entry.Id) == 1 && SameText(code, std::string_view(entry.Code, 2)))
        return PrimaryLanguageId(entry.Id);
  }
  return 0;
}
