#pragma once
// Our texts are UTF-8 std::strings; the widgets take QStrings.

#include <QString>

#include <string>

inline QString Q(const std::string& text) { return QString::fromStdString(text); }
