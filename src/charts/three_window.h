#pragma once
// The multi-pane chart window: one to three panes side by side or stacked,
// each holding one chart, with 3-pixel splitters between them and pane sizes
// kept as percentages so that they survive resizing. Pane kinds whose charts
// are not part of this view yet stay empty panels.

#include <QMenu>
#include <QWidget>
#include <vector>

#include "core/project_state.h"

class TModelChart;

enum PaneKind {
  PanePseudoSection = 0,
  PaneModelSection = 1,
  PaneCurvePlot = 2,
  PaneStationChart = 3,
  PaneProfile = 4
};

extern std::array<QString, 5> PaneKindNames;

class TThreeWindow : public QWidget {
  Q_OBJECT

 public:
  TThreeWindow(po& project, QWidget* parent = nullptr);
  ~TThreeWindow() override;

  std::vector<QWidget*> Splitters;
  std::vector<double> PanePercents;
  std::vector<int> PaneKinds;
  std::vector<bool> PaneVisible;
  std::vector<QWidget*> Panels;
  std::vector<QWidget*> Charts;
  int Orientation = -1;
  int Role = 0;
  int VisibleCount = -1;
  int LayoutSlot = 0;

  void BuildPanes(int Orientation, int Role, const std::vector<bool>& Visible, const std::vector<int>& Kinds);
  void ArrangePanes(int Orientation);
  void ResetPaneSizes();
  void ApplyPaneSizes();
  void SplitterMoved(int Index, int Position);
  // Usable extent: client width or height less 3 pixels per splitter.
  int UsableExtent() const;
  TModelChart* StationChart(int Pane) const;
  // The options popup (filled; shown through PopupMenu when set).
  QMenu* OptionsMenu();
  void PaneSettingsClick(int Index);
  // The caption buttons "Next" and "Previous".
  void NextStation();
  void PreviousStation();
  // Asks for a number of linked station charts; the prompt is given for tests.
  std::function<void(QMenu*, QPoint)> PopupMenu;

 protected:
  void resizeEvent(QResizeEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void EqualPercents();
  po& project_;
  QMenu* options_ = nullptr;
  std::vector<int> optionTargets_;  // pane index, or -2 the station-chart count
};
