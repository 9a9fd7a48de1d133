/*
 * Runs a window for drawing polygons and polylines over a section picture. The chart holds the
 * geometry, background and undo steps; the window only drives it: tool buttons write a mode number
 * into EditMode, menus load and save, and the chart calls back for dialogs and the mouse readout.
 * The window itself keeps the picture's path, corners and vector flag, which the loaders set and
 * SaveFile uses to store the picture beside the section. The chart starts hidden with the tool bar
 * disabled; a successful load ends in ShowChart, which opens both.
 */
#include "editors/ui/geological_editor.h"

#include <QActionGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <filesystem>

#include "chartkit/chart_text.h"
#include "chartkit/picture_settings.h"
#include "core/missing_value.h"
#include "core/number_text.h"
#include "core/prompt.h"
#include "editors/section_file.h"
#include "editors/ui/polygon_dialogs.h"
#include "sections/ui/model_section.h"
#include "sections/ui/section_common.h"
#include "uikit/widget_text.h"

namespace fs = std::filesystem;

// The constructor does not set this pointer; it stays null until it is assigned, so test it before
// use.
Teditboundfrm* editboundfrm = nullptr;

namespace {

// The tool buttons: mode, short label, hint. The labels of modes 3 and 6 say
// what they do (3 couples a node onto another, 6 uncouples one).
struct ModeButton {
  // Stored as the action's data and copied into the chart's EditMode. Polygon modes run from 0 to
  // 11, line modes from 1001.
  int mode;
  // Becomes the action's object name. Its number does not follow the mode: 1005 is SpeedButton18
  // but 1006 is SpeedButton20, as 13 and 19 belong to the undo and default style buttons.
  const char* name;
  const char* label;
  const char* hint;
};
// The order here is the order on the tool bar. The entry for 1001 must stay first of the line
// modes, because the constructor puts the separator before it.
const ModeButton kButtons[] = {
    {0, "SpeedButton1", "+Poly", "Add polygon"},
    {1, "SpeedButton2", "+Sub", "Add sub-polygon to other"},
    {2, "SpeedButton3", "Divide", "Divide polygon"},
    {3, "SpeedButton4", "Couple", "Couple nodes"},
    {4, "SpeedButton5", "-Node", "Delete node"},
    {5, "SpeedButton6", "Move node", "Move node"},
    {6, "SpeedButton7", "Uncouple", "Uncouple nodes"},
    {7, "SpeedButton8", "+Node", "Add node"},
    {8, "SpeedButton9", "-Sub", "Delete sub-polygon"},
    {9, "SpeedButton10", "Free sub", "Uncouple sub-polygon from polygon"},
    {10, "SpeedButton11", "Move poly", "Move polygon"},
    {11, "SpeedButton12", "Move sub", "Move sub-polygon"},
    {1001, "SpeedButton14", "+Line", "Add line"},
    {1002, "SpeedButton15", "-L.node", "Delete node"},
    {1003, "SpeedButton16", "Move l.node", "Move node"},
    {1004, "SpeedButton17", "+L.node", "Add node"},
    {1005, "SpeedButton18", "-Line", "Delete line"},
    {1006, "SpeedButton20", "Lines>Poly", "Create polygon from two lines"},
    {1007, "SpeedButton22", "Lines>Poly (common)", "Create polygon from two lines"},
    {1008, "SpeedButton23", "Move line", "Move line"},
};

// The "UnDo" button: left button undo, right or middle redo; while an edit is
// in progress it cancels that edit instead.
class UndoButton : public QToolButton {
 public:
  UndoButton(TPolygonChart* chart, QWidget* parent) : QToolButton(parent), chart_(chart) {
    setObjectName("SpeedButton13");
    setText("UnDo");
    setToolTip("UnDo");
  }

 protected:
  // Works on the press and does not call the base class, so clicked() is never emitted.
  // QToolButton reacts to the left button only, and redo needs the others.
  void mousePressEvent(QMouseEvent* e) override {
    // Any mouse button cancels here. The working copy is put back before the edit state is reset,
    // the same order as for Escape.
    if (chart_->Editing) {
      chart_->RestoreWorkingCopy();
      chart_->ResetEditState();
    } else if (e->button() == Qt::LeftButton) {
      chart_->Undo();
    } else {
      chart_->Redo();
    }
    chart_->update();
  }

