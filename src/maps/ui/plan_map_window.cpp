/*
 * Shows a project's stations, model or topography as a map in the XY plane, inside a modal dialog
 * built around one pseudo section. ShowModal prepares the controls and draws the first map; after
 * that, button clicks mostly rearrange the controls until "Repaint" runs DrawPlanMap. That method
 * collects points for the chosen slice, triangulates them in the section and then fills either
 * contours with station marks or coloured points, both held in the same point series. Background
 * pictures lie under the map and are painted through a cached layer. An XYZ background borrows the
 * section, so the plan has to be redrawn afterwards.
 */
#include "maps/ui/plan_map_window.h"

#include "contouring/ui/contouring_runner.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPaintEngine>
#include <QPainter>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "chartkit/chart.h"
#include "chartkit/chart_settings_store.h"
#include "charts/setup_objects_dialog.h"
#include "charts/curve_series.h"
#include "core/borehole_records.h"
#include "core/number_text.h"
#include "core/prompt.h"
#include "core/settings.h"
#include "core/station_data.h"
#include "maps/shaded_relief.h"
#include "maps/ui/map_backgrounds.h"
#include "maps/xyz_background.h"
#include "sections/ui/pseudo_section.h"
#include "sections/ui/section_common.h"
#include "uikit/widget_text.h"

namespace {

constexpr ChartColor kRed = ChartRgb(255, 0, 0);
constexpr ChartColor kBlue = ChartRgb(0, 0, 255);

// Indexed by SliceMode: 0 is depth, 1 is level, 2 is layer. NextSliceMode counts modulo 3, so a
// new caption needs that number changed too.
const char* const kModeCaptions[3] = {"Depth", "Level", "Layer"};


// The map's section is bound to no data kind; its "Graphic settings" open the
// program's chart settings dialog on it.
class PlanSectionHost : public PseudoSectionHost {
 public:
  // Only a reference is kept, since the host is built before the window has its project; Proj is
  // dereferenced when the dialog opens and must be set by then.
  explicit PlanSectionHost(const Tplfrm& window) : window_(window) {}
  bool HasSetupDialog() const override { return true; }
  void ShowSetupDialog(TPseudoSection& section) override { ShowChartSetup(*window_.Proj, &section); }

 private:
  const Tplfrm& window_;
};

// What the section's colour scale is made of; an XYZ background borrows the
// section and gives all of it back.
struct SectionColorState {
  TGradPalette Fill, Isolines;
  int NumLevels = 0;
  bool LogScale = false, LevelsFixed = false, LinesVisible = false, UseUserLimits = false, DrawGrid = false;
  arofdoubleM Levels;
  arofintM FillColors, IsoColors;
  arofboolM LevelVisible;
  double UserMin = 0, UserMax = 0, ColorMin = 0, ColorMax = 0;

  // Copies everything at construction, so it has to be built before the section is touched. A new
  // colour setting must be added in three places: the fields, this list and RestoreTo.
  explicit SectionColorState(const TPseudoSection& s)
      : Fill(s.FillPalette), Isolines(s.IsolinePalette), NumLevels(s.NumLevels), LogScale(s.LogScale),
        LevelsFixed(s.LevelsFixed), LinesVisible(s.LinesVisible), UseUserLimits(s.UseUserLimits),
        DrawGrid(s.DrawGrid), Levels(s.Levels), FillColors(s.FillColors), IsoColors(s.IsoColors),
        LevelVisible(s.LevelVisible), UserMin(s.UserMin), UserMax(s.UserMax), ColorMin(s.ColorMin),
        ColorMax(s.ColorMax) {}
  // Puts back the colour scale alone. Points and triangles are not part of the state; the caller
  // gets those back by drawing the plan again.
  void RestoreTo(TPseudoSection& s) const {
    s.FillPalette = Fill;
    s.IsolinePalette = Isolines;
    s.NumLevels = NumLevels;
    s.LogScale = LogScale;
    s.LevelsFixed = LevelsFixed;
    s.LinesVisible = LinesVisible;
    s.UseUserLimits = UseUserLimits;
    s.DrawGrid = DrawGrid;
    s.Levels = Levels;
    s.FillColors = FillColors;
    s.IsoColors = IsoColors;
    s.LevelVisible = LevelVisible;
    s.UserMin = UserMin;
    s.UserMax = UserMax;
    s.ColorMin = ColorMin;
    s.ColorMax = ColorMax;
  }
};

}  // namespace

// When set, it runs in place of the dialog's own event loop, between FormShow and FormClose.
std::function<void(Tplfrm&)> Tplfrm::ModalRun;

namespace {

// The quantity and unit of what the plan shows, over its colour bar.
QString PlanValueCaption(bool topography, bool modelSlice, int item, int dataKind) {
  // Topography is tested first, because the combo box may still hold a model item while the
  // topography button is down.
  if (topography) return LengthCaption("z");
  if (!modelSlice) return DataKindCaption(dataKind);
  if (item == kPlanItemIntResistivity) return ParamCaption(0);
  // Entry 0 of the combo box is the integral resistivity, so parameters are shifted by one: item 3
  // is parameter 2.
  if (item >= 1 && item <= 5) return ParamCaption(item - 1);
  return LengthCaption(item == kPlanItemThickness ? "h" : "z");
}

}  // namespace

// The host is created in the initialiser list because BuildUi hands its bare pointer to the
// section; the window keeps ownership.
Tplfrm::Tplfrm(QWidget* parent) : QDialog(parent), sectionHost_(std::make_unique<PlanSectionHost>(*this)) {
  setObjectName("plfrm");
  setWindowTitle("Plane XY");
  BuildUi();
  resize(900, 700);
}

Tplfrm::~Tplfrm() = default;

