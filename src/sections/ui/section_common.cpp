/*
 * Gives the section charts their common captions, mark style, margins, settings access, dialogs,
 * menu entries and a multi-threaded painter. Settings are stored as text under a section name and
 * a key. SettingsReader leaves a number or flag untouched when its text is absent or unfit, so
 * callers set defaults first and read afterwards. File choices and dialog execution go through
 * replaceable function variables. PaintOpaqueRuns splits a drawing job over threads and merges the
 * layers, which works only if the painted pixels are fully opaque.
 */
#include "sections/ui/section_common.h"

#include <algorithm>
#include <cmath>

#include <QDialog>
#include <QImage>
#include <QPainter>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>
#include <atomic>
#include <memory>
#include <QFileDialog>
#include <QMenu>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QStringList>

#include "core/globals.h"
#include "core/missing_value.h"
#include "core/station_data.h"

namespace {

// A letter with a lowered, smaller index after it, then the normal size again.
QString Indexed(const char* letter, const char* index) {
  return QString::fromUtf8("<font name=arial>%1<font name=arial size=-2>%2<font name=arial size=+2>")
      .arg(QString::fromUtf8(letter), QString::fromUtf8(index));
}

}  // namespace

// The suffix brings its own comma so that it can follow the symbol directly; parameters without a
// unit get an empty string.
QString ParamUnitSuffix(int param) {
  switch (param) {
    case 0:
      return QString::fromUtf8(", Ohm\u00b7m");
    case 2:
      return ", s";
    default:
      return QString();
  }
}

QString ParamCaption(int param) {
  static const char* const symbols[5] = {"\u03c1", "\u03b7", "\u03c4", "c", "\u03bc"};
  if (param < 0 || param >= 5) return QString();
  return "<font name=arial>" + QString::fromUtf8(symbols[param]) + ParamUnitSuffix(param);
}

QString AppResCaption() { return Indexed("\u03c1", "a") + QString::fromUtf8(", Ohm\u00b7m"); }

QString DataKindCaption(int kind) {
  if (kind < 0 || kind > 1) return QString();
  // The domain is read at each call, so a caption obtained earlier does not follow a later change
  // of TimeDomain.
  if (TimeDomain) return kind == 0 ? AppResCaption() : QString::fromUtf8("<font name=arial>U, \u00b5V");
  // Frequency domain: the phase in degrees; the first kind is the apparent
  // resistivity of loop data, else a ratio without a unit.
  if (kind == 1) return QString::fromUtf8("<font name=arial>\u03c6, \u00b0");
  return DataKindShortNames[0] == "ra" ? AppResCaption() : QString("<font name=arial>M");
}

// Frequency-domain channels are kept as periods, 1 / f.
QString ChannelAxisCaption() { return TimeDomain ? "<font name=arial>t, s" : "<font name=arial>1/f, s"; }

QString LengthCaption(const char* symbol) { return QString("<font name=arial>%1, m").arg(symbol); }

void StyleStationMarks(ChartSeries& m) {
  m.ShowInLegend = false;
  m.Cursor = kCursorHandPoint;
  m.Pointer.Style = psDownTriangle;
  m.Pointer.HorizSize = m.Pointer.VertSize = 3;
  m.Pointer.Pen.Color = kColorBlack;
  m.Pointer.InflateMargins = false;
  m.ColorEachPoint = true;
  m.Marks.Font.Size = 6;
  m.Marks.Transparent = true;
  m.Marks.Angle = 90;
  m.Marks.Visible = true;
  m.Marks.Style = kMarksLabel;
  // The labels stand upright over the section's top: whole on a small pane
  // and on a printed page.
  m.Marks.ReserveRoom = true;
  // Whole station names, never cut: where they would cover each other (a
  // long line, stations at one place) some are left out instead.
  m.Marks.Thin = true;
}

// The chart takes margins in percent, so the result holds only for its current size and must be
// computed again after a resize. The order is left, right, top, bottom.
void ApplyPixelMargins(Chart& chart, const int pixels[4]) {
  const int w = std::max(1, chart.width()), h = std::max(1, chart.height());
  // Rounds up so that the margin is not smaller than asked: 50 pixels of 640 give 5639 / 640 = 8
  // percent. The limit of 45 leaves at least a tenth of the chart between two opposite margins.
  auto percent = [](int p, int size) { return std::clamp((p * 100 + size - 1) / size, 0, 45); };
  chart.MarginLeft = percent(pixels[0], w);
  chart.MarginRight = percent(pixels[1], w);
  chart.MarginTop = percent(pixels[2], h);
  chart.MarginBottom = percent(pixels[3], h);
}

