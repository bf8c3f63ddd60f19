#include "browser/mainwindow/DoubleClickPlugin.h"