void Tplfrm::BuildUi() {
  auto* layout = new QVBoxLayout(this);
  auto* bar = new QHBoxLayout;
  layout->addLayout(bar);
  SpeedButton5 = MakeToolButton(this, "Options", "Slice and background options", "SpeedButton5");
  SpeedButton1 = MakeToolButton(this, "Model", "Plot model XY slice", "SpeedButton1");
  SpeedButton2 = MakeToolButton(this, "Data", "Plot data XY slice", "SpeedButton2");
  SpeedButton3 = MakeToolButton(this, "Topography", "Plot topography map", "SpeedButton3");
  auto* group = new QButtonGroup(this);
  // A button group is exclusive by default, so one of the three kinds is down at a time.
  // ModelSlice and DrawPlanMap rely on that when they test single buttons.
  for (QToolButton* b : {SpeedButton1, SpeedButton2, SpeedButton3}) {
    b->setCheckable(true);
    group->addButton(b);
  }
  SpeedButton1->setChecked(true);
  abcPicSpeedBtn1 = MakeToolButton(this, kModeCaptions[0], "Select type of cutting XY plane construction.\r\nDepth from surface(>0)  \r\nAbsolute "
                           "depth(constant) \r\nFor specified layer\r\n", "abcPicSpeedBtn1");
  ComboBox1 = new QComboBox(this);
  ComboBox1->setObjectName("ComboBox1");
  ComboBox1->setToolTip("Type of model parameter");
  // The order of the entries matters: their indices are compared with the kPlanItem constants, and
  // index minus one is passed on as the parameter number. Inserting an entry shifts both.
  ComboBox1->addItem("Int resistivity");
  for (const char* name : ParamNames) ComboBox1->addItem(name);
  for (const char* name : {"Thickness", "Absolute depth", "Depth from topo"}) ComboBox1->addItem(name);
  ComboBox1->setCurrentIndex(1);
  Edit1 = new QLineEdit("0", this);
  Edit1->setObjectName("Edit1");
  Edit1->setToolTip("Depth");
  Edit1->setMaximumWidth(80);
  SpinEdit2 = new QSpinBox(this);
  SpinEdit2->setObjectName("SpinEdit2");
  SpinEdit2->setToolTip("Layer index");
  // The user counts layers from 1; DrawPlanMap subtracts one, so 1 shown here means layer index 0.
  SpinEdit2->setRange(1, 1000);
  SpinEdit1 = new QSpinBox(this);
  SpinEdit1->setObjectName("SpinEdit1");
  SpinEdit1->setToolTip("Data point index");
  // A provisional range: FormShow sets the upper end to the number of times in the profile.
  SpinEdit1->setRange(1, 10);
  SpinEdit1->setValue(1);
  ComboBox2 = new QComboBox(this);
  ComboBox2->setObjectName("ComboBox2");
  ComboBox2->setToolTip("Type of data");
  SpeedButton4 = MakeToolButton(this, "Repaint", "Repaint slice", "SpeedButton4");
  for (QWidget* w : std::initializer_list<QWidget*>{SpeedButton5, SpeedButton1, SpeedButton2, SpeedButton3,
                                                    abcPicSpeedBtn1, ComboBox1, Edit1, SpinEdit2, SpinEdit1,
                                                    ComboBox2, SpeedButton4})
    bar->addWidget(w);
  bar->addStretch(1);

  PseudoSection1 = new TPseudoSection(this);
  PseudoSection1->setObjectName("PseudoSection1");
  layout->addWidget(PseudoSection1, 1);
  TPseudoSection& S = *PseudoSection1;
  S.DataIndex = -1;
  S.Host = sectionHost_.get();
  S.AxisBehind = false;
  S.DrawGrid = true;
  for (ChartAxis* a : {&S.LeftAxis(), &S.BottomAxis()}) {
    a->StartPosition = 5;
    a->EndPosition = 95;
    a->TitleAngle = 0;
    // The plan is read in map units: one value per pixel on both axes.
    a->EqualScale = true;
    a->LabelsExponent = false;
  }
  const QString unit = UnitsKilometres ? "km" : "m";
  S.BottomAxis().TitleCaption = "<font name=arial>x, " + unit;
  S.LeftAxis().TitleCaption = "<font name=arial>y, " + unit;
  // A scale bar in the map's corner, over the section's own drawing.
  S.OnAfterDraw = [&S, unit, after = S.OnAfterDraw](QPainter& painter) {
    // The handler that was installed before is captured by value while this one is being built, so
    // the section's own drawing still runs, and runs first.
    if (after) after(painter);
    DrawScaleBar(painter, S.BottomAxis(), S.PlotRect(), unit);
  };
  S.GridPointSeries->SetActive(true);
  S.GridPointSeries->Marks.Visible = true;
  S.GridPointSeries->ColorEachPoint = true;
  S.StationMarkSeries->SetActive(false);
  BoreholeSeries = S.AddSeries(SeriesKind::Point);
  BoreholeSeries->Title = "Boreholes";
  BoreholeSeries->ShowInLegend = false;
  BoreholeSeries->NotClickable = true;
  BoreholeSeries->SeriesColor = kRed;
  BoreholeSeries->Pointer.Style = psDiagCross;
  BoreholeSeries->Pointer.Pen.Color = kRed;
  BoreholeSeries->Marks.Visible = true;
  BoreholeSeries->Marks.Transparent = true;
  BoreholeSeries->Marks.Font.Color = kRed;
  BoreholeSeries->Marks.Callout.Distance = 8;
  BoreholeSeries->SetActive(false);

  // The background goes under the map, whose image is then half transparent.
  const auto drawImage = S.OnBeforeDrawSeries;
  // The section's former handler is passed along as a copy. Calling it through
  // S.OnBeforeDrawSeries would call this lambda again without end.
  S.OnBeforeDrawSeries = [this, drawImage](QPainter& painter) { DrawUnderSeries(painter, drawImage); };
  S.OnMouseMoveData = [this](TPseudoSection* s, Qt::KeyboardModifiers, int, int) {
    if (OnStatusText) OnStatusText(s->MouseReadout);
  };
  S.OnMouseDown = [this](Qt::MouseButton b, Qt::KeyboardModifiers m, int x, int y) { SectionMouseDown(b, m, x, y); };
  // Holds only until the first draw: DrawPlanMap removes the wheel handler for a contour map and
  // installs it again for a points map.
  S.OnWheel = [this](int delta, Qt::KeyboardModifiers, int, int) { return SectionWheel(delta); };

  PopupMenu1 = new QMenu(this);
  PopupMenu1->setObjectName("PopupMenu1");
  // Makes a menu entry whose object name is fixed apart from its text, since PrepareOptionsMenu
  // rewrites some texts.
  auto item = [this](const char* name, const QString& text, void (Tplfrm::*fn)()) {
    QAction* a = PopupMenu1->addAction(text);
    a->setObjectName(name);
    connect(a, &QAction::triggered, this, fn);
    return a;
  };
  item("Loadbackground1", "Load background", &Tplfrm::Loadbackground1Click);
  item("Loadbingmap1", "Load bing map", &Tplfrm::Loadbingmap1Click);
  item("Removebackground1", "Remove background", &Tplfrm::Removebackground1Click);
  PopupMenu1->addSeparator();
  windowSizeItem_ = item("Windowsize1", "Window size", &Tplfrm::Windowsize1Click);
  cutItem_ = item("Cuttingcoefficient1", "Cutting coefficient", &Tplfrm::Cuttingcoefficient1Click);
  PopupMenu1->addSeparator();
  item("Createshadedmap1", "Create shaded map", &Tplfrm::Createshadedmap1Click);
  pointsItem_ = item("Switchtopointsmap1", "Switch to points map", &Tplfrm::Switchtopointsmap1Click);
  PopupMenu1->addSeparator();
  item("Drawtosurfer1", "Draw to surfer", &Tplfrm::Drawtosurfer1Click);
  PopupMenu1->addSeparator();
  item("Printpreview1", "Print preview", &Tplfrm::Printpreview1Click);

  connect(SpeedButton5, &QToolButton::clicked, this, [this] {
    // Texts and the enabled state are brought up to date just before the menu opens, so the
    // setters need not touch the menu.
    PrepareOptionsMenu();
    PopupMenu1->popup(QCursor::pos());
  });
  // Choosing a kind changes which controls are visible but does not redraw; the old map stays
  // until "Repaint" is pressed.
  for (QToolButton* b : {SpeedButton1, SpeedButton2, SpeedButton3})
    connect(b, &QToolButton::clicked, this, [this] { SliceKindChanged(); });
  connect(SpeedButton4, &QToolButton::clicked, this, [this] { DrawPlanMap(); });
  connect(abcPicSpeedBtn1, &QToolButton::clicked, this, [this] { NextSliceMode(); });
  connect(ComboBox1, &QComboBox::activated, this, [this] { ComboBox1Change(); });
  connect(ComboBox2, &QComboBox::activated, this, [this] { SliceKindChanged(); });
}

