#include "browser/DoubleClickPlugin.h"
