#pragma once
// The refresh procedures: every change of the current station, of stations'
// data or of their models reaches the station charts, the model table and the
// status texts through these. They address the views only through the slots
// of the project state (po::ModelCharts, po::ModelTable, ...) and the kind
// globals of the layout, so they skip whatever the current layout lacks.

#include <string>

#include "core/project_state.h"
#include "core/services.h"

void ShowStation(po& P, int N, bool Force);
void SetupViewsForLine(po& P);
void RefreshCurves(po& P);
void RefreshSections(po& P);
// Every station of the line has a new model: responses and misfits computed
// anew, then the sections, charts and status texts follow.
void ModelsReplaced(po& P);
// After new models (an inversion): the shown model section's colour scale
// spans them again, unless the user fixed it (TModelSection::RescaleToModels).
void RescaleModelSection(po& P);
void RecalcStation(po& P, int N, bool Redraw, bool DrawFlag, bool Recompute, bool Rescale);
void EditLayerValue(po& P, int S, int F, EditMode Mode, int L, const arofdoubleM& NewValues);
void RedrawCalculatedCurves(po& P, int N);
void RedrawAllDataWindows(po& P, int Kind, bool ObservedOnly);
// Refills the pseudo-section that shows data kind Kind from the current
// line's stations; Receiver -1 keeps the section's receiver. With fewer than
// five points the section is emptied.
void FillPseudoSection(po& P, int Kind, int Receiver, int Mode);
// Status panel 5: the station's title, place and layer count.
void ShowStationStatus(po& P, int N);
// Status panel 3 and the model table caption of the current station.
void ShowMisfitTexts(po& P, int N);
// "Model table Err=" + misfit text + "%".
std::string ModelTableCaptionText(double Misfit);

// The window services of the view: installed by the application with
// InstallViews(&views) once the main window exists.
class QtViewServices : public ViewServices {
 public:
  void ShowStation(po& P, int Station, bool Force) override;
  void RecalcStation(po& P, int Station, bool Redraw, bool StairsFlag, bool Recompute,
                     bool RescaleAxes) override;
  void RefreshSections(po& P) override;
  void ModelsReplaced(po& P) override;
  void RefreshCurves(po& P) override;
  void RedrawCalculatedCurves(po& P, int Station) override;
  void RedrawAllDataWindows(po& P, int Kind, bool Flag) override;
  void BuildWindowLayout(po& P, int Style) override;
  void ClearWindowLayout(po& P) override;
  void SetupViewsForLine(po& P) override;
  void SetChartStation(po& P, int Slot, int Station) override;
  void CaptureViewSettings(po& P) override;
  void SaveLineViewState(po& P, int Line) override;
};
