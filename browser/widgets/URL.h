#pragma once
// A label that shows a link and opens it when clicked.
//
// The text shown and the address opened are separate: the about dialog
// shows the host name and opens the full address. The address goes to the
// user's browser through OpenUrl, so tests see it without a browser.

#include <QLabel>

#include <string>

class TURL : public QLabel {
public:
  explicit TURL(QWidget* parent = nullptr);

  const std::string& GetURL() const { return FURL; }
  void SetURL(const std::string& url) { FURL = url; }

protected:
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  std::string FURL;
};
