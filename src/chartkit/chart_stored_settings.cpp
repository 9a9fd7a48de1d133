#include "chartkit/chart.h"
#include "chartkit/chart_settings_store.h"
#include "chartkit/chart_text.h"

namespace {
const char* const kAxisKeys[4] = {"left", "right", "top", "bottom"};  // in AxisSide order
}

void Chart::RememberAxes() {
  for (auto& a : axes_) a->RememberSettings();
}

void Chart::SaveAxesSettings(ChartSettingsStore& store, const std::string& name) {
  for (int i = 0; i < 4; ++i) store.WriteString(name + "_axes", kAxisKeys[i], AxisSettingsToText(*axes_[i]));
}

void Chart::LoadAxesSettings(ChartSettingsStore& store, const std::string& name) {
  if (store.IgnoreStoredStyles()) return;
  for (int i = 0; i < 4; ++i) {
    ChartAxis& a = *axes_[i];
    AxisSettingsFromText(a, store.ReadString(name + "_axes", kAxisKeys[i], ""), false);
    a.Automatic = a.AutomaticMinimum = a.AutomaticMaximum = true;
  }
  Repaint();
}

void Chart::SaveAllSeriesStyles(ChartSettingsStore& store, const std::string& name) {
  for (int i = 0; i < SeriesCount(); ++i) {
    const ChartSeries& s = *Series(i);
    store.WriteString(name + "_series", "ser_" + std::to_string(i) + "_" + s.TypeName(),
                      SeriesStyleToText(s));
  }
}

void Chart::LoadAllSeriesStyles(ChartSettingsStore& store, const std::string& name) {
  if (store.IgnoreStoredStyles()) return;
  for (int i = 0; i < SeriesCount(); ++i) {
    ChartSeries* s = Series(i);
    SeriesStyleFromText(
        s, store.ReadString(name + "_series", "ser_" + std::to_string(i) + "_" + s->TypeName(), ""));
  }
}

void Chart::SaveSeriesStyle(ChartSettingsStore& store, const std::string& name, ChartSeries* series) {
  if (!series) return;
  store.WriteString(name + "_serie", "ser_" + series->TypeName(), SeriesStyleToText(*series));
}

void Chart::LoadSeriesStyle(ChartSettingsStore& store, const std::string& name, ChartSeries* series) {
  if (!series || store.IgnoreStoredStyles()) return;
  SeriesStyleFromText(series, store.ReadString(name + "_serie", "ser_" + series->TypeName(), ""));
}
