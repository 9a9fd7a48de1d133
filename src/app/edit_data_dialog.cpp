/*
 * Runs a modal editor for one observed curve and writes the result back into the current station.
 * EditPlotCurve opens the dialog, LoadCurve copies the picked curve into a reference series and an
 * edited one, and the chart and the table both show the edited one. Point i is the same index in
 * both series and the same row of the table. Edits by mouse, keyboard, clipboard or smoothing
 * change only the edited series and its flag lists; DrawdataTotable then rebuilds the table from
 * them. WriteBack compares the two series and stores the differences, on "refresh" or after the
 * dialog was accepted, so both must stay aligned until then.
 */
#include "app/edit_data_dialog.h"

#include <QAction>
#include <QActionGroup>
#include <QRegularExpression>
#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QSplitter>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "chartkit/chart_text.h"
#include "charts/multi_curve_plot.h"
#include "charts/view_refresh.h"
#include "core/decay_denoising.h"
#include "core/globals.h"
#include "core/interpolation.h"
#include "core/missing_value.h"
#include "core/number_text.h"
#include "core/services.h"
#include "core/undo.h"
#include "uikit/widget_text.h"

namespace {

// Positions of the per-point lists of the edited series.
enum { kUpper, kLower, kKind, kReceiver, kChannel, kRemoved, kAnchor };


// Gives each run of points after a gap its own shade. A curve whose green starts at 60 continues
// with 160 after the first gap and with 255 after the second, since 260 is capped.
ChartColor RaiseGreen(ChartColor c, int by) {
  const QColor q = ToQColor(c);
  return ChartRgb(q.red(), std::min(255, q.green() + by), q.blue());
}

// Ctrl+V into the value column of the table.
class PasteFilter : public QObject {
 public:
  // The form is also the QObject parent, so it deletes the filter, and form_ is a plain back
  // pointer without ownership.
  explicit PasteFilter(Tedidfrm* f) : QObject(f), form_(f) {}
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() != QEvent::KeyPress) return QObject::eventFilter(o, e);
    auto* k = static_cast<QKeyEvent*>(e);
    // Column 3 holds the values. With the current cell in another column the key goes on to the
    // table as usual; here it is consumed, so the table does not handle it as well.
    if (k->matches(QKeySequence::Paste) && form_->StringGrid1->currentColumn() == 3) {
      form_->PasteColumn(QApplication::clipboard()->text());
      return true;
    }
    return QObject::eventFilter(o, e);
  }

 private:
  Tedidfrm* form_;
};

}  // namespace

Tedidfrm::Tedidfrm(po& project, QWidget* parent) : QDialog(parent), project_(project) { BuildUi(); }

