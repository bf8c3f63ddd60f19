#pragma once
// The kinds, button sets and answers of the standard message dialog, with
// the numbers the class library gives them (they cross module boundaries
// and are stored in settings).

#include <cstdint>

enum TMsgDlgType : std::uint8_t {
  mtWarning = 0,
  mtError = 1,
  mtInformation = 2,
  mtConfirmation = 3,
  mtCustom = 4,
};

enum TMsgDlgBtn : std::uint8_t {
  mbYes = 0,
  mbNo = 1,
  mbOK = 2,
  mbCancel = 3,
  mbAbort = 4,
  mbRetry = 5,
  mbIgnore = 6,
  mbAll = 7,
  mbNoToAll = 8,
  mbYesToAll = 9,
  mbHelp = 10,
};

// A set of buttons: bit n stands for the button numbered n.
using TMsgDlgButtons = std::uint32_t;

constexpr TMsgDlgButtons MsgDlgButtons(TMsgDlgBtn button) { return TMsgDlgButtons(1) << button; }
template <class... More>
constexpr TMsgDlgButtons MsgDlgButtons(TMsgDlgBtn button, More... more) {
  return MsgDlgButtons(button) | MsgDlgButtons(more...);
}
constexpr bool HasButton(TMsgDlgButtons buttons, TMsgDlgBtn button) { return (buttons & MsgDlgButtons(button)) != 0; }
// "mbOK | mbCancel" is the set of both buttons, as the class library writes
// it; without these the enumerators' numbers would be or-ed (2 | 3 = 3, the
// set of Yes and No).
constexpr TMsgDlgButtons operator|(TMsgDlgBtn a, TMsgDlgBtn b) { return MsgDlgButtons(a, b); }
constexpr TMsgDlgButtons operator|(TMsgDlgButtons set, TMsgDlgBtn button) { return set | MsgDlgButtons(button); }

constexpr TMsgDlgButtons mbYesNoCancel = MsgDlgButtons(mbYes, mbNo, mbCancel);
constexpr TMsgDlgButtons mbOKCancel = MsgDlgButtons(mbOK, mbCancel);
constexpr TMsgDlgButtons mbAbortRetryIgnore = MsgDlgButtons(mbAbort, mbRetry, mbIgnore);

// The answer of a modal dialog.
using TModalResult = std::int32_t;
constexpr TModalResult mrNone = 0;
constexpr TModalResult mrOk = 1;
constexpr TModalResult mrCancel = 2;
constexpr TModalResult mrAbort = 3;
constexpr TModalResult mrRetry = 4;
constexpr TModalResult mrIgnore = 5;
constexpr TModalResult mrYes = 6;
constexpr TModalResult mrNo = 7;
constexpr TModalResult mrAll = 8;
constexpr TModalResult mrNoToAll = 9;
constexpr TModalResult mrYesToAll = 10;
