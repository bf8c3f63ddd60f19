/*
 * Converts keyboard shortcuts between three forms: the 16-bit TShortCut, with a virtual key code
 * in its low byte and flags for Shift, Ctrl and Alt, Qt's key combination, and the translated text
 * shown to the user. Two constant tables pair virtual keys with Qt keys and serve both directions,
 * while digits, letters and function keys are computed. The action functions at the end use these
 * conversions to write the shortcut into menu texts and tool tips.
 */
#include "views/update/TranslateableShortcuts.h"

#include "framework/Localizer.h"

#include <QAction>
#include <QKeySequence>

#include <array>

namespace {

constexpr TResourceString SmkcBkSp{"TranslateableShortcuts.SmkcBkSp", "Rück"};
constexpr TResourceString SmkcTab{"TranslateableShortcuts.SmkcTab", "Tab"};
constexpr TResourceString SmkcEnter{"TranslateableShortcuts.SmkcEnter", "Eingabe"};
constexpr TResourceString SmkcEsc{"TranslateableShortcuts.SmkcEsc", "Esc"};
constexpr TResourceString SmkcSpace{"TranslateableShortcuts.SmkcSpace", "Leertaste"};
constexpr TResourceString SmkcPgUp{"TranslateableShortcuts.SmkcPgUp", "BildAuf"};
constexpr TResourceString SmkcPgDn{"TranslateableShortcuts.SmkcPgDn", "BildAb"};
constexpr TResourceString SmkcEnd{"TranslateableShortcuts.SmkcEnd", "Ende"};
constexpr TResourceString SmkcHome{"TranslateableShortcuts.SmkcHome", "Pos1"};
constexpr TResourceString SmkcLeft{"TranslateableShortcuts.SmkcLeft", "Links"};
constexpr TResourceString SmkcUp{"TranslateableShortcuts.SmkcUp", "Auf"};
constexpr TResourceString SmkcRight{"TranslateableShortcuts.SmkcRight", "Rechts"};
constexpr TResourceString SmkcDown{"TranslateableShortcuts.SmkcDown", "Nach unten"};
constexpr TResourceString SmkcIns{"TranslateableShortcuts.SmkcIns", "Einfg"};
constexpr TResourceString SmkcDel{"TranslateableShortcuts.SmkcDel", "Entf"};
// The modifier names carry their own plus sign, so a translation has to keep it: the prefixes are
// simply put together.
constexpr TResourceString SmkcShift{"TranslateableShortcuts.SmkcShift", "Umsch+"};
constexpr TResourceString SmkcCtrl{"TranslateableShortcuts.SmkcCtrl", "Strg+"};
constexpr TResourceString SmkcAlt{"TranslateableShortcuts.SmkcAlt", "Alt+"};

// Name points to the resource and not to a text, so the translation is looked up at each use.
struct TNamedShortCutKey {
  std::uint8_t VirtualKey;
  Qt::Key Key;
  const TResourceString* Name;
};

// The keys with a translatable name.
constexpr std::array<TNamedShortCutKey, 15> NamedShortCutKeys{{
    {8, Qt::Key_Backspace, &SmkcBkSp},
    {9, Qt::Key_Tab, &SmkcTab},
    {13, Qt::Key_Return, &SmkcEnter},
    {27, Qt::Key_Escape, &SmkcEsc},
    {32, Qt::Key_Space, &SmkcSpace},
    {33, Qt::Key_PageUp, &SmkcPgUp},
    {34, Qt::Key_PageDown, &SmkcPgDn},
    {35, Qt::Key_End, &SmkcEnd},
    {36, Qt::Key_Home, &SmkcHome},
    {37, Qt::Key_Left, &SmkcLeft},
    {38, Qt::Key_Up, &SmkcUp},
    {39, Qt::Key_Right, &SmkcRight},
    {40, Qt::Key_Down, &SmkcDown},
    {45, Qt::Key_Insert, &SmkcIns},
    {46, Qt::Key_Delete, &SmkcDel},
}};

// Keypad tells apart keys that share one Qt key: Key_Plus is 107 on the keypad and 187 on the main
// block.
struct TOtherShortCutKey {
  std::uint8_t VirtualKey;
  Qt::Key Key;
  bool Keypad;
};

// Keys without a name of ours: Qt names them.
constexpr std::array<TOtherShortCutKey, 22> OtherShortCutKeys{{
    {19, Qt::Key_Pause, false},      {20, Qt::Key_CapsLock, false},  {44, Qt::Key_Print, false},
    {106, Qt::Key_Asterisk, true},   {107, Qt::Key_Plus, true},      {109, Qt::Key_Minus, true},
    {110, Qt::Key_Period, true},     {111, Qt::Key_Slash, true},     {144, Qt::Key_NumLock, false},
    {145, Qt::Key_ScrollLock, false}, {186, Qt::Key_Semicolon, false}, {187, Qt::Key_Plus, false},
    {188, Qt::Key_Comma, false},     {189, Qt::Key_Minus, false},    {190, Qt::Key_Period, false},
    {191, Qt::Key_Slash, false},     {192, Qt::Key_QuoteLeft, false}, {219, Qt::Key_BracketLeft, false},
    {220, Qt::Key_Backslash, false}, {221, Qt::Key_BracketRight, false}, {222, Qt::Key_Apostrophe, false},
    {226, Qt::Key_Less, false},
}};

// The order is fixed as Shift, Ctrl, Alt; with the default texts Shift and Ctrl give
// "Umsch+Strg+".
std::string ModifierPrefixes(bool shift, bool ctrl, bool alt) {
  std::string prefixes;
  if (shift) prefixes += LoadResString(SmkcShift);
  if (ctrl) prefixes += LoadResString(SmkcCtrl);
  if (alt) prefixes += LoadResString(SmkcAlt);
  return prefixes;
}

std::string QtKeyName(Qt::Key key, bool keypad) {
  const QKeyCombination combination(keypad ? Qt::KeypadModifier : Qt::NoModifier, key);
  return QKeySequence(combination).toString(QKeySequence::NativeText).toStdString();
}

// Gives the name of a key without modifiers, or an empty text for a code that no range or table
// covers. Our translated names come first and Qt's names last.
std::string VirtualKeyName(std::uint8_t virtualKey) {
  for (const TNamedShortCutKey& named : NamedShortCutKeys)
    if (named.VirtualKey == virtualKey) return LoadResString(*named.Name);
  // Virtual key codes of digits and capital letters equal their ASCII codes, so the code is its
  // own name.
  if ((virtualKey >= '0' && virtualKey <= '9') || (virtualKey >= 'A' && virtualKey <= 'Z'))
    return std::string(1, static_cast<char>(virtualKey));
  // Keypad digits show as plain digits: 100 - 48 is 52, the character '4'.
  if (virtualKey >= 96 && virtualKey <= 105) return std::string(1, static_cast<char>(virtualKey - 48));
  // Runs from 112, which gives F1, to 135, which gives F24.
  if (virtualKey >= 112 && virtualKey <= 135) return "F" + std::to_string(virtualKey - 111);
  for (const TOtherShortCutKey& other : OtherShortCutKeys)
    if (other.VirtualKey == virtualKey) return QtKeyName(other.Key, other.Keypad);
  return {};
}

}  // namespace

