#include "fence/ui/sect3d_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QCursor>
#include <QEventLoop>
#include <QFileDialog>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "chartkit/axis_editor.h"
#include "chartkit/chart.h"
#include "chartkit/tagged_text.h"
#include "contouring/ui/contouring_runner.h"
#include "core/atomic_file.h"
#include "core/export_progress.h"
#include "core/file_types.h"
#include "core/number_text.h"
#include "core/project_image.h"
#include "core/project_state.h"
#include "fence/fence_files.h"
#include "fence/ui/fence_view.h"
#include "fence/ui/video_recorder.h"
#include "fence/ui/view_options_dialog.h"
#include "maps/ui/map_client_qt.h"
#include "maps/ui/utm_zone_dialog.h"
#include "sections/smooth_raster.h"
#include "sections/ui/palette_editor.h"
#include "sections/ui/section_common.h"
#include "uikit/table_clipboard.h"
#include "uikit/widget_text.h"

namespace {


// A tool button that reports right and middle presses apart from clicks.
class PressButton : public QToolButton {
 public:
  using QToolButton::QToolButton;
  std::function<void()> OnOtherPress;

 protected:
  void mousePressEvent(QMouseEvent* e) override {
    if (e->button() != Qt::LeftButton && OnOtherPress) {
      OnOtherPress();
      return;
    }
    QToolButton::mousePressEvent(e);
  }
};

}  // namespace

Tsect3dfrm::Tsect3dfrm(QWidget* parent) : QDialog(parent) {
  setObjectName("sect3dfrm");
  setWindowTitle("3D fence diagram");
  BuildUi();
  // The program's own data folder, not loose among other programs' folders.
  VideoFileName = QString::fromStdString(UserDataFolder()) + "/qorvtem1d/Movie.avi";
}

Tsect3dfrm* sect3dfrm = nullptr;
std::function<void(Tsect3dfrm&)> Tsect3dfrm::ModalRun;

Tsect3dfrm::~Tsect3dfrm() {
  if (sect3dfrm == this) sect3dfrm = nullptr;
}

void Tsect3dfrm::RunModal() {
  if (ModalRun) {
    ModalRun(*this);
    return;
  }
  showMaximized();
  exec();
}

void Run3DFenceDiagram(QWidget* mainWindow, po& project) {
  if (project.Profile.Lines.empty()) return;
  if (!sect3dfrm) sect3dfrm = new Tsect3dfrm(mainWindow);
  if (sect3dfrm->OpenFromProject(project)) sect3dfrm->RunModal();
}

