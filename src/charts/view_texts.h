#pragma once
// The kept view texts: the look of the line views (colour scales of the
// sections, margins, axes, series styles, curve-set colours, the model
// table's display) as one-line texts with the double quote between fields.
// They are captured before anything can destroy the charts, saved with the
// project and applied again to fresh charts while "Hold settings" is on.
//
// Writers give an empty text for a missing chart. Readers do nothing for a
// missing chart or an empty text, and refuse a damaged text whole (too few
// fields, or a field that is not a number where one is expected): false,
// nothing changed. No reader redraws; the caller does.

#include <string>

#include "core/project_state.h"

class TPseudoSection;
class TModelSection;
class TProfileChart;
class TModelChart;
class TDataTable;

std::string PseudoSectionScaleToText(const TPseudoSection* c);
bool PseudoSectionScaleFromText(TPseudoSection* c, const std::string& text);
std::string ModelSectionScaleToText(const TModelSection* c);
bool ModelSectionScaleFromText(TModelSection* c, const std::string& text);
std::string ProfileChartCurvesToText(const TProfileChart* c);
bool ProfileChartCurvesFromText(TProfileChart* c, const std::string& text);
std::string PseudoSectionFrameToText(TPseudoSection* c);
bool PseudoSectionFrameFromText(TPseudoSection* c, const std::string& text);
std::string ModelSectionFrameToText(TModelSection* c);
bool ModelSectionFrameFromText(TModelSection* c, const std::string& text);
std::string ProfileChartFrameToText(TProfileChart* c);
bool ProfileChartFrameFromText(TProfileChart* c, const std::string& text);
std::string StationChartFrameToText(TModelChart* c);
bool StationChartFrameFromText(TModelChart* c, const std::string& text);
std::string DataTableViewToText(const TDataTable* t);
bool DataTableViewFromText(TDataTable* t, const std::string& text);

// Keeps the look of the charts of the current layout in the kept view texts;
// views whose chart is hidden or unbound keep their old texts.
void CaptureViewSettings(po& P);
void CaptureFrameSettings(po& P);

// Per-line view state when a line is left: the model section's bottom depth
// and the current station; false (nothing kept) without a shown section.
bool SaveLineViewState(po& P, int Line);
