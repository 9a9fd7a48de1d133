#pragma once
// Axis and series styles as one-line texts ("~" between fields; pens, brushes,
// fonts, gradients and shadows nested as single fields). They are stored in
// settings, copy one element's look onto another and keep the remembered
// state that the popup menus restore. A text is checked whole before any of
// it is applied: a damaged text changes nothing.

#include <string>

class ChartAxis;
class ChartSeries;

std::string AxisSettingsToText(const ChartAxis& axis);
// Applies an axis text; Horizontal and OtherSide only with applyPlacement.
// False (and nothing changed) for a text that is too short or damaged.
bool AxisSettingsFromText(ChartAxis& axis, const std::string& text, bool applyPlacement);
void CopyAxisSettings(const ChartAxis& from, ChartAxis& to);

std::string SeriesStyleToText(const ChartSeries& series);
// False only for a missing series or an empty text; a text of another series
// type, of an error series, too short or damaged is refused (true, no change).
bool SeriesStyleFromText(ChartSeries* series, const std::string& text);
// True when the text would be applied to a series of that kind in full.
bool SeriesStyleTextApplies(const ChartSeries& series, const std::string& text);
// True when an axis text reads completely (AxisSettingsFromText would apply it).
bool AxisSettingsTextValid(const std::string& text);
void CopySeriesStyle(const ChartSeries* from, ChartSeries* to);
