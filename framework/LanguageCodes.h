#pragma once
// Windows language identifiers and the language codes the language files are
// named with.
//
// A language identifier is a 16-bit LANGID: the primary language in the low
// ten bits, the sublanguage (region) above them. 7 is German without a region,
// 1031 (0x0407) German as spoken in Germany, 2055 (0x0807) German in
// Switzerland. The program's own texts are German, language 7.
//
// The code of a language is the three-letter abbreviation Windows gives it
// (LOCALE_SABBREVLANGNAME): "DEU" for 1031, "ENU" for 1033, "ENG" for 2057.
// A language without a sublanguage has the first two letters of its default
// region's code ("DE" for 7, "EN" for 9). Files made on Windows carry these
// codes in their names ("Texte.txt.DEU", "translation.DE"), so the table below
// repeats Windows' abbreviations exactly.
//
// The table (LanguageCodeTable) holds, with their codes, their names in
// English and in the language itself, and their locale names:
//   Afrikaans 1078 AFK; Albanian 1052 SQI; Arabic 1025 ARA; Basque 1069 EUQ;
//   Belarusian 1059 BEL; Bulgarian 1026 BGR; Catalan 1027 CAT;
//   Chinese 1028 CHT (Taiwan), 2052 CHS (PRC); Croatian 1050 HRV;
//   Czech 1029 CSY; Danish 1030 DAN;
//   Dutch 1043 NLD, 2067 NLB (Belgium);
//   English 1033 ENU (USA), 2057 ENG (UK), 3081 ENA (Australia),
//     4105 ENC (Canada), 5129 ENZ (New Zealand), 6153 ENI (Ireland),
//     7177 ENS (South Africa);
//   Estonian 1061 ETI; Faroese 1080 FOS; Finnish 1035 FIN;
//   French 1036 FRA, 2060 FRB (Belgium), 3084 FRC (Canada),
//     4108 FRS (Switzerland), 5132 FRL (Luxembourg);
//   Galician 1110 GLC;
//   German 1031 DEU, 2055 DES (Switzerland), 3079 DEA (Austria),
//     4103 DEL (Luxembourg), 5127 DEC (Liechtenstein);
//   Greek 1032 ELL; Hebrew 1037 HEB; Hindi 1081 HIN; Hungarian 1038 HUN;
//   Icelandic 1039 ISL; Indonesian 1057 IND;
//   Italian 1040 ITA, 2064 ITS (Switzerland);
//   Japanese 1041 JPN; Korean 1042 KOR; Latvian 1062 LVI;
//   Lithuanian 1063 LTH; Macedonian 1071 MKI; Malay 1086 MSL;
//   Norwegian 1044 NOR (Bokmål), 2068 NON (Nynorsk); Polish 1045 PLK;
//   Portuguese 1046 PTB (Brazil), 2070 PTG (Portugal); Romanian 1048 ROM;
//   Russian 1049 RUS; Serbian 2074 SRL (Latin), 3098 SRB (Cyrillic);
//   Slovak 1051 SKY; Slovenian 1060 SLV;
//   Spanish 1034 ESP (traditional sort), 3082 ESN (modern sort),
//     2058 ESM (Mexico);
//   Swedish 1053 SVE, 2077 SVF (Finland); Thai 1054 THA; Turkish 1055 TRK;
//   Ukrainian 1058 UKR; Vietnamese 1066 VIT.
// Croatian and Serbian share the primary language 26, whose default region is
// Croatian: the code of 26 alone is "HR".

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

struct TLanguageCodeEntry {
  std::uint16_t Id;
  const char* Code;         // three upper-case letters
  const char* EnglishName;  // the language, without its region
  const char* NativeName;   // the same in the language itself (UTF-8)
  const char* LocaleName;   // ISO 639 language, script where needed, ISO 3166 region: "de_DE", "sr_Latn_RS"
};

// German without a region: the language the program's texts are written in.
constexpr std::int32_t GermanLanguageId = 7;

constexpr std::int32_t PrimaryLanguageId(std::int32_t languageId) { return languageId & 0x3FF; }
constexpr std::int32_t SubLanguageId(std::int32_t languageId) { return (languageId >> 10) & 0x3F; }

std::span<const TLanguageCodeEntry> LanguageCodeTable();

// The entry of a full identifier; for an identifier without a sublanguage the
// entry of its default region (sublanguage 1). nullptr when the table has none.
const TLanguageCodeEntry* FindLanguageEntry(std::int32_t languageId);

// "DEU" for 1031, "DE" for 7; "" for an identifier the table does not know.
std::string LanguageCodeOf(std::int32_t languageId);

// The locale name Qt and POSIX know the language by: "de_DE" for 1031, the
// language alone for an identifier without a sublanguage ("de" for 7); ""
// for an identifier the table does not know.
std::string LocaleNameOf(std::int32_t languageId);

// The identifier whose code equals code without regard to case: a
// three-letter code gives the full identifier ("deu" → 1031), a two-letter
// code the primary language ("de" → 7); 0 when none does.
std::int32_t LanguageIdFromCode(std::string_view code);