void Tsect3dfrm::BuildUi() {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  auto* bar = new QToolBar(this);
  layout->addWidget(bar);

  speedButton9_ = new QToolButton(this);
  speedButton9_->setObjectName("SpeedButton9");
  speedButton9_->setText("XY");
  speedButton9_->setToolTip("XY plane visibility");
  speedButton9_->setCheckable(true);
  speedButton9_->setChecked(true);
  connect(speedButton9_, &QToolButton::clicked, this, [this] { ToggleSlice(); });
  bar->addWidget(speedButton9_);

  edit1_ = new QLineEdit("0", this);
  edit1_->setObjectName("Edit1");
  edit1_->setToolTip("Sets depth of XY plane cutting ");
  edit1_->setMaximumWidth(70);
  connect(edit1_, &QLineEdit::textEdited, this, [this](const QString& t) { SetSliceLevelText(t); });
  sliceActions_[0] = bar->addWidget(edit1_);
  spinUp_ = new QToolButton(this);
  spinUp_->setObjectName("SpinButtonUp");
  spinUp_->setArrowType(Qt::UpArrow);
  connect(spinUp_, &QToolButton::clicked, this, [this] { SpinSlice(false); });
  spinDown_ = new QToolButton(this);
  spinDown_->setObjectName("SpinButtonDown");
  spinDown_->setArrowType(Qt::DownArrow);
  connect(spinDown_, &QToolButton::clicked, this, [this] { SpinSlice(true); });
  sliceActions_[1] = bar->addWidget(spinUp_);
  sliceActions_[2] = bar->addWidget(spinDown_);
  modeButton_ = new QToolButton(this);
  modeButton_->setObjectName("abcPicSpeedBtn1");
  modeButton_->setCheckable(true);
  modeButton_->setText("abs");
  modeButton_->setToolTip("Absolute depth(constant)");
  connect(modeButton_, &QToolButton::toggled, this, [this](bool depth) {
    Scene.SliceDepthMode = depth;
    modeButton_->setText(depth ? "depth" : "abs");
    modeButton_->setToolTip(depth ? "Depth from surface(>0)" : "Absolute depth(constant)");
    BuildSliceAndRepaint();
  });
  sliceActions_[3] = bar->addWidget(modeButton_);
  bar->addSeparator();

  comboBox1_ = new QComboBox(this);
  comboBox1_->setObjectName("ComboBox1");
  comboBox1_->setToolTip("Sets active parameter to plot image");
  for (const char* name : ParamNames) comboBox1_->addItem(QString::fromUtf8(name));
  connect(comboBox1_, &QComboBox::activated, this, [this](int i) { ChangeParameter(i); });
  comboAction_ = bar->addWidget(comboBox1_);
  comboAction_->setVisible(false);

  speedButton10_ = new QToolButton(this);
  speedButton10_->setObjectName("SpeedButton10");
  speedButton10_->setText("1:1:1");
  speedButton10_->setToolTip("Set individual scales or  X:Y:Z=1:1:1");
  speedButton10_->setCheckable(true);
  connect(speedButton10_, &QToolButton::clicked, this, [this] { ToggleEqualScale(); });
  bar->addWidget(speedButton10_);
  edit2_ = new QLineEdit("1:1:1", this);
  edit2_->setObjectName("Edit2");
  edit2_->setToolTip("Sets user defined scales for X:Y:Z axes.");
  edit2_->setMaximumWidth(80);
  connect(edit2_, &QLineEdit::textEdited, this, [this](const QString& t) { SetScaleText(t); });
  scaleEditAction_ = bar->addWidget(edit2_);
  bar->addSeparator();

  auto* save = new QToolButton(this);
  save->setObjectName("SpeedButton5");
  save->setText("Save");
  save->setToolTip("Save 3D multisection project");
  connect(save, &QToolButton::clicked, this, [this] { ChooseExport(); });
  bar->addWidget(save);
  auto* map = new PressButton(this);
  map->setObjectName("SpeedButton2");
  map->setText("Map");
  map->setToolTip(
      "Load bing map from internet. Software should be allowed to get data from internet.\nCheck your firewall "
      "settings in case of problems.");
  map->OnOtherPress = [this] { RemoveMapPicture(); };
  connect(map, &QToolButton::clicked, this, [this] { LoadMapPicture(); });
  bar->addWidget(map);
  auto* surfer = new QToolButton(this);
  surfer->setObjectName("SpeedButton13");
  surfer->setText("Slices");
  surfer->setToolTip("Build XY slices in surfer");
  connect(surfer, &QToolButton::clicked, this, [this] { ExportSlicesToContouringProgram(); });
  bar->addWidget(surfer);
  auto* preview = new QToolButton(this);
  preview->setObjectName("SpeedButton3");
  preview->setText("Print");
  preview->setToolTip("Print preview");
  connect(preview, &QToolButton::clicked, this, [this] { ShowPrintPreview(); });
  bar->addWidget(preview);
  auto* options = new QToolButton(this);
  options->setObjectName("abcToolbarButton1");
  options->setText("3D options");
  options->setToolTip("3D options");
  connect(options, &QToolButton::clicked, this, [this] { ShowPopup(); });
  bar->addWidget(options);

  popup_ = new QMenu(this);
  popup_->setObjectName("PopupMenu1");
  QAction* viewOptions = popup_->addAction("3D options");
  viewOptions->setObjectName("N3Doptions1");
  connect(viewOptions, &QAction::triggered, this, [this] { ShowViewOptions(); });
  QMenu* axesMenu = popup_->addMenu("Axes settings");
  axesMenu->setObjectName("Axessettings1");
  const char* const axisNames[3][2] = {{"X-Axis", "XAxis1"}, {"Y-Axis", "YAxis1"}, {"Z-Axis", "ZAxis1"}};
  for (int i = 0; i < 3; ++i) {
    QAction* entry = axesMenu->addAction(axisNames[i][0]);
    entry->setObjectName(axisNames[i][1]);
    connect(entry, &QAction::triggered, this, [this, i] { EditAxis(i); });
  }
  QAction* rotate = popup_->addAction("Rotate plot");
  rotate->setObjectName("Rotateplot1");
  connect(rotate, &QAction::triggered, this, [this] { SetRotation(!timer2_->isActive()); });
  QAction* video = popup_->addAction("Create video");
  video->setObjectName("Createvideo1");
  connect(video, &QAction::triggered, this, [this] { RecordVideo(); });
  QAction* copy = popup_->addAction("Copy slice to map");
  copy->setObjectName("Copyslicetomap1");
  connect(copy, &QAction::triggered, this, [this] { CopySliceToMap(); });
  QAction* remove = popup_->addAction("Remove slice");
  remove->setObjectName("Removeslice1");
  connect(remove, &QAction::triggered, this, [this] { RemoveSlicePicture(); });

  pages_ = new QTabWidget(this);
  pages_->setObjectName("PageControl1");
  layout->addWidget(pages_, 1);

  // "Lines": the table beside the line map.
  auto* lines = new QSplitter(Qt::Horizontal, pages_);
  table_ = new QTableWidget(0, 7, lines);
  table_->setObjectName("AdvStringGrid1");
  table_->setHorizontalHeaderLabels({"", "Line", "x1", "y1", "x2", "y2", ""});
  table_->verticalHeader()->setVisible(false);
  table_->installEventFilter(this);
  const int widths[7] = {20, 127, 70, 71, 66, 72, 27};
  for (int c = 0; c < 7; ++c) table_->setColumnWidth(c, widths[c]);
  connect(table_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
    if (filling_ || item->column() != 6) return;
    const int r = item->row() + 1;
    if (r < static_cast<int>(Scene.Rows.size())) {
      Scene.Rows[r].Visible = item->checkState() == Qt::Checked;
      view_->update();
    }
  });
  connect(table_, &QTableWidget::currentCellChanged, this, [this](int row, int, int, int) {
    if (filling_ || row < 0) return;
    CurrentRow = row + 1;
    DrawLineMap();
  });
  lineMap_ = new Chart(lines);
  lineMap_->setObjectName("Chart1");
  lineMap_->Legend.Visible = false;
  lineMap_->Title.Visible = false;
  lineMap_->BottomAxis().TitleCaption = "x, m";
  lineMap_->LeftAxis().TitleCaption = "y, m";
  lineMap_->LeftAxis().EqualScale = true;
  lineMap_->TopAxis().Visible = false;
  lineMap_->RightAxis().Visible = false;
  ChartSeries* traces = lineMap_->AddSeries(SeriesKind::Line);
  traces->Title = "Series1";
  traces->ColorEachPoint = true;
  traces->Marks.Visible = true;
  traces->Pointer.Visible = false;
  ChartSeries* stations = lineMap_->AddSeries(SeriesKind::Point);
  stations->Title = "Series2";
  stations->ColorEachPoint = true;
  stations->SeriesColor = ChartRgb(0, 0, 0);
  stations->Pointer.HorizSize = stations->Pointer.VertSize = 2;
  lineMap_->OnBeforeDrawSeries = [this](QPainter& p) {
    auto place = [&](const QImage& image, const double* box, double opacity) {
      const double x1 = lineMap_->BottomAxis().ValueToPosition(box[0]);
      const double x2 = lineMap_->BottomAxis().ValueToPosition(box[2]);
      const double y1 = lineMap_->LeftAxis().ValueToPosition(box[3]);
      const double y2 = lineMap_->LeftAxis().ValueToPosition(box[1]);
      p.save();
      p.setClipRect(lineMap_->PlotRect());
      p.setOpacity(opacity);
      p.drawImage(QRectF(QPointF(x1, y1), QPointF(x2, y2)).normalized(), image);
      p.restore();
    };
    if (!mapPicture_.isNull()) place(mapPicture_, mapBox_, 1.0);
    // Over a map picture the slice is drawn 60 % transparent.
    if (!slicePicture_.isNull()) place(slicePicture_, sliceBox_, mapPicture_.isNull() ? 1.0 : 0.4);
  };
  lines->addWidget(table_);
  lines->addWidget(lineMap_);
  lines->setStretchFactor(1, 1);
  lines->setSizes({470, 800});
  pages_->addTab(lines, "Lines");

  view_ = new TFenceView(Scene, pages_);
  pages_->addTab(view_, "3D View");
  // The box's axis settings: never shown, only edited through the axis editor.
  axesChart_ = new Chart(this);
  axesChart_->setObjectName("Chart3Axes");
  axesChart_->hide();
  const char* const letters[3] = {"x, m", "y, m", "z, m"};
  for (int i = 0; i < 3; ++i) {
    ChartAxis& axis = AxisSettings(i);
    axis.TitleCaption = letters[i];
    axis.TitleFont.Bold = true;
    // Depths grow downward. The editor shows and takes the vertical limits
    // as the upright labels them, in elevations (FenceElevation: the factor
    // -1), while the axis keeps the box's z.
    if (i == 2) {
      axis.Inverted = true;
      axis.LabelFactor = -1.0;
    }
    // A change of limits in the editor shows in the view at once.
    axis.OnAxisChange = [this](ChartAxis&) { ApplyAxisScales(); };
  }
  connect(pages_, &QTabWidget::currentChanged, this, [this](int i) {
    if (i == 1) ApplyAxisScales();
  });

  // "Options".
  auto* optionsPage = new QWidget(pages_);
  auto* form = new QFormLayout(optionsPage);
  form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
  edit3_ = new QLineEdit("*", optionsPage);
  edit3_->setObjectName("Edit3");
  auto* apply = new QPushButton("Apply", optionsPage);
  apply->setObjectName("SpeedButton7");
  connect(apply, &QPushButton::clicked, this, [this] { ApplyOptions(); });
  auto* depthRow = new QHBoxLayout;
  depthRow->addWidget(edit3_);
  depthRow->addWidget(apply);
  form->addRow("  Maximal depth for sections", depthRow);
  withoutTopo_ = new QCheckBox("Without topography", optionsPage);
  withoutTopo_->setObjectName("CheckBox2");
  form->addRow(withoutTopo_);
  columns_ = new QCheckBox("  1D columns", optionsPage);
  columns_->setObjectName("CheckBox4");
  connect(columns_, &QCheckBox::toggled, this, [this](bool on) {
    view_->DrawColumns = on;
    view_->update();
  });
  form->addRow(columns_);
  boreholes_ = new QCheckBox("  Boreholes", optionsPage);
  boreholes_->setObjectName("CheckBox5");
  boreholes_->setChecked(true);
  connect(boreholes_, &QCheckBox::toggled, this, [this](bool on) {
    view_->DrawBoreholes = on;
    view_->update();
  });
  form->addRow(boreholes_);
  autoColors_ = new QCheckBox("Automatic color scale", optionsPage);
  autoColors_->setObjectName("MSuseext");
  autoColors_->setChecked(true);
  minEdit_ = new QLineEdit(optionsPage);
  minEdit_->setObjectName("MSextmin");
  maxEdit_ = new QLineEdit(optionsPage);
  maxEdit_->setObjectName("MSextmax");
  minEdit_->setEnabled(false);
  maxEdit_->setEnabled(false);
  connect(autoColors_, &QCheckBox::toggled, this, [this](bool on) {
    Scene.AutomaticColors = on;
    minEdit_->setEnabled(!on);
    maxEdit_->setEnabled(!on);
    if (on) UpdateColorLimits();
    view_->update();
  });
  auto typed = [this](bool upper, const QString& text) {
    const double v = StrToFloatOrMissing(text.toStdString(), false, 0.0, 0.0);
    if (v == MissingValue || Scene.CurrentParam >= static_cast<int>(Scene.ColorLimits.size())) return;
    Complex& l = Scene.ColorLimits[Scene.CurrentParam];
    (upper ? l.Im : l.Re) = v;
    view_->update();
  };
  connect(minEdit_, &QLineEdit::textEdited, this, [typed](const QString& t) { typed(false, t); });
  connect(maxEdit_, &QLineEdit::textEdited, this, [typed](const QString& t) { typed(true, t); });
  form->addRow(autoColors_);
  form->addRow("Color scale minimum", minEdit_);
  form->addRow("Color scale maximum", maxEdit_);
  auto* palette = new QPushButton("Palette", optionsPage);
  palette->setObjectName("BitBtn1");
  connect(palette, &QPushButton::clicked, this, [this] { EditPalette(); });
  form->addRow(QString(), palette);
  const char* axes[3] = {"X", "Y", "Z"};
  for (int i = 0; i < 3; ++i) {
    trackBars_[i] = new QSlider(Qt::Horizontal, optionsPage);
    trackBars_[i]->setObjectName(QString("TrackBar%1").arg(i + 1));
    trackBars_[i]->setRange(0, 100);
    trackBars_[i]->setValue(50);
    trackBars_[i]->setEnabled(false);
    trackBars_[i]->setMinimumWidth(240);
    connect(trackBars_[i], &QSlider::valueChanged, this, [this, i](int p) { TrackBarMoved(i, p); });
    form->addRow(QString("%1 scale").arg(axes[i]), trackBars_[i]);
  }
  pages_->addTab(optionsPage, "Options");

  timer2_ = new QTimer(this);
  timer2_->setObjectName("Timer2");
  timer2_->setInterval(100);
  connect(timer2_, &QTimer::timeout, this, [this] { RotateStep(); });
  UpdateScaleControls();
}