 private:
  // Not owned: the chart belongs to the window, which also holds the tool bar.
  TPolygonChart* chart_;
};


}  // namespace

// The chart is created first because the undo button and the action handlers below keep a pointer
// to it or reach it through the window.
Teditboundfrm::Teditboundfrm(QWidget* parent) : QMainWindow(parent) {
  setObjectName("editboundfrm");
  setWindowTitle("Geological editor");
  PolygonChart1 = new TPolygonChart(this);
  PolygonChart1->setObjectName("PolygonChart1");
  setCentralWidget(PolygonChart1);
  // Hidden also means "nothing loaded": save, print preview, scaling and model size test
  // isVisible() and do nothing until ShowChart has run.
  PolygonChart1->hide();
  // x, z and fixed are references, so what the dialog changes in them reaches the chart; the
  // result of the dialog is handed back as it is.
  PolygonChart1->NodeDialog = [this](int, double& x, double& z, bool& fixed) {
    return ShowNodeDialog(*PolygonChart1, x, z, fixed);
  };
  PolygonChart1->OnBodyDialog = [this](int body, int sub) { ShowBodyDialog(body, sub); };
  PolygonChart1->OnModelMouseMove = [this] { ShowStatus(); };

  ToolBar1 = addToolBar("Modes");
  ToolBar1->setObjectName("ToolBar1");
  ToolBar1->setToolButtonStyle(Qt::ToolButtonTextOnly);
  modes_ = new QActionGroup(this);
  // ExclusiveOptional lets a click on the checked button release it, leaving no mode at all; plain
  // exclusive groups forbid that.
  modes_->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
  for (const ModeButton& b : kButtons) {
    if (b.mode == 1001) ToolBar1->addSeparator();
    QAction* a = ToolBar1->addAction(b.label);
    a->setObjectName(b.name);
    a->setToolTip(b.hint);
    a->setCheckable(true);
    a->setData(b.mode);
    modes_->addAction(a);
    // The comparison with the button's own mode makes the order of the two signals harmless. Going
    // from mode 0 to 5, an "off" from 0 that comes first sets -1 and the "on" then sets 5; one
    // that came last would find 5 and change nothing.
    connect(a, &QAction::toggled, this, [this, a](bool on) {
      if (on) {
        PolygonChart1->EditMode = a->data().toInt();
        PolygonChart1->EnterEditMode();
      } else if (PolygonChart1->EditMode == a->data().toInt()) {
        PolygonChart1->EditMode = -1;
        PolygonChart1->EnterEditMode();
      }
      PolygonChart1->update();
    });
  }
  // The look of the last polyline becomes the look of the lines drawn next.
  QAction* lineStyle = ToolBar1->addAction("Default style");
  lineStyle->setObjectName("SpeedButton19");
  lineStyle->setToolTip("New lines take the style of the last line");
  connect(lineStyle, &QAction::triggered, this, [this] { TakeDefaultLineStyle(); });
  ToolBar1->addSeparator();
  ToolBar1->addWidget(new UndoButton(PolygonChart1, ToolBar1));
  ToolBar1->setEnabled(false);

  QMenu* file = menuBar()->addMenu("File");
  QAction* open = file->addAction("Load polygons");
  open->setObjectName("Openfile1");
  connect(open, &QAction::triggered, this, [this] {
    const QString name = QFileDialog::getOpenFileName(this, "Load polygons", QString(),
                                                      "Section files [*.sec] (*.sec);;Polygon models (*.plg)");
    if (name.isEmpty()) return;
    LoadPolygons(name.toStdString());
  });
  QAction* save = file->addAction("Save polygons");
  save->setObjectName("Savefile1");
  connect(save, &QAction::triggered, this, [this] {
    if (!PolygonChart1->isVisible()) return;
    QString filter;
    QString name = QFileDialog::getSaveFileName(this, "Save polygons", QString(),
                                                "Section files [*.sec] (*.sec);;Picture (*.svg *.bmp *.png);;Polygon models (*.plg)",
                                                &filter);
    if (name.isEmpty()) return;
    // The chosen filter decides the kind, not the typed extension. The tests rely on the first
    // words of the filter texts above, so change both together; anything else means a section
    // file.
    SavePolygons(name.toStdString(), filter.startsWith("Picture") ? 1 : filter.startsWith("Polygon") ? 2 : 0);
  });
  QAction* show = file->addAction("Show background");
  show->setObjectName("Showbackground1");
  connect(show, &QAction::triggered, this, [this] {
    PolygonChart1->Transparent = PolygonChart1->BackgroundVisible = true;
    PolygonChart1->update();
  });
  QAction* remove = file->addAction("Remove background");
  remove->setObjectName("Removepicture1");
  connect(remove, &QAction::triggered, this, [this] {
    PolygonChart1->Transparent = PolygonChart1->BackgroundVisible = false;
    PolygonChart1->update();
  });
  QAction* preview = file->addAction("Print preview");
  preview->setObjectName("Ptint1");
  connect(preview, &QAction::triggered, this, [this] {
    if (PolygonChart1->isVisible()) SectionPrintPreview(*PolygonChart1);
  });
  file->addSeparator();
  file->addAction("Exit")->setObjectName("Exit1");

  QMenu* options = menuBar()->addMenu("Options");
  QAction* scaled = options->addAction("Automatic scaling");
  scaled->setObjectName("Scaled1");
  scaled->setCheckable(true);
  scaled->setChecked(true);
  // Connected after setChecked(true), so the initial tick does not call SetAutoScale.
  connect(scaled, &QAction::toggled, this, [this](bool on) {
    if (PolygonChart1->isVisible()) PolygonChart1->SetAutoScale(on);
  });
  QAction* box = options->addAction("Set model size");
  box->setObjectName("Boxconstrctor1");
  connect(box, &QAction::triggered, this, [this] {
    if (!PolygonChart1->isVisible()) return;
    // The line edits are children of this local dialog and die with it, so their texts have to be
    // read before the handler returns.
    QDialog d(this);
    d.setWindowTitle("Model setup");
    auto* form = new QFormLayout(&d);
    auto* l = new QLineEdit(FixedText(PolygonChart1->BoxLeft, 1), &d);
    l->setToolTip("Left border of modelling area.");
    auto* r = new QLineEdit(FixedText(PolygonChart1->BoxRight, 1), &d);
    r->setToolTip("Right border of modelling area.");
    auto* b = new QLineEdit(FixedText(PolygonChart1->BoxBottom, 1), &d);
    b->setToolTip("Bottom depths of last layer.");
    form->addRow("  Left, m", l);
    form->addRow(" Right, m", r);
    form->addRow(" Bottom, m", b);
    auto* apply = new QPushButton("Apply", &d);
    form->addRow(apply);
    connect(apply, &QPushButton::clicked, &d, &QDialog::accept);
    d.exec();
    ApplyModelSize(l->text(), r->text(), b->text());
  });
  QAction* clear = options->addAction("Remove all poly");
  clear->setObjectName("Deleteallpoly1");
  connect(clear, &QAction::triggered, this, [this] { RemoveAllPolygons(); });
  QAction* output = options->addAction("Output settings");
  output->setObjectName("Outputsettings1");
  // The same shared settings object is read by SavePictureFile, so choices made here affect later
  // picture saves.
  connect(output, &QAction::triggered, this, [] { SectionDialogExec(prntset()); });

  status_ = new QLabel(this);
  statusBar()->addWidget(status_);
  resize(900, 500);
}

