// The pseudo-section's popup menu, its mouse zones, the exports it offers
// and the hand-over of its colour scale to the model section.
#include <QMenu>
#include <QToolTip>
#include <algorithm>
#include <cmath>

#include "core/atomic_file.h"
#include "core/export_progress.h"
#include "core/number_text.h"
#include "core/prompt.h"
#include "core/station_data.h"
#include "sections/level_files.h"
#include "sections/section_exports.h"
#include "sections/ui/model_section.h"
#include "sections/ui/pseudo_section.h"
#include "sections/ui/section_common.h"

void PseudoSectionHost::Refill(po&, TPseudoSection&) {}
// The base version only records the selection in the section. It loads no data and draws nothing.
void PseudoSectionHost::ApplyKind(po&, TPseudoSection& s, int kind, int channel, int mode) {
  s.DataIndex = kind;
  s.Channel = channel;
  s.CurveMode = mode;
}
bool PseudoSectionHost::KindEnabled(int) const { return true; }

namespace {

// One shared instance, created on first use, stands in wherever Host is null, so callers can use a
// host reference without further checks.
PseudoSectionHost& DefaultPseudoHost() {
  static PseudoSectionHost host;
  return host;
}

}  // namespace

// An entry's position in PopupItems is its command number, the one PopupItemClick switches on.
// Separators take a position too. Inserting or moving an entry therefore means changing the switch
// there and the fixed indexes in PreparePopup. The menu object is kept between calls, but clear()
// deletes its actions, so the pointers in PopupItems have to go at the same time.
void TPseudoSection::BuildPopup() {
  if (!Popup) Popup = new QMenu(this);
  Popup->clear();
  PopupItems.clear();
  KindOfItem.clear();
  PseudoSectionHost& host = Host ? *Host : DefaultPseudoHost();
  auto item = [this](const QString& caption, const QString& hint, bool checkable = false) {
    return AddSectionMenuItem(*Popup, PopupItems, caption, hint, checkable, [this](int i) { PopupItemClick(i); });
  };
  item("Setup", "Graphic settings");                                   // 0
  item("Print preview", "Print preview of image");                     // 1
  item("Log data scale", "Logarithmic or linear colorscale", true);    // 2
  item("Smooth image", "Interpolate color image", true);               // 3
  item("Display grid", "Plots grid points", true);                     // 4
  item("Display ColorBar", "Plots colorscale", true);                  // 5
  item("Save XYZ file", "Saves image in XYZ text file");               // 6
  item("Save picture", "Saves image in graphic format");               // 7
  PopupItems.push_back(Popup->addSeparator());                         // 8
  FirstKindItem = 9;
  // KindOfItem runs parallel to PopupItems and holds -1 for entries that are not data kinds. From
  // here on each push to one list needs a push to the other. With both kinds enabled the kinds get
  // 9 and 10, the separator 11 and the channel entry 12.
  KindOfItem.assign(PopupItems.size(), -1);
  bool receivers = false;
  for (int k = 0; k < 2; ++k) {
    if (!host.KindEnabled(k)) continue;
    item(QString::fromStdString(DataKindNames[k] + " display"), "", true);
    KindOfItem.push_back(k);
    receivers = receivers || DataKindCurveMode[k] == 2;
  }
  // The menu may have had a channel entry the last time it was built; -1 keeps an old index from
  // being used.
  ChannelItem = -1;
  if (receivers) {
    PopupItems.push_back(Popup->addSeparator());
    KindOfItem.push_back(-1);
    // Taken before the entry is added, so the current size is the index it is about to get.
    ChannelItem = static_cast<int>(PopupItems.size());
    item("Set active chn", "");
    KindOfItem.push_back(-1);
  }
  // Entries of further commands are appended here.
}

