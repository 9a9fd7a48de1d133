#pragma once
// "Models from buffer": the stored alternative models of one station
// (the first five slots of StationData.Models) as step curves of one chosen
// parameter against depth, side by side for comparison. Nothing is written
// back to the station.

#include <QDialog>
#include <array>

#include "core/station_data.h"

class Chart;
class ChartSeries;
class QComboBox;
class QToolBar;

class Tbufffrm : public QDialog {
  Q_OBJECT

 public:
  explicit Tbufffrm(QWidget* parent = nullptr);

  // The station whose models are drawn: a copy taken when the window opens.
  StationData Station;

  // Draws the curves of the parameter chosen in ComboBox1.
  void ShowBufferedModels();

  QToolBar* ToolBar1;
  QComboBox* ComboBox1;
  Chart* Chart1;
  std::array<ChartSeries*, 5> Series;  // Series1 .. Series5
};

// Step curve of a stored model against depth from 0: each layer from its top
// to its bottom; the half-space as thick as the last finite layer, and a
// model without thicknesses (a half-space alone) down to HalfSpaceBottom.
void BufferModelSteps(const arofdoubleM& Values, const arofdoubleM& Thickness, double HalfSpaceBottom,
                      arofdoubleM& X, arofdoubleM& Y);
