/*
 * Runs a map window in which survey lines are drawn, moved and removed over the stations of the
 * project. Handlers of the mouse, keys and buttons turn pixels into map coordinates and hand them
 * with *lines_ to the editing calls, and Redraw rebuilds the chart series from Points and Traces.
 * Drawing, SelectorMode, dragNode_ and the sweep state decide what a mouse event means; zoom and
 * panning are off while a gesture needs the mouse. ShowModal points lines_ at the caller's list
 * for its own duration, and outside it the commands work on scratch_.
 */
#include "maps/ui/survey_lines_window.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QSpinBox>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "chartkit/chart.h"
#include "chartkit/chart_settings_store.h"
#include "core/globals.h"
#include "core/number_text.h"
#include "core/prompt.h"
#include "core/project_image.h"
#include "core/settings.h"
#include "maps/line_projection.h"
#include "maps/ui/coordinates_dialog.h"
#include "maps/ui/map_backgrounds.h"
#include "maps/ui/rect_dialog.h"
#include "uikit/widget_text.h"

namespace {

// The caption of the channel window's limits: times, or in the frequency
// domain the periods (1 / f) its channels are kept as.
QString ChannelWindowCaption() { return TimeDomain ? "time,s:   Min" : "period 1/f,s:   Min"; }

constexpr ChartColor kLineBlue = ChartRgb(0, 0, 255);
constexpr ChartColor kLineRed = ChartRgb(255, 0, 0);

// A press of the right button on a tool button, reported without a click.
class RightPressFilter : public QObject {
 public:
  // The parent given here owns the filter, so callers create it with new and keep no pointer to
  // it.
  RightPressFilter(QObject* parent, std::function<void(QPoint)> onRight)
      : QObject(parent), onRight_(std::move(onRight)) {}
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::MouseButtonPress) {
      auto* me = static_cast<QMouseEvent*>(e);
      if (me->button() == Qt::RightButton) {
        onRight_(me->globalPosition().toPoint());
        // Returning true consumes the press, so the button neither sinks nor emits clicked; other
        // events go on to the base filter.
        return true;
      }
    }
    return QObject::eventFilter(o, e);
  }

 private:
  std::function<void(QPoint)> onRight_;
};


// The settings name of the map's axes and series.
const std::string kChartLookName = "lineselector";

}  // namespace

// Stretches the picture between the pixel positions of its two map corners, so it follows zoom and
// scrolling without being changed itself.
void MapBackground::Draw(QPainter& painter, Chart& chart) const {
  if (!Active || Picture.isNull()) return;
  const double px1 = chart.BottomAxis().ValueToPosition(X1), px2 = chart.BottomAxis().ValueToPosition(X2);
  const double py1 = chart.LeftAxis().ValueToPosition(Y1), py2 = chart.LeftAxis().ValueToPosition(Y2);
  // A corner the axes cannot place would give a rectangle without a usable size, so nothing is
  // drawn then.
  if (!std::isfinite(px1) || !std::isfinite(px2) || !std::isfinite(py1) || !std::isfinite(py2)) return;
  // The corners may come in either order: pixels 300 and 100 give a rectangle from 100 to 300.
  // This is also needed because map Y grows upward while pixel rows grow downward.
  const QRectF target(QPointF(std::min(px1, px2), std::min(py1, py2)), QPointF(std::max(px1, px2), std::max(py1, py2)));
  painter.save();
  // A picture larger than the visible map would otherwise paint over the axis labels and titles.
  painter.setClipRect(chart.PlotRect());
  painter.drawImage(target, Picture);
  painter.restore();
}

// Empty unless someone sets it, and ShowModal then runs the real dialog loop. A function set here
// replaces that loop and also keeps the coordinates table from opening.
std::function<bool(TFormsurv&)> TFormsurv::ModalRun;

// Moves the visible range by 3 % of its span for an arrow key and returns true if the key was
// used. With X from 0 to 1000, Right gives 30 to 1030. Other keys return false, so keyPressEvent
// can pass them on.
bool TFormsurv::ScrollMapKey(int Key) {
  double fx = 0, fy = 0;
  switch (Key) {
    case Qt::Key_Left: fx = -0.03; break;
    case Qt::Key_Right: fx = 0.03; break;
    case Qt::Key_Up: fy = 0.03; break;
    case Qt::Key_Down: fy = -0.03; break;
    default: return false;
  }
  // The mouse handlers clear AllowPanning while a line is drawn or a node is dragged, and the
  // arrows obey the same switch.
  if (!Chart1->AllowPanning) return false;
  const auto shift = [](ChartAxis& a, double f) {
    const double d = f * (a.Maximum - a.Minimum);
    // The direction the key does not concern has a factor of 0, and an axis without a span has
    // nothing to shift; both keep their limits untouched.
    if (d != 0) a.SetMinMax(a.Minimum + d, a.Maximum + d);
  };
  // Opposite axes get the same fraction, so the frame moves along with the axes the map is read
  // on.
  for (ChartAxis* a : {&Chart1->BottomAxis(), &Chart1->TopAxis()}) shift(*a, fx);
  for (ChartAxis* a : {&Chart1->LeftAxis(), &Chart1->RightAxis()}) shift(*a, fy);
  Chart1->Repaint();
  return true;
}

