#pragma once
// The export of a preset folder (the layout designer's movement paths) as a
// ZIP archive: every file below the folder under its path relative to it,
// without folder entries.

#include <string>

// False when the folder holds no file (libzip would remove an existing
// archive that it is to leave empty) and on any error; a failed export leaves
// an existing archive as it was.
bool ZipPresetFolderFiles(const std::string& folder, const std::string& zipFile);
