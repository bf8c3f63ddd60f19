#pragma once
// The tag tables of the camera makers' notes the EXIF reader decodes. Their
// rows carry their name as description; rows named "Skip" are never shown.

#include "pictures/ExifTags.h"

const TTagTable& Nikon1TagTable();
const TTagTable& Nikon2TagTable();
const TTagTable& OlympusTagTable();
const TTagTable& Casio1TagTable();
const TTagTable& Casio2TagTable();
const TTagTable& FujiTagTable();
const TTagTable& CanonTagTable();
const TTagTable& SeikoTagTable();
const TTagTable& SanyoTagTable();
const TTagTable& MinoltaTagTable();
