#pragma once
// The multi-pane chart window: one to three panes side by side or stacked,
// each holding one chart, with 3-pixel splitters between them and pane sizes
// kept as percentages so that they survive resizing. A slim bar along the top
// carries the window's three buttons ("Options", "Previous", "Next"), which
// an MDI frame cannot hold in its own caption; the panes share the rest.

#include <QMenu>
#include <QToolButton>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "core/project_state.h"

class TModelChart;
class TPseudoSection;
class TMultiCurvePlot;
class TProfileChart;
class TModelSection;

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
  // Position: where splitter Index now lies, from the start of the pane area.
  void SplitterMoved(int Index, int Position);
  // Usable extent: width or height of the pane area less 3 pixels per splitter.
  int UsableExtent() const;
  // The part of the window the panes share (below the button bar).
  QRect PaneArea() const;
  TModelChart* StationChart(int Pane) const;
  TPseudoSection* PseudoSection(int Pane) const;
  TMultiCurvePlot* CurvePlot(int Pane) const;
  TProfileChart* ProfileChart(int Pane) const;
  TModelSection* ModelSectionPane(int Pane) const;
  // The options popup, filled for the window's panes (item 0 "Change
  // orientation", 1 the separator, then the pane entries and the counts).
  QMenu* OptionsMenu();
  // The "Options" button: fills the popup and opens it at the mouse cursor
  // (through PopupMenu when set, so that tests can run the items).
  void ShowOptions();
  void PaneSettingsClick(int Index);
  // The caption buttons "Next" and "Previous".
  void NextStation();
  void PreviousStation();
  std::function<void(QMenu*, QPoint)> PopupMenu;
  QWidget* CaptionBar = nullptr;
  QToolButton* OptionsButton = nullptr;
  QToolButton* PreviousButton = nullptr;
  QToolButton* NextButton = nullptr;

 protected:
  void resizeEvent(QResizeEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The keys that change the model work only after the user has clicked one
  // of the charts (or tabbed to it): focus that comes back to a chart by
  // itself, after a dialog or a menu, does not arm them, so that text meant
  // for a closed dialog never edits the model.
  bool modelKeysArmed_ = false;
  // Whether Watched is one of the charts or lies inside one.
  bool InChart(const QObject* Watched) const;
  // Says in the status bar what a model key did (or why it did nothing).
  // Closing: the closing line of the run Space made (empty: the key's own word).
  void ReportModelKey(int Key, size_t LayersBefore, const std::string& Closing = "");
  // One of the window's charts (or a widget inside one) has the keyboard focus.
  bool ChartHasFocus() const;
  void EqualPercents();
  po& project_;
  QMenu* options_ = nullptr;
  // Per popup item: a pane index, kTargetNone, or one of the two counts.
  std::vector<int> optionTargets_;
  void AskLinkedCount(int PaneKind);
};