// Finds the action by its stored mode number; null when no button has that number.
QAction* Teditboundfrm::ModeAction(int mode) const {
  for (QAction* a : modes_->actions())
    if (a->data().toInt() == mode) return a;
  return nullptr;
}

// Checking the action fires its toggled handler, and that is what changes EditMode. An unknown
// number, -1 included, leaves the present mode on.
void Teditboundfrm::SetMode(int mode) {
  if (QAction* a = ModeAction(mode)) a->setChecked(true);
}

// Turns model coordinates into the units of the axis labels: the offset is added first, then the
// factor applied. With position 100, offset 20 and factor 2 the status bar shows 240.
void Teditboundfrm::ShowStatus() {
  TPolygonChart& c = *PolygonChart1;
  const double x = (c.MouseX + c.BottomAxis().LabelOffset) * c.BottomAxis().LabelFactor;
  const double z = (c.MouseZ + c.LeftAxis().LabelOffset) * c.LeftAxis().LabelFactor;
  status_->setText(FixedText(x, 1) + " " + FixedText(z, 1));
}

void Teditboundfrm::ShowChart() {
  PolygonChart1->show();
  ToolBar1->setEnabled(true);
  PolygonChart1->UpdateAxisScale();
  PolygonChart1->update();
}

// Takes over the picture, axis labels and relief of a computed section. Without a section that is
// Ready the chart stays as it was.
void Teditboundfrm::LoadFromModelSection(po& project) {
  TModelSection* section = project.ModelSection;
  TPolygonChart& c = *PolygonChart1;
  if (!section || !section->Ready) return;
  double left = section->SectionLeft, right = section->SectionRight, top = section->SectionTop,
         bottom = section->MaxDepth;
  // More than one entry in Model, or in its first element, counts as the user's own work. The
  // frame then comes from the nodes: left from node 0, bottom from node 1, right from node 2,
  // while the top stays the section's. As nodes exist in that case, these borders are used only if
  // ModelReady is false.
  const bool hasUserPolygons = c.Model.size() > 1 || (!c.Model.empty() && c.Model[0].size() > 1);
  if (hasUserPolygons && c.Nodes.size() >= 4) {
    left = c.Nodes[0].X;
    right = c.Nodes[2].X;
    bottom = c.Nodes[1].Z;
  }
  for (AxisSide side : {AxisSide::Left, AxisSide::Bottom}) {
    c.Axis(side).LabelFactor = section->Axis(side).LabelFactor;
    c.Axis(side).LabelOffset = section->Axis(side).LabelOffset;
  }
  c.RightAxis().LabelFactor = c.LeftAxis().LabelFactor;
  c.RightAxis().LabelOffset = c.LeftAxis().LabelOffset;
  c.Transparent = true;
  arofcomplexM relief;
  for (const StationData& s : project.Profile.Stations) relief.push_back({s.Position, s.Z});
  // A model that is ready is kept, and only its relief input is replaced, which RemoveAllPolygons
  // uses later. A fresh model follows the relief only with at least two stations, since one point
  // makes no line.
  if (c.Nodes.empty() || !c.ModelReady)
    c.InitModel(relief, relief.size() >= 2, left, right, top, bottom);
  else
    c.ReliefInput = relief;
  c.Background = section->SectionBitmap.copy();
  c.BackgroundCorners = {section->SectionLeft, section->SectionTop, section->SectionRight, section->MaxDepth};
  c.BackgroundVisible = true;
  // This picture comes from memory and has no file behind it, so SaveFile must write it as PNG
  // instead of copying a vector file.
  pictureIsVector_ = false;
  PicturePath.clear();
  c.Title.Text.clear();
  c.RebuildLineSeries();
  ShowChart();
}