// The index counts from 0. If the first station has mode 65 the channels carry fixed names, and an
// index outside 0 to 5 gives an empty string. Otherwise the name is the number counted from 1, so
// index 0 reads "1".
QString TPseudoSection::ChannelName(int index) const {
  if (LineProject && !LineProject->Profile.Stations.empty() && LineProject->Profile.Stations[0].Setup.Mode == 65) {
    static const char* names[] = {"dU1", "d2U1", "dU2", "d2U2", "dU3", "d2U3"};
    return index >= 0 && index < 6 ? QString(names[index]) : QString();
  }
  return QString::number(index + 1);
}

// Rebuilds the menu and then copies the section's state into it. The check marks come from the
// fields and not from earlier clicks, which matters where a click was refused, as with the log
// scale on non-positive limits.
void TPseudoSection::PreparePopup() {
  BuildPopup();
  PopupItems[2]->setChecked(LogScale);
  PopupItems[3]->setChecked(SmoothMode);
  PopupItems[4]->setChecked(DrawGrid);
  PopupItems[5]->setChecked(ColorBarVisible);
  PopupItems[0]->setEnabled((Host ? *Host : DefaultPseudoHost()).HasSetupDialog());
  const int n = static_cast<int>(PopupItems.size());
  if (DataIndex < 0) {
    // Starts one before the first kind so that the separator at 8 disappears as well; only
    // commands 0 to 7 remain.
    for (int i = FirstKindItem - 1; i < n; ++i) PopupItems[i]->setVisible(false);
    return;
  }
  // Kind entries show which kind is active. The entries marked -1 in this range are the separator
  // and the channel command, which apply only to kinds with curve mode 2.
  for (int i = FirstKindItem; i < n; ++i) {
    if (KindOfItem[i] >= 0)
      PopupItems[i]->setChecked(KindOfItem[i] == DataIndex);
    else
      PopupItems[i]->setVisible(DataKindCurveMode[DataIndex] == 2);
  }
  if (ChannelItem >= 0 && PopupItems[ChannelItem]->isVisible() && LineProject) {
    // Replaces the neutral caption from BuildPopup: ShownChannel 0 gives "Set channel 1", or "Set
    // channel dU1" for mode 65.
    PopupItems[ChannelItem]->setText("Set channel " + ChannelName(ShownChannel));
    const ProfileData& d = LineProject->Profile;
    if (d.Times.size() <= 1 && d.ReceiverAbscissas.size() != 1) PopupItems[ChannelItem]->setVisible(false);
  }
}

// Zones: 0 the image, 1 left of the plot, 2 right of it, 3 above, 4 below. The image is tested
// first and wins where areas overlap. At a point that fits none of them, such as a corner outside
// the plot, MouseZone keeps its previous value.
void TPseudoSection::MouseZoneAt(int x, int y) {
  const QRect image = ImageRect().normalized();
  const QRect P = PlotRect();
  if (image.left() < x && x <= image.right() && image.top() <= y && y <= image.bottom())
    MouseZone = 0;
  else if (x < P.left() && P.top() <= y && y <= P.bottom())
    MouseZone = 1;
  else if (P.left() <= x && x <= P.right() && y < P.top())
    MouseZone = 3;
  else if (P.left() <= x && x <= P.right() && y > P.bottom())
    MouseZone = 4;
  else if (x >= P.right() && P.top() <= y && y <= P.bottom())
    MouseZone = 2;
}

// Answers 0 when the model section currently shows the parameter that belongs to this data kind,
// and -1 otherwise. The first matching parameter ends the search. A result of 0 also guarantees
// that LineProject and its ModelSection are not null, which SyncModelSectionPalette relies on.
int TPseudoSection::LinkedModelSection() const {
  int p = -1;
  for (int k = 0; k < ParamKindCount && p < 0; ++k)
    if (ParamDataKinds[k] == DataIndex) p = k;
  if (p < 0 || !LineProject || !LineProject->ModelSection) return -1;
  return LineProject->ModelSection->ParamIndex == p ? 0 : -1;
}

