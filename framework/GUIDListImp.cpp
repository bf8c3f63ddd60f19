/*
 * Keeps GUIDs as heap copies in an inherited list of raw pointers: Add and Insert clone the
 * caller's value after the duplicates check, and Notify frees a clone when its entry is deleted.
 * Also supplies the creator that hands out new lists and the generator of random GUIDs.
 */
#include "framework/GUIDListImp.h"

#include <cerrno>
#include <memory>
#include <random>
#include <sys/random.h>

// Has to clear at this level: once the base destructor runs, virtual calls no longer reach this
// class's Notify and the copies would leak.
TGUIDList::~TGUIDList() {
  // Free() cleared already; a list deleted otherwise still frees its copies.
  TList::Clear();
}

const TGUID& TGUIDList::ItemAt(int index) { return *static_cast<TGUID*>(TInterfacedListEx::Get(index)); }

int TGUIDList::IndexOf(const TGUID& guid) {
  const int count = GetCount();
  for (int i = 0; i < count; ++i)
    if (ItemAt(i) == guid) return i;
  return -1;
}

int TGUIDList::KeptEqualItem(const TGUID& guid) {
  if (FDuplicates != dupIgnore && FDuplicates != dupError) return -1;
  int existing = IndexOf(guid);
  if (existing >= 0 && FDuplicates == dupError) throw EListError("Duplikate in Liste nicht erlaubt");
  return existing;
}

int TGUIDList::Add(const TGUID& guid) {
  if (int existing = KeptEqualItem(guid); existing >= 0) return existing;
  auto copy = std::make_unique<TGUID>(guid);
  int index = TInterfacedListEx::Add(copy.get());
  // The list owns the copy only after its Add has returned; if that throws, the unique_ptr still
  // frees it.
  copy.release();
  return index;
}

void TGUIDList::Insert(int index, const TGUID& guid) {
  // The limit is one higher than the count so that inserting at GetCount() appends. Checked before
  // the duplicates, so a bad index raises even where an equal item would end the call quietly.
  CheckIndex(index, GetCount() + 1);
  if (KeptEqualItem(guid) >= 0) return;
  auto copy = std::make_unique<TGUID>(guid);
  TInterfacedListEx::Insert(index, copy.get());
  copy.release();
}

void TGUIDList::GetItem(int index, TGUID& guid) { guid = ItemAt(index); }

void TGUIDList::SetItem(int index, const TGUID& guid) {
  // Overwrites the stored copy in place, without consulting the duplicates policy.
  CheckIndex(index, GetCount());
  *static_cast<TGUID*>(TInterfacedListEx::Get(index)) = guid;
}

int TGUIDList::CompareItems(int index1, int index2) {
  auto order = ItemAt(index1) <=> ItemAt(index2);
  return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

void TGUIDList::Notify(void* item, TListNotification action) {
  if (action == lnDeleted) delete static_cast<TGUID*>(item);
}

IPtr<IInterface> TIGUIDListCreator::CreateInterface() {
  IPtr<IGUIDList> list(NewObject<TGUIDList>());
  return IPtr<IInterface>(list);
}

namespace {
void FillRandom(unsigned char* bytes, std::size_t size) {
  std::size_t filled = 0;
  // getrandom may return fewer bytes than asked or be interrupted by a signal, so each round
  // continues at the filled count.
  while (filled < size) {
    ssize_t got = ::getrandom(bytes + filled, size - filled, 0);
    if (got > 0) {
      filled += static_cast<std::size_t>(got);
    } else if (got < 0 && errno != EINTR) {
      break;
    }
  }
  if (filled == size) return;
  std::random_device device;  // the kernel call is missing or refused
  for (; filled < size; ++filled) bytes[filled] = static_cast<unsigned char>(device());
}
}  // namespace

TGUID GenerateGUID() {
  unsigned char bytes[16];
  FillRandom(bytes, sizeof bytes);
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);  // version 4
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
  TGUID guid;
  // Joined most significant byte first, which puts the version digit at the top of D3: bytes 6 and
  // 7 of 0x4F and 0x12 give 0x4F12.
  guid.D1 = (std::uint32_t(bytes[0]) << 24) | (std::uint32_t(bytes[1]) << 16) | (std::uint32_t(bytes[2]) << 8) |
            bytes[3];
  guid.D2 = static_cast<std::uint16_t>((bytes[4] << 8) | bytes[5]);
  guid.D3 = static_cast<std::uint16_t>((bytes[6] << 8) | bytes[7]);
  for (int i = 0; i < 8; ++i) guid.D4[i] = bytes[8 + i];
  return guid;
}
