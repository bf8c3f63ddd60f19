#pragma once
// Tells the user, once per watch (one a run of the program), that the settings cannot be
// kept: the stored settings file (the user's hive) cannot be written, so
// every change made now is lost at the end. Otherwise only the error output
// would say so, which nobody reads.
//
// Main thread only; the saves it hears of may fail on any thread.

class QWidget;

// Checks now whether the settings can be saved, and says so over window
// when they cannot or when a save failed before the watch began; from then on
// the first save that fails says so too (unless it was said already). The
// message comes from the event loop, never from inside a save; the check's
// own message too, unless sayAtOnce (before a show, whose screen a box should
// not cover).
void WatchSettingsSaving(QWidget* window, bool sayAtOnce = false);

// The window goes (or the program ends by a signal, which waits for no
// answer): a failed save not said yet is said now, in a box when inBox is set
// and the window still shows, else on the error output; so is the first
// later one, as no window is left to show a box (and one would hold the
// program's end up).
void EndSettingsWatch(bool inBox);
