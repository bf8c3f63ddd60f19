#pragma once
// Where made actions go: a place that inserts a list of actions after the
// anchor of a given name in the menus it manages (the main window's
// action-band plug-in manager). Declared here so the views can hand their
// actions over without knowing the main window.

#include <QList>

#include <string>

class QAction;

class IActionListAnchoring {
public:
  virtual ~IActionListAnchoring() = default;
  // Inserts actions, in their order, right after the anchor named anchor
  // (matched without "&" and ignoring case) in every bar and menu; an anchor
  // found nowhere adds nothing.
  virtual void AddActionList(const std::string& anchor, const QList<QAction*>& actions) = 0;
};
