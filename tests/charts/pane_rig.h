#pragma once
// A window layout of a given style over a small project of the view fixture,
// with the program's view services installed, for the tests of the panes.

#include <QImage>
#include <QMdiArea>

#include "charts/view_fixture.h"
#include "charts/view_refresh.h"
#include "charts/window_layout.h"
#include "sections/ui/pseudo_section.h"

// A layout of the given style over a small project of the fixture, with the
// program's view services, so that a pick on a chart reaches ShowStation.
struct PaneRig : ViewFixture {
  struct Host : LayoutHost {
    Host() {
      area.resize(1200, 800);
      area.show();
    }
    QMdiArea area;
    QMdiArea* MdiArea() override { return &area; }
  };
  explicit PaneRig(int stations, int style = 0) : ViewFixture(stations) {
    SetLayoutHost(&host);
    InstallViews(&views);
    BuildWindowLayout(P, style);
  }
  ~PaneRig() {
    ClearWindowLayout(P);
    InstallViews(nullptr);
    SetLayoutHost(nullptr);
  }
  TPseudoSection* Section() { return P.PseudoSections[0]; }
  // Lays the section out as it shows on the screen and returns the picture.
  QImage Shown() { return Section()->ToImage(Section()->size()); }
  Host host;
  QtViewServices views;
};
