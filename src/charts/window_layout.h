#pragma once
// Window layouts: the chart windows of the three program styles
// ("Interpretation", "Vision", "Editing"), their tiling, the geometry of each
// style kept in the settings file, and the number of linked station charts.
// The main window hands the layout its MDI area through LayoutHost.

#include <QMdiArea>
#include <QMdiSubWindow>
#include <vector>

#include "core/project_state.h"

class TThreeWindow;
class TTableForm;

// What the layout needs of the main window.
class LayoutHost {
 public:
  virtual ~LayoutHost() = default;
  virtual QMdiArea* MdiArea() = 0;
  // Height of the usable client area (status bar top less the main toolbar).
  virtual int UsableHeight() { return MdiArea() ? MdiArea()->height() : 600; }
  virtual int UsableWidth() { return MdiArea() ? MdiArea()->width() : 800; }
  virtual void SetMainWindowEnabled(bool) {}
};
void SetLayoutHost(LayoutHost* host);
LayoutHost* CurrentLayoutHost();

extern std::vector<TThreeWindow*> ChartWindows;
extern TTableForm* ModelTableForm;

void BuildWindowLayout(po& P, int Style);
void TileWindows(int Mode);
void SaveWindowLayout();
bool LoadWindowLayout();
void SetStationChartCount(po& P, int Count);
// The number of linked curve plots (1..3, at most the number of stations).
void SetCurvePlotCount(po& P, int Count);
// The observed and calculated apparent resistivities of the current station
// again (after an edit of its signal in the "Data editor").
void RecalcCurrentAppRes(po& P);
// The "Default" command: the active style built again with the charts'
// built-in settings (the stored geometry of the style still applies).
void RebuildDefaultLayout(po& P);
// "BiLog scale 1:1" taken over at once: the station charts' left and top
// axes and the curve plots' left and bottom axes get BiLogEqualScale, and
// the charts are drawn again.
void ApplyBiLogEqualScale(po& P);
// Frees every window of the layout (the project's chart slots become null).
void ClearWindowLayout(po& P);
// While an open sets up its project, the layout built for it is the
// set-up's last stage: each part of it built (a window, the sections filled,
// the first station shown) is a step, which lets the window run its messages
// and reads Stop. False once the user stopped: the part's builder returns at
// once, and BuildWindowLayout frees the whole layout again. Always true
// outside such a build.
bool LayoutStepDone();
// The model table window's caption ("Model table ..." + padding on the frame).
void SetModelTableWindowCaption(const std::string& text);
// Asks for the number of linked station charts (1..Max) through the prompt;
// repeats until the answer is in range; returns Current when cancelled.
int AskStationChartCount(int Max, int Current);
// The same for any kind of linked chart ("ModelCurves plot", "MultiCurves plot").
int AskLinkedChartCount(const std::string& KindName, int Max, int Current);
// The frames of an MDI area follow the area when it is resized: each normal
// (not minimised or maximised) frame keeps its share of the area, so a tiled
// layout stays tiled and nothing is left outside a smaller area or leaves a
// grey band in a larger one.
QRect ScaleFrameGeometry(const QRect& frame, const QSize& from, const QSize& to);
void FollowAreaResize(QMdiArea* area, const QSize& from, const QSize& to);
// True when every shown frame of the area lies inside its visible part.
bool FramesInsideArea(QMdiArea* area);
// The sub-window (frame) holding a layout window, or null.
QMdiSubWindow* FrameOf(QWidget* w);