// An unreadable header returns false before anything is changed. After that the result is true
// even if the file yields no model.
bool Teditboundfrm::LoadSectionFile(const std::string& fileName) {
  SectionHeader h;
  if (!ReadSectionHeader(fileName, h)) return false;
  PicturePath = h.PicturePath;
  PictureCorners = h.Corners;
  TPolygonChart& c = *PolygonChart1;
  c.Model.clear();
  c.Nodes.clear();
  // Corners are ordered left, top, right, bottom: {0, -5, 200, 80} gives a box from 0 to 200
  // across and -5 to 80 in depth. InitModel and ApplyModelBox take left, right, top, bottom, hence
  // the index order 0, 2, 1, 3 below.
  c.BoxLeft = h.Corners[0];
  c.BoxTop = h.Corners[1];
  c.BoxRight = h.Corners[2];
  c.BoxBottom = h.Corners[3];
  // When no model can be read, an empty one without relief fills the header's corners, so the
  // picture can still be drawn over.
  if (c.ReadModelSection(fileName))
    c.ApplyModelBox(true, c.BoxLeft, c.BoxRight, c.BoxTop, c.BoxBottom);
  else
    c.InitModel({}, false, h.Corners[0], h.Corners[2], h.Corners[1], h.Corners[3]);
  c.Background.load(QString::fromStdString(PicturePath));
  pictureIsVector_ = QFileInfo(QString::fromStdString(PicturePath)).suffix().toLower() == "svg";
  c.BackgroundCorners = h.Corners;
  c.BackgroundVisible = true;
  c.Transparent = true;
  ShowChart();
  return true;
}