void TFormsurv::keyPressEvent(QKeyEvent* e) {
  // Return finishes the window as "Go" does (it has no push button for the
  // dialog's own default).
  const bool plain = (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
  // The keypad flag is masked out above because Enter on the numeric block carries it; with Ctrl,
  // Shift or Alt the key is not taken as "Go".
  if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && plain) {
    SpeedButton4->click();
    return;
  }
  // Keys no control took (the map's own come through its OnKey).
  if (ScrollMapKey(e->key())) return;
  QDialog::keyPressEvent(e);
}

TFormsurv::TFormsurv(QWidget* parent) : QDialog(parent) {
  setObjectName("Formsurv");
  setWindowTitle("Line settings");
  BuildUi();
  resize(900, 700);
}

TFormsurv::~TFormsurv() = default;

// Creates the controls and series first and connects the handlers after them, since the handlers
// use these pointers without a check.
void TFormsurv::BuildUi() {
  auto* layout = new QVBoxLayout(this);
  auto* bar = new QHBoxLayout;
  layout->addLayout(bar);

  SpeedButton8 = MakeToolButton(this, "Map", "Load map as background", "SpeedButton8");
  SpeedButton10 = MakeToolButton(this, "Aerial", "Load bing map.\r\nCoordinates should be in UTM.", "SpeedButton10");
  SpeedButton1 = MakeToolButton(this, "Add line", "Add new line. Use left mouse button to add line point\r\nand right button to close line.", "SpeedButton1");
  // The checked state only mirrors Drawing. A command that may start or end drawing has to set it
  // again afterwards, or the button shows the wrong mode.
  SpeedButton1->setCheckable(true);
  SpeedButton3 = MakeToolButton(this, "Select", "Activate point in selection rectangle", "SpeedButton3");
  SpinEdit2 = new QSpinBox(this);
  SpinEdit2->setObjectName("SpinEdit2");
  SpinEdit2->setToolTip("Active line index");
  SpinEdit2->setRange(1, 1);
  SpeedButton7 = MakeToolButton(this, "Remove", "Remove active line", "SpeedButton7");
  SpeedButton2 = MakeToolButton(this, "Remove all", "Remove all lines", "SpeedButton2");
  SpeedButton5 = MakeToolButton(this, "BL->XY", "Transform BL coordinates to rectangular XY", "SpeedButton5");
  SpeedButton9 = MakeToolButton(this, "Table", "Set coordinates in table", "SpeedButton9");
  SpeedButton6 = MakeToolButton(this, "1:1", "Change axises scale to 1:1 or best fitting", "SpeedButton6");
  SpeedButton6->setCheckable(true);
  SpeedButton6->setChecked(true);
  SpinEdit1 = new QSpinBox(this);
  SpinEdit1->setObjectName("SpinEdit1");
  SpinEdit1->setToolTip("Width of selection rectangle,% of line length");
  SpinEdit1->setRange(1, 1000);
  SpinEdit1->setValue(10);
  SpeedButton4 = MakeToolButton(this, "Go", "Goto Interpretation mode", "SpeedButton4");
  for (QWidget* w : std::initializer_list<QWidget*>{SpeedButton8, SpeedButton10, SpeedButton1, SpeedButton3,
                                                    SpinEdit2, SpeedButton7, SpeedButton2, SpeedButton5,
                                                    SpeedButton9, SpeedButton6, SpinEdit1})
    bar->addWidget(w);

  Panel1 = new QWidget(this);
  Panel1->setObjectName("Panel1");
  auto* timeRow = new QHBoxLayout(Panel1);
  timeRow->setContentsMargins(0, 0, 0, 0);
  auto* timeLabel = new QLabel(ChannelWindowCaption());
  timeLabel->setObjectName("TimeLabel");
  timeRow->addWidget(timeLabel);
  Edit1 = new QLineEdit(Panel1);
  Edit1->setObjectName("Edit1");
  Edit1->setToolTip("All times less of this value will be removed.");
  timeRow->addWidget(Edit1);
  timeRow->addWidget(new QLabel("Max"));
  Edit2 = new QLineEdit(Panel1);
  Edit2->setObjectName("Edit2");
  Edit2->setToolTip("All times greater of this value will be removed.");
  timeRow->addWidget(Edit2);
  // Room for a time such as 0.0000015 or 1.5E-0005 in full.
  for (QLineEdit* e : {Edit1, Edit2}) {
    const QMargins m = e->textMargins();
    e->setMinimumWidth(e->fontMetrics().horizontalAdvance("0.0000015") + m.left() + m.right() + 16);
  }
  bar->addWidget(Panel1);
  bar->addStretch(1);

  Chart1 = new Chart(this);
  Chart1->setObjectName("Chart1");
  Chart1->Legend.Visible = false;
  Chart1->Title.Visible = false;
  Chart1->AxisBehind = false;
  // Agrees with SpeedButton6 being checked at the start; its handler switches the same four sides
  // together.
  for (AxisSide s : {AxisSide::Left, AxisSide::Bottom, AxisSide::Top, AxisSide::Right})
    Chart1->Axis(s).EqualScale = true;
  // The map is read on its left and bottom axes; the other two only frame it.
  Chart1->TopAxis().Labels = false;
  Chart1->RightAxis().Labels = false;
  // The same distance unit as the plan map and the model files.
  const QString unit = UnitsKilometres ? "km" : "m";
  Chart1->BottomAxis().TitleCaption = "<font name=arial>X<font name=arial size=-2>" + unit;
  Chart1->LeftAxis().TitleCaption = "<font name=arial>Y<font name=arial size=-2>" + unit;
  layout->addWidget(Chart1, 1);

  Series1 = Chart1->AddSeries(SeriesKind::Point);
  Series1->Title = "Stations";
  Series1->ColorEachPoint = true;
  Series1->Pointer.Style = psCircle;
  Series1->Pointer.HorizSize = Series1->Pointer.VertSize = 4;
  Series2 = Chart1->AddSeries(SeriesKind::Line);
  Series2->Title = "Lines";
  Series2->ColorEachPoint = true;
  Series2->SeriesColor = kColorBlack;
  Series2->Pointer.Style = psRectangle;
  Series2->Pointer.HorizSize = Series2->Pointer.VertSize = 3;
  Series2->Pen.Width = 2;
  Series2->Marks.Visible = true;
  Series2->Marks.Style = kMarksLabel;
  // Nodes are found by NodeAt in the mouse handlers, so the line series needs no clicks of its
  // own; the click handler accepts stations alone.
  Series2->NotClickable = true;
  Series3 = Chart1->AddSeries(SeriesKind::Point);
  Series3->Title = "Projections";
  Series3->SeriesColor = ChartRgb(0, 160, 0);
  Series3->Pointer.Style = psSmallDot;
  Series3->NotClickable = true;
  Series4 = Chart1->AddSeries(SeriesKind::Line);
  Series4->Title = "Rubber band";
  Series4->SeriesColor = ChartRgb(128, 128, 128);
  Series4->Pointer.Visible = false;
  Series4->NotClickable = true;
  // The rubber band follows the mouse, so it must not stretch an automatically scaled axis.
  Series4->ExcludeFromAutoX = Series4->ExcludeFromAutoY = true;
  Series5 = Chart1->AddSeries(SeriesKind::Line);
  Series5->Title = "Corridor";
  Series5->SeriesColor = ChartRgb(0, 128, 255);
  Series5->Pointer.Visible = false;
  Series5->NotClickable = true;
  Series5->ExcludeFromAutoX = Series5->ExcludeFromAutoY = true;
  // The stations and the lines take their look from the series menu
  // (Shift + right click); the helpers of the editor have none.
  for (ChartSeries* s : {Series3, Series4, Series5}) s->NoMenu = true;

  StatusBar1 = new QStatusBar(this);
  StatusBar1->addWidget(new QLabel(StatusBar1), 1);
  StatusBar1->addWidget(new QLabel(StatusBar1), 1);
  // "Go" finishes the window: at the bottom right, where it stays in view
  // however small the screen (the tool row above may need scrolling).
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(StatusBar1, 1);
  bottom->addWidget(SpeedButton4);
  layout->addLayout(bottom);

  // Painted before the series, so stations and lines stay visible on top of the picture.
  Chart1->OnBeforeDrawSeries = [this](QPainter& p) { Background.Draw(p, *Chart1); };
  Chart1->OnMouseDown = [this](Qt::MouseButton b, Qt::KeyboardModifiers m, int x, int y) {
    MapMouseDown(b, m, x, y);
  };
  Chart1->OnMouseMove = [this](Qt::KeyboardModifiers m, int x, int y) { MapMouseMove(m, x, y); };
  Chart1->OnMouseUp = [this](Qt::MouseButton b, Qt::KeyboardModifiers, int x, int y) { MapMouseUp(b, x, y); };
  // Left click toggles a station, and Alt + right click without Shift edits its coordinates.
  // Clicks are ignored while drawing, when the mouse places nodes or sweeps.
  Chart1->OnClickSeries = [this](ChartSeries& s, int index, Qt::MouseButton b) {
    if (&s != Series1 || Drawing || index < 0 || index >= Series1->Count()) return;
    const double x = Series1->XValue(index), y = Series1->YValue(index);
    int station = -1;
    // The station is looked up by its coordinates, which Redraw copied from Points into the
    // series. Of two stations at the same place the first one is taken.
    for (size_t i = 0; i < Points.size() && station < 0; ++i)
      if (Points[i].X == x && Points[i].Y == y) station = static_cast<int>(i);
    if (station < 0) return;
    const Qt::KeyboardModifiers mods = QApplication::keyboardModifiers();
    if (b == Qt::LeftButton) {
      ToggleStation(*lines_, station);
    } else if (b == Qt::RightButton && (mods & Qt::AltModifier) && !(mods & Qt::ShiftModifier)) {
      EditStationPosition(station);
    }
  };
  Chart1->OnKey = [this](int key, Qt::KeyboardModifiers) { return ScrollMapKey(key); };
  Chart1->OnWheel = [this](int delta, Qt::KeyboardModifiers, int, int) {
    // The wheel sets the cursor radius only while drawing in one of the two cursor modes;
    // otherwise it is reported as not used.
    if (SelectorMode == 0 || !Drawing) return false;
    // One pixel per wheel event, kept within 5 to 150: at 150 a further turn up changes nothing.
    cursorRadius_ = std::clamp(cursorRadius_ + (delta < 0 ? -1 : 1), 5, 150);
    return true;
  };

  PopupMenu1 = new QMenu(this);
  PopupMenu1->addAction("Load map", this, [this] { LoadBackgroundCommand(); });
  PopupMenu1->addAction("Draw topography", this, [this] { DrawTopography(); });
  PopupMenu2 = new QMenu(this);
  PopupMenu2->addAction("Set line coordinates", this, [this] {
    if (!Drawing) return;
    Trectfrm dlg(this);
    dlg.CheckBox1->hide();
    dlg.exec();
    double l, t, r, b;
    dlg.Values(l, t, r, b);
    SetLineCoordinates(*lines_, l, t, r, b);
    // Setting the coordinates may change Drawing and the number of lines, so the button and the
    // spin box are brought in step again.
    SpeedButton1->setChecked(Drawing);
    UpdateSpinRange();
  });
  cursorToNear_ = PopupMenu2->addAction("Cursor to near point");
  cursorToNear_->setCheckable(true);
  PopupMenu2->addAction("Invert line ", this, [this] { InvertLine(*lines_); });
  PopupMenu2->addAction("Create lines auto", this, [this] {
    CreateLinesAuto(*lines_);
    SpeedButton1->setChecked(false);
    UpdateSpinRange();
    RescaleAxes();
  });
  PopupMenu2->addAction("Point to point");
  QMenu* selector = PopupMenu2->addMenu("Selector");
  const char* modes[] = {"Lines", "Cursor p2p", "Cursor se"};
  for (int m = 0; m < 3; ++m) {
    QAction* a = selector->addAction(modes[m], this, [this, m] {
      SelectorMode = m;
      // The two cursor modes collect stations by sweeping over them, so the membership of an
      // earlier sweep is reset on entering either; "Lines" leaves it alone.
      if (m > 0) ResetSweepMembership();
    });
    a->setCheckable(true);
  }
  // A click toggles a checkable action on its own, and the three are not grouped. The marks are
  // therefore set from SelectorMode whenever the submenu opens, which leaves one of them checked.
  connect(selector, &QMenu::aboutToShow, this, [this, selector] {
    for (int m = 0; m < 3; ++m) selector->actions()[m]->setChecked(SelectorMode == m);
  });

  connect(SpeedButton1, &QToolButton::clicked, this, [this] { ToggleAddLineCommand(); });
  SpeedButton1->installEventFilter(new RightPressFilter(this, [this](QPoint g) { PopupMenu2->popup(g); }));
  connect(SpeedButton8, &QToolButton::clicked, this,
          [this] { PopupMenu1->popup(SpeedButton8->mapToGlobal(SpeedButton8->rect().bottomLeft())); });
  // A right press hides the picture by its flag alone; the picture and its corners stay in
  // Background.
  SpeedButton8->installEventFilter(new RightPressFilter(this, [this](QPoint) {
    Background.Active = false;
    Chart1->Repaint();
  }));
  connect(SpeedButton10, &QToolButton::clicked, this, [this] { LoadMapImagery(); });
  SpeedButton10->installEventFilter(new RightPressFilter(this, [this](QPoint) {
    Background.Active = false;
    Chart1->Repaint();
  }));
  connect(SpeedButton3, &QToolButton::clicked, this, [this] {
    SelectInCorridor(*lines_, CorridorWidth());
  });
  connect(SpinEdit2, &QSpinBox::valueChanged, this, [this](int v) {
    // Reacts to the user's own input only: without the focus the change came from the program. The
    // box counts from 1 and the lines from 0, so 3 selects index 2.
    if (v <= 0 || !SpinEdit2->hasFocus()) return;
    SetActiveLine(*lines_, v - 1);
  });
  // The corridor depends on this percentage, so a redraw is enough to show the new width.
  connect(SpinEdit1, &QSpinBox::valueChanged, this, [this] { Redraw(); });
  connect(SpeedButton7, &QToolButton::clicked, this, [this] {
    RemoveLine(*lines_, SpinEdit2->value() - 1);
    SpeedButton1->setChecked(Drawing);
    UpdateSpinRange();
  });
  connect(SpeedButton2, &QToolButton::clicked, this, [this] {
    RemoveAllLines(*lines_);
    SpeedButton1->setChecked(Drawing);
    UpdateSpinRange();
  });
  connect(SpeedButton5, &QToolButton::clicked, this, [this] {
    // The second argument is true when no HasStationCharts callback is set or when it answers no.
    // A false result skips the updates below.
    if (!TransformToUtm(*lines_, !(HasStationCharts && HasStationCharts()))) return;
    SpeedButton1->setChecked(Drawing);
    UpdateSpinRange();
    RescaleAxes();
  });
  // New station coordinates invalidate the projections, so they are made again line by line. The
  // loop stops at the shorter of the two lists, because an index must exist in both.
  connect(SpeedButton9, &QToolButton::clicked, this, [this] {
    EditStationLocations(true);
    for (size_t i = 0; i < lines_->size() && i < Traces.size(); ++i) {
      SelectLinePoints(*lines_, static_cast<int>(i));
      ProjectStationsOnLine(static_cast<int>(i));
    }
    // The loop has passed through the other lines, so the one in the spin box is selected again at
    // the end. Value 3 gives index 2, and the value 0 of an empty list is raised to index 0.
    SelectLinePoints(*lines_, std::max(0, SpinEdit2->value() - 1));
    ProjectOnActiveLine();
    RescaleAxes();
  });
  connect(SpeedButton6, &QToolButton::clicked, this, [this](bool on) {
    for (AxisSide s : {AxisSide::Left, AxisSide::Bottom, AxisSide::Top, AxisSide::Right})
      Chart1->Axis(s).EqualScale = on;
    Chart1->Repaint();
  });
  connect(SpeedButton4, &QToolButton::clicked, this, [this] { FinishCommand(); });
  // Gives the handlers a valid list before ShowModal supplies the real one; lines_ must never be
  // null.
  lines_ = &scratch_;
}