bool Tplfrm::ModelSlice() const { return SpeedButton1->isChecked(); }

void Tplfrm::PaintUnderSeries(QPainter& painter, const std::function<void(QPainter&)>& drawImage) {
  Background.Draw(painter, *PseudoSection1);
  painter.save();
  // Both tests are needed, because removing a background clears Active and leaves the picture in
  // place. The opacity is set inside save and restore so that later drawing is not faded.
  painter.setOpacity(Background.Active && !Background.Picture.isNull() ? 0.5 : 1.0);
  if (drawImage) drawImage(painter);
  painter.restore();
}

void Tplfrm::DrawUnderSeries(QPainter& painter, const std::function<void(QPainter&)>& drawImage) {
  // Without a background the section keeps an image of its contours itself.
  // With one, the contours are painted half transparent over it at every
  // paint. Both are painted here once into an image as large as the device
  // (so that lines are cut at the same device edges), starting from the
  // plot's own colour, which is all that lies under them when the plot is
  // filled with an opaque colour and no grid is drawn before the series;
  // the same inputs again copy the plot's pixels of that image, which are
  // then exactly those the painting gives.
  TPseudoSection& S = *PseudoSection1;
  QPaintEngine* engine = painter.paintEngine();
  QPaintDevice* device = engine ? engine->paintDevice() : nullptr;
  const QImage* target = device && device->devType() == QInternal::Image ? static_cast<QImage*>(device) : nullptr;
  const QTransform placement = painter.deviceTransform();
  const QRect plot = S.PlotRect();
  const bool background = Background.Active && !Background.Picture.isNull();
  // Copied pixels match painted ones only if one image pixel falls on one device pixel. Hence a
  // pixel ratio of 1, no scaling or rotation, and whole shifts: an offset of (12, 7) qualifies,
  // (12.5, 7) does not. Clipping, opacity or another composition mode in the painter would also
  // change the result, and the plot must lie wholly within the target to be copied from it.
  const bool cacheable =
      background && target && engine->type() == QPaintEngine::Raster && target->devicePixelRatio() == 1.0 &&
      (target->format() == QImage::Format_ARGB32_Premultiplied || target->format() == QImage::Format_RGB32) &&
      S.PlotColor != kColorNone && !S.AxisBehind && !S.SmoothMode && !painter.hasClipping() &&
      painter.opacity() == 1.0 && painter.compositionMode() == QPainter::CompositionMode_SourceOver &&
      placement.type() <= QTransform::TxTranslate && placement.dx() == std::floor(placement.dx()) &&
      placement.dy() == std::floor(placement.dy()) && !plot.isEmpty() &&
      QRect(QPoint(0, 0), target->size()).contains(placement.mapRect(plot)) && S.StationMarkSeries->Count() == 0;
  if (!cacheable) {
    // The stored image is dropped, which frees its memory and makes the next cacheable paint start
    // afresh.
    underLayer_ = UnderLayer();
    PaintUnderSeries(painter, drawImage);
    return;
  }
  const QRect image = S.ImageRect();
  // The background's corners in pixels, so that zooming or moving an axis changes the key. The
  // rectangle may have negative width or height; it is only compared, not drawn.
  const QRectF picture = [&] {
    const ChartAxis& bottom = S.BottomAxis();
    const ChartAxis& left = S.LeftAxis();
    return QRectF(QPointF(bottom.ValueToPosition(Background.X1), left.ValueToPosition(Background.Y1)),
                  QPointF(bottom.ValueToPosition(Background.X2), left.ValueToPosition(Background.Y2)));
  }();
  // Whatever influences the painted layer must appear here, or a stale picture is shown. The
  // 64-bit serials are split into halves because a double holds whole numbers exactly only up to
  // 2^53: 2^53 + 1 would round to 2^53 and two different pictures could look equal.
  const std::vector<double> key = {
      static_cast<double>(Background.Picture.cacheKey() >> 32),
      static_cast<double>(Background.Picture.cacheKey() & 0xFFFFFFFF), picture.left(), picture.top(),
      picture.right(), picture.bottom(), static_cast<double>(S.ContourMetafile.Serial() >> 32),
      static_cast<double>(S.ContourMetafile.Serial() & 0xFFFFFFFF), double(S.ContourMetafile.isNull()),
      double(S.ImageVisible), double(S.PointCount >= 4), double(S.ImageSeries->Count()), S.XRange, S.YRange,
      double(S.MetaWidth), double(S.MetaHeight), double(image.left()), double(image.top()), double(image.right()),
      double(image.bottom()), double(plot.left()), double(plot.top()), double(plot.right()), double(plot.bottom()),
      double(S.PlotColor), placement.dx(), placement.dy(), double(target->width()), double(target->height()),
      double(target->format()), double(static_cast<int>(painter.renderHints()))};
  UnderLayer& layer = underLayer_;
  if (layer.Image.isNull() || layer.Key != key) {
    // A new image is allocated only when the target's size or format changed; otherwise the old
    // one is painted over.
    if (layer.Image.size() != target->size() || layer.Image.format() != target->format())
      layer.Image = QImage(target->size(), target->format());
    QPainter p(&layer.Image);
    // Source mode replaces the pixels of the previous layer instead of blending with them, which
    // matters if the plot colour is not fully opaque or the image is new and uninitialised.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(placement.mapRect(plot), ToQColor(S.PlotColor));
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    // Two calls are needed: the first turns on the hints the painter has, the second turns off
    // those it lacks, such as the text antialiasing a fresh QPainter starts with.
    p.setRenderHints(painter.renderHints(), true);
    p.setRenderHints(~painter.renderHints(), false);
    p.setFont(painter.font());
    p.setTransform(placement);
    PaintUnderSeries(p, drawImage);
    p.end();
    // The key is stored only once the layer is complete, so that it describes what the image now
    // holds.
    layer.Key = key;
  }
  painter.save();
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  // The target point is in the painter's coordinates and the source rectangle in device pixels.
  // With a placement of (10, 20) and a plot at (50, 40), pixels are read from (60, 60), and the
  // painter's own shift puts them back at (60, 60).
  painter.drawImage(plot.topLeft(), layer.Image, placement.mapRect(plot));
  painter.restore();
}