bool Tsect3dfrm::OpenFromProject(po& project) {
  if (project.Profile.Lines.empty()) return false;
  ProjectRef = &project;
  const int high = Scene.FillFromProject(project);
  FillTable();
  comboBox1_->setCurrentIndex(0);
  comboAction_->setVisible(high > 0);
  SetCurrentProjectMode();
  RemoveSlicePicture();
  Scene.ComputeBounds();
  UpdateColorLimits();
  // The slice of a former opening belongs to other rows: build it anew.
  Scene.BuildSlice();
  CurrentRow = 1;
  DrawLineMap();
  ApplyAxisScales();
  return true;
}

void Tsect3dfrm::FillTable() {
  filling_ = true;
  const int rows = static_cast<int>(Scene.Rows.size()) - 1;
  table_->setRowCount(rows);
  for (int r = 1; r <= rows; ++r) {
    const fdata& row = Scene.Rows[r];
    QString name = QString("line%1").arg(r);
    if (ProjectRef && r - 1 < static_cast<int>(ProjectRef->Profile.Lines.size()) &&
        !ProjectRef->Profile.Lines[r - 1].Name.empty())
      name = QString::fromStdString(ProjectRef->Profile.Lines[r - 1].Name);
    if (!ProjectMode && row.Kind == 0) name = QFileInfo(QString::fromStdString(row.FileName)).fileName();
    auto text = [&](int c, const QString& s) {
      auto* item = new QTableWidgetItem(s);
      item->setFlags(item->flags() & ~Qt::ItemIsEditable);
      table_->setItem(r - 1, c, item);
    };
    text(0, QString::number(r));
    text(1, name);
    const Complex a = row.Trace.empty() ? Complex{} : row.Trace.front();
    const Complex b = row.Trace.empty() ? Complex{} : row.Trace.back();
    text(2, FixedText(a.Re, 0));
    text(3, FixedText(a.Im, 0));
    text(4, FixedText(b.Re, 0));
    text(5, FixedText(b.Im, 0));
    auto* check = new QTableWidgetItem;
    check->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    check->setCheckState(row.Visible ? Qt::Checked : Qt::Unchecked);
    table_->setItem(r - 1, 6, check);
  }
  filling_ = false;
}

