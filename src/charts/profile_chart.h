#pragma once
// The profile plot: one data kind of the current line along the line. Each
// time channel (or, with data of a single time and several receivers, each
// receiver) is one graph whose points are the stations' values at that
// channel against the station position; the calculated graphs can be shown
// beside them. Triangles along the top edge name the stations; a click on a
// triangle or an observed point makes that station current. Points are edited
// with the Alt-click circle of the curves plot and with a point menu; a click
// on a graph shows that channel alone while the button is held; the wheel
// over the legend pages through the channels.

#include <QMenu>
#include <functional>
#include <string>
#include <vector>

#include "chartkit/chart.h"
#include "chartkit/curve_set.h"
#include "core/project_state.h"

// Index of the station list ("ind1") of a calculated graph.
int CalculatedStationList(const ChartSeries& s);

class TProfileChart : public Chart {
  Q_OBJECT

 public:
  TProfileChart(po& project, QWidget* parent = nullptr);
  ~TProfileChart() override;

  // ---- state ----
  bool HasData = false;
  int Kind = 0;
  int Receiver = 0;
  // The two curve families; ObservedGraphs and CalculatedGraphs name their
  // series after each Rebuild (graph i of one pairs with graph i of the other).
  multigraph ObservedFamily;
  multigraph CalculatedFamily;
  std::vector<ChartSeries*> ObservedGraphs;
  std::vector<ChartSeries*> CalculatedGraphs;
  ChartSeries* StationSeries = nullptr;
  int HighlightedStation = 0;
  bool DrawObserved = true;
  bool DrawCalculated = false;
  int LabelStyle = 3;  // 0 first point, 1 staggered, 2 last point, 3 none
  bool ChannelSolo = false;
  ChartSeries* PickedGraph = nullptr;
  int PickedIndex = -1;
  QMenu* ChartMenu = nullptr;
  QMenu* WeightMenu = nullptr;
  int HitRadius = 10;  // 5..100
  bool CursorActive = false;
  QPoint MousePos;
  std::string StatusText;
  TChangeStationEvent OnChangeStation;

  // ---- operations ----
  void SetProfileData();
  void Rebuild();
  void RedrawGraphs();
  void UpdateCalculatedAtStation(int N);
  void HighlightStation(int N);
  void DeleteInvisibleGraphs();
  // Receiver mode: one graph per receiver (a single time, several receivers).
  bool ReceiverMode() const;
  int GraphCount() const;
  std::string LeftAxisTitle(int Receiver) const;
  std::string ChannelName(int Receiver) const;
  void SaveSettings();
  void LoadSettings();
  QString MarksTipText(ChartSeries& series, int index) const;

  // ---- mouse, keys, menus ----
  void ChartMouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
  void ChartMouseMove(Qt::KeyboardModifiers Shift, int X, int Y);
  void ChartMouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
  void SeriesClick(ChartSeries& Series, int ValueIndex, Qt::MouseButton Button, Qt::KeyboardModifiers Shift,
                   int X, int Y);
  bool KeyDown(int Key, Qt::KeyboardModifiers Shift);
  bool Wheel(int Delta, Qt::KeyboardModifiers Shift, int X, int Y);
  // Pages the visible graphs by one place (Down: towards later channels).
  void PageGraphs(bool Down);
  void WeightMenuClick(int Item);
  void ChartMenuClick(int Item);
  void ShowChartMenu(QPoint global);
  std::function<void(QMenu*, QPoint)> PopupMenu;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void keyReleaseEvent(QKeyEvent* e) override;

 private:
  void BuildMenus();
  void Popup(QMenu* menu, QPoint global);
  void SetupLeftAxis();
  void SetupFamilies();
  void DressGraph(ChartSeries* s, bool observed);
  std::string SettingsSection() const;
  void ApplyVisibility();
  std::vector<bool> remembered_;
  std::vector<int> kindItems_;  // data kind per kind item of the chart menu
  QAction* receiverItem_ = nullptr;
  QAction* calculatedItem_ = nullptr;
  po& project_;
  bool inMove_ = false;
};
