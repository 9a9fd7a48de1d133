#pragma once
// The two small plots of the main window's tool windows: the DC sounding
// ("VES plot", observed and calculated apparent resistivity against AB/2, one
// curve per MN group) and the MT sounding ("MT plot", apparent resistivity and
// phase against period), with their misfits in the titles. The application
// creates the plots inside its tool windows; the refresh procedures fill them
// while they are visible.

#include "chartkit/chart.h"
#include "core/project_state.h"

extern Chart* VesPlotChart;
extern Chart* MtPlotChart;

// Charts with their series, ready to be placed in a tool window.
Chart* CreateVesPlot(QWidget* parent);
Chart* CreateMtPlot(QWidget* parent);

void ShowVesPlot(po& P, int Station);  // ends with ShowMtPlot
void ShowMtPlot(po& P, int Station);
