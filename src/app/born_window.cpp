/*
 * Runs the Born inversion along the project's line and shows it as two sections, apparent
 * resistivity above and resistivity below. The settings live in globals: the slider, the popup
 * menu and the layers dialog change them, so they outlast the window. Run drives the computation,
 * moves the progress bar through two callbacks and ends in FillSections, which redraws both
 * sections from the results; printing draws the sections as they then stand. BornBusy keeps a
 * second run, the options menu and closing by Esc away while a line runs. Showing the window
 * resets the module and empties the sections.
 */
#include "app/born_window.h"

#include <QAction>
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
#include <QProgressBar>
#include <QSlider>
#include <QSpinBox>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "chartkit/print_preview.h"
#include "charts/ini_chart_store.h"
#include "core/export_progress.h"
#include "core/globals.h"
#include "core/number_text.h"
#include "core/project_state.h"
#include "core/prompt.h"
#include "core/settings.h"
#include "inversion/born_inversion.h"
#include "inversion/born_line.h"
#include "sections/ui/pseudo_section.h"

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

}  // namespace

// A form without OK or Cancel: LayersSettings fills the fields before showing it and
// ApplyLayerSettings reads them after it closes. The depths are checked there, while the layer
// count is taken as it is, since the spin box holds it to 5 to 35.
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

