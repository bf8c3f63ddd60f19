#pragma once
// Shortcut texts in the user interface's language.
//
// A shortcut is the 16-bit value the stored menus and plug-in classes use:
// the virtual key in the low byte, Shift 0x2000, Ctrl 0x4000, Alt 0x8000.
// Every key name and modifier prefix is a resource string read at each call,
// so the texts follow a language switch without a restart. Qt's own
// shortcut texts are fixed in English; the actions carry ours after a tab in
// their text, which QMenu then shows in place of its own.
//
// Main thread only (the functions that touch actions).

#include <QKeyCombination>
#include <QList>

#include <cstdint>
#include <string>

class QAction;

using TShortCut = std::uint16_t;

inline constexpr TShortCut scShift = 0x2000;
inline constexpr TShortCut scCtrl = 0x4000;
inline constexpr TShortCut scAlt = 0x8000;

// The prefixes "Umsch+", "Strg+", "Alt+" of the bits set, then the key's
// name; empty when the key has no name (0 among them).
std::string ShortCutToText(TShortCut shortCut);
// The same for a Qt key; a key without a virtual key takes Qt's native name
// after the prefixes.
std::string ShortCutToText(QKeyCombination key);
// The 16-bit value of a Qt key; 0 when the key has no virtual key.
TShortCut ShortCutFromKey(QKeyCombination key);
// The Qt key of a 16-bit value; Qt::Key_unknown when there is none.
QKeyCombination KeyFromShortCut(TShortCut shortCut);

// The action's text becomes its caption (the part before a tab), a tab and
// the text of its first shortcut; its tool tip the hint (status tip, else the
// caption) with the shortcut text in brackets. Without a shortcut only the
// caption stays. Run again after a language switch.
void ApplyShortCutText(QAction* action);
void ApplyShortCutTexts(const QList<QAction*>& actions);
// The caption of an action whose text carries a shortcut text.
QString ActionCaption(const QAction* action);
