/*
 * Builds a stay-on-top window that one chart fills, with three line series titled TDEM, MT and
 * VES, added without points in that order.
 */
#include "app/aux_charts.h"

#include <QVBoxLayout>

#include "chartkit/chart.h"
#include "chartkit/chart_series.h"

TRmsWindow::TRmsWindow(QWidget* parent) : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint) {
  setObjectName("Trmsfrm");
  setWindowTitle("RMS along line");
  Chart1 = new Chart(this);
  for (const char* title : {"TDEM", "MT", "VES"}) Chart1->AddSeries(SeriesKind::Line)->Title = title;
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(Chart1);
}
