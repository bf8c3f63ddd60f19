/*
 * Turns file-drop blocks into list entries and back. Reading checks the header, picks the 8-bit or
 * 16-bit scanner by the flag and hands each complete name to a callback that adds it to the list.
 * Writing collects the usable names, computes the exact size and fills one zeroed block. Templates
 * carry the work, so both list types share the same code.
 */
#include "framework/DropFiles.h"

#include "framework/StringListInt.h"
#include "framework/vcl/Strings.h"
#include "platform/LittleEndian.h"
#include "platform/StringConv.h"

#include <functional>
#include <new>
#include <string>

namespace {
// Follows the 4-byte offset, the 8-byte drop point and the 4-byte non-client flag.
constexpr std::size_t wideFlagOffset = 16;

using TAppendName = std::function<void(const std::string&)>;

// Calls append for every complete name from offset on; stops at the empty
// name that ends the list or at the end of the block.
void ReadNarrowNames(std::span<const std::uint8_t> block, std::size_t offset, const TAppendName& append) {
  while (offset < block.size()) {
    std::size_t end = offset;
    while (end < block.size() && block[end] != 0) ++end;
    if (end == block.size() || end == offset) return;  // cut off, or the empty name at the end
    append(AnsiToUtf8(std::string_view(reinterpret_cast<const char*>(block.data()) + offset, end - offset)));
    offset = end + 1;
  }
}

// Names are delivered at their 0 unit, so whatever is still collected when the block ends is
// dropped.
void ReadWideNames(std::span<const std::uint8_t> block, std::size_t offset, const TAppendName& append) {
  std::u16string name;
  for (; offset + 2 <= block.size(); offset += 2) {
    char16_t unit = ReadLE<std::uint16_t>(block.data() + offset);
    if (unit != 0) {
      name.push_back(unit);
      continue;
    }
    if (name.empty()) return;
    append(Utf16ToUtf8(name));
    name.clear();
  }
}

void ReadNames(std::span<const std::uint8_t> block, const TAppendName& append) {
  if (block.size() < DropFilesHeaderSize) return;
  std::uint32_t offset = ReadLE<std::uint32_t>(block.data());
  // An offset below 20 would read header bytes as names. The size test above also covers the flag
  // read at offset 16.
  if (offset < DropFilesHeaderSize || offset >= block.size()) return;
  if (ReadLE<std::uint32_t>(block.data() + wideFlagOffset) != 0)
    ReadWideNames(block, offset, append);
  else
    ReadNarrowNames(block, offset, append);
}

// Names that name no file and would end or split the list for a reader.
bool Writable(const std::string& name) { return !name.empty() && name.find('\0') == std::string::npos; }

template <class L>
HRESULT WriteNames(L* list, TStgMedium& medium) {
  try {
    std::vector<std::string> names;
    if (list)
      for (int i = 0; i < list->GetCount(); ++i)
        if (std::string name = list->Get(i); Writable(name)) names.push_back(std::move(name));
    // For "a" and "bc" this gives 20 + 1 + 2 + 3 = 26 bytes, the 1 being the empty name at the
    // end.
    std::size_t size = DropFilesHeaderSize + 1;
    for (const std::string& name : names) size += name.size() + 1;
    std::vector<std::uint8_t> block(size, 0);
    WriteLE<std::uint32_t>(block.data(), DropFilesHeaderSize);  // drop point and both flags stay 0
    std::size_t pos = DropFilesHeaderSize;
    for (const std::string& name : names) {
      // copy writes no terminator; the 0 after each name comes from the zero-filled block, and pos
      // steps over it.
      name.copy(reinterpret_cast<char*>(block.data()) + pos, name.size());
      pos += name.size() + 1;
    }
    // Medium is touched once the block is complete, so running out of memory earlier cannot leave
    // a half-written block in it.
    medium.tymed = TYMED_HGLOBAL;
    medium.hGlobal = std::move(block);
    return S_OK;
  } catch (const std::bad_alloc&) {
    medium.hGlobal = {};
    return E_OUTOFMEMORY;
  }
}

template <class L>
bool ReadInto(std::span<const std::uint8_t> block, L* list) {
  if (!list) return false;
  ReadNames(block, [list](const std::string& name) { list->Add(name); });
  return list->GetCount() > 0;
}
}  // namespace

bool ReadDropFiles(std::span<const std::uint8_t> Block, TStrings* List) { return ReadInto(Block, List); }
bool ReadDropFiles(std::span<const std::uint8_t> Block, IStringList* List) { return ReadInto(Block, List); }

HRESULT WriteDropFiles(TStrings* List, TStgMedium& Medium) { return WriteNames(List, Medium); }
HRESULT WriteDropFiles(IStringList* List, TStgMedium& Medium) { return WriteNames(List, Medium); }
