#pragma once
// File-drop blocks: the list of file names that Windows programs exchange
// through the clipboard and drag and drop. A 20-byte header (offset of the
// first name, drop point, non-client flag, wide-character flag, each 32 bits,
// little-endian), then the names, each ended by a 0 character, and an empty
// name at the end.

#include "framework/vcl/Interface.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

class TStrings;
struct IStringList;

inline constexpr std::size_t DropFilesHeaderSize = 20;

// The kinds of storage a medium can carry.
inline constexpr std::uint32_t TYMED_NULL = 0;
inline constexpr std::uint32_t TYMED_HGLOBAL = 1;

// A storage medium: its kind and, for TYMED_HGLOBAL, the block's bytes,
// which the receiver owns.
struct TStgMedium {
  std::uint32_t tymed = TYMED_NULL;
  std::vector<std::uint8_t> hGlobal;
};

// Appends the names of the block to List: 8-bit names as the program's text
// (UTF-8, or Windows-1252 for bytes that are not), 16-bit names converted
// from UTF-16LE. Reads only inside the block: a header offset outside it (or
// inside the header) gives no names, a name cut off by the end of the block
// is left out, and an odd last byte of 16-bit text is ignored. True when List
// holds any line afterwards (also lines it held before).
bool ReadDropFiles(std::span<const std::uint8_t> Block, TStrings* List);
bool ReadDropFiles(std::span<const std::uint8_t> Block, IStringList* List);

// Medium becomes a TYMED_HGLOBAL block of List's names as 8-bit (UTF-8)
// text. Empty names and names holding a 0 byte name no file and would end or
// split the list for the reader: they are left out. E_OUTOFMEMORY, with
// Medium's block empty, when the block cannot be made; else S_OK. A nil List
// gives the block of no names.
HRESULT WriteDropFiles(TStrings* List, TStgMedium& Medium);
HRESULT WriteDropFiles(IStringList* List, TStgMedium& Medium);