std::string ShortCutToText(TShortCut shortCut) {
  const std::string name = VirtualKeyName(static_cast<std::uint8_t>(shortCut & 0xFF));
  // Modifiers without a known key give no text at all, not a dangling "Strg+".
  if (name.empty()) return {};
  return ModifierPrefixes(shortCut & scShift, shortCut & scCtrl, shortCut & scAlt) + name;
}

// Gives 0 when the key has no virtual key here. The way back through KeyFromShortCut is not exact
// for every key: Key_Enter shares code 13 with Key_Return and comes back as Key_Return.
TShortCut ShortCutFromKey(QKeyCombination key) {
  const Qt::KeyboardModifiers modifiers = key.keyboardModifiers();
  // Meta has no bit in the 16-bit value.
  if (modifiers & Qt::MetaModifier) return 0;
  TShortCut bits = 0;
  if (modifiers & Qt::ShiftModifier) bits |= scShift;
  if (modifiers & Qt::ControlModifier) bits |= scCtrl;
  if (modifiers & Qt::AltModifier) bits |= scAlt;
  const int code = key.key();
  const bool keypad = modifiers & Qt::KeypadModifier;
  std::uint8_t virtualKey = 0;
  // Qt's codes for digits and letters match the virtual keys. A keypad 5 becomes 96 + 5 = 101
  // instead, which keeps it distinct from the 5 of the main block.
  if (code >= Qt::Key_0 && code <= Qt::Key_9)
    virtualKey = static_cast<std::uint8_t>(keypad ? 96 + (code - Qt::Key_0) : code);
  else if (code >= Qt::Key_A && code <= Qt::Key_Z)
    virtualKey = static_cast<std::uint8_t>(code);
  else if (code >= Qt::Key_F1 && code <= Qt::Key_F24)
    virtualKey = static_cast<std::uint8_t>(112 + (code - Qt::Key_F1));
  else if (code == Qt::Key_Enter)
    virtualKey = 13;
  else if (code == Qt::Key_Backtab) {
    // Qt reports Shift+Tab as a key of its own, so it is stored as Tab with the Shift flag set,
    // whether or not the modifier came along.
    virtualKey = 9;
    bits |= scShift;
  } else {
    // The keypad flag is ignored for these keys, so an arrow on the keypad counts as the ordinary
    // arrow.
    for (const TNamedShortCutKey& named : NamedShortCutKeys)
      if (named.Key == code) virtualKey = named.VirtualKey;
    // Here the keypad flag has to match as well, or keypad plus and main plus could not be told
    // apart.
    if (virtualKey == 0)
      for (const TOtherShortCutKey& other : OtherShortCutKeys)
        if (other.Key == code && other.Keypad == keypad) {
          virtualKey = other.VirtualKey;
          break;
        }
  }
  // Without a key the modifier bits are dropped too, so callers can test the result against 0.
  return virtualKey == 0 ? TShortCut(0) : static_cast<TShortCut>(bits | virtualKey);
}