// Does nothing unless the model section shows the matching parameter and has JoinedLevelScale set.
// The palette is copied before the levels are computed, and the image is resized and cleared
// before the cells are drawn into it.
void TPseudoSection::SyncModelSectionPalette() {
  if (LinkedModelSection() < 0) return;
  TModelSection& m = *LineProject->ModelSection;
  if (!m.JoinedLevelScale) return;
  FillPalette.CopyTo(m.Palette);
  m.ComputeLevels();
  m.ResizeImage();
  m.ClearImage();
  m.DrawAllCells();
  m.Repaint();
}

QString TPseudoSection::MarksTipText(const ChartSeries& series, int index) const {
  if (index < 0 || index >= series.Count()) return {};
  if (&series == GridPointSeries) {
    // Vertices are used from index 1, so series point 0 belongs to Vertices[1]. PointCount is one
    // past the last used vertex; a point beyond it gets its coordinates without a label.
    const int v = index + 1;
    const std::string label = v < PointCount ? Vertices[v].Label : std::string();
    return QString::fromStdString(FloatToStrFixed(series.XValue(index), 0, true) + " " +
                                  FloatToStrFixed(series.YValue(index), 0, true) + " " + label);
  }
  if (&series == StationMarkSeries) return series.Label(index);
  return {};
}

void TPseudoSection::ShowMarksTip(int x, int y) {
  const ChartPart part = PartAt(QPoint(x, y));
  const QString tip =
      part.kind == ChartPart::Series && part.series ? MarksTipText(*part.series, part.index) : QString();
  // Mouse moves within the same mark end here, so the tip is not shown again for each of them. The
  // new text is remembered even while the widget is hidden.
  if (tip == MarksTip) return;
  MarksTip = tip;
  if (!isVisible()) return;
  if (tip.isEmpty())
    QToolTip::hideText();
  else
    QToolTip::showText(mapToGlobal(QPoint(x, y)), tip, this);
}

void TPseudoSection::PopupItemClick(int item) {
  PseudoSectionHost& host = Host ? *Host : DefaultPseudoHost();
  // Working copies of the current selection. The numbered commands leave them alone; the default
  // branch may change kind or channel, and the code after the switch acts only if a copy differs
  // from its field.
  int kind = DataIndex, channel = Channel, mode = CurveMode;
  switch (item) {
    case 0:
      if (host.HasSetupDialog()) host.ShowSetupDialog(*this);
      if (DataIndex < 0) {
        ApplyColorLimits(true);
        ComputeLevels();
        RenderImage();
      }
      break;
    case 1:
      SectionPrintPreview(*this);
      Repaint();
      break;
    case 2:
      LogScale = !LogScale;
      // A logarithm needs positive limits, so one limit at or below zero, say AutoMin = -3, turns
      // the scale back to linear whatever the click asked for.
      if (ColorMin <= 0.0 || UserMin <= 0.0 || AutoMin <= 0.0) LogScale = false;
      ComputeLevels();
      RenderImage();
      if (DataIndex >= 0 && LineProject) {
        host.Refill(*LineProject, *this);
        SyncModelSectionPalette();
      }
      break;
    case 3:
      SmoothMode = !SmoothMode;
      ResetImage();
      break;
    case 4:
      DrawGrid = !DrawGrid;
      GridPointSeries->SetActive(DrawGrid);
      GridPointSeries->Marks.Visible = DrawGrid;
      Repaint();
      break;
    case 5:
      ColorBarVisible = !ColorBarVisible;
      ResetImage();
      break;
    case 6:
      SaveXYZCommand();
      break;
    case 7:
      SavePictureCommand();
      break;
    default:
      // The range test comes before KindOfItem is indexed. The channel entry holds -1 there and so
      // falls through to the next condition.
      if (item >= FirstKindItem && item < static_cast<int>(KindOfItem.size()) && KindOfItem[item] >= 0) {
        kind = KindOfItem[item];
      } else if (item == ChannelItem && LineProject && LineProject->Profile.ReceiverAbscissas.size() >= 2) {
        const int count = static_cast<int>(LineProject->Profile.ReceiverAbscissas.size());
        // Asks until the answer is usable or the prompt is cancelled. With count 5, "3" gives
        // channel 2 and "2.6" rounds to the same, while "9" gives 8, which is above 4, and the
        // question returns.
        for (;;) {
          const std::optional<std::string> answer =
              CurrentPrompt().InputText("Choose new chn index", "Enter value from 1 to " + std::to_string(count),
                                        std::to_string(ShownChannel + 1));
          if (!answer) break;  // cancelled: the channel stays
          const double v = StrToFloatOrMissing(*answer, true, 0, 0);
          if (v == MissingValue) continue;
          const double c = std::nearbyint(v) - 1;
          // Compared as a double, before the cast, so that a huge number cannot overflow the int.
          if (c >= 0 && c <= count - 1) {
            channel = static_cast<int>(c);
            break;
          }
        }
      }
      break;
  }
  if (kind != DataIndex || channel != Channel || mode != CurveMode) {
    // The view has to be kept while the section still holds the old kind and channel; ApplyKind
    // replaces them. The user's colour limits are dropped in between because they belong to the
    // old data.
    if (LineProject) host.KeepView(*LineProject, *this);
    UserMax = UserMin = MissingValue;
    if (LineProject) host.ApplyKind(*LineProject, *this, kind, channel, mode);
    SyncModelSectionPalette();
  }
}

