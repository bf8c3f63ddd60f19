/*
 * Translates between 16-bit language identifiers, language codes and locale names, all from one
 * constant table that is searched row by row. Lookups by identifier go through FindLanguageEntry,
 * which leads an identifier without a sublanguage to the row of its default region; LanguageCodeOf
 * and LocaleNameOf then cut the region off the strings they found. LanguageIdFromCode goes the
 * opposite way and tells by the length of the code which kind of identifier to return. An unknown
 * language gives nullptr, an empty string or 0, not an exception.
 */
#include "framework/LanguageCodes.h"

#include "platform/StringConv.h"


namespace {

// The rows with sublanguage 1 (1025 to 1110) also supply the two-letter codes, so their first two
// letters must differ from one another. Locale names need not be unique: 1034 and 3082 share
// "es_ES".
constexpr TLanguageCodeEntry entries[] = {
    {1025, "ARA", "Arabic", "العربية", "ar_SA"},
    {1026, "BGR", "Bulgarian", "български", "bg_BG"},
    {1027, "CAT", "Catalan", "català", "ca_ES"},
    {1028, "CHT", "Chinese", "中文", "zh_TW"},
    {1029, "CSY", "Czech", "čeština", "cs_CZ"},
    {1030, "DAN", "Danish", "dansk", "da_DK"},
    {1031, "DEU", "German", "Deutsch", "de_DE"},
    {1032, "ELL", "Greek", "Ελληνικά", "el_GR"},
    {1033, "ENU", "English", "English", "en_US"},
    {1034, "ESP", "Spanish", "español", "es_ES"},
    {1035, "FIN", "Finnish", "suomi", "fi_FI"},
    {1036, "FRA", "French", "français", "fr_FR"},
    {1037, "HEB", "Hebrew", "עברית", "he_IL"},
    {1038, "HUN", "Hungarian", "magyar", "hu_HU"},
    {1039, "ISL", "Icelandic", "íslenska", "is_IS"},
    {1040, "ITA", "Italian", "italiano", "it_IT"},
    {1041, "JPN", "Japanese", "日本語", "ja_JP"},
    {1042, "KOR", "Korean", "한국어", "ko_KR"},
    {1043, "NLD", "Dutch", "Nederlands", "nl_NL"},
    {1044, "NOR", "Norwegian (Bokmål)", "norsk (bokmål)", "nb_NO"},
    {1045, "PLK", "Polish", "polski", "pl_PL"},
    {1046, "PTB", "Portuguese", "português", "pt_BR"},
    {1048, "ROM", "Romanian", "română", "ro_RO"},
    {1049, "RUS", "Russian", "русский", "ru_RU"},
    {1050, "HRV", "Croatian", "hrvatski", "hr_HR"},
    {1051, "SKY", "Slovak", "slovenčina", "sk_SK"},
    {1052, "SQI", "Albanian", "shqip", "sq_AL"},
    {1053, "SVE", "Swedish", "svenska", "sv_SE"},
    {1054, "THA", "Thai", "ไทย", "th_TH"},
    {1055, "TRK", "Turkish", "Türkçe", "tr_TR"},
    {1057, "IND", "Indonesian", "Bahasa Indonesia", "id_ID"},
    {1058, "UKR", "Ukrainian", "українська", "uk_UA"},
    {1059, "BEL", "Belarusian", "беларуская", "be_BY"},
    {1060, "SLV", "Slovenian", "slovenščina", "sl_SI"},
    {1061, "ETI", "Estonian", "eesti", "et_EE"},
    {1062, "LVI", "Latvian", "latviešu", "lv_LV"},
    {1063, "LTH", "Lithuanian", "lietuvių", "lt_LT"},
    {1066, "VIT", "Vietnamese", "Tiếng Việt", "vi_VN"},
    {1069, "EUQ", "Basque", "euskara", "eu_ES"},
    {1071, "MKI", "Macedonian", "македонски", "mk_MK"},
    {1078, "AFK", "Afrikaans", "Afrikaans", "af_ZA"},
    {1080, "FOS", "Faroese", "føroyskt", "fo_FO"},
    {1081, "HIN", "Hindi", "हिंदी", "hi_IN"},
    {1086, "MSL", "Malay", "Bahasa Melayu", "ms_MY"},
    {1110, "GLC", "Galician", "galego", "gl_ES"},
    {2052, "CHS", "Chinese", "中文", "zh_CN"},
    {2055, "DES", "German", "Deutsch", "de_CH"},
    {2057, "ENG", "English", "English", "en_GB"},
    {2058, "ESM", "Spanish", "español", "es_MX"},
    {2060, "FRB", "French", "français", "fr_BE"},
    {2064, "ITS", "Italian", "italiano", "it_CH"},
    {2067, "NLB", "Dutch", "Nederlands", "nl_BE"},
    {2068, "NON", "Norwegian (Nynorsk)", "norsk (nynorsk)", "nn_NO"},
    {2070, "PTG", "Portuguese", "português", "pt_PT"},
    {2074, "SRL", "Serbian", "srpski", "sr_Latn_RS"},
    {2077, "SVF", "Swedish", "svenska", "sv_FI"},
    {3079, "DEA", "German", "Deutsch", "de_AT"},
    {3081, "ENA", "English", "English", "en_AU"},
    {3082, "ESN", "Spanish", "español", "es_ES"},
    {3084, "FRC", "French", "français", "fr_CA"},
    {3098, "SRB", "Serbian", "српски", "sr_Cyrl_RS"},
    {4103, "DEL", "German", "Deutsch", "de_LU"},
    {4105, "ENC", "English", "English", "en_CA"},
    {4108, "FRS", "French", "français", "fr_CH"},
    {5127, "DEC", "German", "Deutsch", "de_LI"},
    {5129, "ENZ", "English", "English", "en_NZ"},
    {5132, "FRL", "French", "français", "fr_LU"},
    {6153, "ENI", "English", "English", "en_IE"},
    {7177, "ENS", "English", "English", "en_ZA"},
};

// True for 7, false for 1031 (0x0407), whose bits above the low ten hold 1.
bool isNeutral(std::int32_t languageId) { return SubLanguageId(languageId) == 0; }

}  // namespace