// Keeps the pointer without taking ownership, so the store must live until the last SaveChartLook.
// Null is allowed and means the look is neither loaded nor saved.
void TFormsurv::SetSettingsStore(ChartSettingsStore* Store) {
  store_ = Store;
  if (!store_) return;
  Chart1->LoadAxesSettings(*store_, kChartLookName);
  Chart1->LoadAllSeriesStyles(*store_, kChartLookName);
}

void TFormsurv::SaveChartLook() {
  if (!store_) return;
  Chart1->SaveAxesSettings(*store_, kChartLookName);
  Chart1->SaveAllSeriesStyles(*store_, kChartLookName);
}

// Hiding the limits also leaves drawing mode, with the button released to match. Showing them
// again does not bring drawing back.
void TFormsurv::SetTimeWindowVisible(bool Visible) {
  Panel1->setVisible(Visible);
  if (!Visible) {
    Drawing = false;
    SpeedButton1->setChecked(false);
  }
}

// Shows the lines, runs the window and returns true if it was accepted. Commands work on the
// caller's list directly, so there is no copying back at the end.
bool TFormsurv::ShowModal(alinedata& Lines) {
  lines_ = &Lines;
  // The data loaded since the window was made may be of the other domain.
  if (auto* label = Panel1->findChild<QLabel*>("TimeLabel")) label->setText(ChannelWindowCaption());
  Edit1->setText(QString::fromStdString(TimeMinText));
  Edit2->setText(QString::fromStdString(TimeMaxText));
  UpdateSpinRange();
  SpeedButton1->setChecked(Drawing);
  ProjectOnActiveLine();
  // Comes after the projection because it ends in Redraw, which draws the projected points; the
  // map is thus complete before the loop starts.
  RescaleAxes();
  const bool ok = ModalRun ? ModalRun(*this) : exec() == QDialog::Accepted;
  SaveChartLook();
  // The two limits are taken over as text, whichever way the window was ended.
  TimeMinText = Edit1->text().toStdString();
  TimeMaxText = Edit2->text().toStdString();
  // The caller's list may be gone after the return, so the pointer must not keep referring to it.
  lines_ = &scratch_;
  return ok;
}

