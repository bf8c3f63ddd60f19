#pragma once
// Forms and frames are designed in pixels at 96 dots per inch; on a screen
// of another logical resolution their geometry grows or shrinks by the same
// factor. Fonts are left to Qt, which sizes them in points already.

class QWidget;

inline constexpr int DesignDpi = 96;

// The screen's logical dots per inch over 96 (1.0 on the offscreen platform).
double DesignScaleFactor(const QWidget* widget);
// A design-time length in screen pixels, rounded.
int ScaleDesignLength(int length, double factor);
// Multiplies the widget's size and the geometry of every widget inside it
// (each relative to its parent) by factor.
void ScaleWidgetGeometry(QWidget* widget, double factor);
// ScaleWidgetGeometry from 96 dots per inch to the widget's screen.
void ScaleFromDesignDpi(QWidget* widget);
