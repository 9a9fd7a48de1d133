#pragma once

#include <QWidget>

class Chart;

// "RMS along line": a chart with the misfit of the three kinds of soundings.
// Created with the other windows; no command shows it.
class TRmsWindow : public QWidget {
  Q_OBJECT
 public:
  explicit TRmsWindow(QWidget* parent);
  Chart* Chart1;
};