// Fits the spin box to the number of lines and the active one. With 3 lines, ActiveLine 1 shows 2
// and ActiveLine 5 shows 3. Without lines the box is disabled and its range is 0 to 1. Call it
// after a command that may add, remove or activate a line.
void TFormsurv::UpdateSpinRange() {
  // Without the block, changing the range or the value would run the handler that sets the active
  // line.
  QSignalBlocker block(SpinEdit2);
  const int n = static_cast<int>(Traces.size());
  SpinEdit2->setEnabled(n > 0);
  SpinEdit2->setRange(n > 0 ? 1 : 0, std::max(1, n));
  SpinEdit2->setValue(std::min(std::max(1, n), ActiveLine + 1));
}

// Fits the bottom and left axes to the stations and line nodes together. The limits start
// inverted, so the first usable point sets all four.
void TFormsurv::RescaleAxes() {
  double x0 = 1e300, x1 = -1e300, y0 = 1e300, y1 = -1e300;
  auto take = [&](double x, double y) {
    // One missing or infinite coordinate would blow up the range, so such a point is left out as a
    // whole.
    if (!std::isfinite(x) || !std::isfinite(y) || x == MissingValue || y == MissingValue) return;
    x0 = std::min(x0, x);
    x1 = std::max(x1, x);
    y0 = std::min(y0, y);
    y1 = std::max(y1, y);
  };
  for (const p3& p : Points) take(p.X, p.Y);
  for (const arofcomplexM& t : Traces)
    for (const Complex& c : t) take(c.Re, c.Im);
  // Still inverted means that no point was usable; a unit square then stands in, since the axes
  // need a real span.
  if (x0 > x1) {
    x0 = y0 = 0;
    x1 = y1 = 1;
  }
  // The larger extent sets one margin for both axes: 2000 by 400 gives 100 on each side. The floor
  // of 1.0 gives a single point a margin of 0.05, so its range does not collapse.
  const double pad = 0.05 * std::max({x1 - x0, y1 - y0, 1.0});
  Chart1->BottomAxis().SetMinMax(x0 - pad, x1 + pad);
  Chart1->LeftAxis().SetMinMax(y0 - pad, y1 + pad);
  // The limits must be set first, because the corridor drawn here is computed from the axis spans.
  Redraw();
}

