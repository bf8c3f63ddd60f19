#include "views/docking/SubViewUnit.h"

#include <QPointer>

#include <algorithm>
#include <vector>

TSubView::TSubView(QWidget* parent) : TView(parent) {}

TSubView::~TSubView() = default;

void TSubView::FloatViews() {
  SetFloatingFlag(true);
  // A floated view may take others with it (a closing form): re-check each.
  std::vector<QPointer<TView>> views;
  for (int i = 0; i < ViewCount(); ++i) views.emplace_back(GetView(i));
  for (auto it = views.rbegin(); it != views.rend(); ++it) {
    TView* view = *it;
    if (!view) continue;
    const QPoint origin = view->mapToGlobal(QPoint(0, 0));
    view->ManualFloat(Rect(origin.x(), origin.y(), origin.x() + view->width(), origin.y() + view->height()));
  }
  SetFloatingFlag(false);
}

std::string TSubView::GetCaption() const {
  std::string caption;
  for (int i = 0; i < ViewCount(); ++i) {
    if (i > 0) caption += ", ";
    if (const TView* view = GetView(i)) caption += view->GetCaption();
  }
  return caption;
}

void TSubView::FreeViews() {
  // Freeing one view may free others (a held sub-view frees its own), so
  // the next one is looked up again each time.
  for (int i = ViewCount() - 1; i >= 0; i = std::min(i - 1, ViewCount() - 1)) {
    if (TView* view = GetView(i)) delete view;
  }
}