// --- exports ---

namespace {

// Steps of a table of count rows that may run without progress.
bool RowStep(ExportProgress* progress, int row, int count) {
  // Progress is consulted only on rows divisible by 1024; the others return true at once. A table
  // that starts at row 1 and is shorter than 1024 rows is therefore not interrupted in its loop,
  // and a stop shows up at the next SayIfStopped.
  return row % 1024 != 0 || ExportStep(progress, static_cast<size_t>(row), static_cast<size_t>(count));
}

// True when the export was stopped; then message says so.
bool SayIfStopped(ExportProgress* progress, const std::string& fileName, std::string* message) {
  // Without a progress object an export cannot be stopped, so the caller simply goes on.
  if (!progress || !progress->Stopped()) return false;
  if (message) *message = ExportStoppedText(fileName);
  return true;
}

bool WriteTogether(const std::vector<ExportFile>& files, std::string* message, ExportProgress* progress) {
  std::string said;
  const bool ok = WriteExportFiles(files, said, progress);
  // The caller's message is touched only on failure and may be null.
  if (!ok && message) *message = said;
  return ok;
}

}  // namespace

// Both texts are built in memory first and handed over for writing in one call, so a stop during
// the building leaves no file behind. Bound data (kind 0 or 1) gets a header and converted depths;
// anything else is written as raw coordinates without a header.
bool TPseudoSection::SaveXYZFile(const std::string& fileName, std::string* message, ExportProgress* progress) const {
  std::string text;
  const bool bound = DataIndex >= 0 && DataIndex < 2;
  const bool logKind = bound && DataKindScale[DataIndex] == 0;
  if (bound) text = logKind ? "X -Z -log(Z) P log(P)\r\n" : "X -Z -log(Z) P\r\n";
  // The table and its writing take most of the time, the boundary little.
  if (progress) progress->Part(0, 45);
  for (int i = 1; i < PointCount; ++i) {
    if (!RowStep(progress, i, PointCount)) {
      SayIfStopped(progress, fileName, message);
      return false;
    }
    const dVertex3d& v = Vertices[i];
    if (bound) {
      // For bound data Y is the decimal logarithm of the depth: Y = 2 is written as -100 in the -Z
      // column and as -2 in the next.
      text += FloatToStr23(v.X) + " " + FloatToStr23(-std::pow(10.0, v.Y)) + " " + FloatToStr23(-v.Y) + " " +
              FloatToStr23(v.Value);
      if (logKind) text += " " + FloatToStr23(std::log10(v.Value));
      text += "\r\n";
    } else {
      text += FloatToStr23(v.X) + "  " + FloatToStr23(v.Y) + " " + FloatToStr23(v.Value) + "\r\n";
    }
  }
  if (progress) progress->Part(45, 55);
  const std::string boundary = BoundaryBlnText(progress);
  if (SayIfStopped(progress, fileName, message)) return false;
  if (progress) progress->Part(55, 100);
  return WriteTogether({{fileName, text}, {WithExtension(fileName, ".bln"), boundary}}, message, progress);
}

