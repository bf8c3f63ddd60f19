#pragma once
// Opening a name that must be a regular file. Whatever else stands in its
// place is refused at once instead of holding the caller up: opening a FIFO
// waits for a writer for good, a device may feed a reader without end or
// wait in open() itself (a serial line), and a terminal would become the
// process's controlling terminal.
//
// The name is opened non-blocking and what was opened is checked on the
// descriptor, so a name swapped after a look at it cannot slip through. A
// regular file that another program holds a lease on (a file server's
// oplock or delegation) refuses a non-blocking open; it is opened again the
// ordinary way, which waits until the holder lets go, as any program's open
// would.

#include <string>

#include <sys/types.h>

// errno of OpenRegularFile for a name that opened as something else than a
// regular file or a folder; no errno value of the system says so.
inline constexpr int NotRegularFileError = -1;

// Opens fileName with the open(2) flags (read, write or both, and O_CREAT or
// O_APPEND where wanted; O_CLOEXEC and O_NOCTTY are added) and answers the
// descriptor, blocking for reads and writes as usual. -1 with errno set when
// it cannot be opened, EISDIR for a folder and NotRegularFileError for
// anything else that is no regular file.
int OpenRegularFile(const std::string& fileName, int flags, mode_t rights = 0666);

// The descriptor fd answers when what it opened may be read as a file: no
// folder, and with regularOnly nothing but a regular file. Otherwise fd is
// closed and -1 answered, errno EISDIR or NotRegularFileError (or fstat's).
// For opens that take devices and pipes too, but never a folder.
int CheckOpenedFile(int fd, bool regularOnly);