// The entry point for showing the window. Proj must be set beforehand, as FormShow reads the
// profile. The call returns when the dialog has ended, and the settings are saved however it was
// closed.
void Tplfrm::ShowModal() {
  FormShow();
  if (ModalRun)
    ModalRun(*this);
  else
    exec();
  FormClose();
}

void Tplfrm::FormShow() {
  TPseudoSection& S = *PseudoSection1;
  S.SettingsStore = SettingsStore;
  // Chart settings are read for the first showing only. DrawPlanMap clears firstDraw_, so a window
  // shown again keeps the settings its section already has.
  if (SettingsStore && firstDraw_) S.LoadSettings("plotxy");
  PlanWindowSize = 0.0;
  PlanCutCoefficient = 0.0;
  // The list is emptied first, otherwise each showing would append the data kinds again.
  ComboBox2->clear();
  for (const std::string& name : DataKindNames) ComboBox2->addItem(QString::fromStdString(name));
  ComboBox2->setCurrentIndex(0);
  // The upper end is kept at 1 or more, so a profile without times still gives a valid range of 1
  // to 1.
  SpinEdit1->setRange(1, std::max<int>(1, static_cast<int>(Proj->Profile.Times.size())));
  // Defaults for a section that has hardly any mesh yet; one that already holds five or more
  // triangles keeps its axis and mark settings.
  if (S.TriangleCount < 5) {
    S.LeftAxis().Inverted = false;
    S.LeftAxis().SetLogarithmic(false);
    S.LeftAxis().LabelsExponent = false;
    ChartSeries& marks = *S.GridPointSeries;
    marks.Marks.Font.Size = 6;
    marks.Marks.Transparent = true;
    marks.Marks.Callout.Distance = 8;
    marks.ColorEachPoint = true;
  }
  ShowBoreholes();
  if (SettingsStore) S.LoadAxesSettings(*SettingsStore, "planedataax");
  arofstrM titles;
  for (const StationData& s : Proj->Profile.AllStations) titles.push_back(s.Title);
  // Must precede the drawing below: FillStationMarks compares this window with the one its kept
  // label texts were made for.
  Labels = ComputePlanLabelWindow(titles);
  UpdateSliceControls();
  // The window opens with its map drawn, not empty until "Repaint".
  DrawPlanMap();
}

void Tplfrm::FormClose() {
  // Without a store nothing is saved, just as FormShow loads nothing without one.
  if (!SettingsStore) return;
  PseudoSection1->SaveSettings("plotxy");
  PseudoSection1->SaveAxesSettings(*SettingsStore, "planedataax");
}

// Nothing is saved here, because ShowModal calls FormClose itself after the dialog has ended.
void Tplfrm::closeEvent(QCloseEvent* e) { QDialog::closeEvent(e); }