Tbrnappr::Tbrnappr(QWidget* parent) : QDialog(parent), rng_(RandomSeed) {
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
  // The slider is set before valueChanged is connected at the end of this constructor, so clamping
  // does not touch the setting: a stored 14 shows as 10 and stays 14 until the slider moves.
  TrackBar1->setValue(std::clamp(BornSmoothnessPosition, 0, 10));
  row->addWidget(TrackBar1);
  row->addStretch(1);
  layout->addWidget(top);

  auto* split = new QSplitter(Qt::Vertical, this);
  PseudoSection1 = new TPseudoSection(split);
  PseudoSection2 = new TPseudoSection(split);
  PseudoSection1->setObjectName("PseudoSection1");
  PseudoSection2->setObjectName("PseudoSection2");
  // Both sections are the window's own: nothing of them goes to the settings file.
  const std::pair<TPseudoSection*, const char*> titles[] = {
      {PseudoSection1, "Apparent resistivity pseudosection"},
      {PseudoSection2, "Resistivity contour section"}};
  for (const auto& [section, title] : titles) {
    section->DataIndex = -1;
    section->NumLevels = 16;
    section->Title.Text = title;
    section->Title.Visible = true;
    section->OnMouseMoveData = [this](TPseudoSection* sender, Qt::KeyboardModifiers, int, int) {
      ShowPosition(sender);
    };
    split->addWidget(section);
  }
  PseudoSection1->LeftAxis().SetLogarithmic(true);
  PseudoSection1->LeftAxis().TitleCaption = "t,s";
  // Points are stored with y = depth - elevation and shown as elevation.
  PseudoSection2->LeftAxis().SetLogarithmic(false);
  PseudoSection2->LeftAxis().LabelsExponent = false;
  PseudoSection2->LeftAxis().TitleCaption = "z,m";
  // The factor -1 turns the stored y into an elevation: 50 m below a station at 120 m is stored as
  // 50 - 120 = -70 and reads 70 on the axis.
  PseudoSection2->SetVerticalDisplay(0.0, -1.0);
  PseudoSection2->LinesVisible = false;
  layout->addWidget(split, 1);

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
  // Qt flips the check mark and this handler flips the global, independently. They stay in step
  // because ShowOptionsMenu sets the marks from the globals before the menu opens.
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
  for (TPseudoSection* section : {PseudoSection1, PseudoSection2}) {
    // A PointCount of 1 with no triangles is the empty section; FillSections starts from the same
    // count before it adds points.
    section->PointCount = 1;
    section->TriangleCount = 0;
    section->ClearPicture();
    section->ImageVisible = false;
    section->Repaint();
  }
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
    // QDialog closes on Esc by itself, so the key is not passed on. With no run going, reject()
    // hides the window and hideEvent clears the tables; during a run the window stays open and the
    // flag is left for the computation.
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
    // Returning true keeps the press from the button, which neither sinks nor emits clicked. Run
    // is called from inside this filter, so a left press returns here after the whole line is
    // done.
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

void Tbrnappr::ShowPosition(TPseudoSection* section) {
  // MouseY is the stored value; DisplayValue turns it into what the axis shows, so the lower
  // section reports elevation and not depth minus elevation.
  const double y = section->LeftAxis().DisplayValue(section->MouseY);
  StatusText->setText(
      QString::fromStdString(FloatToStrFixed(section->MouseX, 1, true) + " " + FloatToStrFixed(y, 1, true)));
}

void Tbrnappr::Run() {
  if (BornBusy) return;
  // The window stays responsive while the line runs; its other commands wait.
  const std::vector<QWidget*> commands = {SpeedButton2, SpeedButton3, SpeedButton4, SpeedButton5};
  for (QWidget* c : commands) c->setEnabled(false);
  // However the run ends (out of memory included), the window is free again,
  // its commands come back and no progress hook is left pointing into this
  // call.
  struct RunEnd {
    // A reference, so the list must be declared before runEnd: locals die in reverse order, and
    // the destructor still walks the list.
    const std::vector<QWidget*>& commands;
    ~RunEnd() {
      BornBusy = false;
      BornKernelProgress = nullptr;
      for (QWidget* c : commands) c->setEnabled(true);
    }
  } runEnd{commands};
  // The bar moves with the stations and, inside a station, with the kernel
  // table it builds (the first station's table is most of a short line's work).
  const int count = static_cast<int>(Project.Profile.Stations.size());
  int finished = 0;
  Gauge->setValue(0);
  // Painted at once: a short line is done before the window's own paint
  // events would come round.
  auto show = [this](double share) {
    const int percent = static_cast<int>(std::nearbyint(100.0 * std::clamp(share, 0.0, 1.0)));
    // An unchanged percentage returns before the repaint and processEvents, so frequent callbacks
    // cost little. It also means that this function lets clicks and Esc in only when the number
    // moves.
    if (percent == Gauge->value()) return;
    Gauge->setValue(percent);
    Gauge->repaint();
    QCoreApplication::processEvents();
  };
  BornKernelProgress = [&](int done, int total) {
    // With 8 stations, 2 finished and half of a table built, the share is (2 + 0.5) / 8 = 0.3125,
    // shown as 31 %. The cast keeps done / total from being an integer division, and the test on
    // count avoids dividing by zero.
    if (count > 0) show((finished + static_cast<double>(done) / total) / count);
  };
  RunBornLine([&](int done, int total) {
    finished = done;
    show(static_cast<double>(done) / total);
  });
  // The bar keeps what the run reached (100 % when the line is done) until
  // the next run starts: a run shorter than a glance still shows it ran.
  BornBusy = true;  // still ours until both sections are drawn
  FillSections();
  BornBusy = false;
}

void Tbrnappr::FillSections() {
  arofcomplexM marks;
  for (const StationData& s : Project.Profile.Stations) marks.push_back({s.Position, 1.0});
  // A column size above 0 says the points form whole columns of that length: 60 points in columns
  // of 12 give a grid of 5 by 12. The count must be a multiple of the size, as the integer
  // division drops a remainder. With 0, as for the upper section, the points are triangulated
  // without a grid.
  auto fill = [&marks](TPseudoSection* section, const std::vector<BornSectionPoint>& points, int columnSize) {
    section->PointCount = 1;
    section->LogScale = true;
    section->ImageVisible = false;
    section->StationMarks = marks;
    for (const BornSectionPoint& p : points) section->AddPoint(p.X, p.Y, p.Value, false);
    if (columnSize > 0)
      section->TriangulateGrid(static_cast<int>(points.size()) / columnSize, columnSize);
    else
      section->Triangulate(true);
    section->ImageVisible = true;
    section->ComputeLevels();
    section->DrawContours();
    section->RenderWithStationMarks();
  };
  fill(PseudoSection1, BornAppResSectionPoints(Project), 0);
  fill(PseudoSection2, BornResistivitySectionPoints(), BornResistivityColumnSize());
  PseudoSection1->RenderImage();
  PseudoSection2->RenderImage();
}

void Tbrnappr::BuildIn() { BuildInBornModels(Project); }

void Tbrnappr::OptimizeCoefficient() {
  if (Project.Profile.Stations.empty()) return;
  rng_.seed(RandomSeed);  // every run draws the same numbers, so it repeats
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
  // The result is not looked at: the dialog has no cancel button, so the fields are applied
  // however it was closed.
  frmlset->exec();
  ApplyLayerSettings();
}

void Tbrnappr::ApplyLayerSettings() {
  const double lo = StrToFloatOrMissing(Text(frmlset->Edit1), true, 0.5, 2000.0);
  const double hi = StrToFloatOrMissing(Text(frmlset->Edit2), true, 0.5, 2000.0);
  // The two depths are taken together or not at all: 10 and 300 replace both, while 300 and 10, or
  // a field that reads as MissingValue, leave both as they were. The layer count below is taken in
  // either case.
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
  // The order here fixes the filter index, the position plus 1, which ExportTo decodes: 1 writes
  // the models, 2 the lower section, 3 the upper one. A filter not in the list gives -1 + 1 = 0,
  // which ExportTo refuses.
  const QStringList filters = {"MOD1D file (*.mod1d)", "XYZ resistivity file (*.dat)",
                               "XYZ app.resistivity file (*.dat)"};
  dialog.setNameFilters(filters);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  std::string message;
  const QString written = ExportTo(dialog.selectedFiles().first(),
                                   static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1, &message);
  if (written.isEmpty())
    CurrentPrompt().ShowMessage(!message.empty() ? message
                                                 : "Cannot write " + dialog.selectedFiles().first().toStdString());
}

QString Tbrnappr::ExportTo(const QString& fileName, int filterIndex, std::string* stoppedMessage) {
  if (!BornResultsAvailable() || filterIndex < 1 || filterIndex > 3) return {};
  const QFileInfo info(fileName);
  // Only the last suffix is replaced: line.a.dat with filter 1 becomes line.a.mod1d in the same
  // folder. The caller gets this name back, which may differ from the one chosen.
  const QString name = info.dir().filePath(info.completeBaseName() + (filterIndex == 1 ? ".mod1d" : ".dat"));
  bool ok = false;
  std::string message;
  // A long line takes a while: progress in the status bar, Esc stops it
  // with no file written.
  ExportProgress progress(name.toStdString());
  if (filterIndex == 1) {
    const QString program = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    ok = ExportBornMod1D(name.toStdString(), program.toStdString(), Project, &message, &progress);
  } else {
    ok = (filterIndex == 2 ? PseudoSection2 : PseudoSection1)->SaveXYZ(name.toStdString(), &message, &progress);
  }
  if (progress.Stopped() && stoppedMessage) *stoppedMessage = message;
  return ok ? name : QString();
}

void Tbrnappr::BuildPrintPage(TTeePreviewPanel& page) {
  page.Orientation = QPageLayout::Landscape;
  // Neither section keeps its proportions: each fills its page item.
  auto section = [](TPseudoSection* s) {
    // The lambda keeps the pointer, not a picture: the section is drawn anew at the size of its
    // rectangle when the page is painted, so it must outlive the page. Both callers here make the
    // page a local, while the sections belong to the window.
    return [s](QPainter& p, const QRect& r) { p.drawImage(r, s->ToImage(r.size())); };
  };
  page.AddItem(0, 0, 5, 5, 5, 55).Draw = section(PseudoSection1);
  page.AddItem(5, 0, 5, 47, 5, 13).Draw = section(PseudoSection2);
  // A picture panel that only shows a picture kept with the page layout.
  page.AddItem(3, kItemPicture, 96, 1, 1, 94).Visible = false;
}

// Draws the same page straight to a painter, without a preview window. The kept layout is not
// loaded, so the places are those BuildPrintPage sets.
void Tbrnappr::PaintSections(QPainter& painter, const QRect& page) {
  TTeePreviewPanel panel;
  BuildPrintPage(panel);
  panel.RenderPage(painter, page);
}

void Tbrnappr::PrintPreview() {
  TPrintPreviewWindow preview(this);
  // The items are made first because the kept layout is then loaded onto them; whether the picture
  // item has a picture is known only after that.
  BuildPrintPage(*preview.Page);
  preview.Page->LoadPageItems(ProgramChartStore(), "sectdata1");
  // The hidden panel shows when the kept layout gave it a picture.
  if (PageItem* logo = preview.Page->FindItem(3)) logo->Visible = !logo->ItemPicture.isNull();
  preview.setWindowState(Qt::WindowMaximized);
  preview.exec();
  // Saved under the key it was loaded from, however the preview was closed, so a changed layout
  // comes back at the next opening.
  preview.Page->SavePageItems(ProgramChartStore(), "sectdata1");
}