// Passes the spans now visible along with the percentage, so the result can change when the map is
// zoomed.
double TFormsurv::CorridorWidth() const {
  const ChartAxis& b = Chart1->BottomAxis();
  const ChartAxis& l = Chart1->LeftAxis();
  return CorridorHalfWidth(SpinEdit1->value(), b.Maximum - b.Minimum, l.Maximum - l.Minimum);
}

// Rebuilds the series from Points, Traces and the active line. Series4 is left out because the
// mouse handlers fill and clear it themselves.
void TFormsurv::Redraw() {
  // The lock holds back repaints while points are added one by one. The previous value is restored
  // below instead of false, so a caller that had already locked keeps its lock.
  const bool locked = ChartRepaintLocked;
  ChartRepaintLocked = true;
  for (ChartSeries* s : {Series1, Series2, Series3, Series5}) s->Clear();
  const int active = ActiveIndex();
  for (const p3& p : Points)
    Series1->AddXY(p.X, p.Y, QString::fromStdString(p.Name), p.Selected ? kLineBlue : kColorWhite);
  // Projections are shown for the active line alone; stations that belong to another line or have
  // no projection are skipped.
  for (const p3& p : Points)
    if (p.Selected && p.ProjX != MissingValue && p.LineIndex == active) Series3->AddXY(p.ProjX, p.ProjY);
  // The nodes of all lines go into one series in order, so a series index counts across lines.
  // With lines of 3 and 4 nodes, index 4 is the second node of the second line. NodeAt returns
  // such an index and MoveNode receives it.
  for (size_t i = 0; i < Traces.size(); ++i) {
    std::string name = i < lines_->size() ? (*lines_)[i].Name : std::string();
    // A line without a name is labelled by its number, counted from 1 as in the spin box.
    if (name.empty()) name = std::to_string(i + 1);
    const ChartColor c = static_cast<int>(i) == active ? kLineRed : kColorBlack;
    for (size_t k = 0; k < Traces[i].size(); ++k) {
      const bool last = k + 1 == Traces[i].size();
      // The last node of a line breaks the line series before the next line.
      Series2->AddXY(Traces[i][k].Re, Traces[i][k].Im, QString::fromStdString(name + (last ? "*" : "")),
                     last ? kColorNone : c);
    }
  }
  // While a line is being drawn the corridor is left out.
  if (!Drawing) {
    for (const Complex& c : ActiveCorridor(CorridorWidth())) Series5->AddXY(c.Re, c.Im);
  }
  ChartRepaintLocked = locked;
  // The labels are told apart by their order of creation: 0 holds the coordinates, 1 this count.
  // value() gives null instead of failing if the label is absent.
  if (auto* l = StatusBar1->findChildren<QLabel*>().value(1))
    l->setText(QString("%1/%2 selected").arg(SelectedCount()).arg(Points.size()));
  Chart1->Repaint();
}

