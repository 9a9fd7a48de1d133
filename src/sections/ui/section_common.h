#pragma once
// What the two section charts share: their station marks, margins kept in
// pixels, fonts to and from the settings text, and a reader that keeps a
// field's value when its key is missing or unreadable.

#include <string>

#include "chartkit/chart.h"
#include "chartkit/chart_settings_store.h"
#include "chartkit/chart_styles.h"
#include "core/number_text.h"

// Down-pointing triangles of 3 x 3 pixels with a hand cursor, each point in
// its own colour, labels turned by 90 degrees on a clear background.
void StyleStationMarks(ChartSeries& marks);
// The chart kit keeps margins in percent of the chart; the sections keep
// pixels (the colour bar needs a fixed room): left, right, top, bottom,
// renewed with every size of the chart.
void ApplyPixelMargins(Chart& chart, const int pixels[4]);

FontRecord ToFontRecord(const ChartFont& f);
void FromFontRecord(const FontRecord& r, ChartFont& f);

class SettingsReader {
 public:
  SettingsReader(ChartSettingsStore& store, std::string section) : store_(store), section_(std::move(section)) {}
  // The stored text, or a marker that Missing recognises.
  std::string Text(const char* key) const;
  static bool Missing(const std::string& text) { return text == kMissing; }
  // Whole numbers within lowest .. highest (as the settings dialogs allow); others are refused.
  void Int(const char* key, int& target, int lowest, int highest) const;
  void Bool(const char* key, bool& target) const;
  void Font(const char* key, ChartFont& target) const;

 private:
  static constexpr const char* kMissing = "\x01";
  ChartSettingsStore& store_;
  std::string section_;
};