// The titles change only after a successful load; LoadSectionFile alone leaves them as they are.
void Teditboundfrm::OpenSectionFile(const std::string& fileName) {
  if (!LoadSectionFile(fileName)) return;
  setWindowTitle(QString::fromStdString("Section editor " + fileName));
  PolygonChart1->Title.Text = QString::fromStdString(fs::path(fileName).filename().string());
  PolygonChart1->update();
}

// Writes the picture first, under the section's base name, then the section that refers to it:
// "a/site.sec" goes with "a/site.png", or "a/site.svg" for a vector picture. A failed picture
// stops the save before the section is written.
bool Teditboundfrm::SaveFile(const std::string& fileName, std::string* error) {
  const fs::path sec = fs::path(fileName).replace_extension(".sec");
  TPolygonChart& c = *PolygonChart1;
  std::string picture;
  if (!c.Background.isNull()) {
    const fs::path beside = fs::path(sec).replace_extension(pictureIsVector_ ? ".svg" : ".png");
    bool ok;
    // A vector picture is copied as a file, because saving Background would turn it into pixels.
    if (pictureIsVector_ && fs::exists(PicturePath)) {
      std::error_code ec;
      // Saving over the section already open makes source and target the same file, which
      // copy_file refuses, so that case counts as done. The error_code overloads return false
      // instead of throwing, so a missing target simply leads to the copy.
      ok = fs::equivalent(PicturePath, beside, ec) || fs::copy_file(PicturePath, beside, fs::copy_options::overwrite_existing, ec);
    } else {
      ok = c.Background.save(QString::fromStdString(beside.string()), "PNG");
    }
    if (!ok) {
      if (error) *error = "Cannot write " + beside.string();
      return false;
    }
    // From now on the picture beside the section is the source, so the next save starts from this
    // copy.
    picture = PicturePath = beside.string();
  }
  // Without a background the picture name stays empty and the corners kept from the last loaded
  // section are written.
  const std::array<double, 4> corners =
      c.Background.isNull() ? PictureCorners : c.BackgroundCorners;
  return WriteSectionFile(sec.string(), picture, corners, c, error);
}

// The name in written can differ from fileName, so messages should use it. With CheckBox1 ticked,
// "map.png" is saved as "map.svg" at the chart's present size.
bool Teditboundfrm::SavePictureFile(const std::string& fileName, std::string* written) {
  TPolygonChart& c = *PolygonChart1;
  fs::path path(fileName);
  Tprntset& settings = prntset();
  if (!settings.CheckBox1->isChecked() && path.extension() != ".svg") {
    // Scaled to the picture settings: a bitmap (or PNG) of the axes' scales.
    QString name;
    const bool ok = settings.SaveChartPicture(QString::fromStdString(path.string()), c, &name);
    if (written) *written = name.toStdString();
    return ok;
  }
  // As shown on the screen: the vector picture.
  path.replace_extension(".svg");
  if (written) *written = path.string();
  return c.SaveToSvg(QString::fromStdString(path.string()), c.size());
}

// A ".plg" file, in upper or lower case, replaces only what the chart reads from it, and a failure
// is shown to the user. Every other name is opened as a section file.
void Teditboundfrm::LoadPolygons(const std::string& fileName) {
  if (QString::fromStdString(fileName).endsWith(".plg", Qt::CaseInsensitive)) {
    std::string error;
    if (PolygonChart1->ReadModelSection(fileName, &error))
      ShowChart();
    else
      CurrentPrompt().ShowMessage(error);
  } else {
    OpenSectionFile(fileName);
  }
}