// Clears the series before looking at the file name, so that boreholes of an earlier showing do
// not linger. A borehole missing either coordinate is left out, as it has no place on the map.
void Tplfrm::ShowBoreholes() {
  BoreholeSeries->Clear();
  BoreholeSeries->SetActive(!BoreholeFileName.empty());
  if (BoreholeFileName.empty()) return;
  for (const carotagedata& b : Boreholes)
    if (b.X != MissingValue && b.Y != MissingValue)
      BoreholeSeries->AddXY(b.X, b.Y, QString::fromStdString(b.Caption), kRed);
}

// Derives the visibility of the controls from the chosen kind, the slice mode and the model item.
// It may also correct the item, so it should run after each change of these.
void Tplfrm::UpdateSliceControls() {
  const bool model = ModelSlice(), data = SpeedButton2->isChecked();
  ComboBox1->setVisible(model);
  abcPicSpeedBtn1->setVisible(model);
  ComboBox2->setVisible(data);
  SpinEdit1->setVisible(data);
  Edit1->setVisible(false);
  SpinEdit2->setVisible(false);
  abcPicSpeedBtn1->setText(kModeCaptions[std::clamp(SliceMode, 0, 2)]);
  if (!model) return;
  if (SliceMode == 2) {
    SpinEdit2->setVisible(true);
    Edit1->setVisible(true);
  } else {
    Edit1->setVisible(true);
    // Thickness and the two depth entries are offered for a layer only; leaving layer mode falls
    // back to the first parameter.
    if (ComboBox1->currentIndex() >= kPlanItemThickness) ComboBox1->setCurrentIndex(1);
  }
  // This quantity needs neither a depth nor a layer, so the mode button disappears too. The mode
  // can be changed again once another item is chosen.
  if (ComboBox1->currentIndex() == kPlanItemIntResistivity) {
    Edit1->setVisible(false);
    SpinEdit2->setVisible(false);
    abcPicSpeedBtn1->setVisible(false);
  }
}

void Tplfrm::SliceKindChanged() {
  // Levels fixed for one quantity do not suit another, for example resistivities against heights
  // in metres, so the fixing is released when the kind changes.
  PseudoSection1->LevelsFixed = false;
  UpdateSliceControls();
}

// Corrects a choice that does not fit the slice mode before the controls are updated. Setting the
// index in code does not emit the combo box's activated signal, so this method is not entered
// again.
void Tplfrm::ComboBox1Change() {
  const int item = ComboBox1->currentIndex();
  // A layer slice passes the item minus one as its parameter; entry 0 would become -1.
  if (SliceMode == 2 && item == kPlanItemIntResistivity) ComboBox1->setCurrentIndex(1);
  if (SliceMode != 2 && item >= kPlanItemThickness) ComboBox1->setCurrentIndex(kPlanItemIntResistivity);
  SliceKindChanged();
}

void Tplfrm::NextSliceMode() {
  // Runs 0, 1, 2 and back to 0.
  SliceMode = (SliceMode + 1) % 3;
  UpdateSliceControls();
}

void Tplfrm::PrepareOptionsMenu() {
  cutItem_->setText("Cutting coefficient " + FixedText(PlanCutCoefficient, 0));
  windowSizeItem_->setText("Window size " + FixedText(PlanWindowSize, 0));
  // The window size can be set for model slices by depth or level, not by layer.
  windowSizeItem_->setEnabled(ModelSlice() && SliceMode != 2);
  pointsItem_->setText(PlanPointsMode ? "Switch to contour map" : "Switch to points map");
}

void Tplfrm::SetWindowSize(const QString& answer) {
  // An answer that comes back as MissingValue leaves the former size unchanged, without a message.
  const double v = StrToFloatOrMissing(answer.toStdString(), true, 1.0, 300.0);
  if (v != MissingValue) PlanWindowSize = v;
}

void Tplfrm::SetCutCoefficient(const QString& answer) {
  const double v = StrToFloatOrMissing(answer.toStdString(), true, 1.0, 100.0);
  if (v != MissingValue) PlanCutCoefficient = v;
}

void Tplfrm::Windowsize1Click() {
  bool ok = false;
  const QString text = QInputDialog::getText(this, windowTitle(), "Set Z-window size", QLineEdit::Normal,
                                             FixedText(PlanWindowSize, 0), &ok);
  if (ok) SetWindowSize(text);
}

void Tplfrm::Cuttingcoefficient1Click() {
  bool ok = false;
  const QString text = QInputDialog::getText(this, windowTitle(), "Set cut coefficient", QLineEdit::Normal,
                                             FixedText(PlanCutCoefficient, 0), &ok);
  if (ok) SetCutCoefficient(text);
}

void Tplfrm::Loadbackground1Click() {
  const QString file =
      QFileDialog::getOpenFileName(this, QString(), QString(), "Pictures (*.bmp *.png *.sec *.dat *.dxf)");
  if (!file.isEmpty()) LoadBackground(file);
}

void Tplfrm::LoadBackground(const QString& file) {
  // The suffix is compared in lower case, so "GRID.DAT" takes this way too. LoadXyzBackground
  // draws the map and reports errors itself, hence the early return.
  if (QFileInfo(file).suffix().toLower() == "dat") {
    LoadXyzBackground(file);
    return;
  }
  std::string error;
  if (!LoadBackgroundFile(this, *PseudoSection1, Background, file, error)) {
    // A failed load with an empty error ends silently.
    if (!error.empty()) CurrentPrompt().ShowMessage(error);
    return;
  }
  DrawPlanMap();
}