// The inverse of ValueToPosition on the bottom and left axes, so it holds for the current zoom
// only.
Complex TFormsurv::MapAt(int x, int y) const {
  return {Chart1->BottomAxis().CalcPosPoint(x), Chart1->LeftAxis().CalcPosPoint(y)};
}

// Compares distances in pixels, so "nearest" is what the eye sees even when X and Y have different
// scales. There is no distance limit; a tie goes to the earlier station, and -1 means that none
// could be placed.
int TFormsurv::NearestStation(int x, int y) const {
  int best = -1;
  double bestD = 1e300;
  for (size_t i = 0; i < Points.size(); ++i) {
    const double px = Chart1->BottomAxis().ValueToPosition(Points[i].X);
    const double py = Chart1->LeftAxis().ValueToPosition(Points[i].Y);
    const double d = std::hypot(px - x, py - y);
    if (d < bestD) {
      bestD = d;
      best = static_cast<int>(i);
    }
  }
  return best;
}

// Returns the indices in rising order; the radius is in screen pixels, so zooming out catches more
// stations with the same cursor.
std::vector<int> TFormsurv::StationsUnderCursor(int x, int y) const {
  std::vector<int> found;
  for (size_t i = 0; i < Points.size(); ++i) {
    const double px = Chart1->BottomAxis().ValueToPosition(Points[i].X);
    const double py = Chart1->LeftAxis().ValueToPosition(Points[i].Y);
    if (std::hypot(px - x, py - y) <= cursorRadius_) found.push_back(static_cast<int>(i));
  }
  return found;
}

