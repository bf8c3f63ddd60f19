// The paint box that carries controls: children without a background show
// the owner's painting, and what the children do never makes the owner paint
// again.

#include "views/widgets/ContainerPaintBox32.h"

#include "pictures/Bitmap32Imp.h"

#include <QApplication>
#include <QImage>
#include <QPalette>
#include <gtest/gtest.h>

namespace {

constexpr QRgb PaintBoxHeader = 0xFF204080;
constexpr QRgb PaintBoxRed = 0xFFFF0000;

void FlushPaints(QWidget& window) {
  QApplication::processEvents();
  QEvent request(QEvent::UpdateRequest);
  QApplication::sendEvent(&window, &request);
}

// A window with a header box the owner paints once and marks clean, a child
// without a background and one that fills its own.
class ContainerPaintBox32Test : public ::testing::Test {
protected:
  void SetUp() override {
    Window.resize(300, 100);
    Box = new TContainerPaintBox32(&Window);
    Box->setGeometry(0, 0, 300, 73);
    Box->OnPaintBuffer = [this](TObject*) {
      ++Draws;
      Box->Buffer()->Clear(PaintBoxHeader);
      Box->ClearDirtyRect();
    };
    Clear = new QWidget(Box);
    Clear->setGeometry(10, 10, 50, 20);
    Solid = new QWidget(Box);
    Solid->setGeometry(100, 10, 50, 20);
    QPalette palette = Solid->palette();
    palette.setColor(QPalette::Window, QColor::fromRgba(PaintBoxRed));
    Solid->setPalette(palette);
    Solid->setAutoFillBackground(true);
    Window.show();
    FlushPaints(Window);
  }

  QRgb At(int x, int y) { return Window.grab().toImage().convertToFormat(QImage::Format_ARGB32).pixel(x, y); }

  QWidget Window;
  TContainerPaintBox32* Box = nullptr;
  QWidget* Clear = nullptr;
  QWidget* Solid = nullptr;
  int Draws = 0;
};

TEST_F(ContainerPaintBox32Test, ChildrenSitOnTheOwnersPainting) {
  EXPECT_EQ(Clear->parentWidget(), Box);
  EXPECT_EQ(At(5, 5), PaintBoxHeader);
  EXPECT_EQ(At(30, 20), PaintBoxHeader) << "a child without a background shows the header";
  EXPECT_EQ(At(120, 20), PaintBoxRed) << "a child with a background covers it";
  EXPECT_EQ(At(200, 50), PaintBoxHeader);
}

TEST_F(ContainerPaintBox32Test, WhatChildrenDoLeavesTheBufferAlone) {
  const int before = Draws;
  ASSERT_GE(before, 1);
  Clear->update();
  Solid->update();
  FlushPaints(Window);
  Solid->move(200, 40);
  FlushPaints(Window);
  Clear->hide();
  FlushPaints(Window);
  auto* added = new QWidget(Box);
  added->setGeometry(250, 5, 10, 10);
  added->show();
  FlushPaints(Window);
  EXPECT_EQ(Draws, before) << "the header is copied from the buffer, not painted again";
  EXPECT_EQ(At(120, 20), PaintBoxHeader) << "where the moved child was";
  EXPECT_EQ(At(220, 50), PaintBoxRed) << "where it is now";

  Box->InvalidateParts(true, true);
  FlushPaints(Window);
  EXPECT_EQ(Draws, before + 1) << "the owner paints again when told to";
}

}  // namespace