// Lets the plan's section draw the points of a file, takes its picture as the background and then
// rebuilds the plan. Returns true only if a picture was obtained; the earlier returns leave both
// the map and the old background untouched.
bool Tplfrm::LoadXyzBackground(const QString& file) {
  // An XYZ grid of a few hundred thousand points is a few tens of megabytes.
  constexpr qint64 kLargestFile = 64ll << 20;
  QFile f(file);
  if (!f.open(QIODevice::ReadOnly)) {
    CurrentPrompt().ShowMessage("Cannot open " + file.toStdString());
    return false;
  }
  // Checked before reading, so that an oversized file is not brought into memory.
  if (f.size() > kLargestFile) {
    CurrentPrompt().ShowMessage("The file is too large for a background picture (more than 64 MB).");
    return false;
  }
  const QByteArray bytes = f.readAll();
  XyzPointSet set;
  std::string error;
  if (!ReadXyzBackground(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())), set, error)) {
    CurrentPrompt().ShowMessage(error);
    return false;
  }

  TPseudoSection& S = *PseudoSection1;
  const SectionColorState kept(S);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  S.LogScale = false;
  // Vertices count from 1, so a PointCount of 1 means an empty section; after three added points
  // it is 4.
  S.PointCount = 1;
  for (const XyzPoint& p : set.Points) S.AddPoint(p.X, p.Y, p.Z, false);
  S.DrawGrid = false;
  const bool keptCoordinates = KeepSectionCoordinates;
  // The flag lives outside this window, so its former value is put back after triangulating
  // instead of simply being set to false.
  KeepSectionCoordinates = true;
  S.Triangulate(true);
  KeepSectionCoordinates = keptCoordinates;
  S.ComputeLevels();
  S.RenderImage();
  // Restored before the settings dialog opens, otherwise the user would work in it under the wait
  // cursor.
  QApplication::restoreOverrideCursor();
  // The user sets the colours and levels of this picture on the section itself.
  sectionHost_->ShowSetupDialog(S);
  // The dialog may have changed the palette, levels or other settings, so levels and image are
  // made again. The mesh need not be rebuilt, as the points are the same.
  S.Triangulate(false);
  S.ComputeLevels();
  S.RenderImage();
  // Has to be taken before RestoreTo, while the section still shows the file's points in the
  // colours chosen for them.
  const QImage picture = SectionPicture(S);
  kept.RestoreTo(S);
  if (!picture.isNull()) {
    Background.Picture = picture;
    // The picture is pinned to the bounds of the file's points in map coordinates, so it follows
    // the axes when they are zoomed.
    Background.X1 = set.XMin;
    Background.Y1 = set.YMin;
    Background.X2 = set.XMax;
    Background.Y2 = set.YMax;
    Background.Active = true;
  }
  // Needed even when no picture came: the section still holds the file's points, and this puts the
  // plan's own back.
  DrawPlanMap();
  if (picture.isNull()) CurrentPrompt().ShowMessage("The map is too small to draw the picture in.");
  return !picture.isNull();
}

void Tplfrm::Loadbingmap1Click() {
  LoadMapImageryInto(this, *PseudoSection1, Background);
  DrawPlanMap();
}

void Tplfrm::Removebackground1Click() {
  // The picture itself stays in memory; only its use is switched off. The next paint finds no
  // active background and drops the cached layer.
  Background.Active = false;
  DrawPlanMap();
}

void Tplfrm::Switchtopointsmap1Click() {
  PlanPointsMode = !PlanPointsMode;
  DrawPlanMap();
}

void Tplfrm::Printpreview1Click() { ChartPrintPreview(*PseudoSection1); }

void Tplfrm::Drawtosurfer1Click() {
  const TPseudoSection& ps = *PseudoSection1;
  PlanMapLevels map;
  // Guards against a NumLevels that is negative or larger than the list: 12 wanted with 10 present
  // copies 10, and -1 copies none.
  const size_t n = std::min(ps.Levels.size(), static_cast<size_t>(std::max(0, ps.NumLevels)));
  map.Levels.assign(ps.Levels.begin(), ps.Levels.begin() + static_cast<long>(n));
  // The mask keeps the low 24 bits and drops the top byte, so 0x020000FF becomes 0x0000FF.
  for (int c : ps.FillColors) map.FillColors.push_back(static_cast<ContourColor>(c) & 0xFFFFFF);
  for (int c : ps.IsoColors) map.LineColors.push_back(static_cast<ContourColor>(c) & 0xFFFFFF);
  for (bool v : ps.LevelVisible) map.LineShown.push_back(v);
  map.LinesVisible = ps.LinesVisible;
  // The map's levels, points and outline, then the script for the runner.
  ExportPlanMapToContouring(this, map, [&ps](const std::string& folder) {
    std::string message;
    // The files are written in turn, and the first failure skips the rest, leaving its message to
    // be shown. The names are simply appended, so the folder must end with a separator.
    if (ps.SaveLevelsLvl(folder + "tmp.lvl", &message) && ps.SaveXYZ(folder + "tmp.dat", &message) &&
        ps.SaveBlankingBln(folder + "tmp.bln", &message))
      return true;
    CurrentPrompt().ShowMessage(message.empty() ? "The map's files cannot be written." : message);
    return false;
  });
}