// The reverse of ShortCutFromKey. A keypad digit gets the keypad modifier back: 101 becomes Key_5
// with KeypadModifier.
QKeyCombination KeyFromShortCut(TShortCut shortCut) {
  const std::uint8_t virtualKey = static_cast<std::uint8_t>(shortCut & 0xFF);
  Qt::KeyboardModifiers modifiers;
  if (shortCut & scShift) modifiers |= Qt::ShiftModifier;
  if (shortCut & scCtrl) modifiers |= Qt::ControlModifier;
  if (shortCut & scAlt) modifiers |= Qt::AltModifier;
  Qt::Key key = Qt::Key_unknown;
  if ((virtualKey >= '0' && virtualKey <= '9') || (virtualKey >= 'A' && virtualKey <= 'Z'))
    key = static_cast<Qt::Key>(virtualKey);
  else if (virtualKey >= 96 && virtualKey <= 105) {
    key = static_cast<Qt::Key>(Qt::Key_0 + (virtualKey - 96));
    modifiers |= Qt::KeypadModifier;
  } else if (virtualKey >= 112 && virtualKey <= 135)
    key = static_cast<Qt::Key>(Qt::Key_F1 + (virtualKey - 112));
  else {
    // No code occurs in both tables, so searching the second after a hit in the first cannot
    // overwrite the key.
    for (const TNamedShortCutKey& named : NamedShortCutKeys)
      if (named.VirtualKey == virtualKey) key = named.Key;
    for (const TOtherShortCutKey& other : OtherShortCutKeys)
      if (other.VirtualKey == virtualKey) {
        key = other.Key;
        if (other.Keypad) modifiers |= Qt::KeypadModifier;
      }
  }
  // An unknown key loses its modifiers, which gives callers one value to compare with.
  if (key == Qt::Key_unknown) return QKeyCombination(Qt::Key_unknown);
  return QKeyCombination(modifiers, key);
}

std::string ShortCutToText(QKeyCombination key) {
  if (key.key() == Qt::Key_unknown || key.toCombined() == 0) return {};
  // A result of 0 means the 16-bit form cannot hold the key, and the naming goes on below.
  if (const TShortCut shortCut = ShortCutFromKey(key)) return ShortCutToText(shortCut);
  // No virtual key (or Meta held): Qt's own name, after our prefixes.
  const Qt::KeyboardModifiers modifiers = key.keyboardModifiers();
  if (modifiers & Qt::MetaModifier) return QKeySequence(key).toString(QKeySequence::NativeText).toStdString();
  const std::string name = QtKeyName(key.key(), modifiers & Qt::KeypadModifier);
  if (name.empty()) return {};
  return ModifierPrefixes(modifiers & Qt::ShiftModifier, modifiers & Qt::ControlModifier,
                          modifiers & Qt::AltModifier) +
         name;
}

// Qt menus show what follows a tab in the shortcut column; the caption is the part before it, with
// its "&" kept.
QString ActionCaption(const QAction* action) {
  if (action == nullptr) return {};
  const QString text = action->text();
  const qsizetype tab = text.indexOf(QLatin1Char('\t'));
  return tab < 0 ? text : text.left(tab);
}

void ApplyShortCutText(QAction* action) {
  if (action == nullptr) return;
  // Starting from the bare caption makes repeated calls harmless: an old shortcut text is
  // replaced, not added to.
  const QString caption = ActionCaption(action);
  const QKeySequence sequence = action->shortcut();
  // Of a sequence with several key strokes, the first alone is shown.
  const QString shortCut =
      sequence.isEmpty() ? QString() : QString::fromStdString(ShortCutToText(sequence[0]));
  const QString text = shortCut.isEmpty() ? caption : caption + QLatin1Char('\t') + shortCut;
  if (action->text() != text) action->setText(text);
  if (shortCut.isEmpty()) return;
  QString hint = action->statusTip();
  // The status tip is preferred for the tool tip. Without one, "&Drucken" with Ctrl+P gives
  // "Drucken (Strg+P)", as the mnemonic mark would show up literally there.
  if (hint.isEmpty()) {
    hint = caption;
    hint.remove(QLatin1Char('&'));
  }
  const QString toolTip = hint + QStringLiteral(" (") + shortCut + QLatin1Char(')');
  if (action->toolTip() != toolTip) action->setToolTip(toolTip);
}

// Null entries in the list are allowed; ApplyShortCutText skips them.
void ApplyShortCutTexts(const QList<QAction*>& actions) {
  for (QAction* action : actions) ApplyShortCutText(action);
}