// The span views static storage, so it and pointers to its entries stay valid for the whole run.
std::span<const TLanguageCodeEntry> LanguageCodeTable() { return entries; }

const TLanguageCodeEntry* FindLanguageEntry(std::int32_t languageId) {
  // Callers may pass 0 or -1 unchecked: whatever lies outside 1 to 0xFFFF gets nullptr.
  if (languageId <= 0 || languageId > 0xFFFF) return nullptr;
  // Sets sublanguage 1 on a bare primary language: 7 becomes 0x0407 = 1031, and 26 becomes 1050,
  // the Croatian row.
  const std::int32_t wanted = isNeutral(languageId) ? (1 << 10) | languageId : languageId;
  for (const TLanguageCodeEntry& entry : entries)
    if (entry.Id == wanted) return &entry;
  return nullptr;
}

std::string LanguageCodeOf(std::int32_t languageId) {
  const TLanguageCodeEntry* entry = FindLanguageEntry(languageId);
  if (entry == nullptr) return {};
  std::string code = entry->Code;
  // 7 finds the row of 1031, whose "DEU" is cut to "DE"; 1031 itself keeps all three letters.
  if (isNeutral(languageId)) code.resize(2);
  return code;
}

std::string LocaleNameOf(std::int32_t languageId) {
  const TLanguageCodeEntry* entry = FindLanguageEntry(languageId);
  if (entry == nullptr) return {};
  std::string name = entry->LocaleName;
  // 9 finds "en_US" and gives "en". Every LocaleName in the table needs an underscore: without
  // one, find returns npos and resize throws.
  if (isNeutral(languageId)) name.resize(name.find('_'));
  return name;
}

std::int32_t LanguageIdFromCode(std::string_view code) {
  if (code.size() == 3) {
    for (const TLanguageCodeEntry& entry : entries)
      if (SameText(code, entry.Code)) return entry.Id;
  } else if (code.size() == 2) {
    // Only default regions count: "de" matches "DEU" and gives 1031 & 0x3FF = 7. Without the
    // sublanguage test "sr" would match the row of 2074 and give 26, although the code of 26 is
    // "HR".
    for (const TLanguageCodeEntry& entry : entries)
      if (SubLanguageId(entry.Id) == 1 && SameText(code, std::string_view(entry.Code, 2)))
        return PrimaryLanguageId(entry.Id);
  }
  // Also reached for codes of any other length, such as the empty code of a file name that has
  // none.
  return 0;
}
