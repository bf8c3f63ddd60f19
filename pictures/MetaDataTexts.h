#pragma once
// The names of the metadata tag lists and of the tags the containers make
// themselves. Views, variables and the catalog look values up by them.

// Tag lists.
inline constexpr const char* SMetaExif = "Exif";
inline constexpr const char* SMetaExifPrepared = "Aufbereitet";  // "Exif - Aufbereitet"
inline constexpr const char* SMetaIPTC = "IPTC";
inline constexpr const char* SMetaJPEG = "JPEG";
inline constexpr const char* SMetaFileInfo = "Datei-Informationen";

// Tags of "Exif - Aufbereitet".
inline constexpr const char* SMetaCaptureDate = "Aufnahmedatum";
inline constexpr const char* SMetaCamera = "Kamera";
inline constexpr const char* SMetaResolution = "Auflösung";
inline constexpr const char* SMetaFlash = "Blitz";
inline constexpr const char* SMetaFocalLength = "Brennweite";
inline constexpr const char* SMetaExposureTime = "Belichtungszeit";
inline constexpr const char* SMetaSpeed = "Lichtempfindlichkeit";
inline constexpr const char* SMetaISO = "ISO";
inline constexpr const char* SMetaDistance = "Abstand";
inline constexpr const char* SMetaOrientation = "Orientierung";
inline constexpr const char* SMetaExifComment = "EXIF-Kommentar";
inline constexpr const char* SMetaYes = "Ja";
inline constexpr const char* SMetaNo = "Nein";
inline constexpr const char* SMetaLandscape = "Querformat";
inline constexpr const char* SMetaPortraitClockwise = "Hochformat (Uhrzeigersinn)";
inline constexpr const char* SMetaPortraitCounterClockwise = "Hochformat (gegen Uhrzeigersinn)";
inline constexpr const char* SMetaRotated180 = "180° gedreht";

// Tag of "JPEG".
inline constexpr const char* SMetaComment = "Kommentar";

// Tags of "Datei-Informationen".
inline constexpr const char* SMetaCreationDate = "Erstellungsdatum";
inline constexpr const char* SMetaCreationTime = "Erstellungszeit";
inline constexpr const char* SMetaFileAttributes = "Datei-Attribute";
inline constexpr const char* SMetaFileSize = "Dateigröße";
inline constexpr const char* SMetaReadOnly = "Schreibgeschützt";
inline constexpr const char* SMetaHidden = "Versteckt";
inline constexpr const char* SMetaArchive = "Archiv";
