#pragma once
// Where a form first appears (the VCL's form positions).

class QWidget;

// In the middle of the available area of the form's screen.
void CentreOnScreen(QWidget* form);
// In the middle of the application's active window; on the screen when there is none.
void CentreOnActiveWindow(QWidget* form);