void Tsect3dfrm::SetCurrentProjectMode() { ProjectMode = true; }

void Tsect3dfrm::RebuildAll() { Scene.RebuildAll(); }

ChartAxis& Tsect3dfrm::AxisSettings(int i) const {
  // X along the bottom, Y in depth (the top axis stands in for it), Z up.
  return i == 0 ? axesChart_->BottomAxis() : i == 1 ? axesChart_->TopAxis() : axesChart_->LeftAxis();
}

void Tsect3dfrm::ApplyAxisScales() {
  view_->EqualScale = EqualScale;
  const double bounds[3][2] = {{Scene.XMin, Scene.XMax}, {Scene.YMin, Scene.YMax}, {Scene.ZMin, Scene.ZMax}};
  double* ranges[3][2] = {{&view_->XMin, &view_->XMax}, {&view_->YMin, &view_->YMax}, {&view_->ZMin, &view_->ZMax}};
  for (int i = 0; i < 3; ++i) {
    double lo = bounds[i][0], hi = bounds[i][1];
    if (!(hi >= lo)) lo = 0, hi = 1;
    ChartAxis& axis = AxisSettings(i);
    // The bounds are the axis's automatic range: switching "Automatic" on in
    // the editor comes back to them.
    axis.UseSavedRange = true;
    axis.SavedMinimum = lo;
    axis.SavedMaximum = hi;
    if (!axis.Automatic && axis.Maximum > axis.Minimum && std::isfinite(axis.Minimum) &&
        std::isfinite(axis.Maximum)) {
      lo = axis.Minimum;
      hi = axis.Maximum;
    }
    // Rounded as a chart axis rounds its limits (logarithmic ones through
    // zero to signed decades, though the box draws those linearly).
    AxisLimitRule rule = axis.LimitRule();
    rule.signedLog = std::min(lo, hi) <= 0;
    rule.lastLabelStep = hi > lo ? NiceLinearStep(hi - lo, 5) : 0;
    RoundAxisLimits(rule, lo, hi);
    if (axis.Automatic) {
      axis.Minimum = lo;
      axis.Maximum = hi;
    }
    *ranges[i][0] = lo;
    *ranges[i][1] = hi;
    FenceAxisStyle& style = view_->AxisStyles[static_cast<size_t>(i)];
    style.Title = HtmlTextPlain(axis.TitleCaption);
    style.Increment = axis.Increment;
    style.LabelsFont = axis.LabelsFont.ToQFont();
    style.TitleFont = axis.TitleFont.ToQFont();
    style.Visible = axis.Visible;
    style.Labels = axis.Labels;
    style.Ticks = axis.Ticks.Visible;
    style.TitleVisible = axis.TitleVisible;
    style.Logarithmic = axis.Logarithmic();
    style.Inverted = axis.Inverted;
    TakeLinesAndFormat(style, axis);
  }
  view_->update();
}