// Rebuilds the map from the controls: collect points, load them into the section, triangulate,
// compute levels, then fill contours or points. The order is fixed, since colours need the levels
// and the levels need the points and the scale type set before them.
void Tplfrm::DrawPlanMap() {
  TPseudoSection& S = *PseudoSection1;
  const po& P = *Proj;
  Points.clear();
  const int item = ComboBox1->currentIndex();
  // An empty combo box reports -1, which becomes kind 0.
  const int dataKind = std::max(0, ComboBox2->currentIndex());
  if (SpeedButton3->isChecked()) {
    CollectPlanPoints(P, kPlanTopography, 0, 0, Points, false, 0.0, PlanWindowSize);
  } else if (ModelSlice()) {
    if (SliceMode == 2)
      CollectLayerPoints(P, item - 1, SpinEdit2->value() - 1, Points);
    else if (item == kPlanItemIntResistivity)
      CollectPlanPoints(P, kPlanIntegralResistivity, 0, 0, Points, false, 0.0, PlanWindowSize);
    else
      CollectPlanPoints(P, kPlanModelAtDepth, item - 1, 0, Points, SliceMode == 1,
                        StrToFloatOrMissing(Edit1->text().toStdString(), false, 0, 0), PlanWindowSize);
  } else {
    // The data point is shown from 1 and passed from 0, so 4 in the box means index 3.
    CollectPlanPoints(P, kPlanData, dataKind, SpinEdit1->value() - 1, Points, false, 0.0, PlanWindowSize);
  }
  // Set before ComputeLevels runs.
  S.LogScale = PlanSliceLogarithmic(SpeedButton3->isChecked(), ModelSlice(), SliceMode, item, dataKind);
  S.SetValueUnit(PlanValueCaption(SpeedButton3->isChecked(), ModelSlice(), item, dataKind));

  // Remembered before the section is emptied, since a changed number of points calls for a new
  // mesh even if the remaining ones did not move.
  const int oldCount = S.PointCount;
  S.PointCount = 1;
  bool moved = false;
  // AddPoint must stand to the left of the "or": with moved first, short-circuiting would stop
  // adding points after the first one that moved.
  for (const pp3& p : DropNearPoints(Points)) moved = S.AddPoint(p.X, p.Y, p.Value, false) || moved;
  // The same places as before keep their triangles (a redraw, other values
  // at the stations); the mesh of a plan depends on nothing else while it
  // is not trimmed.
  const bool rebuild = moved || S.PointCount != oldCount || S.TriangleCount == 0 || S.TrimMode >= 0;
  // A plan keeps its true geometry while it is triangulated.
  const bool kept = KeepSectionCoordinates;
  KeepSectionCoordinates = true;
  S.Triangulate(rebuild);
  KeepSectionCoordinates = kept;
  // Entry 0 is not a point, so fewer than 4 entries means fewer than three points, and no triangle
  // can be formed. The old picture is cleared so that it does not remain on view.
  if (S.PointCount < 4) {
    S.TriangleCount = 0;
    S.ClearPicture();
  } else {
    S.ComputeLevels();
  }
  if (!PlanPointsMode) {
    S.ImageVisible = true;
    S.RenderImage();
    FillStationMarks();
    // In contour mode the wheel has no marker size to change, so the handler is taken off the
    // section.
    S.OnWheel = nullptr;
  } else {
    S.ImageVisible = false;
    FillPointsMap();
    S.OnWheel = [this](int delta, Qt::KeyboardModifiers, int, int) { return SectionWheel(delta); };
  }
  // The axes are fitted to the data once, overriding the range loaded in FormShow; later redraws
  // leave the user's zoom alone.
  if (firstDraw_) {
    S.LeftAxis().Automatic = true;
    S.BottomAxis().Automatic = true;
    firstDraw_ = false;
  }
  S.Repaint();
}

// Fills the shared point series with the stations: red for the current one, blue for those on the
// current line, black for the rest. It also sets the pointer and marks again, because a points map
// changes them.
void Tplfrm::FillStationMarks() {
  TPseudoSection& S = *PseudoSection1;
  ChartSeries& marks = *S.GridPointSeries;
  marks.SetActive(S.DrawGrid);
  marks.Marks.Visible = true;
  marks.Marks.Thin = true;
  // Names of stations at the map's edge are moved in rather than drawn over the frame.
  marks.Marks.KeepInside = true;
  marks.ColorEachPoint = true;
  marks.Pointer.Pen.Visible = true;
  marks.Pointer.HorizSize = marks.Pointer.VertSize = 2;
  const ProfileData& profile = Proj->Profile;
  // The current station is one of the current line's working copies.
  int current = -1;
  const bool lines = !profile.Lines.empty();
  // The current station is an index into the working copies; with lines present it is translated
  // to the station's index in the full list. An index out of range leaves -1, and no station is
  // red.
  if (Proj->CurrentStation >= 0 && static_cast<size_t>(Proj->CurrentStation) < profile.Stations.size())
    current = lines ? profile.Stations[Proj->CurrentStation].GlobalIndex : Proj->CurrentStation;
  // Without lines every station starts as being on the line, so they are all drawn blue except the
  // current one.
  std::vector<bool> onLine(profile.AllStations.size(), !lines);
  if (lines && profile.CurrentLine >= 0 && static_cast<size_t>(profile.CurrentLine) < profile.Lines.size())
    for (int i : profile.Lines[profile.CurrentLine].StationIndices)
      if (i >= 0 && static_cast<size_t>(i) < onLine.size()) onLine[i] = true;
  // A redraw mostly shows the same stations again: their label texts are kept
  // with the titles and label window they were made from, and the marks are
  // left as they are when every place, colour and label is what it was.
  const size_t n = profile.AllStations.size();
  if (markLabelWindow_.Start != Labels.Start || markLabelWindow_.Suffix != Labels.Suffix) {
    markTitles_.clear();
    markLabelTexts_.clear();
    markLabelWindow_ = Labels;
  }
  // New entries have null texts and are filled in the loop below; surplus entries are cut off.
  markTitles_.resize(n);
  markLabelTexts_.resize(n);
  // Starts from the number of marks and turns false at the first difference. The loop still runs
  // to the end, because the remaining label texts have to be brought up to date for refilling.
  bool same = static_cast<size_t>(marks.Count()) == n;
  for (size_t i = 0; i < n; ++i) {
    const StationData& s = profile.AllStations[i];
    if (markLabelTexts_[i].isNull() || markTitles_[i] != s.Title) {
      markTitles_[i] = s.Title;
      // The whole name: marks that would cover each other are thinned instead.
      markLabelTexts_[i] = QString::fromStdString(s.Title);
      // A null text marks an entry not made yet; an empty label is kept as empty.
      if (markLabelTexts_[i].isNull()) markLabelTexts_[i] = QString("");
    }
    if (!same) continue;
    const int k = static_cast<int>(i);
    // The same choice of colour is made again where the marks are added; if the two differed, the
    // marks would be refilled at each redraw.
    const ChartColor color = k == current ? kRed : onLine[i] ? kBlue : kColorBlack;
    same = marks.XValue(k) == s.X && marks.YValue(k) == s.Y && marks.ValueColor(k) == color &&
           marks.Label(k) == markLabelTexts_[i];
  }
  // The current station's name shows whatever names crowd round it.
  marks.Marks.FirstMark = current;
  if (same) return;
  marks.Clear();
  for (size_t i = 0; i < n; ++i) {
    const StationData& s = profile.AllStations[i];
    const ChartColor color = static_cast<int>(i) == current ? kRed : onLine[i] ? kBlue : kColorBlack;
    marks.AddXY(s.X, s.Y, markLabelTexts_[i], color);
  }
}