// Field for field the inverse of FromFontRecord; a new font property has to be added to both or it
// is lost on the way through the settings.
FontRecord ToFontRecord(const ChartFont& f) {
  FontRecord r;
  r.Charset = f.Charset;
  r.Color = f.Color;
  r.Height = f.Height;
  r.Size = f.Size;
  r.PixelsPerInch = f.PixelsPerInch;
  r.Pitch = f.Pitch;
  r.Bold = f.Bold;
  r.Italic = f.Italic;
  r.Underline = f.Underline;
  r.StrikeOut = f.StrikeOut;
  r.Name = f.Name;
  return r;
}

void FromFontRecord(const FontRecord& r, ChartFont& f) {
  f.Charset = r.Charset;
  f.Color = r.Color;
  f.Height = r.Height;
  f.Size = r.Size;
  f.PixelsPerInch = r.PixelsPerInch;
  f.Pitch = r.Pitch;
  f.Bold = r.Bold;
  f.Italic = r.Italic;
  f.Underline = r.Underline;
  f.StrikeOut = r.StrikeOut;
  f.Name = r.Name;
}

std::string SettingsReader::Text(const char* key) const { return store_.ReadString(section_, key, kMissing); }

void SettingsReader::Int(const char* key, int& target, int lowest, int highest) const {
  const std::string t = Text(key);
  if (Missing(t)) return;
  const double v = StrToFloatOrMissing(t, false, 0, 0);
  // A value that is not whole or lies outside the limits is rejected, not clamped: "2500" for a
  // margin with the limit 2000 leaves the old margin. The limits are tested before the cast, so it
  // cannot overflow.
  if (v != MissingValue && v == std::floor(v) && v >= lowest && v <= highest) target = static_cast<int>(v);
}

// Any text outside these two lists leaves the target as it was.
void SettingsReader::Bool(const char* key, bool& target) const {
  const std::string t = Text(key);
  if (t == "1" || t == "true" || t == "True" || t == "TRUE") target = true;
  if (t == "0" || t == "false" || t == "False" || t == "FALSE") target = false;
}

void SettingsReader::Font(const char* key, ChartFont& target) const {
  const std::string t = Text(key);
  // The present font is passed along as the fallback for the parsing.
  if (!Missing(t)) FromFontRecord(StrToFont(t, ToFontRecord(target)), target);
}

void SettingsReader::Margins(int margins[4]) const {
  Int("MarginLeft", margins[0], 0, 2000);
  Int("MarginRight", margins[1], 0, 2000);
  Int("MarginTop", margins[2], 0, 2000);
  Int("MarginBottom", margins[3], 0, 2000);
}

SectionFileChoice DefaultSectionFileDialog(bool save, const QString& caption, const QStringList& filters) {
  QString selected = filters.isEmpty() ? QString() : filters.front();
  const QString joined = filters.join(";;");
  SectionFileChoice c;
  c.File = save ? QFileDialog::getSaveFileName(nullptr, caption, QString(), joined, &selected)
                : QFileDialog::getOpenFileName(nullptr, caption, QString(), joined, &selected);
  // The dialog reports the chosen filter as text. If it is not found in the list, indexOf gives -1
  // and the first filter is assumed. A cancelled dialog is recognised by the empty File, not by
  // this index.
  c.FilterIndex = std::max(0, static_cast<int>(filters.indexOf(selected)));
  return c;
}

SectionFileDialogFn SectionFileDialog = DefaultSectionFileDialog;
std::function<int(QDialog&)> SectionDialogExec = [](QDialog& d) { return d.exec(); };

void WritePixelMargins(ChartSettingsStore& st, const std::string& section, const int m[4]) {
  st.WriteString(section, "MarginLeft", std::to_string(m[0]));
  st.WriteString(section, "MarginRight", std::to_string(m[1]));
  st.WriteString(section, "MarginTop", std::to_string(m[2]));
  st.WriteString(section, "MarginBottom", std::to_string(m[3]));
}

QAction* AddSectionMenuItem(QMenu& menu, std::vector<QAction*>& items, const QString& caption, const QString& hint,
                            bool checkable, std::function<void(int)> onClick) {
  QAction* a = menu.addAction(caption);
  a->setToolTip(hint);
  a->setStatusTip(hint);
  a->setCheckable(checkable);
  // Taken before the push, so it equals the entry's position in items. The lambda keeps copies of
  // the index and the callback because it outlives this call.
  const int index = static_cast<int>(items.size());
  QObject::connect(a, &QAction::triggered, &menu, [onClick, index] { onClick(index); });
  items.push_back(a);
  return a;
}