// Kind 1 is a picture, 2 a polygon model, anything else a section file.
bool Teditboundfrm::SavePolygons(const std::string& fileName, int kind) {
  // A save that fails says so; nothing may pass for saved that is not.
  std::string error, written;
  bool ok;
  if (kind == 1) {
    ok = SavePictureFile(fileName, &written);
    if (!ok) error = "Cannot write " + written;
  } else if (kind == 2) {
    ok = PolygonChart1->WriteModelSection(fs::path(fileName).replace_extension(".plg").string(), 0, &error);
  } else {
    ok = SaveFile(fileName, &error);
  }
  if (!ok) CurrentPrompt().ShowMessage(error);
  return ok;
}

// Returns false with the model unchanged when a field gives no number, left is not below right, or
// bottom is not above 0: 10, 5, 80 is refused, 5, 10, 80 accepted. The top border is kept.
bool Teditboundfrm::ApplyModelSize(const QString& l, const QString& r, const QString& b) {
  const double left = StrToFloatOrMissing(l.toStdString(), false, 0, 0);
  const double right = StrToFloatOrMissing(r.toStdString(), false, 0, 0);
  const double bottom = StrToFloatOrMissing(b.toStdString(), false, 0, 0);
  // The negated comparisons also refuse NaN, which left >= right would let through.
  if (IsMissing(left) || IsMissing(right) || IsMissing(bottom) || !(left < right) || !(bottom > 0)) return false;
  TPolygonChart& c = *PolygonChart1;
  c.UpdateAxisScale();
  c.SetModelBox(false, left, right, c.BoxTop, bottom);
  c.UpdateAxisScale();
  // Pushed after the change, as in RemoveAllPolygons: the undo list receives the new state, not
  // the one before it.
  c.UndoPush();
  c.update();
  return true;
}

// Lines are counted from 0, so the last one is size minus 1. If there is no series for it, the
// default style stays.
void Teditboundfrm::TakeDefaultLineStyle() {
  const TPolygonChart& c = *PolygonChart1;
  if (const ChartSeries* s = c.LineSeries(static_cast<int>(c.Lines.size()) - 1))
    DefaultLineStyle = SeriesStyleToText(*s);
}

// Clears the polylines as well as the polygons, then builds a starting model in the present box
// with the stored relief. The background picture stays.
void Teditboundfrm::RemoveAllPolygons() {
  TPolygonChart& c = *PolygonChart1;
  c.FreeLineSeries();
  c.Nodes.clear();
  c.Model.clear();
  c.Lines.clear();
  c.InitModel(c.ReliefInput, !c.ReliefInput.empty(), c.BoxLeft, c.BoxRight, c.BoxTop, c.BoxBottom);
  c.UndoPush();
  c.update();
}

// The dialog is created on first use and reused, so Chart, Body and Sub must be set before
// FillBodyDialog each time. The edit mode is entered anew once the modal dialog closes.
void Teditboundfrm::ShowBodyDialog(int body, int sub) {
  if (!bodyDialog_) bodyDialog_ = new TBsetup111(this);
  bodyDialog_->Chart = PolygonChart1;
  bodyDialog_->Body = body;
  bodyDialog_->Sub = sub;
  bodyDialog_->FillBodyDialog();
  bodyDialog_->exec();
  PolygonChart1->EnterEditMode();
}

// Escape is consumed here even when nothing is being edited, and the selected mode stays on; other
// keys go to the base class.
void Teditboundfrm::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape) {
    // Ends a gesture in progress; what was drawn or dragged so far is dropped
    // (a dragged node goes back, so that no unchecked geometry stays).
    TPolygonChart& c = *PolygonChart1;
    if (c.Editing) c.RestoreWorkingCopy();
    c.ResetEditState();
    c.update();
    return;
  }
  QMainWindow::keyPressEvent(e);
}

// The looks are collected before the base class handles the closing.
void Teditboundfrm::closeEvent(QCloseEvent* e) {
  // The line record takes the polylines with the looks they have now.
  PolygonChart1->RefreshLineStyles();
  QMainWindow::closeEvent(e);
}