void Tsect3dfrm::EditAxis(int i) {
  static const char* const captions[3] = {"X-Axis", "Y-Axis", "Z-Axis"};
  ShowAxisEditor(*axesChart_, AxisSettings(i), captions[i]);
  ApplyAxisScales();
}

void Tsect3dfrm::DrawLineMap() {
  ChartSeries* traces = lineMap_->Series(0);
  ChartSeries* stations = lineMap_->Series(1);
  traces->Clear();
  stations->Clear();
  for (int r = 1; r < static_cast<int>(Scene.Rows.size()); ++r) {
    const arofcomplexM& trace = Scene.Rows[r].Trace;
    QString label = QString::number(r);
    if (ProjectRef && r - 1 < static_cast<int>(ProjectRef->Profile.Lines.size()) &&
        !ProjectRef->Profile.Lines[r - 1].Name.empty())
      label = QString::fromStdString(ProjectRef->Profile.Lines[r - 1].Name);
    const ChartColor color = r == CurrentRow ? ChartRgb(255, 0, 0) : ChartRgb(0, 0, 0);
    for (size_t i = 0; i < trace.size(); ++i)
      traces->AddXY(trace[i].Re, trace[i].Im, i == 0 ? label : QString(), i + 1 == trace.size() ? kColorNone : color);
  }
  if (ProjectRef) {
    const arStationData& all = ProjectRef->Profile.AllStations.vec();
    std::vector<char> current(all.size(), 0);
    if (CurrentRow - 1 >= 0 && CurrentRow - 1 < static_cast<int>(ProjectRef->Profile.Lines.size()))
      for (int s : ProjectRef->Profile.Lines[CurrentRow - 1].StationIndices)
        if (s >= 0 && s < static_cast<int>(all.size())) current[s] = 1;
    for (size_t s = 0; s < all.size(); ++s)
      stations->AddXY(all[s].X, all[s].Y, QString(), current[s] ? ChartRgb(255, 0, 0) : ChartRgb(0, 0, 0));
  }
  lineMap_->Repaint();
}

void Tsect3dfrm::UpdateColorLimits() {
  Scene.UpdateColorLimits(comboBox1_->currentIndex());
  const Complex l = Scene.CurrentLimits();
  if (l.Re <= 1e9) {
    minEdit_->setText(FixedText(l.Re, 1));
    maxEdit_->setText(FixedText(l.Im, 1));
  }
}

void Tsect3dfrm::ChangeParameter(int index) {
  if (index < 0) return;
  Scene.CurrentParam = index;
  for (int r = 1; r < static_cast<int>(Scene.Rows.size()); ++r) Scene.BuildRowGeometry(r);
  Scene.ComputeBounds();
  const bool automatic = Scene.AutomaticColors;
  Scene.AutomaticColors = true;
  UpdateColorLimits();
  Scene.AutomaticColors = automatic;
  DrawLineMap();
  ApplyAxisScales();
  BuildSliceAndRepaint();
}

void Tsect3dfrm::BuildSliceAndRepaint() {
  Scene.BuildSlice();
  view_->update();
}

void Tsect3dfrm::ApplyOptions() {
  Scene.MaxDepthText = edit3_->text().toStdString();
  Scene.WithoutTopography = withoutTopo_->isChecked();
  for (int r = 1; r < static_cast<int>(Scene.Rows.size()); ++r) Scene.BuildRowGeometry(r);
  Scene.ComputeBounds();
  ApplyAxisScales();
  BuildSliceAndRepaint();
}

void Tsect3dfrm::SetSliceLevelText(const QString& text) {
  if (StrToFloatOrMissing(text.toStdString(), false, 0.0, 0.0) == MissingValue) return;
  if (edit1_->text() != text) edit1_->setText(text);
  Scene.SliceLevelText = text.toStdString();
  BuildSliceAndRepaint();
}

