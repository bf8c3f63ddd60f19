#pragma once
// The class library's shift state: which modifier keys and mouse buttons were
// down with an input event, as a small set.

#include <cstdint>
#include <initializer_list>

enum TShiftStateItem : std::uint8_t { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble };

class TShiftState {
public:
  constexpr TShiftState() = default;
  constexpr TShiftState(std::initializer_list<TShiftStateItem> items) {
    for (const TShiftStateItem item : items) Include(item);
  }

  constexpr bool Contains(TShiftStateItem item) const { return (FBits & Bit(item)) != 0; }
  constexpr TShiftState& Include(TShiftStateItem item) {
    FBits = static_cast<std::uint8_t>(FBits | Bit(item));
    return *this;
  }
  constexpr TShiftState& Exclude(TShiftStateItem item) {
    FBits = static_cast<std::uint8_t>(FBits & ~Bit(item));
    return *this;
  }
  constexpr bool Empty() const { return FBits == 0; }
  constexpr bool operator==(const TShiftState&) const = default;

private:
  static constexpr std::uint8_t Bit(TShiftStateItem item) { return static_cast<std::uint8_t>(1u << item); }
  std::uint8_t FBits = 0;
};
