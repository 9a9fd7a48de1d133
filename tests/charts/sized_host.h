#pragma once
// A main window of a known usable size for the window layouts.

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