// Creates the widgets and connects them once, from the constructor. No curve is loaded yet, so the
// handlers look up Series2 and its count when they run.
void Tedidfrm::BuildUi() {
  setWindowTitle("Edit data");
  resize(900, 520);
  ToolBar1 = new QToolBar(this);
  UndoButton = ToolBar1->addAction("UnDo");
  ShiftButton = ToolBar1->addAction("Shift");
  ShiftButton->setCheckable(true);
  SmoothButton = ToolBar1->addAction("smooth");
  RefreshButton = ToolBar1->addAction("refresh");
  ToolBar1->addSeparator();
  GotoButton = ToolBar1->addAction("Goto interpretation mode");
  ToolBar1->addSeparator();
  PreviousButton = ToolBar1->addAction("<");
  NextButton = ToolBar1->addAction(">");
  for (QAction* a : {UndoButton, ShiftButton, SmoothButton, RefreshButton, GotoButton}) a->setToolTip(a->text());
  SmoothMenu = new QMenu(this);
  Denoising1 = SmoothMenu->addAction("Denoising");
  Standardsmoothing1 = SmoothMenu->addAction("Standard smoothing");
  auto* group = new QActionGroup(this);
  // An action group is exclusive by default, so exactly one method stays checked once Denoising1
  // is set below. SmoothClick relies on this and tests only Standardsmoothing1.
  for (QAction* a : {Denoising1, Standardsmoothing1}) {
    a->setCheckable(true);
    group->addAction(a);
  }
  Denoising1->setChecked(true);
  // The right button on "smooth" opens its menu, the others run the method.
  if (QWidget* b = ToolBar1->widgetForAction(SmoothButton)) {
    b->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(b, &QWidget::customContextMenuRequested, this,
            [this, b](const QPoint& p) { SmoothMenu->popup(b->mapToGlobal(p)); });
  }
  connect(UndoButton, &QAction::triggered, this, [this] { UndoClick(); });
  connect(SmoothButton, &QAction::triggered, this, [this] { SmoothClick(); });
  connect(RefreshButton, &QAction::triggered, this, [this] { RefreshClick(); });
  // Accepting is what makes EditPlotCurve write the curve back; closing the dialog in another way
  // returns a different result and leaves the station as the last "refresh" left it.
  connect(GotoButton, &QAction::triggered, this, &QDialog::accept);
  connect(PreviousButton, &QAction::triggered, this, [this] { StepStation(-1); });
  connect(NextButton, &QAction::triggered, this, [this] { StepStation(1); });

  Chart1 = new Chart(this);
  Chart1->Legend.Visible = false;
  Chart1->Title.Visible = true;
  Chart1->TopAxis().Visible = Chart1->RightAxis().Visible = false;
  Chart1->AllowPanning = false;
  Series1 = Chart1->AddSeries(SeriesKind::Line);
  Series1->SeriesColor = ChartRgb(160, 160, 160);
  Series1->Pen.Color = kColorDefault;
  Series1->ColorEachPoint = true;
  Series1->NotClickable = true;
  Series2 = Chart1->AddSeries(SeriesKind::Line);
  // The lists are reached by position, so this order has to match the enum at the top: "ind1" is
  // list 2 (kKind), "removed" list 5 and "anchor" list 6.
  for (const char* name : {"StdError", "StdError", "ind1", "ind2", "ind3", "removed", "anchor"})
    Series2->AddValueList(name);
  Series2->ColorEachPoint = true;
  Series2->ClickableLine = false;
  Chart1->NearestPoint.Active = true;
  Chart1->NearestPoint.Series = Series2;
  Chart1->NearestPoint.Size = 6;
  // Removed points are crossed out, anchors framed in red.
  Chart1->OnAfterDraw = [this](QPainter& p) {
    if (brushShown_) {
      p.setPen(QPen(Qt::black, 1));
      p.setBrush(Qt::NoBrush);
      p.drawEllipse(brushAt_, BrushRadius, BrushRadius);
    }
    // The marks are computed from the axes at every paint, so they stay on their points when a
    // value or the axis range changes.
    for (int i = 0; i < Series2->Count(); ++i) {
      const QPoint at(Chart1->BottomAxis().CalcPosValue(Series2->XValue(i)),
                      Chart1->LeftAxis().CalcPosValue(Series2->YValue(i)));
      if (Removed(i)) {
        p.setPen(QPen(Qt::darkGray, 1));
        p.drawLine(at + QPoint(-4, -4), at + QPoint(4, 4));
        p.drawLine(at + QPoint(-4, 4), at + QPoint(4, -4));
      }
      if (Anchored(i)) {
        p.setPen(QPen(Qt::red, 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRect(at - QPoint(4, 4), QSize(8, 8)));
      }
    }
  };
  // Clears the drag that OnSeriesIndexClick arms, so dragging depends on the chart calling this
  // handler before that one. With Alt held the press belongs to the brush.
  Chart1->OnMouseDown = [this](Qt::MouseButton b, Qt::KeyboardModifiers m, int x, int y) {
    DragActive = false;
    DragValue = Chart1->LeftAxis().CalcPosPoint(y);
    if (m & Qt::AltModifier) BrushEdit(QPoint(x, y), b);
  };
  Chart1->OnSeriesIndexClick = [this](Chart&, ChartSeries& s, int i, Qt::MouseButton b, Qt::KeyboardModifiers m,
                                      int, int) {
    if (&s != Series2 || i < 0) return;
    PointClick(i, b, m);
    // A left press arms a drag only where values may be edited. Ctrl has two effects here:
    // PointClick has just toggled the anchor, and a following drag takes the sweep along.
    if (b == Qt::LeftButton && !(m & Qt::AltModifier) && TableEditable) {
      DragActive = true;
      DragIndex = i;
      // Starts from the point's own value instead of the cursor's, so that a press a few pixels
      // beside the point does not add that offset to the sweep's first step.
      DragValue = Series2->YValue(i);
      ShiftDrag = ShiftButton->isChecked() || (m & Qt::ControlModifier);
    }
  };
  Chart1->OnMouseMove = [this](Qt::KeyboardModifiers mods, int x, int y) {
    // The brush circle follows the mouse while Alt is held.
    const bool brush = mods & Qt::AltModifier;
    if (brush || brushShown_) {
      brushShown_ = brush;
      brushAt_ = QPoint(x, y);
      Chart1->update();
    }
    const double t = Chart1->BottomAxis().CalcPosPoint(x), v = Chart1->LeftAxis().CalcPosPoint(y);
    CurrentMainWindow().SetStatusText(1, FloatToStrFixed(t, 1, true) + ", " + FloatToStrFixed(v, 1, true));
    // The real button state is asked as well, because a release the chart did not receive would
    // leave DragActive set and the point would keep following the mouse.
    if (DragActive && QApplication::mouseButtons() & Qt::LeftButton) DragPoint(DragIndex, v, ShiftDrag);
  };
  Chart1->OnMouseUp = [this](Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
    // DragPoint repaints only the chart; the table catches up once, here, when the drag ends.
    if (DragActive) DrawdataTotable();
    DragActive = false;
  };
  Chart1->OnWheel = [this](int delta, Qt::KeyboardModifiers m, int, int) {
    if (!(m & Qt::AltModifier)) return false;
    // The radius is in screen pixels, changes by one per wheel event and stays between 4 and 100.
    BrushRadius = delta > 0 ? std::min(100, BrushRadius + 1) : std::max(4, BrushRadius - 1);
    return true;
  };

  StringGrid1 = new QTableWidget(this);
  StringGrid1->setColumnCount(4);
  StringGrid1->setHorizontalHeaderLabels({"N", QText(TimeAxisLabel), "sweep", "value"});
  StringGrid1->verticalHeader()->setVisible(false);
  StringGrid1->installEventFilter(new PasteFilter(this));
  // The chart's marker shows the point of the row being looked at.
  connect(StringGrid1, &QTableWidget::currentCellChanged, this,
          [this](int row, int, int, int) { Chart1->ShowNearestPoint(Series2, row); });
  connect(StringGrid1, &QTableWidget::cellClicked, this, [this](int row, int col) {
    if (col == 0) ToggleRemovalRow(row);
  });
  connect(StringGrid1, &QTableWidget::cellChanged, this, [this](int row, int col) {
    // DrawdataTotable fills cells through the same signal, and filling_ keeps those changes from
    // being read as typing. When a typed text is refused, refilling the table puts the old value
    // back into the cell.
    if (col != 3 || filling_) return;
    if (!SetValueText(row, StringGrid1->item(row, col)->text())) DrawdataTotable();
  });

  auto* split = new QSplitter(Qt::Horizontal, this);
  split->addWidget(Chart1);
  split->addWidget(StringGrid1);
  split->setStretchFactor(0, 3);
  split->setStretchFactor(1, 1);
  auto* all = new QVBoxLayout(this);
  all->setContentsMargins(2, 2, 2, 2);
  all->addWidget(ToolBar1);
  all->addWidget(split, 1);
}

// The lists store doubles, so the integer indices are cast back. None of these accessors checks i;
// callers keep it below Series2->Count(). The setters change only the flag, and the table shows it
// after the next DrawdataTotable.
int Tedidfrm::Kind0(int i) const { return static_cast<int>(Series2->ListValue(kKind, i)); }
int Tedidfrm::ReceiverOf(int i) const { return static_cast<int>(Series2->ListValue(kReceiver, i)); }
int Tedidfrm::ChannelOf(int i) const { return static_cast<int>(Series2->ListValue(kChannel, i)); }
bool Tedidfrm::Removed(int i) const { return Series2->ListValue(kRemoved, i) != 0.0; }
bool Tedidfrm::Anchored(int i) const { return Series2->ListValue(kAnchor, i) != 0.0; }
void Tedidfrm::SetRemoved(int i, bool on) { Series2->ValueList(kRemoved)[i] = on ? 1.0 : 0.0; }
void Tedidfrm::SetAnchored(int i, bool on) { Series2->ValueList(kAnchor)[i] = on ? 1.0 : 0.0; }

// Replaces both series with the given curve and takes over the plot's axes, title and style. The
// source series must have at least five value lists. The table, Opener and TableEditable are not
// touched, so callers set these themselves and call DrawdataTotable afterwards.
void Tedidfrm::LoadCurve(TMultiCurvePlot& Plot, ChartSeries& Series) {
  const bool right = Series.VertAxis == AxisSide::Right;
  CopyAxisSettings(right ? Plot.RightAxis() : Plot.LeftAxis(), Chart1->LeftAxis());
  CopyAxisSettings(Plot.BottomAxis(), Chart1->BottomAxis());
  // Overrides what was copied from the plot: the editor's two axes are always shown on their
  // normal side and scale themselves to this one curve.
  for (ChartAxis* a : {&Chart1->LeftAxis(), &Chart1->BottomAxis()}) {
    a->Visible = true;
    a->OtherSide = false;
    a->Automatic = a->AutomaticMinimum = a->AutomaticMaximum = true;
    a->UseSavedRange = false;
    a->TitleCorner = true;
  }
  Chart1->LeftAxis().TitlePosition = 1;
  Chart1->BottomAxis().TitlePosition = 4;
  Series1->VertAxis = Series2->VertAxis = AxisSide::Left;
  Series1->HorizAxis = Series2->HorizAxis = AxisSide::Bottom;
  Series2->Clear();
  CopySeriesStyle(&Series, Series2);
  Series2->ErrorGates = true;
  // Set again after CopySeriesStyle, so that a curve from the plot's right axis still ends up on
  // the editor's left one, whatever the style copy includes.
  Series2->VertAxis = AxisSide::Left;
  Series2->HorizAxis = AxisSide::Bottom;
  Series2->Pointer.HorizSize = Series.Pointer.HorizSize + 1;
  Series2->Pointer.VertSize = Series.Pointer.VertSize + 1;
  Series2->Pen.Width = Series.Pen.Width + 1;
  Series1->Clear();
  Chart1->Title.Text = Plot.Title.Text;
  ChartColor running = Series.SeriesColor;
  for (int i = 0; i < Series.Count(); ++i) {
    // A point without colour closes a run. It keeps that colour in both series, where
    // StandardSmoothing uses it to find the end of a run, and the points after it get the next
    // shade.
    const bool gap = Series.ValueColor(i) == kColorNone;
    const int a = Series2->AddXY(Series.XValue(i), Series.YValue(i), QString(), gap ? kColorNone : running);
    Series1->AddXY(Series.XValue(i), Series.YValue(i), QString(), gap ? kColorNone : kColorDefault);
    if (gap) running = RaiseGreen(running, 100);
    // Lists 0 to 4 come from the source curve; the removal and anchor flags start at zero, so a
    // newly loaded curve has neither.
    const double values[7] = {Series.ListValue(0, i), Series.ListValue(1, i), Series.ListValue(2, i),
                              Series.ListValue(3, i), Series.ListValue(4, i), 0.0, 0.0};
    for (int l = 0; l < 7; ++l) {
      // Makes sure that index a exists before it is written; this relies on AddXY having appended
      // the point at the end.
      Series2->ValueList(l).resize(a + 1);
      Series2->ValueList(l)[a] = values[l];
    }
  }
  Kind = Series2->Count() > 0 ? Kind0(0) : 1;
  // Remembers the axis and position of the curve in the plot, which StepStation needs to find its
  // counterpart at another station. Both stay -1 when the series is not among the observed ones,
  // and stepping then does nothing.
  pickedAxis_ = pickedPosition_ = -1;
  for (int k = 0; k < 2; ++k)
    for (size_t p = 0; p < Plot.ObservedSeries[k].size(); ++p)
      if (Plot.ObservedSeries[k][p] == &Series) {
        pickedAxis_ = k;
        pickedPosition_ = static_cast<int>(p);
      }
  Chart1->Repaint();
}

void Tedidfrm::DrawdataTotable() {
  // Held until all cells are set; otherwise each setItem in the value column would come back
  // through cellChanged as an edit.
  filling_ = true;
  const ProfileData& prof = project_.Profile;
  const int n = Series2->Count();
  StringGrid1->setRowCount(n);
  StringGrid1->setHorizontalHeaderLabels({"N", Chart1->BottomAxis().TitleCaption, "sweep",
                                          Chart1->LeftAxis().TitleCaption});
  StringGrid1->setColumnHidden(2, !prof.HasCurrents);
  for (int i = 0; i < n; ++i) {
    const int c = ChannelOf(i);
    // The time comes from the profile by channel number, not from the chart's X value, and shows
    // as zero when the channel has no entry.
    const double t = c >= 0 && c < static_cast<int>(prof.Times.size()) ? prof.Times[c] : 0.0;
    const QString texts[4] = {
        QString::number(i + 1), QText(FloatToStrFixed(t, 2, true)),
        prof.HasCurrents && c >= 0 && c < static_cast<int>(prof.Currents.size())
            ? QText(FloatToStrFixed(prof.Currents[c], 0, false))
            : QString(),
        QText(FloatToStrFixed(Series2->YValue(i), 2, true))};
    for (int col = 0; col < 4; ++col) {
      auto* item = new QTableWidgetItem(texts[col]);
      item->setTextAlignment(Qt::AlignCenter);
      Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
      if (col == 3 && TableEditable) f |= Qt::ItemIsEditable;
      item->setFlags(f);
      if (Removed(i)) item->setBackground(QColor(192, 192, 192));
      item->setForeground(Anchored(i) ? QColor(0, 0, 255) : QColor(0, 0, 0));
      StringGrid1->setItem(i, col, item);
    }
  }
  filling_ = false;
  Chart1->Repaint();
}

// Returns false without changing the curve when editing is off, the row is out of range or the
// text gives no value. On success the cell keeps the text as typed, since only the chart is
// repainted.
bool Tedidfrm::SetValueText(int Row, const QString& Text) {
  if (!TableEditable || Row < 0 || Row >= Series2->Count()) return false;
  const double v = StrToFloatOrMissing(Text.toStdString(), true, 1e-10, 1e10);
  if (v == MissingValue) return false;
  Series2->SetYValue(Row, v);
  Chart1->Repaint();
  return true;
}

void Tedidfrm::PasteColumn(const QString& Text) {
  const QStringList lines = Text.split(QRegularExpression("\r?\n"));
  // Without a current row (-1) the paste starts at the top. Line k goes to row start + k, and
  // lines beyond the last point are dropped.
  const int start = std::max(0, StringGrid1->currentRow());
  for (int k = 0; k < lines.size() && start + k < Series2->Count(); ++k) {
    // A copied column usually ends with a line break, which leaves an empty last piece. Pasting
    // "5\n6\n" at row 2 gives "5", "6" and ""; rows 2 and 3 are set, and this break keeps row 4
    // from being treated as a cell without a number.
    if (k == lines.size() - 1 && lines[k].isEmpty()) break;
    const int i = start + k;
    const double v = StrToFloatOrMissing(lines[k].trimmed().toStdString(), false, 0, 0);
    // A cell that is no number leaves no value: the point goes on write-back.
    if (v == MissingValue)
      SetRemoved(i, true);
    else
      Series2->SetYValue(i, v);
  }
  DrawdataTotable();
}

void Tedidfrm::ToggleRemovalRow(int Row) {
  if (Row < 0 || Row >= Series2->Count()) return;
  SetRemoved(Row, !Removed(Row));
  DrawdataTotable();
}

// Goes back to the reference in one step instead of undoing single edits: every value is taken
// from Series1 and every removal mark cleared, while anchors stay.
void Tedidfrm::UndoClick() {
  for (int i = 0; i < Series2->Count() && i < Series1->Count(); ++i) {
    Series2->SetYValue(i, Series1->YValue(i));
    SetRemoved(i, false);
  }
  DrawdataTotable();
}

bool Tedidfrm::SmoothClick() {
  if (Standardsmoothing1->isChecked()) {
    StandardSmoothing();
    return true;
  }
  return Denoise();
}

// Fits each sweep on its own, so that a jump between two currents is not smoothed over. Removed
// points are left out of the fit and keep their values.
bool Tedidfrm::Denoise() {
  const ProfileData& prof = project_.Profile;
  const int n = Series2->Count();
  // Sweep segments: runs of points whose channels carry one current.
  const bool bySweep = prof.Currents.size() == prof.Times.size() && !prof.Currents.empty();
  auto current = [&](int i) {
    const int c = ChannelOf(i);
    return c >= 0 && c < static_cast<int>(prof.Currents.size()) ? prof.Currents[c] : 0.0;
  };
  int start = 0;
  while (start < n) {
    int end = start + 1;
    while (end < n && (!bySweep || current(end) == current(start))) ++end;
    arofcomplexM pairs;
    arofdoubleM weights;
    std::vector<int> kept;
    for (int i = start; i < end; ++i) {
      if (Removed(i)) continue;
      const int c = ChannelOf(i);
      // Falls back to the chart's X value when the channel has no time in the profile.
      const double t = c >= 0 && c < static_cast<int>(prof.Times.size()) ? prof.Times[c] : Series2->XValue(i);
      pairs.push_back({t, Series2->YValue(i)});
      // An anchored point enters the fit with a hundred times the weight of an ordinary one.
      weights.push_back(Anchored(i) ? 100.0 : 1.0);
      kept.push_back(i);
    }
    // Counted after removals: a sweep of five points with three removed has two left and ends the
    // run with false.
    if (pairs.size() < 3) return false;
    const arofcomplexM fitted = DenoiseCurve(pairs, true, &weights);
    // The fit returns one pair per kept point in the same order, with the value in Im as it was
    // passed in; kept[k] leads back to the index in the series.
    for (size_t k = 0; k < kept.size(); ++k) Series2->SetYValue(kept[k], fitted[k].Im);
    start = end;
  }
  DrawdataTotable();
  return true;
}

// Applies a three-point weighted mean to each run of points. On a logarithmic axis it averages the
// transformed values, so that large values do not dominate their small neighbours.
void Tedidfrm::StandardSmoothing() {
  const int n = Series2->Count();
  const bool logAxis = Chart1->LeftAxis().Logarithmic();
  double smallest = 0.0, largest = 0.0;
  for (int i = 0; i < n; ++i) {
    const double v = Series2->YValue(i);
    if (Removed(i) || !(v > 0)) continue;
    smallest = smallest == 0.0 ? v : std::min(smallest, v);
    largest = std::max(largest, v);
  }
  // The scale handed to SignedLog is the smallest positive value, but at least 1e-5 of the
  // largest. Values from 0.5 to 200 give 0.5, because 0.002 is smaller; values from 1e-9 to 1e-2
  // give 1e-7. The inverse must get the same b, or the values would not come back on their scale.
  const double b = largest > 0 ? std::max(smallest, 1e-5 * largest) : 1e30;
  std::vector<int> run;
  auto flush = [&] {
    const int m = static_cast<int>(run.size());
    // Shorter runs stay as they are.
    if (m >= 3) {
      arofdoubleM y(m), out(m);
      for (int j = 0; j < m; ++j) {
        const double v = Series2->YValue(run[j]);
        y[j] = logAxis ? SignedLog(v, b) : v;
      }
      // The weights of each formula add up to one, so a constant run is unchanged. On a linear
      // axis 10, 20, 10 becomes 11.67, 16, 11.67. The results go to a separate array because each
      // mean needs its neighbours unsmoothed.
      out[0] = (5 * y[0] + y[1]) / 6;
      out[m - 1] = (y[m - 2] + 5 * y[m - 1]) / 6;
      for (int j = 1; j + 1 < m; ++j) out[j] = (y[j - 1] + 3 * y[j] + y[j + 1]) / 5;
      for (int j = 0; j < m; ++j) Series2->SetYValue(run[j], logAxis ? SignedLogInverse(out[j], b) : out[j]);
    }
    run.clear();
  };
  for (int i = 0; i < n; ++i) {
    if (!Removed(i)) {
      run.push_back(i);
      if (Series2->ValueColor(i) == kColorNone) flush();
    }
    // Closes the last run even when the final point is removed. If the run was just flushed it is
    // empty, and the second call does nothing.
    if (i == n - 1) flush();
  }
  DrawdataTotable();
}

// Stores the curve in the station that is current at the call, so Series2 has to hold a curve of
// that station. PickedKind decides only how far a removal spreads; each value goes to the kind,
// receiver and channel recorded with its point.
void Tedidfrm::WriteBack(int PickedKind) {
  auto& stations = project_.Profile.Stations;
  const int s = project_.CurrentStation;
  if (s < 0 || s >= static_cast<int>(stations.size())) return;
  StationData& st = stations[s];
  // Yields null for a kind, receiver or channel outside the set, so points without a matching cell
  // are skipped and the data and calculated sets may differ in size.
  auto cell = [](CurveSet& set, int k, int r, int c) -> double* {
    if (k < 0 || k > 1 || r < 0 || r >= static_cast<int>(set[k].size()) || c < 0 ||
        c >= static_cast<int>(set[k][r].size()))
      return nullptr;
    return &set[k][r][c];
  };
  const int pk = std::clamp(PickedKind, 0, 1);
  for (int i = 0; i < Series2->Count(); ++i) {
    const int k = Kind0(i), r = ReceiverOf(i), c = ChannelOf(i);
    double* d = cell(st.Data, k, r, c);
    if (!d) continue;
    if (!Removed(i)) {
      // Only values the user changed are written: a curve drawn in another
      // form than it is stored (conductivity-meter values) stays as stored.
      if (i >= Series1->Count() || Series2->YValue(i) != Series1->YValue(i)) *d = Series2->YValue(i);
      continue;
    }
    *d = MissingValue;
    for (int j = 0; j < 2; ++j) {
      // Two measured kinds are independent, so removing a point of one leaves the other alone. If
      // only kind 1 is measured and is the one edited, kind 0 of the same channel is cleared in
      // data and calculation, as it would otherwise outlive its source.
      if (DataKindMeasured[j] && DataKindMeasured[pk]) continue;
      if (double* x = cell(st.Data, j, r, c)) *x = MissingValue;
      if (double* x = cell(st.Calc, j, r, c)) *x = MissingValue;
    }
  }
}

// Saves without closing the dialog. WriteBack has to come before the loop that moves the
// reference: it stores only values that differ from Series1, and after that loop there are none.
void Tedidfrm::RefreshClick() {
  if (!Opener) return;
  WriteBack(Opener->PickedKind);
  if (Opener->OnDataEdited) Opener->OnDataEdited(*Opener);
  RedrawAllDataWindows(project_, -1, false);
  ShowStation(project_, project_.CurrentStation, true);
  // The written curve is the new reference of "UnDo".
  for (int i = 0; i < Series1->Count() && i < Series2->Count(); ++i) Series1->SetYValue(i, Series2->YValue(i));
}

// Loads the curve at the same axis and position from the neighbouring station. LoadCurve replaces
// both series, so edits that were not written with "refresh" are dropped.
void Tedidfrm::StepStation(int Delta) {
  if (pickedAxis_ < 0 || pickedPosition_ < 0) return;
  ShowStation(project_, project_.CurrentStation + Delta, false);
  const int a = std::clamp(project_.ActiveCurvePlot, 0, 2);
  TMultiCurvePlot* plot = project_.CurvePlots[a];
  if (!plot || pickedPosition_ >= static_cast<int>(plot->ObservedSeries[pickedAxis_].size())) return;
  // Looked up only after ShowStation, so that the series is the one plotted for the new station.
  // UndoPush follows for the same reason: it records the project before this station is edited.
  ChartSeries* s = plot->ObservedSeries[pickedAxis_][pickedPosition_];
  plot->Picked = s;
  UndoPush(project_);
  Opener = plot;
  LoadCurve(*plot, *s);
  DrawdataTotable();
}

// Works on distances in pixels, so the circle on screen is exactly what is hit. A point 6 pixels
// across and 8 down lies 10 away and still counts at radius 10. The left button removes, the right
// one restores, others change nothing.
void Tedidfrm::BrushEdit(QPoint At, Qt::MouseButton Button) {
  for (int i = 0; i < Series2->Count(); ++i) {
    const double dx = Chart1->BottomAxis().CalcPosValue(Series2->XValue(i)) - At.x();
    const double dy = Chart1->LeftAxis().CalcPosValue(Series2->YValue(i)) - At.y();
    if (std::hypot(dx, dy) > BrushRadius) continue;
    if (Button == Qt::LeftButton) SetRemoved(i, true);
    if (Button == Qt::RightButton) SetRemoved(i, false);
  }
  DrawdataTotable();
}

void Tedidfrm::PointClick(int Index, Qt::MouseButton Button, Qt::KeyboardModifiers Mods) {
  // With Alt held, the same press has already been handled by BrushEdit.
  if (Index < 0 || Index >= Series2->Count() || (Mods & Qt::AltModifier)) return;
  // Selecting the cell also moves the chart's marker, through currentCellChanged.
  if (Button == Qt::LeftButton) StringGrid1->setCurrentCell(Index, 3);
  // Ctrl is tested first, so Ctrl with the right button toggles the anchor and does not remove the
  // point.
  if (Mods & Qt::ControlModifier) {
    SetAnchored(Index, !Anchored(Index));
    DrawdataTotable();
  } else if (Button == Qt::RightButton) {
    SetRemoved(Index, !Removed(Index));
    DrawdataTotable();
  }
}

// Called for every mouse move of a drag. Value is the new absolute position, while DragValue is
// the position after the previous move, so the sweep is shifted step by step.
void Tedidfrm::DragPoint(int Index, double Value, bool WithSweep) {
  if (Index < 0 || Index >= Series2->Count()) return;
  const bool logAxis = Chart1->LeftAxis().Logarithmic();
  if (logAxis && !(Value > 0)) return;
  const ProfileData& prof = project_.Profile;
  // If the kind does not allow it, or the last position has no logarithm, only the dragged point
  // moves.
  if (WithSweep && DataKindEditable[std::clamp(Kind0(0), 0, 1)] && (!logAxis || DragValue > 0)) {
    // On a logarithmic axis the sweep is scaled by a common factor: dragging from 10 to 20 turns a
    // 5 into 10. On a linear axis it is shifted: from 10 to 12, a 5 becomes 7.
    const double delta = logAxis ? std::log(Value) - std::log(DragValue) : Value - DragValue;
    auto current = [&](int i) {
      const int c = ChannelOf(i);
      return c >= 0 && c < static_cast<int>(prof.Currents.size()) ? prof.Currents[c] : 0.0;
    };
    for (int i = 0; i < Series2->Count(); ++i) {
      // Without currents in the profile the whole curve counts as one sweep.
      if (i == Index || (prof.HasCurrents && current(i) != current(Index))) continue;
      const double v = Series2->YValue(i);
      if (logAxis && !(v > 0)) continue;
      Series2->SetYValue(i, logAxis ? std::exp(std::log(v) + delta) : v + delta);
    }
  }
  Series2->SetYValue(Index, Value);
  // The next move measures its step from here; without this the whole distance since the press
  // would be added to the sweep again at every move.
  DragValue = Value;
  Chart1->Repaint();
}

// Does nothing when no curve is picked or it is empty. Otherwise it loads the curve, runs the
// dialog and, only if that was accepted, writes back and redraws.
void EditPlotCurve(TMultiCurvePlot& Plot, const std::function<int(Tedidfrm&)>& Exec) {
  po& P = Plot.Proj();
  ChartSeries* s = Plot.Picked;
  if (!s || s->Count() == 0) return;
  int kind = static_cast<int>(s->ListValue(2, 0));
  if (TimeDomain && kind == 0) {
    // The apparent resistivity is edited through the signal it comes from.
    kind = 1;
    if (Plot.PickedReceiver < 0 || Plot.PickedReceiver >= static_cast<int>(Plot.ObservedSeries[1].size())) return;
    s = Plot.ObservedSeries[1][Plot.PickedReceiver];
    Plot.Picked = s;
  }
  Tedidfrm dialog(P, &Plot);
  dialog.LoadCurve(Plot, *s);
  // Typing and dragging are allowed only for kinds that are measured.
  dialog.TableEditable = kind >= 0 && kind <= 1 && DataKindMeasured[kind];
  dialog.DrawdataTotable();
  // Pushed before the dialog runs, because "refresh" can already change the station while it is
  // open.
  UndoPush(P);
  dialog.Opener = &Plot;
  const int result = Exec ? Exec(dialog) : dialog.exec();
  if (result != QDialog::Accepted) return;
  dialog.WriteBack(kind);
  // Stepping to another station may have changed the opener, so the plot to notify and the station
  // to show are taken from the dialog, not from the plot it started with.
  TMultiCurvePlot* opener = dialog.Opener ? dialog.Opener : &Plot;
  if (opener->OnDataEdited) opener->OnDataEdited(*opener);
  RedrawAllDataWindows(P, -1, false);
  ShowStation(P, opener->Station, true);
}
