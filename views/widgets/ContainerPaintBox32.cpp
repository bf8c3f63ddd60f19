#include "views/widgets/ContainerPaintBox32.h"

// Every widget may hold children, so the box needs nothing beyond its base:
// the base covers each paint's clip rectangle with buffer pixels before Qt
// paints the children over it.
TContainerPaintBox32::TContainerPaintBox32(QWidget* owner) : TWinPaintBox32(owner) {}