// The first node within 5 pixels wins, not the closest one, so where two lines meet the node of
// the earlier line is picked.
int TFormsurv::NodeAt(int x, int y) const {
  for (int i = 0; i < Series2->Count(); ++i) {
    const double px = Chart1->BottomAxis().ValueToPosition(Series2->XValue(i));
    const double py = Chart1->LeftAxis().ValueToPosition(Series2->YValue(i));
    if (std::hypot(px - x, py - y) <= 5) return i;
  }
  return -1;
}

// Limits NearestStation to a hit: an offset of 3 and 4 pixels is a distance of 5 and still counts,
// anything farther gives -1.
int TFormsurv::StationAt(int x, int y) const {
  const int s = NearestStation(x, y);
  if (s < 0) return -1;
  const double px = Chart1->BottomAxis().ValueToPosition(Points[s].X);
  const double py = Chart1->LeftAxis().ValueToPosition(Points[s].Y);
  return std::hypot(px - x, py - y) <= 5 ? s : -1;
}

// Starts one of three gestures: dragging a node when not drawing, placing a node in "Lines" mode,
// or sweeping over stations in a cursor mode. MapMouseMove and MapMouseUp continue it from
// dragNode_ and the sweep state.
void TFormsurv::MapMouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Mods, int x, int y) {
  if ((Mods & Qt::ShiftModifier) && (Mods & Qt::ControlModifier)) return;
  // Shift + right click opens the chart's own axis and series menus.
  if (Button == Qt::RightButton && (Mods & Qt::ShiftModifier)) return;
  Chart1->AllowZoom = Chart1->AllowPanning = !Drawing;
  if (!Drawing) {
    // A line node under the left button is dragged instead of the map.
    dragNode_ = Button == Qt::LeftButton ? NodeAt(x, y) : -1;
    // Otherwise the chart would zoom or scroll with the same mouse movement that drags the node.
    if (dragNode_ >= 0) Chart1->AllowZoom = Chart1->AllowPanning = false;
    return;
  }
  if (SelectorMode == 0) {
    Complex at = MapAt(x, y);
    // With "Cursor to near point" checked the node takes the exact coordinates of a station,
    // however far away; without stations the mouse position stays.
    if (cursorToNear_->isChecked()) {
      const int s = NearestStation(x, y);
      if (s >= 0) at = {Points[s].X, Points[s].Y};
    }
    // Left and middle add a node. Right closes the line, passing its own position too, but only
    // once the line has a first node; before that a right press adds nothing.
    if (Button == Qt::LeftButton || Button == Qt::MiddleButton) {
      AddNode(*lines_, at, false);
    } else if (Button == Qt::RightButton && !Traces.empty() && !Traces.back().empty()) {
      AddNode(*lines_, at, true);
      Series4->Clear();
      SpeedButton1->setChecked(false);
      // The line is finished, so the zoom and panning switched off above are given back.
      Chart1->AllowZoom = Chart1->AllowPanning = true;
    }
    UpdateSpinRange();
    return;
  }
  if (SweepBegin(MapAt(x, y), StationsUnderCursor(x, y))) {
    // Start point for the distance test in MapMouseMove.
    sweepPixel_ = QPoint(x, y);
    Chart1->AllowZoom = Chart1->AllowPanning = false;
  }
}

void TFormsurv::MapMouseMove(Qt::KeyboardModifiers, int x, int y) {
  const Complex at = MapAt(x, y);
  if (auto* l = StatusBar1->findChildren<QLabel*>().value(0)) {
    const ChartAxis& b = Chart1->BottomAxis();
    const ChartAxis& le = Chart1->LeftAxis();
    l->setText("x: " + FixedText(b.DisplayValue(at.Re), 0) + ", y: " + FixedText(le.DisplayValue(at.Im), 0));
  }
  if (dragNode_ >= 0) {
    // During the drag only the drawn series changes; the stored line is updated by MoveNode on
    // release.
    Series2->SetXValue(dragNode_, at.Re);
    Series2->SetYValue(dragNode_, at.Im);
    Chart1->Repaint();
    return;
  }
  if (!Drawing) {
    // The tip of the point under the mouse: its x, y and label.
    QString tip;
    // Nodes are tried before stations, so a node lying on a station shows its own tip. Over
    // neither, the empty text removes the old tip.
    if (const int n = NodeAt(x, y); n >= 0) {
      tip = FixedText(Series2->XValue(n), 0) + " " + FixedText(Series2->YValue(n), 0) + " " + Series2->Label(n);
    } else if (const int s = StationAt(x, y); s >= 0) {
      tip = FixedText(Points[s].X, 0) + " " + FixedText(Points[s].Y, 0) + " " + QString::fromStdString(Points[s].Name);
    }
    Chart1->setToolTip(tip);
    return;
  }
  if (SelectorMode == 0) {
    const bool started = !Traces.empty() && !Traces.back().empty();
    Chart1->setToolTip(started ? "Add point to line or close line by right click"
                               : "Use mouse left click to add lines nodes. Use right click to close line");
    Series4->Clear();
    if (started) {
      // Two points make the rubber band, from the last placed node to the mouse.
      Series4->AddXY(Traces.back().back().Re, Traces.back().back().Im);
      Series4->AddXY(at.Re, at.Im);
    }
    Chart1->Repaint();
    return;
  }
  // Moves under 3 pixels are skipped to save redraws. sweepPixel_ changes only when a move is
  // handled, so slow motion adds up: with steps of one pixel in a straight line the third is
  // handled.
  if (Sweeping() && std::hypot(x - sweepPixel_.x(), y - sweepPixel_.y()) >= 3) {
    SweepMove(at, StationsUnderCursor(x, y));
    sweepPixel_ = QPoint(x, y);
    Redraw();
  }
}

