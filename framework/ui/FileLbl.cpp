/*
 * Shortens a path to the width of a label by replacing folders with an ellipsis. ElideFileName
 * does the work on plain strings with a measuring function passed in, and TFileLabel supplies its
 * font's metrics. Each change of name, direction, separator, size or font runs Elide again from
 * the full name, so a widened label regains its folders.
 */
#include "framework/ui/FileLbl.h"

#include <QEvent>
#include <QFontMetrics>

// Empty parts are kept: "/a//b" cut at "/" gives "", "a", "", "b". The result has at least one
// part, which ElideFileName relies on for front and back.
std::vector<std::string> SplitFileName(const std::string& fileName, const std::string& separator) {
  std::vector<std::string> parts;
  if (separator.empty()) {
    parts.push_back(fileName);
    return parts;
  }
  std::string::size_type start = 0;
  for (;;) {
    std::string::size_type found = fileName.find(separator, start);
    if (found == std::string::npos) break;
    parts.push_back(fileName.substr(start, found - start));
    start = found + separator.size();
  }
  parts.push_back(fileName.substr(start));
  return parts;
}

// With one unit per character, "C:/aa/bbbb/f.txt" (16) in width 15 starts from 12 units for
// "C:/.../f.txt". drFromLeft tries "bbbb/" first, reaches 17 and adds nothing. drFromRight adds
// "aa/", reaches 15 and gives "C:/aa/.../f.txt".
std::string ElideFileName(const std::string& fileName, const std::string& separator, TDirection direction,
                          int width, const std::function<int(const std::string&)>& textWidth) {
  if (fileName.empty() || textWidth(fileName) <= width) return fileName;

  const std::vector<std::string> parts = SplitFileName(fileName, separator);
  const std::string& last = parts.back();
  const std::string ellipsis = "..." + separator;
  const int lastWidth = textWidth(last);
  const int ellipsisWidth = textWidth(ellipsis);
  // The file name is never cut, so the result can be wider than the label.
  if (lastWidth + ellipsisWidth >= width) return last;

  const std::string& first = parts.front();
  const bool drive = first.size() > 1 && first.back() == ':';
  const std::string prefix = drive ? first + separator : std::string();
  const int used = lastWidth + ellipsisWidth + textWidth(prefix);
  if (used >= width) return ellipsis + last;

  // The folders between the prefix and the file name.
  const int firstFolder = drive ? 1 : 0;
  // The last part is the file name, so the folders end one before it.
  const int lastFolder = static_cast<int>(parts.size()) - 2;
  std::string middle;
  if (direction == drFromLeft) {
    for (int i = lastFolder; i >= firstFolder; --i) {
      std::string candidate = parts[i] + separator + middle;
      // The loop stops at the first folder that does not fit, so the folders kept are neighbours
      // without a gap.
      if (used + textWidth(candidate) > width) break;
      middle = std::move(candidate);
    }
    return prefix + ellipsis + middle + last;
  }
  for (int i = firstFolder; i <= lastFolder; ++i) {
    std::string candidate = middle + parts[i] + separator;
    if (used + textWidth(candidate) > width) break;
    middle = std::move(candidate);
  }
  return prefix + middle + ellipsis + last;
}

TFileLabel::TFileLabel(QWidget* parent) : QLabel(parent) {
  setWordWrap(false);
  setTextFormat(Qt::PlainText);
}

void TFileLabel::SetFileName(const std::string& value) {
  if (value == FFileName) return;
  FFileName = value;
  Elide();
}

void TFileLabel::SetDirection(TDirection value) {
  if (value == FDirection) return;
  FDirection = value;
  Elide();
}

void TFileLabel::SetSeparator(const std::string& value) {
  if (value == FSeparator) return;
  FSeparator = value;
  Elide();
}

void TFileLabel::Update() { repaint(); }

void TFileLabel::SetBounds(const QRect& bounds) {
  setGeometry(bounds);
  Elide();
}

void TFileLabel::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  Elide();
}

void TFileLabel::changeEvent(QEvent* event) {
  QLabel::changeEvent(event);
  // The widths were measured with the old font.
  if (event->type() == QEvent::FontChange) Elide();
}

void TFileLabel::Elide() {
  const QFontMetrics metrics(font());
  const auto textWidth = [&metrics](const std::string& text) {
    return metrics.horizontalAdvance(QString::fromStdString(text));
  };
  const QString caption = QString::fromStdString(ElideFileName(FFileName, FSeparator, FDirection, width(), textWidth));
  // setText would re-measure and repaint the label for nothing.
  if (caption != text()) setText(caption);
}