void Tsect3dfrm::SpinSlice(bool down) {
  double v = StrToFloatOrMissing(edit1_->text().toStdString(), false, 0.0, 0.0);
  if (v == MissingValue) return;
  v = down ? v * 1.2 : v / 1.2;
  edit1_->setText(FixedText(v, 0));
  Scene.SliceLevelText = edit1_->text().toStdString();
  BuildSliceAndRepaint();
}

void Tsect3dfrm::ToggleSlice() {
  const bool on = speedButton9_->isChecked();
  Scene.Rows[0].Visible = on;
  for (QAction* a : sliceActions_) a->setVisible(on);
  BuildSliceAndRepaint();
}

void Tsect3dfrm::UpdateScaleControls() {
  speedButton10_->setChecked(EqualScale);
  scaleEditAction_->setVisible(EqualScale);
  for (QSlider* s : trackBars_) s->setEnabled(EqualScale);
}

void Tsect3dfrm::ToggleEqualScale() {
  EqualScale = speedButton10_->isChecked();
  UpdateScaleControls();
  if (!EqualScale) Scene.ComputeBounds();
  ApplyAxisScales();
}

void Tsect3dfrm::SetScaleText(const QString& text) {
  const arofdoubleM n = StrToFloatArray(QString(text).replace(':', ' ').toStdString(), 0);
  double* factors[3] = {&view_->ScaleX, &view_->ScaleY, &view_->ScaleZ};
  for (size_t i = 0; i < n.size() && i < 3; ++i) {
    *factors[i] = std::max(n[i], 0.01);
    QSignalBlocker block(trackBars_[i]);
    trackBars_[i]->setValue(static_cast<int>(std::nearbyint((std::log10(*factors[i]) + 1.0) / 2.0 * 100.0)));
  }
  ApplyAxisScales();
}

void Tsect3dfrm::TrackBarMoved(int bar, int position) {
  double* factors[3] = {&view_->ScaleX, &view_->ScaleY, &view_->ScaleZ};
  *factors[bar] = std::pow(10.0, position / 50.0 - 1.0);
  edit2_->setText(FixedText(view_->ScaleX, 0) + ":" + FixedText(view_->ScaleY, 0) + ":" + FixedText(view_->ScaleZ, 0));
  ApplyAxisScales();
}

void Tsect3dfrm::SetRotation(bool on) {
  if (on)
    timer2_->start();
  else
    timer2_->stop();
}

void Tsect3dfrm::RotateStep() {
  view_->Rotation += 4.0;
  if (view_->Rotation >= 360.0) view_->Rotation = 0.0;
  view_->update();
}

void Tsect3dfrm::ShowPopup() {
  QAction* rotate = popup_->findChild<QAction*>("Rotateplot1");
  QAction* video = popup_->findChild<QAction*>("Createvideo1");
  if (rotate) rotate->setText(timer2_->isActive() ? "Stop rotation" : "Rotate plot");
  if (video) video->setEnabled(timer2_->isActive() && pages_->currentIndex() == 1);
  popup_->popup(QCursor::pos());
}

