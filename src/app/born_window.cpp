#include "app/born_window.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProgressBar>
#include <QSlider>
#include <QSpinBox>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "core/atomic_file.h"
#include "core/globals.h"
#include "core/number_text.h"
#include "core/project_state.h"
#include "core/prompt.h"
#include "inversion/born_inversion.h"
#include "inversion/born_line.h"

namespace {

std::string Text(const QLineEdit* e) { return e->text().toStdString(); }

QToolButton* MakeButton(QToolBar* bar, QStyle::StandardPixmap icon, const QString& name,
                        const QString& hint) {
  auto* b = new QToolButton(bar);
  b->setObjectName(name);
  b->setIcon(bar->style()->standardIcon(icon));
  b->setToolTip(hint);
  b->setAutoRaise(true);
  bar->addWidget(b);
  return b;
}

// Page items of the print preview: margins in percent (left, top, right, bottom).
constexpr double kAppResItem[4] = {5, 5, 5, 55};
constexpr double kResistivityItem[4] = {5, 47, 5, 13};

QRectF ItemRect(const QRect& page, const double (&m)[4]) {
  const double w = page.width() / 100.0, h = page.height() / 100.0;
  return QRectF(page.left() + m[0] * w, page.top() + m[1] * h, page.width() - (m[0] + m[2]) * w,
                page.height() - (m[1] + m[3]) * h);
}

}  // namespace

TBornSectionView::TBornSectionView(QWidget* parent, const QString& title, bool timeAxis)
    : QWidget(parent), title_(title), timeAxis_(timeAxis) {
  setMouseTracking(true);
  setMinimumSize(200, 120);
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  setPalette(pal);
}

void TBornSectionView::Clear() {
  points_.clear();
  update();
}

void TBornSectionView::Fill(const std::vector<BornSectionPoint>& points, int) {
  points_ = points;
  update();
}

int TBornSectionView::PointCount() const { return static_cast<int>(points_.size()); }

namespace {

// The vertical value as shown: time as it is, depth turned into elevation.
double Displayed(double y, bool timeAxis) { return timeAxis ? y : -y; }

struct SectionFrame {
  QRectF plot;
  double x0 = 0, x1 = 1, y0 = 0, y1 = 1, v0 = 0, v1 = 1;  // y and v as drawn (log where logarithmic)
  bool logY = false;
  double Y(double y) const { return logY ? std::log10(y) : y; }
};

SectionFrame FrameOf(const std::vector<BornSectionPoint>& pts, bool timeAxis, const QRectF& area) {
  SectionFrame f;
  f.plot = area.adjusted(60, 24, -12, -28);
  f.logY = timeAxis;
  bool first = true;
  for (const BornSectionPoint& p : pts) {
    if (p.Value <= 0 || (timeAxis && p.Y <= 0)) continue;
    const double y = f.Y(Displayed(p.Y, timeAxis)), v = std::log10(p.Value);
    if (first) {
      f.x0 = f.x1 = p.X;
      f.y0 = f.y1 = y;
      f.v0 = f.v1 = v;
      first = false;
    }
    f.x0 = std::min(f.x0, p.X), f.x1 = std::max(f.x1, p.X);
    f.y0 = std::min(f.y0, y), f.y1 = std::max(f.y1, y);
    f.v0 = std::min(f.v0, v), f.v1 = std::max(f.v1, v);
  }
  if (f.x1 <= f.x0) f.x0 -= 1, f.x1 += 1;
  if (f.y1 <= f.y0) f.y0 -= 1, f.y1 += 1;
  if (f.v1 <= f.v0) f.v1 = f.v0 + 1;
  return f;
}

}  // namespace

void TBornSectionView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::white);
  painter.setPen(Qt::black);
  painter.drawText(QRectF(0, 2, width(), 20), Qt::AlignHCenter | Qt::AlignTop, title_);
  const SectionFrame f = FrameOf(points_, timeAxis_, QRectF(rect()));
  painter.drawRect(f.plot);
  painter.drawText(QRectF(2, f.plot.top(), 56, 20), Qt::AlignLeft, timeAxis_ ? "t,s" : "z,m");
  const double w = f.plot.width(), h = f.plot.height();
  // Time grows downwards; elevation upwards.
  for (const BornSectionPoint& p : points_) {
    if (p.Value <= 0 || (timeAxis_ && p.Y <= 0)) continue;
    const double u = (p.X - f.x0) / (f.x1 - f.x0), y = f.Y(Displayed(p.Y, timeAxis_));
    const double v = timeAxis_ ? (y - f.y0) / (f.y1 - f.y0) : (f.y1 - y) / (f.y1 - f.y0);
    const double c = (std::log10(p.Value) - f.v0) / (f.v1 - f.v0);
    painter.fillRect(QRectF(f.plot.left() + u * w - 3, f.plot.top() + v * h - 3, 6, 6),
                     QColor::fromHsvF(0.7 * (1.0 - c), 0.9, 0.9));
  }
}

