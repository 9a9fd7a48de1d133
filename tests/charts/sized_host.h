#pragma once
// Main windows for the window layouts: one of a known usable size, and a bare
// one whose area the test sizes itself.

#include <QMdiArea>

#include "charts/window_layout.h"

class SizedHost : public LayoutHost {
 public:
  SizedHost() {
    area.resize(width, height);
    // Shown, so that the frames hand their sizes on to the windows at once.
    area.show();
  }
  int width = 1200, height = 800;  // the main window's usable area
  QMdiArea area;
  QMdiArea* MdiArea() override { return &area; }
  int UsableHeight() override { return height; }
  int UsableWidth() override { return width; }
};

class AreaHost : public LayoutHost {
 public:
  QMdiArea area;
  QMdiArea* MdiArea() override { return &area; }
};