void Tsect3dfrm::CopySliceToMap() {
  if (!slicePicture_.isNull()) {
    RemoveSlicePicture();
    return;
  }
  Scene.BuildSlice();
  const fdata& slice = Scene.Rows[0];
  if (Scene.SliceTriangleCount < 2 || slice.Corners.size() < 4) return;
  sliceBox_[0] = slice.Corners[0].X;
  sliceBox_[1] = slice.Corners[0].Y;
  sliceBox_[2] = slice.Corners[2].X;
  sliceBox_[3] = slice.Corners[2].Y;
  const double dx = sliceBox_[2] - sliceBox_[0], dy = sliceBox_[3] - sliceBox_[1];
  if (!(dx > 0.0) || !(dy > 0.0)) return;
  // The slice coloured smoothly by the fence's colour scale, north up.
  const int w = 600;
  const int h = std::clamp(static_cast<int>(std::lround(w * dy / dx)), 20, 2400);
  QImage image(w, h, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  PixelView pixels{reinterpret_cast<std::uint32_t*>(image.bits()), w, h,
                   static_cast<int>(image.bytesPerLine() / 4)};
  const std::vector<std::uint32_t> texels = PaletteTexels(Scene.ColorTable);
  auto corner = [&](int i) {
    const point3d& p = slice.Points[i];
    return TexVertex{(p.X - sliceBox_[0]) / dx * w, (sliceBox_[3] - p.Y) / dy * h, Scene.ValueToTexCoord(p.Value)};
  };
  for (const CellList::Cell t : slice.Cells) FillTexturedTriangle(pixels, corner(t[0]), corner(t[1]), corner(t[2]), texels);
  slicePicture_ = image;
  lineMap_->Repaint();
}

void Tsect3dfrm::RemoveSlicePicture() {
  slicePicture_ = QImage();
  if (lineMap_) lineMap_->Repaint();
}

bool Tsect3dfrm::ExportFence(int filter, const QString& fileName, QString& message) {
  std::string error;
  const QFileInfo info(fileName);
  const QString base = info.path() + "/" + info.completeBaseName();
  bool ok = false;
  if (filter == 1 || filter == 2) {
    // The database of a large survey's fence is over a million lines:
    // progress in the status bar, Esc stops it with no file written.
    const std::string file = (base + ".dat").toStdString();
    ExportProgress progress(file);
    ok = filter == 1 ? WriteSliceXyz(Scene, file, error, &progress) : WriteXyzDatabase(Scene, file, error, &progress);
  } else if (filter == 3) {
    if (slicePicture_.isNull()) {
      message = "Copy the slice to the map first";
      return false;
    }
    const QString png = base + ".png";
    if (!slicePicture_.save(png, "PNG")) {
      message = "Cannot write " + png;
      return false;
    }
    const std::string kml = FenceKmlText(QFileInfo(png).fileName().toStdString(), sliceBox_[0], sliceBox_[1],
                                         sliceBox_[2], sliceBox_[3], UtmZone);
    ok = WriteFileAtomically((base + ".kml").toStdString(), kml, &error);
  }
  if (!ok && message.isEmpty()) message = QString::fromStdString(error);
  return ok;
}

void Tsect3dfrm::ChooseExport() {
  QString selected;
  const QStringList filters = {"Slice XYZ (*.dat)", "XYZ database (*.dat)", "kml files (*.kml)"};
  const QString name =
      QFileDialog::getSaveFileName(this, "Save 3D multisection project", QString(), filters.join(";;"), &selected);
  if (name.isEmpty()) return;
  QString message;
  if (!ExportFence(static_cast<int>(filters.indexOf(selected)) + 1, name, message))
    QMessageBox::warning(this, windowTitle(), message);
}

void Tsect3dfrm::LoadMapPicture() {
  double factor = 1.0;
  if (!AskUtmZone(this, factor)) return;
  const QRect plot = lineMap_->PlotRect();
  const double left = lineMap_->BottomAxis().Minimum, right = lineMap_->BottomAxis().Maximum;
  const double low = lineMap_->LeftAxis().Minimum, high = lineMap_->LeftAxis().Maximum;
  std::string error;
  arofstrM info = ProjectRef ? ProjectRef->Profile.ProjectInfo : arofstrM(100);
  const QImage picture = FetchAerialImage(plot.width(), plot.height(), UtmZone, left * factor, high * factor,
                                          right * factor, low * factor, info, error, this);
  if (picture.isNull()) {
    mapPicture_ = QImage();
    lineMap_->Repaint();
    if (!error.empty()) QMessageBox::warning(this, windowTitle(), QString::fromStdString(error));
    return;
  }
  if (ProjectRef) ProjectRef->Profile.ProjectInfo = info;
  mapPicture_ = picture;
  mapBox_[0] = left;
  mapBox_[1] = low;
  mapBox_[2] = right;
  mapBox_[3] = high;
  // The 3D floor: the part of the picture inside the box of the 3D axes.
  const double xFrom = std::max(left, view_->XMin), xTo = std::min(right, view_->XMax);
  const double yFrom = std::max(low, view_->YMin), yTo = std::min(high, view_->YMax);
  const int W = picture.width(), H = picture.height();
  if (xTo > xFrom && yTo > yFrom && right > left && high > low) {
    const int c0 = static_cast<int>(std::lround(W * (xFrom - left) / (right - left)));
    const int c1 = static_cast<int>(std::lround(W * (1 - (right - xTo) / (right - left))));
    // Picture rows run from north (top) to south.
    const int r0 = static_cast<int>(std::lround(H * (high - yTo) / (high - low)));
    const int r1 = static_cast<int>(std::lround(H * (1 - (yFrom - low) / (high - low))));
    view_->MapData.Picture = picture.copy(c0, r0, std::max(c1 - c0, 1), std::max(r1 - r0, 1));
    view_->MapData.Corners = {{xFrom, yTo}, {xTo, yTo}, {xTo, yFrom}, {xFrom, yFrom}};
  }
  lineMap_->Repaint();
  view_->update();
}

void Tsect3dfrm::RemoveMapPicture() {
  mapPicture_ = QImage();
  view_->MapData = adatamap{};
  lineMap_->Repaint();
  view_->update();
}

void Tsect3dfrm::RecordVideo() {
  Tvidfrm recorder([this] { return view_->grabFramebuffer(); }, timer2_, this);
  recorder.FileName = VideoFileName.toStdString();
  QDir().mkpath(QFileInfo(VideoFileName).absolutePath());
  QEventLoop loop;
  connect(&recorder, &Tvidfrm::Finished, &loop, &QEventLoop::quit);
  recorder.show();
  timer2_->start();
  // The view keeps turning and the recorder filming until it closes.
  if (recorder.Result() == -1) loop.exec();
  timer2_->stop();
}

void Tsect3dfrm::ShowViewOptions() {
  TViewOptionsDialog dialog(*view_, this);
  dialog.Run();
}

void Tsect3dfrm::EditPalette() {
  Tgradfrmsetup editor(this);
  editor.Palette = &Scene.Palette;
  PaletteValueHistogram = Scene.ValueHistogram(50);
  editor.LoadFromPalette();
  SectionDialogExec(editor);
  editor.FinishEditing();
  PaletteValueHistogram.clear();
  Scene.BuildPaletteBitmap();
  view_->update();
}

std::function<void(Tsect3dfrm&)> Tsect3dfrm::PrintPreviewSheet;

void Tsect3dfrm::ShowPrintPreview() {
  if (PrintPreviewSheet) PrintPreviewSheet(*this);
}

Tsrffrm* Tsect3dfrm::SliceDialog() {
  if (!sliceDialog_) sliceDialog_ = new Tsrffrm(this);
  return sliceDialog_;
}

void Tsect3dfrm::ExportSlicesToContouringProgram() {
  // The levels offered: depths below the columns' tops, or elevations.
  std::vector<std::vector<FencePoint>> sections;
  for (size_t r = 1; r < Scene.Rows.size(); ++r) {
    std::vector<FencePoint> points;
    for (const point3d& p : Scene.Rows[r].Points) points.push_back({p.Z, p.SurfaceZ});
    sections.push_back(std::move(points));
  }
  Tsrffrm* dialog = SliceDialog();
  SliceDepthRange(sections, Scene.SliceDepthMode, dialog->SliceDepthMin, dialog->SliceDepthMax);
  SliceExport in;
  in.SectionRows = static_cast<int>(Scene.Rows.size()) - 1;
  in.BuildSlice = [this](double level, const std::string& base) {
    // Through the level box, as a level typed there; the slice stays on for every level.
    edit1_->setText(FixedText(level, 1));
    Scene.SliceLevelText = edit1_->text().toStdString();
    Scene.Rows[0].Visible = true;
    return Scene.BuildSlice(base);
  };
  in.WriteLevelFile = [this](const std::string& folder) {
    const Complex limits = Scene.CurrentLimits();
    const SliceLevels levels =
        MakeSliceLevels(limits.Re, limits.Im, Scene.CurrentLog(), Scene.Palette.Stepped && Scene.Palette.SteppedAllowed,
                        Scene.Palette.StepCount, [this](int count) {
                          std::vector<ContourColor> colors;
                          for (int c : Scene.Palette.GetContinuousColorTable(count))
                            colors.push_back(static_cast<ContourColor>(c) & 0xFFFFFFu);
                          return colors;
                        });
    WriteFileAtomically(folder + "cont.lvl", SliceLevelFileText(levels));
    return levels;
  };
  in.WriteBox = [this](const std::string& path) {
    // Elevations of the rows' points, each row's first point left out.
    double lo = 1e19, hi = -1e19;
    for (size_t r = 1; r < Scene.Rows.size(); ++r)
      for (size_t i = 1; i < Scene.Rows[r].Points.size(); ++i) {
        lo = std::min(lo, -Scene.Rows[r].Points[i].Z);
        hi = std::max(hi, -Scene.Rows[r].Points[i].Z);
      }
    return WriteFileAtomically(path, BoxFileText(Scene.XMin, Scene.XMax, Scene.YMin, Scene.YMax, lo, hi));
  };
  const bool visible = Scene.Rows[0].Visible;
  ExportSlicesToContouring(this, *dialog, Scene.SliceDepthMode, in);
  Scene.Rows[0].Visible = visible;
  view_->update();
}

void Tsect3dfrm::PasteTable(const QString& text) {
  const int c0 = table_->currentColumn(), r0 = std::max(table_->currentRow(), 0);
  if (c0 < 2) return;
  bool changed = false;
  const QStringList lines = text.split('\n', Qt::SkipEmptyParts);
  std::vector<char> rowsChanged(Scene.Rows.size(), 0);
  for (int i = 0; i < lines.size(); ++i) {
    const QStringList cells = lines[i].trimmed().split('\t');
    const int r = r0 + i + 1;
    if (r >= static_cast<int>(Scene.Rows.size())) break;
    arofcomplexM& trace = Scene.Rows[r].Trace;
    if (trace.size() < 2) continue;
    for (int j = 0; j < cells.size(); ++j) {
      const int c = c0 + j;
      if (c > 5) break;
      const double v = StrToFloatOrMissing(cells[j].toStdString(), false, 0.0, 0.0);
      double& target = c == 2 ? trace.front().Re : c == 3 ? trace.front().Im : c == 4 ? trace.back().Re : trace.back().Im;
      if (v != MissingValue && FixedText(v, 0) != FixedText(target, 0)) {
        target = v;
        rowsChanged[r] = 1;
        changed = true;
      }
    }
  }
  if (!changed) return;
  for (size_t r = 1; r < rowsChanged.size(); ++r)
    if (rowsChanged[r]) Scene.BuildRowGeometry(static_cast<int>(r));
  FillTable();
  Scene.ComputeBounds();
  ApplyAxisScales();
  BuildSliceAndRepaint();
  DrawLineMap();
}

bool Tsect3dfrm::eventFilter(QObject* watched, QEvent* e) {
  // The table would copy only its current cell: its keys come here first.
  if (watched == table_ && e->type() == QEvent::KeyPress && TableShortCut(static_cast<QKeyEvent*>(e))) return true;
  return QDialog::eventFilter(watched, e);
}

void Tsect3dfrm::keyPressEvent(QKeyEvent* e) {
  if (TableShortCut(e)) return;
  QDialog::keyPressEvent(e);
}

bool Tsect3dfrm::TableShortCut(QKeyEvent* e) {
  if (table_->hasFocus() && e->modifiers() & Qt::ControlModifier) {
    if (e->key() == Qt::Key_C) {
      QString text;
      for (const auto& range : table_->selectedRanges())
        text += CellRangeText(table_, range.topRow(), range.bottomRow(), range.leftColumn(), range.rightColumn()) + "\n";
      QApplication::clipboard()->setText(text);
      return true;
    }
    if (e->key() == Qt::Key_V) {
      PasteTable(QApplication::clipboard()->text());
      return true;
    }
  }
  return false;
}

void Tsect3dfrm::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  Scene.BuildPaletteBitmap();
  for (QAction* a : sliceActions_) a->setVisible(speedButton9_->isChecked());
  ApplyAxisScales();
  UpdateScaleControls();
}
