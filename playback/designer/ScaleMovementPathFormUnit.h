#pragma once
// "Dauer anpassen": asks for a path's new duration, as seconds or as a
// percentage of the old one, and answers the factor for its key times.

#include <QDialog>

#include <cstdint>

class QLabel;
class QPushButton;
class TVantoSpinEdit;

class TScaleMovementPathForm : public QDialog {
public:
  // duration: the path's last key time in ms (above 0).
  TScaleMovementPathForm(QWidget* owner, std::int32_t duration);

  // Both edits from Factor, without their change events.
  void UpdateEdits();
  void DurationEditChange();
  void PercentEditChange();

  std::int32_t Duration = 0;
  double Factor = 1;
  QLabel* InfoLabel = nullptr;
  TVantoSpinEdit* DurationEdit = nullptr;
  TVantoSpinEdit* PercentEdit = nullptr;
  QPushButton* OkButton = nullptr;
  QPushButton* CancelButton = nullptr;

protected:
  void showEvent(QShowEvent* event) override;
};

// Shows the dialog modally for a path of the duration (ms): true and the
// factor when the user pressed OK. A duration of 0 or less asks nothing and
// answers false: no factor can reach another duration from it.
bool ExecuteScaleMovementPath(std::int32_t duration, double& factor, QWidget* owner = nullptr);