// Ends a node drag or a sweep, whichever is running, and gives zoom and panning back to the chart.
void TFormsurv::MapMouseUp(Qt::MouseButton, int x, int y) {
  if (dragNode_ >= 0) {
    const int node = dragNode_;
    // Cleared before MoveNode runs, so nothing that follows still takes the drag as active; the
    // index is kept in a local for the call.
    dragNode_ = -1;
    Chart1->AllowZoom = Chart1->AllowPanning = true;
    MoveNode(*lines_, node, MapAt(x, y));
    return;
  }
  if (!Sweeping()) return;
  SweepEnd(*lines_, MapAt(x, y));
  Chart1->AllowZoom = Chart1->AllowPanning = true;
  UpdateSpinRange();
}

void TFormsurv::ToggleAddLineCommand() {
  ToggleAddLine(*lines_);
  SpeedButton1->setChecked(Drawing);
  // Kept opposite to Drawing, so the arrow keys and the mouse can move the map again as soon as
  // drawing is off.
  Chart1->AllowZoom = Chart1->AllowPanning = !Drawing;
  UpdateSpinRange();
}

// Closes the window only if Finish agrees. The controls are refreshed in both cases, since the
// window stays open after a refusal.
void TFormsurv::FinishCommand() {
  if (Finish(*lines_)) accept();
  UpdateSpinRange();
  Redraw();
}

void TFormsurv::ShowCoordinatesTable() {
  // Where no one can answer the editor, no one can answer its table either.
  if (ModalRun) return;
  EditCoordinatesTable(this, Points);
}

void TFormsurv::closeEvent(QCloseEvent* e) {
  if (!CanClose(*lines_)) {
    e->ignore();
    return;
  }
  QDialog::closeEvent(e);
}

// Escape gets here without a close event, so the same question is asked here; doing nothing keeps
// the window open.
void TFormsurv::reject() {
  if (CanClose(*lines_)) QDialog::reject();
}

void TFormsurv::LoadMapImagery() {
  LoadMapImageryInto(this, *Chart1, Background);
  Chart1->Repaint();
}

void TFormsurv::LoadBackgroundCommand() {
  const QString file = QFileDialog::getOpenFileName(this, "Load map", QString(), "Pictures (*.bmp *.emf *.sec *.dxf *.png)");
  if (file.isEmpty()) return;
  std::string error;
  // A failure without an error text is passed over silently; only a text given by the loader is
  // shown.
  if (!LoadBackgroundFile(this, *Chart1, Background, file, error) && !error.empty())
    QMessageBox::warning(this, "Load map", QString::fromStdString(error));
  Chart1->Repaint();
}

// Replaces the background by a picture made from the stations themselves, so no file is asked for.
void TFormsurv::DrawTopography() {
  DrawElevationPicture(Points, Background);
  Chart1->Repaint();
}

void TFormsurv::EditStationPosition(int Station) {
  // The index may come from outside the click handler, so it is checked before Points is accessed.
  if (Station < 0 || Station >= static_cast<int>(Points.size())) return;
  p3& p = Points[Station];
  const std::string offered = FloatToStrFixed(p.X, 2, true) + " " + FloatToStrFixed(p.Y, 2, true) + " " +
                              FloatToStrFixed(p.Z, 2, true);
  const std::optional<std::string> answer =
      CurrentPrompt().InputText("Line settings", "Set XYZ coordinates for " + p.Name, offered);
  // No answer means the prompt was cancelled, and the station stays as it is.
  if (!answer) return;
  const arofdoubleM v = StrToFloatArray(*answer, 0);
  if (v.size() < 3) return;  // fewer than three numbers leave the station as it was
  p.X = v[0];
  p.Y = v[1];
  p.Z = v[2];
  // The stored projection belongs to the old position and must be renewed before Redraw shows it.
  ProjectOnActiveLine();
  Redraw();
}