// Replaces the station marks with one dot per section vertex, coloured by its value. The levels
// must be computed beforehand, and the loop starts at 1 because entry 0 is not a point.
void Tplfrm::FillPointsMap() {
  TPseudoSection& S = *PseudoSection1;
  ChartSeries& points = *S.GridPointSeries;
  points.Clear();
  points.SetActive(true);
  points.Marks.Visible = false;
  points.ColorEachPoint = true;
  points.Pointer.Pen.Visible = false;
  points.Pointer.Brush.Style = bsSolid;
  points.Pointer.HorizSize = points.Pointer.VertSize = PlanPointSize;
  for (int i = 1; i < S.PointCount; ++i)
    points.AddXY(S.Vertices[i].DisplayX, S.Vertices[i].DisplayY, QString(), S.ValueToColor(S.Vertices[i].Value));
}

bool Tplfrm::SectionWheel(int delta) {
  if (!PlanPointsMode) return false;
  const int size = delta < 0 ? PlanPointSize - 1 : PlanPointSize + 1;
  // The size stays between 2 and 100: at 2, a turn down gives 1, which is refused and leaves the
  // dots as they are. The result is still true, unlike in contour mode.
  if (size < 2 || size > 100) return true;
  PlanPointSize = size;
  FillPointsMap();
  // Only the dots are filled again; points, mesh and levels do not depend on their size.
  PseudoSection1->Repaint();
  return true;
}

void Tplfrm::SectionMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers mods, int x, int y) {
  if (button != Qt::RightButton || (mods & Qt::ShiftModifier)) return;
  TPseudoSection& S = *PseudoSection1;
  // The menu opens from the margins around the plot; a right click inside it is ignored here.
  if (S.PlotRect().contains(x, y)) return;
  // The section's own entries; those of data kinds and channels stay hidden
  // (the map is bound to none).
  S.PreparePopup();
  const QPoint at = S.mapToGlobal(QPoint(x, y));
  // A handler set on the section receives the menu and its position in place of the usual popup.
  if (S.PopupMenu)
    S.PopupMenu(S.Popup, at);
  else
    S.Popup->popup(at);
}

// Shades the current mesh into an image as large as the section's picture. Returns a null image
// when there are fewer than four points, no triangles or levels, an unusable size, or no grey
// values.
QImage Tplfrm::RenderShadedRelief() const {
  const TPseudoSection& S = *PseudoSection1;
  const int n = S.PointCount - 1;
  if (n < 4 || S.TriangleCount <= 0 || S.Levels.empty()) return {};
  const QRect r = S.ImageRect().normalized();
  if (r.width() <= 0 || r.height() <= 0 || r.width() > 20000 || r.height() > 20000) return {};
  auto& self = const_cast<TPseudoSection&>(S);
  const ChartAxis& bottom = self.BottomAxis();
  const ChartAxis& left = self.LeftAxis();
  ReliefFrame frame;
  // Pixels per map unit, taken as the distance between the positions of 0 and 1: 500 units across
  // 250 pixels give 0.5. The absolute value removes the direction of the axis, as y runs upwards
  // on the map and downwards on the screen.
  frame.XScale = std::fabs(bottom.ValueToPosition(1.0) - bottom.ValueToPosition(0.0));
  frame.YScale = std::fabs(left.ValueToPosition(1.0) - left.ValueToPosition(0.0));
  frame.LevelFirst = S.Levels.front();
  frame.LevelLast = S.Levels.back();
  frame.Logarithmic = S.LogScale;
  const arofdoubleM greys = ShadeRelief(S.Vertices, n, S.Triangles, S.TriangleCount, frame);
  if (greys.empty()) return {};
  // One entry more than there are points, so that the triangles' indices, counted from 1, can be
  // used directly.
  arofcomplexM corners(static_cast<size_t>(n) + 1);
  // Positions are made relative to the image's corner: a vertex at pixel 130 in an image starting
  // at 100 lands in column 30.
  for (int i = 1; i <= n; ++i)
    corners[i] = {bottom.ValueToPosition(S.Vertices[i].DisplayX) - r.left(),
                  left.ValueToPosition(S.Vertices[i].DisplayY) - r.top()};
  QImage picture(r.width(), r.height(), QImage::Format_ARGB32);
  // The view writes straight into the picture's memory, so the picture must outlive it. The row
  // length is given in pixels, hence the bytes divided by the four of a 32-bit pixel.
  PixelView view{reinterpret_cast<std::uint32_t*>(picture.bits()), picture.width(), picture.height(),
                 static_cast<int>(picture.bytesPerLine() / 4)};
  DrawReliefTriangles(view, corners, greys, S.Triangles, S.TriangleCount);
  return picture;
}

void Tplfrm::Createshadedmap1Click() {
  const QImage picture = RenderShadedRelief();
  if (picture.isNull()) return;
  const ChartSeries& extent = *PseudoSection1->ImageSeries;
  // The image series holds two opposite corners of the picture in map units; without both the
  // relief cannot be placed.
  if (extent.Count() < 2) return;
  Background.Picture = picture;
  Background.X1 = extent.XValue(0);
  Background.Y1 = extent.YValue(0);
  Background.X2 = extent.XValue(1);
  Background.Y2 = extent.YValue(1);
  Background.Active = true;
  // The relief now lies under the plan, whose contours are painted half transparent over it.
  DrawPlanMap();
}