// The returned text does not tell whether the work was stopped midway. Callers have to ask the
// progress object before they write it, as the save methods here do.
std::string TPseudoSection::BoundaryBlnText(ExportProgress* progress) const {
  return BoundaryLoopsText(Vertices, Triangles, TriangleCount, progress);
}

std::string TPseudoSection::BlankingBlnText(ExportProgress* progress) const {
  return BlankingPolygonText(Vertices, PointCount, Triangles, TriangleCount, VerticalFactor(), progress);
}

bool TPseudoSection::SaveBoundaryBln(const std::string& fileName, std::string* message,
                                     ExportProgress* progress) const {
  if (progress) progress->Part(0, 80);
  const std::string text = BoundaryBlnText(progress);
  if (SayIfStopped(progress, fileName, message)) return false;
  if (progress) progress->Part(80, 100);
  return WriteTogether({{fileName, text}}, message, progress);
}

bool TPseudoSection::SaveBlankingBln(const std::string& fileName, std::string* message,
                                     ExportProgress* progress) const {
  if (progress) progress->Part(0, 80);
  const std::string text = BlankingBlnText(progress);
  if (SayIfStopped(progress, fileName, message)) return false;
  if (progress) progress->Part(80, 100);
  return WriteTogether({{fileName, text}}, message, progress);
}

bool TPseudoSection::SaveLevelsLvl(const std::string& fileName, std::string* message) const {
  LevelSet set;
  set.NumLevels = static_cast<int>(Levels.size());
  set.Levels = Levels;
  set.FillColors = FillColors;
  set.IsoColors = IsoColors;
  set.LevelVisible = LevelVisible;
  // The leading :: is needed: inside the class the name alone would find this member and not the
  // free function that writes the set.
  return ::SaveLevelsLvl(fileName, set, message);
}

void TPseudoSection::SaveXYZCommand() {
  const SectionFileChoice c = SectionFileDialog(true, "Save XYZ file", {"Data XYZ files [*.dat] (*.dat)"});
  if (c.File.isEmpty()) return;
  std::string message;
  // The section of a long line takes a while: progress in the status bar,
  // Esc or Stop end it with neither file written.
  const std::string file = WithExtension(c.File.toStdString(), ".dat");
  ExportProgress progress(file);
  // A stopped export also returns false and fills the message, so the user sees the reason here in
  // that case too.
  if (!SaveXYZFile(file, &message, &progress)) CurrentPrompt().ShowMessage(message);
}

void TPseudoSection::SavePictureCommand() {
  // SVG stands in for the metafile.
  const SectionFileChoice c =
      SectionFileDialog(true, "Save picture", {"SVG files (*.svg)", "Bitmaps (*.bmp)", "Png files (*.png)"});
  if (c.File.isEmpty()) return;
  const std::string name = c.File.toStdString();
  bool ok = false;
  std::string file;
  // FilterIndex is the position in the filter list passed above, so the list and these branches
  // must keep the same order. Index 0, also the result for an unrecognised filter, saves SVG.
  if (c.FilterIndex == 1) {
    file = WithExtension(name, ".bmp");
    ok = SaveToBmp(QString::fromStdString(file), size());
  } else if (c.FilterIndex == 2) {
    file = WithExtension(name, ".png");
    ok = SaveToPng(QString::fromStdString(file), size());
  } else {
    file = WithExtension(name, ".svg");
    ok = SaveToSvg(QString::fromStdString(file), size());
  }
  if (!ok) CurrentPrompt().ShowMessage("Cannot write " + file);
}
