#pragma once
// How the metafile helper (brisvue-metafile) knows the program that started
// it: the program names its own process id in this environment variable, and
// a helper that finds another parent (the program ended, however, before the
// helper could tie its end to it) ends at once. A helper run without it (by
// hand, by a test) takes whoever started it.

inline constexpr const char* kMetafileHelperParentVariable = "BRISVUE_METAFILE_PARENT";
