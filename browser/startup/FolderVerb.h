#pragma once
// The folder verb: a desktop entry that offers every folder to be opened in
// the program (the file managers list it under "Open with"). The program
// receives "-ADD" and the folder.

#include <string>

// The entry's file: $XDG_DATA_HOME/applications/<verb as a desktop-file id>.desktop.
std::string FolderVerbFile(const std::string& verb);
// The entry's text for the verb (the name shown) and the program file.
std::string FolderVerbEntry(const std::string& verb, const std::string& programFile);
// One argument of an Exec line by the desktop-entry rules: in double quotes
// when it holds a reserved character (a blank, a quote, "$" and the like),
// else bare; escaped for both levels (the quoting and the string value).
std::string QuoteExecArgument(const std::string& argument);

// Writes the entry when its text differs from the file's (atomically: a
// temporary file renamed over the old one); the MIME defaults are left
// alone. True when the entry is in place afterwards, False on any error.
bool RegisterFolderVerb(const std::string& verb, const std::string& programFile);