void SectionPrintPreview(Chart& chart) {
  QPrinter printer(QPrinter::ScreenResolution);
  printer.setPageOrientation(QPageLayout::Landscape);
  QPrintPreviewDialog preview(&printer, &chart);
  preview.setWindowTitle("Print preview");
  QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &chart,
                   [&chart](QPrinter* target) { chart.Print(*target); });
  // Has to block until the preview is closed: the printer and the dialog are locals, and the
  // dialog asks for its pages while it is open.
  SectionDialogExec(preview);
}

// Calls paint for disjoint ranges that together cover 0 to count, possibly from several threads at
// once, so the callback must tolerate that. It returns false when it has drawn something not
// opaque. If this function returns false, the image may be partly painted and is not a usable
// result.
bool PaintOpaqueRuns(QImage& image, int count, int minRun, const std::function<bool(QPainter&, int, int)>& paint,
                     bool callerPaints, std::vector<QImage>* kept) {
  if (image.isNull() || count <= 0) return true;
  QThreadPool* pool = QThreadPool::globalInstance();
  // With count 1000, minRun 300 and 8 threads this gives 3 runs: 0 to 333, 333 to 666 and 666 to
  // 1000. There are never more than 4.
  const int runs = std::clamp(std::min(count / std::max(1, minRun), pool->maxThreadCount()), 1, 4);
  std::vector<QImage> own;
  std::vector<QImage>& layers = kept ? *kept : own;
  // Run 0 paints straight into the image, so one layer fewer than runs is enough. Layers in kept
  // survive the call and are reused if size and format still fit.
  layers.resize(static_cast<size_t>(runs - 1));
  std::atomic<bool> opaque{true};
  auto paintRun = [&](int r) {
    const int begin = static_cast<int>(static_cast<long long>(count) * r / runs);
    const int end = static_cast<int>(static_cast<long long>(count) * (r + 1) / runs);
    QImage* target = &image;
    if (r > 0) {
      QImage& layer = layers[static_cast<size_t>(r - 1)];
      if (layer.size() != image.size() || layer.format() != QImage::Format_ARGB32_Premultiplied)
        layer = QImage(image.size(), QImage::Format_ARGB32_Premultiplied);
      // A reused layer still holds its last painting. Transparent pixels later mean that the run
      // left this place alone.
      layer.fill(0);
      target = &layer;
    }
    QPainter painter(target);
    if (!paint(painter, begin, end)) opaque = false;
  };
  // The runs are taken in turn by the pool's threads (and by this one when
  // asked), so that a loaded machine that gives the pool no time leaves the
  // runs to whoever gets to them first.
  std::atomic<int> next{0};
  auto work = [&] {
    for (int r = next.fetch_add(1); r < runs; r = next.fetch_add(1)) paintRun(r);
  };
  QSemaphore done;
  int started = 0;
  // A caller that is itself a pool thread starts no tasks, since it would block a thread of the
  // pool it waits for; it paints all the runs itself.
  if (!pool->contains(QThread::currentThread()))
    for (int r = callerPaints ? 1 : 0; r < runs; ++r) {
      // A refused start is no loss: the runs are not tied to tasks, and whoever is working takes
      // the remaining ones from next.
      if (!pool->tryStart([&] {
            work();
            done.release();
          }))
        break;
      ++started;
    }
  if (callerPaints || started == 0) work();
  // Waits for every started task, because they use this function's locals by reference.
  done.acquire(started);
  if (!opaque) return false;
  // Every pixel a later run set is opaque and replaces what the earlier runs
  // left there, as it would have painted over them.
  const bool premultiplied = image.format() == QImage::Format_ARGB32_Premultiplied;
  if (!premultiplied && image.format() != QImage::Format_ARGB32) return false;
  const int width = image.width(), height = image.height();
  // Merged in run order, so where two layers overlap the later run wins, as in sequential
  // painting. An opaque pixel has the same bits in both accepted formats and can be copied
  // unchanged; a half-transparent one would need blending and ends the merge with false.
  for (const QImage& layer : layers) {
    for (int y = 0; y < height; ++y) {
      const QRgb* in = reinterpret_cast<const QRgb*>(layer.constScanLine(y));
      QRgb* out = reinterpret_cast<QRgb*>(image.scanLine(y));
      for (int x = 0; x < width; ++x) {
        const QRgb v = in[x];
        const unsigned a = qAlpha(v);
        if (a == 255)
          out[x] = v;
        else if (a != 0)
          return false;
      }
    }
  }
  return true;
}
