#pragma once
// What a list does when an item equal to one it holds is added.

#include <cstdint>

enum TDuplicates : std::uint8_t {
  dupIgnore = 0,  // the list keeps the item it has; Add answers that item's index
  dupAccept = 1,  // equal items may stand side by side
  dupError = 2,   // adding an equal item raises the list's error
};
