#pragma once
// An object's class icon (the small bitmap resource named after its class)
// as a picture for Qt's item views.
//
// Main thread only.

#include <QImage>

class TSlideShowObject;

// Null when the class has no icon.
QImage SlideShowObjectIconImage(TSlideShowObject* obj);
