#pragma once
// Main windows for the window layouts: one of a known usable size, and a bare
// one whose area the test sizes itself.

#include <QMdiArea>

#include "charts/window_layout.h"

class SizedHost : public LayoutHost {
 public:
  SizedHost() {
    area.resize(1200, 800);
    // Shown, so that the frames hand their sizes on to the windows at once.
    area.show();
  }
  QMdiArea area;
  QMdiArea* MdiArea() override { return &area; }
  int UsableHeight() override { return 800; }
  int UsableWidth() override { return 1200; }
};

class AreaHost : public LayoutHost {
 public:
  QMdiArea area;
  QMdiArea* MdiArea() override { return &area; }
};
