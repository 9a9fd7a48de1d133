#pragma once

#include "core/file_types.h"
// What the two section charts share: their station marks, margins kept in
// pixels, fonts to and from the settings text, and a reader that keeps a
// field's value when its key is missing or unreadable.

#include <QImage>
#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "chartkit/chart.h"
#include "chartkit/chart_settings_store.h"
#include "chartkit/chart_styles.h"
#include "core/number_text.h"

// Quantity and unit as the captions of axes and colour bars show them (tagged
// text): a model parameter ("ρ, Ohm·m"), a data kind of the data loaded
// ("ρa, Ohm·m", "U, µV"; in the frequency domain "φ, °" for the phase), the
// channel axis ("t, s", or the period "1/f, s" in the frequency domain, whose
// channels are kept as periods) and a length
// along a section ("x, m", "z, m").
QString ParamCaption(int param);
// The unit part alone (", Ohm·m"; empty for the parameters without one).
QString ParamUnitSuffix(int param);
QString DataKindCaption(int kind);
QString AppResCaption();
QString ChannelAxisCaption();
QString LengthCaption(const char* symbol);

// Down-pointing triangles of 3 x 3 pixels with a hand cursor, each point in
// its own colour, labels turned by 90 degrees on a clear background.
void StyleStationMarks(ChartSeries& marks);
// The chart kit keeps margins in percent of the chart; the sections keep
// pixels (the colour bar needs a fixed room): left, right, top, bottom,
// renewed with every size of the chart.
void ApplyPixelMargins(Chart& chart, const int pixels[4]);

FontRecord ToFontRecord(const ChartFont& f);
void FromFontRecord(const FontRecord& r, ChartFont& f);

// Writes the four pixel margins under the keys SettingsReader::Margins reads.
void WritePixelMargins(ChartSettingsStore& store, const std::string& section, const int margins[4]);

class QDialog;
class QMenu;
class QAction;

// Appends an entry to a section chart's popup menu; a click calls onClick
// with the entry's index in items, which also gets the entry.
QAction* AddSectionMenuItem(QMenu& menu, std::vector<QAction*>& items, const QString& caption,
                            const QString& hint, bool checkable, std::function<void(int)> onClick);
// The print preview of a chart, shown through SectionDialogExec.
void SectionPrintPreview(Chart& chart);

// The file dialogs and modal dialogs of the section charts go through these
// two hooks so that tests can answer them. SectionFileDialog returns the
// chosen file (empty when cancelled) and the index of the chosen filter;
// SectionDialogExec shows a dialog modally and returns its result.
struct SectionFileChoice {
  QString File;
  int FilterIndex = 0;
};
using SectionFileDialogFn =
    std::function<SectionFileChoice(bool save, const QString& caption, const QStringList& filters)>;
extern SectionFileDialogFn SectionFileDialog;
extern std::function<int(QDialog&)> SectionDialogExec;
// The defaults (Qt's file dialog, QDialog::exec).
SectionFileChoice DefaultSectionFileDialog(bool save, const QString& caption, const QStringList& filters);

class QPainter;

// Paints items 0 .. count - 1 into image as one painter painting them in
// turn would, split into ordered runs painted at once on threads of Qt's
// pool (and on this thread when callerPaints; otherwise it only waits, as
// Qt's raster engine hands tall fills made off the pool to the pool in
// slices, which costs many times the filling for small shapes): the first
// run into the image itself, each later one into a clear image of its own
// laid over the result afterwards. paint(painter, begin, end) sets the
// painter up and paints items begin .. end - 1. Exact only when every item
// sets its pixels to opaque colours and sets no pixel partly (no smoothing,
// no text, no opacity), which paint reports by returning false otherwise:
// then nothing is laid over and the call returns false (the caller paints
// again in one run). Runs hold at least minRun items. kept, when given,
// keeps the images of the later runs for the next call.
bool PaintOpaqueRuns(QImage& image, int count, int minRun,
                     const std::function<bool(QPainter&, int begin, int end)>& paint, bool callerPaints,
                     std::vector<QImage>* kept = nullptr);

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
  // The four pixel margins "MarginLeft", "MarginRight", "MarginTop" and
  // "MarginBottom" (left, right, top, bottom), each kept when unreadable.
  void Margins(int margins[4]) const;

 private:
  static constexpr const char* kMissing = "\x01";
  ChartSettingsStore& store_;
  std::string section_;
};
