#pragma once
// A buffered paint box that carries child controls: the owner paints the
// background into the buffer and the children (menu bar, tool bar, boxes,
// the banner) sit on it. A child without a background of its own shows the
// buffer's pixels; those come from the buffer as it stands, so a child that
// repaints itself, moves or disappears never makes the owner paint again.

#include "pictures/ui/WinPntBx32.h"

class TContainerPaintBox32 : public TWinPaintBox32 {
  BV_CLASS(TContainerPaintBox32, TWinPaintBox32)
public:
  explicit TContainerPaintBox32(QWidget* owner = nullptr);
};
