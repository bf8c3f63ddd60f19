#pragma once
// Registration of the metadata kinds in the plug-in factory.
//
// The creators go under IMetaDataCreator in the order JPEG, then file
// information; TMetaData::Load asks them in this order, which is the order of
// the containers. Each container kind (EXIF, IPTC, JPEG comment, file
// information) goes under IInterfaceIdent as a TInterfaceIdent, so stored
// containers can be made again. All entries carry this module's handle.
//
// The sound-tag container of MP3 files (identity
// {45C3DE80-766C-4A95-A738-93CABE1934AC}, its creator between the JPEG and the
// file-information creators) comes with the sound tags of the slideshow
// library; until then stored MP3 containers are skipped as an unknown kind.
//
// The registration runs at once when the module's factories are assigned,
// else after initialization. The finalization gives back this module's
// entries of the plug-in factory (it has no removal by entry).

void InitializeMetaDataContainers();
void FinalizeMetaDataContainers();
