#pragma once

#include <QWidget>

class Chart;

// The charts of the "VES plot" and "MT plot" tool windows, set up as the
// main window creates them: logarithmic apparent-resistivity axes with
// titles in the axis corners, and for MT the phase on a linear right axis.
Chart* CreateVesPlotChart(QWidget* parent);
Chart* CreateMtPlotChart(QWidget* parent);

// "RMS along line": a chart with the misfit of the three kinds of soundings.
// Created with the other windows; no command shows it.
class TRmsWindow : public QWidget {
  Q_OBJECT
 public:
  explicit TRmsWindow(QWidget* parent);
  Chart* Chart1;
};