void TBornSectionView::mouseMoveEvent(QMouseEvent* event) {
  const SectionFrame f = FrameOf(points_, timeAxis_, QRectF(rect()));
  const QPointF p = event->position();
  const double u = (p.x() - f.plot.left()) / f.plot.width(), v = (p.y() - f.plot.top()) / f.plot.height();
  const double y = timeAxis_ ? f.y0 + v * (f.y1 - f.y0) : f.y1 - v * (f.y1 - f.y0);
  emit PositionChanged(f.x0 + u * (f.x1 - f.x0), f.logY ? std::pow(10.0, y) : y);
}

QPixmap TBornSectionView::Picture() { return grab(); }

bool TBornSectionView::SaveXYZ(const std::string& fileName) const {
  std::string out = "X Y  Z\n";
  for (const BornSectionPoint& p : points_)
    out += FloatToStr23(p.X) + " " + FloatToStr23(Displayed(p.Y, timeAxis_)) + " " + FloatToStr23(p.Value) +
           "\n";
  return WriteFileAtomically(fileName, out);
}

Tfrmlset::Tfrmlset(QWidget* parent) : QDialog(parent, Qt::Tool) {
  setObjectName("frmlset");
  setWindowTitle("1D model");
  auto* form = new QFormLayout(this);
  Edit1 = new QLineEdit(this);
  Edit2 = new QLineEdit(this);
  SpinEdit2 = new QSpinBox(this);
  SpinEdit2->setRange(5, 35);
  form->addRow("  Min depth", Edit1);
  form->addRow("  Max depth", Edit2);
  form->addRow("   Num layers", SpinEdit2);
}

Tbrnappr::Tbrnappr(QWidget* parent) : QDialog(parent), rng_(std::random_device{}()) {
  setObjectName("brnappr");
  setWindowTitle("Born inversion module");
  resize(900, 700);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  auto* bar = new QToolBar(this);
  SpeedButton1 =
      MakeButton(bar, QStyle::SP_MediaPlay, "SpeedButton1", "Run procedure. Right click- settings. ");
  SpeedButton4 = MakeButton(bar, QStyle::SP_FileDialogDetailedView, "SpeedButton4", "Layers settings");
  SpeedButton5 = MakeButton(bar, QStyle::SP_FileDialogContentsView, "SpeedButton5", "Print preview");
  SpeedButton3 = MakeButton(bar, QStyle::SP_DialogSaveButton, "SpeedButton3", "Export results");
  SpeedButton2 =
      MakeButton(bar, QStyle::SP_ArrowDown, "SpeedButton2", "Build in resolved models into basic module");
  auto* top = new QWidget(this);
  auto* row = new QHBoxLayout(top);
  row->setContentsMargins(0, 0, 0, 0);
  row->addWidget(bar);
  TrackBar1 = new QSlider(Qt::Horizontal, top);
  TrackBar1->setObjectName("TrackBar1");
  TrackBar1->setRange(0, 10);
  TrackBar1->setPageStep(1);
  TrackBar1->setTickPosition(QSlider::TicksBelow);
  TrackBar1->setMaximumWidth(150);
  TrackBar1->setToolTip("Smoothness of solution");
  TrackBar1->setValue(std::clamp(BornSmoothnessPosition, 0, 10));
  row->addWidget(TrackBar1);
  row->addStretch(1);
  layout->addWidget(top);

  auto* split = new QSplitter(Qt::Vertical, this);
  PseudoSection1 = new TBornSectionView(split, "Apparent resistivity pseudosection", true);
  PseudoSection2 = new TBornSectionView(split, "Resistivity contour section", false);
  PseudoSection1->setObjectName("PseudoSection1");
  PseudoSection2->setObjectName("PseudoSection2");
  split->addWidget(PseudoSection1);
  split->addWidget(PseudoSection2);
  layout->addWidget(split, 1);
  for (TBornSectionView* s : {PseudoSection1, PseudoSection2})
    connect(s, &TBornSectionView::PositionChanged, this, &Tbrnappr::ShowPosition);

  dfsStatusBar1 = new QStatusBar(this);
  StatusText = new QLabel(dfsStatusBar1);
  StatusText->setFixedWidth(200);
  Gauge = new QProgressBar(dfsStatusBar1);
  Gauge->setFixedWidth(200);
  Gauge->setRange(0, 100);
  Gauge->setValue(0);
  Gauge->setAlignment(Qt::AlignCenter);
  StatusTail = new QLabel(dfsStatusBar1);
  StatusTail->setFixedWidth(50);
  dfsStatusBar1->addWidget(StatusText);
  dfsStatusBar1->addWidget(Gauge);
  dfsStatusBar1->addWidget(StatusTail);
  layout->addWidget(dfsStatusBar1);

  PopupMenu1 = new QMenu(this);
  Forsmootheddata1 = PopupMenu1->addAction("For smoothed data");
  Controlledflatness1 = PopupMenu1->addAction("Controlled flatness");
  Optimizecoefficient1 = PopupMenu1->addAction("Optimize coefficient");
  Setusercoefficient1 = PopupMenu1->addAction("Set user coefficient");
  Forsmootheddata1->setCheckable(true);
  Controlledflatness1->setCheckable(true);
  connect(Forsmootheddata1, &QAction::triggered, this, [] { BornUseSmoothedData = !BornUseSmoothedData; });
  connect(Controlledflatness1, &QAction::triggered, this, [this] {
    BornControlledFlatness = !BornControlledFlatness;
    TrackBar1->setVisible(BornControlledFlatness);
  });
  TrackBar1->setVisible(BornControlledFlatness);
  connect(Optimizecoefficient1, &QAction::triggered, this, [this] { OptimizeCoefficient(); });
  connect(Setusercoefficient1, &QAction::triggered, this, [this] { SetUserCoefficient(); });

  frmlset = new Tfrmlset(this);
  SpeedButton1->installEventFilter(this);
  connect(SpeedButton4, &QToolButton::clicked, this, [this] { LayersSettings(); });
  connect(SpeedButton5, &QToolButton::clicked, this, [this] { PrintPreview(); });
  connect(SpeedButton3, &QToolButton::clicked, this, [this] { Export(); });
  connect(SpeedButton2, &QToolButton::clicked, this, [this] { BuildIn(); });
  connect(TrackBar1, &QSlider::valueChanged, this, [](int v) { BornSmoothnessPosition = v; });
}

