#pragma once
// A label that shows a path in its width: when the whole path does not fit,
// folders give way to "..." so that the file name and as many of its
// neighbouring folders as fit stay visible.

#include <QLabel>

#include <functional>
#include <string>
#include <vector>

enum TDirection { drFromLeft, drFromRight };

// The parts of fileName cut at each separator, left to right; the text after
// the last separator is the last part (empty when the name ends with one). An
// empty separator leaves the name whole.
std::vector<std::string> SplitFileName(const std::string& fileName, const std::string& separator);

// The caption that fits fileName into width, each piece measured by
// textWidth. The first part is kept as a drive prefix when it is longer than
// one character and ends with ":". drFromLeft
// keeps the folders next to the file name, drFromRight those after the drive.
std::string ElideFileName(const std::string& fileName, const std::string& separator, TDirection direction,
                          int width, const std::function<int(const std::string&)>& textWidth);

class TFileLabel : public QLabel {
public:
  // Auto size and word wrap are off.
  explicit TFileLabel(QWidget* parent = nullptr);

  const std::string& GetFileName() const { return FFileName; }
  void SetFileName(const std::string& value);
  TDirection GetDirection() const { return FDirection; }
  void SetDirection(TDirection value);
  // "/" unless set otherwise.
  const std::string& GetSeparator() const { return FSeparator; }
  void SetSeparator(const std::string& value);

  // The caption as shown.
  std::string GetCaption() const { return text().toStdString(); }
  // Repaints now.
  void Update();
  // Moves and sizes the label and elides at once, also while it is hidden
  // (Qt delivers a hidden widget's resize event only when it is shown).
  void SetBounds(const QRect& bounds);

protected:
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

private:
  void Elide();

  std::string FFileName;
  std::string FSeparator = "/";
  TDirection FDirection = drFromLeft;
};
