#pragma once
// The tabbed join view: a sub-view that shows its views as the tabs of a
// TDockPageControl. A drop on the centre of a view makes one (ViewDrop.h);
// left with one tab, it is dissolved by the view manager.

#include "framework/vcl/Types.h"
#include "views/docking/SubViewUnit.h"

#include <QImage>

#include <cstdint>
#include <string>

class TDockPageControl;

// Blend(a, b, x): per channel (1 - x) * a + x * b, to the nearest integer.
TColor BlendTabColor(TColor a, TColor b, double x);

// One tab background, 50 x 20: fuchsia, the tab polygon in the fill colour,
// its outline in three pens; the inactive tab also has a bottom line. face,
// shadow and highlight are RGB values (0x00BBGGRR).
QImage MakeTabImage(bool active, TColor face, TColor shadow, TColor highlight);

class TPageControlJoinView : public TSubView {
  BV_CLASS(TPageControlJoinView, TSubView)
public:
  explicit TPageControlJoinView(QWidget* parent);
  ~TPageControlJoinView() override;

  TDockPageControl* PageControl;
  // The active tab read from a layout, applied by AfterLoad.
  std::int32_t ActivePageIndex = 0;
  // The two tab backgrounds made at creation.
  QImage InactiveTabImage, ActiveTabImage;

  TView* GetView(int index) const override;
  int ViewCount() const override;
  TViewManagerDockTree* GetDockManager() const override { return nullptr; }
  TViewDockSite* GetDockSite() const override;
  void SetFloatingFlag(bool value) override;

  void SetAllowDocking(bool value) override;
  bool SaveToStream(TOrvStream* stream) override;
  bool LoadFromStream(TOrvStream* stream) override;
  void AfterLoad() override;

  // The page control's dock-over handler.
  void PageControlDockOver(TDockPageControl* sender, TViewDragDock& drag);
  // The active tab changed: its view gets the focus.
  void PageControlChange(TDockPageControl* sender);
  // A drop on the join view itself, or a side drop handed over by its page
  // control: dragPos is the drop position in screen coordinates ((0, 0):
  // take side as it is).
  void DropOnJoinView(TView* dragged, QPoint dragPos, TAlign side);

protected:
  void resizeEvent(QResizeEvent* event) override;
};

void InitializePageControlJoinViewUnit();
void FinalizePageControlJoinViewUnit();