Tbrnappr::~Tbrnappr() = default;

void Tbrnappr::showEvent(QShowEvent* event) {
  ResetBornModule(Project);
  BornBusy = false;
  PseudoSection1->Clear();
  PseudoSection2->Clear();
  QDialog::showEvent(event);
}

void Tbrnappr::hideEvent(QHideEvent* event) {
  // However the window closes, the tables go: a set-up changed meanwhile is
  // seen at the next opening.
  ClearBornKernels(Project);
  QDialog::hideEvent(event);
}

void Tbrnappr::keyPressEvent(QKeyEvent* event) {
  // Esc asks a running computation to stop, as in the chart windows; the
  // window itself closes by its close button.
  if (event->key() == Qt::Key_Escape) {
    StopRequested = true;
    if (!BornBusy) reject();
    return;
  }
  QDialog::keyPressEvent(event);
}

bool Tbrnappr::eventFilter(QObject* watched, QEvent* event) {
  if (watched == SpeedButton1 && event->type() == QEvent::MouseButtonPress) {
    auto* me = static_cast<QMouseEvent*>(event);
    if (me->button() == Qt::LeftButton)
      Run();
    else
      ShowOptionsMenu(me->globalPosition().toPoint());
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

void Tbrnappr::ShowOptionsMenu(const QPoint& globalPos) {
  if (BornBusy) return;  // the options change what a running line uses
  Forsmootheddata1->setChecked(BornUseSmoothedData);
  Controlledflatness1->setChecked(BornControlledFlatness);
  PopupMenu1->popup(globalPos);
}

void Tbrnappr::ShowPosition(double x, double y) {
  StatusText->setText(
      QString::fromStdString(FloatToStrFixed(x, 1, true) + " " + FloatToStrFixed(y, 1, true)));
}

void Tbrnappr::Run() {
  if (BornBusy) return;
  // The window stays responsive while the line runs; its other commands wait.
  const std::vector<QWidget*> commands = {SpeedButton2, SpeedButton3, SpeedButton4, SpeedButton5};
  for (QWidget* c : commands) c->setEnabled(false);
  RunBornLine([this](int done, int count) {
    Gauge->setValue(static_cast<int>(std::nearbyint(100.0 * done / count)));
    QCoreApplication::processEvents();
  });
  for (QWidget* c : commands) c->setEnabled(true);
  Gauge->setValue(0);
  BornBusy = true;  // still ours until both sections are drawn
  FillSections();
  BornBusy = false;
}

void Tbrnappr::FillSections() {
  PseudoSection1->Fill(BornAppResSectionPoints(Project), 0);
  PseudoSection2->Fill(BornResistivitySectionPoints(), BornResistivityColumnSize());
}

void Tbrnappr::BuildIn() { BuildInBornModels(Project); }

void Tbrnappr::OptimizeCoefficient() {
  if (Project.Profile.Stations.empty()) return;
  OptimizeDepthCoefficient(0, 0.8, 2.0, rng_, Project);
}

void Tbrnappr::SetUserCoefficient() {
  const auto answer = CurrentPrompt().InputText("Set depth coefficient", "0.3:3",
                                                FloatToStrFixed(BornDepthCoefficient, 2, true));
  if (!answer) return;
  const double c = StrToFloatOrMissing(*answer, true, 0.1, 10.0);
  if (c != MissingValue) BornDepthCoefficient = c;
}

void Tbrnappr::LayersSettings() {
  frmlset->Edit1->setText(QString::fromStdString(FloatToStrFixed(BornMinDepth, 0, true)));
  frmlset->Edit2->setText(QString::fromStdString(FloatToStrFixed(BornMaxDepth, 0, true)));
  frmlset->SpinEdit2->setValue(BornLayerCount);
  frmlset->exec();
  ApplyLayerSettings();
}

void Tbrnappr::ApplyLayerSettings() {
  const double lo = StrToFloatOrMissing(Text(frmlset->Edit1), true, 0.5, 2000.0);
  const double hi = StrToFloatOrMissing(Text(frmlset->Edit2), true, 0.5, 2000.0);
  if (lo != MissingValue && hi != MissingValue && hi > lo) {
    BornMinDepth = lo;
    BornMaxDepth = hi;
  }
  BornLayerCount = frmlset->SpinEdit2->value();
}

void Tbrnappr::Export() {
  if (!BornResultsAvailable()) return;
  QFileDialog dialog(this, QString(), QString::fromStdString(Project.Profile.FileName));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  const QStringList filters = {"MOD1D file (*.mod1d)", "XYZ resistivity file (*.dat)",
                               "XYZ app.resistivity file (*.dat)"};
  dialog.setNameFilters(filters);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  const QString written = ExportTo(dialog.selectedFiles().first(),
                                   static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1);
  if (written.isEmpty())
    CurrentPrompt().ShowMessage("Cannot write " + dialog.selectedFiles().first().toStdString());
}

QString Tbrnappr::ExportTo(const QString& fileName, int filterIndex) {
  if (!BornResultsAvailable() || filterIndex < 1 || filterIndex > 3) return {};
  const QFileInfo info(fileName);
  const QString name = info.dir().filePath(info.completeBaseName() + (filterIndex == 1 ? ".mod1d" : ".dat"));
  bool ok = false;
  if (filterIndex == 1) {
    const QString program = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    ok = ExportBornMod1D(name.toStdString(), program.toStdString(), Project);
  } else {
    ok = (filterIndex == 2 ? PseudoSection2 : PseudoSection1)->SaveXYZ(name.toStdString());
  }
  return ok ? name : QString();
}

void Tbrnappr::PaintSections(QPainter& painter, const QRect& page) {
  // Neither section keeps its proportions: each fills its page item.
  const std::pair<TBornSectionView*, const double(*)[4]> items[] = {{PseudoSection1, &kAppResItem},
                                                                    {PseudoSection2, &kResistivityItem}};
  for (const auto& [section, margins] : items) {
    const QRectF target = ItemRect(page, *margins);
    const QPixmap picture = section->Picture();
    painter.drawPixmap(target, picture, QRectF(picture.rect()));
  }
}

void Tbrnappr::PrintPreview() {
  QPrinter printer(QPrinter::ScreenResolution);
  printer.setPageOrientation(QPageLayout::Landscape);
  QPrintPreviewDialog preview(&printer, this);
  preview.setWindowTitle("Print preview");
  connect(&preview, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* p) {
    QPainter painter(p);
    PaintSections(painter, p->pageLayout()
                               .paintRectPixels(p->resolution())
                               .translated(-p->pageLayout().paintRectPixels(p->resolution()).topLeft()));
  });
  preview.setWindowState(Qt::WindowMaximized);
  preview.exec();
}
