#include "editors/ui/borehole_editor.h"

#include <QCheckBox>
#include <QClipboard>
#include <QColorDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "chartkit/color_button.h"
#include "chartkit/hatch_brushes.h"
#include "chartkit/pattern_color_editor.h"
#include "core/atomic_file.h"
#include "core/interpolation.h"
#include "core/missing_value.h"
#include "core/number_text.h"
#include "core/prompt.h"
#include "core/text_lines.h"
#include "editors/borehole_drawing.h"
#include "editors/borehole_file.h"
#include "editors/borehole_layers.h"
#include "editors/logging_import.h"
#include "editors/section_file.h"
#include "editors/ui/logging_picker.h"
#include "editors/ui/pattern_palette_bar.h"
#include "sections/ui/model_section.h"

namespace {

QString Fixed(double v, int decimals) { return QString::fromStdString(FloatToStrFixed(v, decimals, true)); }

std::string ReadText(const std::string& fileName) {
  std::ifstream in(fileName, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

// "Settings" of a logging curve: logarithm, norming, data index, colour,
// title and the depth unit of a text file (factor 1, 1000 or 0.3048).
std::function<void(carotagedata&, double&)> CurveSettingsRun;

static void EditCurveSettings(carotagedata& b, QWidget* parent, bool unitsEnabled, double& depthFactor) {
  if (CurveSettingsRun) {
    CurveSettingsRun(b, depthFactor);
    return;
  }
  QDialog d(parent);
  d.setWindowTitle("Settings");
  auto* form = new QFormLayout(&d);
  auto* log = new QCheckBox(&d);
  log->setToolTip("Convert values to logarithm");
  log->setChecked(b.LogScale);
  auto* norming = new QComboBox(&d);
  norming->addItems({"common limits", "common limits/med", "med"});
  norming->setToolTip("Type of graphics scaling");
  norming->setCurrentIndex(std::clamp(b.Norming, 0, 2));
  auto* index = new QSpinBox(&d);
  index->setRange(0, 5);
  index->setValue(std::clamp(b.DataIndex, 0, 5));
  index->setToolTip("If several types of logging data plots in project select one  for proper scaling.");
  auto* color = new QPushButton("Color", &d);
  color->setToolTip("Graphic color");
  int chosen = b.CurveColor;
  QObject::connect(color, &QPushButton::clicked, &d, [&] {
    const QColor c = QColorDialog::getColor(ToQColor(chosen), &d);
    if (c.isValid()) chosen = c.red() | c.green() << 8 | c.blue() << 16;
  });
  auto* title = new QLineEdit(QString::fromStdString(b.Caption), &d);
  title->setToolTip("Graphic caption");
  auto* units = new QComboBox(&d);
  units->addItems({"m", "km", "ft"});
  units->setToolTip("Choose depth units  which uses in file");
  units->setEnabled(unitsEnabled);
  form->addRow("To logarithm", log);
  form->addRow("Type of norming", norming);
  form->addRow("Data index", index);
  form->addRow(color);
  form->addRow("Title", title);
  form->addRow("Depth units", units);
  auto* close = new QPushButton("Close", &d);
  form->addRow(close);
  QObject::connect(close, &QPushButton::clicked, &d, &QDialog::accept);
  d.exec();
  b.LogScale = log->isChecked();
  b.Norming = norming->currentIndex();
  b.DataIndex = index->value();
  b.CurveColor = chosen;
  b.Caption = title->text().toStdString();
  const double factors[] = {1.0, 1000.0, 0.3048};
  if (unitsEnabled) depthFactor = factors[units->currentIndex()];
}

std::function<void(Tbhfrm1&)> Tbhfrm1::ModalRun;

Tbhfrm1::Tbhfrm1(QWidget* parent) : QDialog(parent) {
  setObjectName("bhfrm1");
  setWindowTitle("Add borehole data");
  auto* layout = new QVBoxLayout(this);
  auto* menus = new QMenuBar(this);
  layout->setMenuBar(menus);
  auto* tools = new QToolBar(this);
  // One action per command: the menu shows its caption, the tool bar its
  // short label, the hint is the button's.
  const auto command = [&](const char* name, const char* caption, const char* label, const char* hint,
                           auto&& fn) {
    auto* a = new QAction(caption, this);
    a->setObjectName(name);
    a->setIconText(label);
    a->setToolTip(hint);
    connect(a, &QAction::triggered, this, fn);
    return a;
  };
  QAction* open = command("SpeedButton8", "Open project", "Open", "Open project", [this] {
    const QString name =
        QFileDialog::getOpenFileName(this, "Open", QString(), "Carotage file (*.crt);;Section file (*.sec)");
    if (name.isEmpty()) return;
    std::string error;
    const bool section = QFileInfo(name).suffix().toLower() == "sec";
    if (!(section ? LoadBackground(name.toStdString(), &error) : OpenFile(name.toStdString(), &error)))
      CurrentPrompt().ShowMessage(error);
  });
  QAction* save = command("SpeedButton9", "Save project", "Save", "Save project", [this] {
    QString filter;
    const QString name = QFileDialog::getSaveFileName(this, "Save", QString(),
                                                      "Carotage file (*.crt);;Bitmaps array (*.bmp)", &filter);
    if (name.isEmpty()) return;
    std::string error;
    const bool pictures = filter.startsWith("Bitmaps");
    if (!(pictures ? SaveColumnPictures(name.toStdString(), nullptr, &error) : SaveFile(name.toStdString(), &error)))
      CurrentPrompt().ShowMessage(error);
  });
  QAction* add = command("Addborehole1", "Add borehole", "+Bh", "Add new borehole", [this] { AddBorehole(); });
  QAction* remove =
      command("Removeborehole1", "Remove borehole", "-Bh", "Remove borehole", [this] { RemoveBorehole(); });
  QAction* addLayer = command("Addlayer1", "Add layer", "+Layer", "Add layer", [this] { AddLayer(); });
  QAction* deleteLayer =
      command("Removelayer1", "Remove layer", "-Layer", "Delete layer", [this] { DeleteLayer(); });
  QAction* column = command("Lithologicalmode1", "Lithological \u0441olumn mode", "Column",
                            "Lithological \u0441olumn mode", [this] { LithologicalMode(); });
  QAction* logging = command("SpeedButton13", "Logging mode(graphic)", "Logging", "Logging mode(graphic)", [this] {
    if (EditorBoreholes.empty()) return;
    const int k = EditorBoreholes[CurrentBorehole].Kind;
    if (k == 1 || k == 3) return;
    if (k == 0) {
      double f = 1;
      EditCurveSettings(EditorBoreholes[CurrentBorehole], this, false, f);
      PrepareLoggingCurves(EditorBoreholes);
      Repaint();
      return;
    }
    const QString name =
        QFileDialog::getOpenFileName(this, "Open", QString(), "Carotage files (*.txt *.dat *.las)");
    if (!name.isEmpty()) ImportLoggingFile(name.toStdString());
  });
  QAction* prev = command("Prevborehole1", "Prev borehole", "<", "Prev borehole",
                          [this] { ShowBorehole(std::max(0, CurrentBorehole - 1)); });
  QAction* next = command("Nextborehole1", "Next borehole", ">", "Next borehole", [this] {
    ShowBorehole(std::min(static_cast<int>(EditorBoreholes.size()) - 1, CurrentBorehole + 1));
  });
  QAction* refresh = command("Refreshimage1", "Refresh image", "Repaint", "Repaint boreholes", [this] { Repaint(); });
  QAction* sort = command("Sortboreholes1", "Sort boreholes", "Sort", "Sort boreholes by coordinates", [this] {
    std::stable_sort(EditorBoreholes.begin(), EditorBoreholes.end(),
                     [](const carotagedata& a, const carotagedata& b) { return a.Position < b.Position; });
    Repaint();
  });
  for (QAction* a : {open, save}) tools->addAction(a);
  tools->addSeparator();
  for (QAction* a : {add, remove, addLayer, deleteLayer, column, logging, prev, next, refresh, sort}) tools->addAction(a);
  layout->addWidget(tools);

  QMenu* file = menus->addMenu("File");
  file->addAction(open);
  file->addAction(save);
  file->addSeparator();
  file->addAction(command("Exit1", "Exit", "Exit", "Exit", [this] { close(); }));
  QMenu* options = menus->addMenu("Options");
  for (QAction* a : {add, remove, addLayer, deleteLayer, prev, next, refresh, sort}) options->addAction(a);
  options->addSeparator();
  options->addAction(command("Loaddefaultpalette1", "Load default palette ", "Load palette", "Load default palette",
                             [this] { PaletteCommand(false); }));
  options->addAction(command("Savedefaultpalette1", "Save default palette", "Save palette", "Save default palette",
                             [this] { PaletteCommand(true); }));
  options->addAction(command("Setpercent1", "Set percent", "Percent", "Set percent", [this] { SetPercent(); }));

  PatternCellMenu = new QMenu(this);
  PatternCellMenu->addAction(command("ExchangePC1", "Exchange P&&C", "Exchange P&&C", "Exchange P&&C",
                                     [this] { ExchangeLooks(LookExchange::PatternAndColor); }));
  PatternCellMenu->addAction(command("ExchangeP1", "Exchange P", "Exchange P", "Exchange P",
                                     [this] { ExchangeLooks(LookExchange::Pattern); }));
  PatternCellMenu->addAction(command("ExchangeC1", "Exchange C", "Exchange C", "Exchange C",
                                     [this] { ExchangeLooks(LookExchange::Color); }));

  auto* body = new QHBoxLayout;
  auto* side = new QVBoxLayout;
  auto* form = new QFormLayout;
  Edit1 = new QLineEdit(this);
  Edit1->setToolTip("Profile horizontal position/ X coordinate");
  SpinEdit1 = new QSpinBox(this);
  SpinEdit1->setRange(0, 30);
  SpinEdit1->setToolTip("Line index");
  SpinEdit1->setEnabled(false);
  Edit2 = new QLineEdit(this);
  Edit2->setToolTip("borehole caption");
  Edit3 = new QLineEdit(this);
  Edit3->setToolTip("Borehole angle");
  form->addRow("X", Edit1);
  form->addRow("Line", SpinEdit1);
  form->addRow("Caption", Edit2);
  form->addRow("Angle", Edit3);
  BackgroundButton = new TColorButton(this);
  BackgroundButton->setObjectName("BackgroundButton");
  BackgroundButton->setToolTip("Background colour");
  BackgroundButton->SetColor(0xFFFFFF);
  connect(BackgroundButton, &TColorButton::colorPicked, this, [this](int c) { SetChartBackground(c); });
  form->addRow("Background", BackgroundButton);
  side->addLayout(form);
  AdvStringGrid1 = new QTableWidget(2, 5, this);
  AdvStringGrid1->setObjectName("AdvStringGrid1");
  AdvStringGrid1->setHorizontalHeaderLabels({"N", "H", "Z", "C", "caption"});
  AdvStringGrid1->verticalHeader()->hide();
  AdvStringGrid1->setToolTip("Click on cells of \"C\" column to change layer pattern.");
  for (int c = 0; c < 4; ++c) AdvStringGrid1->setColumnWidth(c, c == 0 ? 32 : 56);
  AdvStringGrid1->horizontalHeader()->setStretchLastSection(true);
  AdvStringGrid1->installEventFilter(this);
  AdvStringGrid1->viewport()->installEventFilter(this);
  side->addWidget(AdvStringGrid1);
  StringGrid1 = new TPatternPaletteBar(PatternPalette, this);
  StringGrid1->OnCellPressed = [this](int cell, Qt::MouseButton b) { PaletteCellPressed(cell, b); };
  side->addWidget(StringGrid1);
  body->addLayout(side, 1);
  Chart1 = new Chart(this);
  Chart1->setObjectName("Chart1");
  Chart1->Legend.Visible = false;
  Chart1->Title.Visible = false;
  Chart1->LeftAxis().Inverted = true;
  Chart1->TopAxis().Visible = false;
  Chart1->RightAxis().Visible = false;
  Chart1->AllowPanning = false;
  Chart1->OnBeforeDrawSeries = [this](QPainter& p) { DrawBoreholes(p); };
  Chart1->OnMouseDown = [this](Qt::MouseButton b, Qt::KeyboardModifiers, int x, int y) {
    ColumnPictureMouseDown(b, x, y);
  };
  Chart1->OnMouseMove = [this](Qt::KeyboardModifiers, int x, int y) {
    const ChartAxis& z = Chart1->LeftAxis();
    const double depth = (z.CalcPosPoint(y) + z.LabelOffset) * z.LabelFactor;
    StatusBar1->setText(Fixed(Chart1->BottomAxis().CalcPosPoint(x), 1) + " " + Fixed(depth, 1));
  };
  body->addWidget(Chart1, 2);
  layout->addLayout(body, 1);
  StatusBar1 = new QLabel(this);
  StatusBar1->setObjectName("StatusBar1");
  layout->addWidget(StatusBar1);
  connect(AdvStringGrid1, &QTableWidget::cellChanged, this, &Tbhfrm1::CellChanged);
  connect(AdvStringGrid1, &QTableWidget::currentCellChanged, this,
          [this](int row, int, int, int) { SelectedRow = row; });
  const auto edited = [this](QLineEdit* e, auto&& apply) {
    connect(e, &QLineEdit::textEdited, this, [this, apply](const QString& text) {
      if (EditorBoreholes.empty() || !Editable(CurrentBorehole)) return;
      apply(EditorBoreholes[CurrentBorehole], text);
      Repaint();
    });
  };
  edited(Edit1, [](carotagedata& b, const QString& t) {
    const double v = StrToFloatOrMissing(t.toStdString(), false, 0, 0);
    if (IsMissing(v) || v == b.Position) return;
    // Moved along its line: its map place follows when the editor closes.
    b.Position = v;
    b.X = b.Y = MissingValue;
  });
  edited(Edit2, [](carotagedata& b, const QString& t) { b.Caption = t.toStdString(); });
  edited(Edit3, [](carotagedata& b, const QString& t) {
    const double v = StrToFloatOrMissing(t.toStdString(), false, 0, 0);
    if (!IsMissing(v)) b.Angle = v;
  });
  resize(1000, 600);
}

bool Tbhfrm1::Editable(int i) const {
  return i >= 0 && i < static_cast<int>(EditorBoreholes.size()) &&
         (EditorBoreholes[i].LineIndex == -1 || EditorBoreholes[i].LineIndex == CurrentLine);
}

void Tbhfrm1::ShowBorehole(int index) {
  if (EditorBoreholes.empty()) return;
  CurrentBorehole = std::clamp(index, 0, static_cast<int>(EditorBoreholes.size()) - 1);
  const carotagedata& b = EditorBoreholes[CurrentBorehole];
  filling_ = true;
  // The current cell stays where it was (on the last row when that is gone).
  const int row = AdvStringGrid1->currentRow(), column = AdvStringGrid1->currentColumn();
  const int layers = b.Kind == 0 ? 0 : static_cast<int>(b.Depth.size());
  AdvStringGrid1->setRowCount(std::max(2, layers + 1));
  AdvStringGrid1->clearContents();
  for (int k = 0; k < layers; ++k) {
    const auto cell = [&](int c, const QString& text, bool editable) {
      auto* item = new QTableWidgetItem(text);
      item->setTextAlignment(Qt::AlignCenter);
      if (!editable || !Editable(CurrentBorehole)) item->setFlags(item->flags() & ~Qt::ItemIsEditable);
      AdvStringGrid1->setItem(k + 1, c, item);
    };
    cell(0, QString::number(k + 1), false);
    cell(1, Fixed(k < static_cast<int>(b.Thickness.size()) ? b.Thickness[k] : 0, 2), true);
    cell(2, Fixed(b.Depth[k], 2), true);
    cell(3, QString(), false);
    if (k < static_cast<int>(b.LayerColor.size()) && k < static_cast<int>(b.LayerPattern.size()))
      AdvStringGrid1->item(k + 1, 3)->setData(Qt::DecorationRole,
                                               PatternSwatch(b.LayerPattern[k], ToQColor(b.LayerColor[k]), QSize(40, 16)));
    cell(4, QString::fromStdString(k < static_cast<int>(b.LayerText.size()) ? b.LayerText[k] : ""), true);
  }
  Edit1->setText(Fixed(b.Position, 2));
  SpinEdit1->setValue(b.LineIndex + 1);
  Edit2->setText(QString::fromStdString(b.Caption));
  Edit3->setText(Fixed(IsMissing(b.Angle) ? 0 : b.Angle, 0));
  AdvStringGrid1->setVisible(b.Kind != 0);
  // Columns of values read from a text list are shown, not edited.
  AdvStringGrid1->setEnabled(b.Kind == 0 || b.Kind == 2);
  if (row >= 0 && column >= 0) AdvStringGrid1->setCurrentCell(std::min(row, AdvStringGrid1->rowCount() - 1), column);
  filling_ = false;
  Repaint();
}

void Tbhfrm1::CellChanged(int row, int column) {
  if (filling_ || row < 1 || EditorBoreholes.empty() || !Editable(CurrentBorehole)) return;
  carotagedata& b = EditorBoreholes[CurrentBorehole];
  const int k = row - 1;
  if (k >= static_cast<int>(b.Depth.size())) return;
  const std::string text = AdvStringGrid1->item(row, column)->text().toStdString();
  // Thickness and depth are refused above 10000 or when they are no number.
  const double v = StrToFloatOrMissing(text, true, 0, 10000);
  if (column == 1 && !IsMissing(v) && v >= 0) {
    b.Thickness.resize(b.Depth.size());
    b.Thickness[k] = v;
    LayerDepthsFromThicknesses(b);
  } else if (column == 2 && !IsMissing(v)) {
    SetLayerDepth(b, k, v);
  } else if (column == 4) {
    b.LayerText.resize(b.Depth.size());
    b.LayerText[k] = text;
  }
  QMetaObject::invokeMethod(this, [this] { ShowBorehole(CurrentBorehole); }, Qt::QueuedConnection);
}

void Tbhfrm1::EditLayerLook(int k) {
  if (EditorBoreholes.empty() || !Editable(CurrentBorehole)) return;
  carotagedata& b = EditorBoreholes[CurrentBorehole];
  if (b.Kind == 0 || b.Kind == 1 || b.Kind == 3 || k < 0 || k >= static_cast<int>(b.LayerColor.size()) ||
      k >= static_cast<int>(b.LayerPattern.size()))
    return;
  if (!TPatternColorEditor::Edit(this, b.LayerPattern[k], b.LayerColor[k])) return;
  ShowBorehole(CurrentBorehole);
}

void Tbhfrm1::AddBorehole() {
  const double mid = (Chart1->BottomAxis().Minimum + Chart1->BottomAxis().Maximum) / 2;
  EditorBoreholes.push_back(NewColumn(CurrentLine, mid));
  EditorBoreholes.back().GraphWidth = BoreholeGraphPercent != 0 ? BoreholeGraphPercent : 2;
  ShowBorehole(static_cast<int>(EditorBoreholes.size()) - 1);
}

void Tbhfrm1::RemoveBorehole() {
  if (EditorBoreholes.size() <= 1 || !Editable(CurrentBorehole)) return;
  EditorBoreholes.erase(EditorBoreholes.begin() + CurrentBorehole);
  ShowBorehole(std::min(CurrentBorehole, static_cast<int>(EditorBoreholes.size()) - 1));
}

void Tbhfrm1::AddLayer() {
  if (EditorBoreholes.empty() || !Editable(CurrentBorehole)) return;
  carotagedata& b = EditorBoreholes[CurrentBorehole];
  if (b.Kind == 1 || b.Kind == 3 || b.Kind == 0) return;
  InsertLayer(b, std::max(0, AdvStringGrid1->currentRow() - 1));
  ShowBorehole(CurrentBorehole);
}

void Tbhfrm1::DeleteLayer() {
  if (EditorBoreholes.empty() || !Editable(CurrentBorehole)) return;
  carotagedata& b = EditorBoreholes[CurrentBorehole];
  if (b.Kind == 1 || b.Kind == 3 || b.Kind == 0) return;
  ::DeleteLayer(b, std::max(0, AdvStringGrid1->currentRow() - 1));
  ShowBorehole(CurrentBorehole);
}

void Tbhfrm1::LithologicalMode() {
  if (EditorBoreholes.empty()) return;
  carotagedata& b = EditorBoreholes[CurrentBorehole];
  if (b.Kind != 0) return;  // already a column (kinds 1 and 3 stay what they are)
  const carotagedata fresh = NewColumn(b.LineIndex, b.Position);
  b.Kind = 2;
  b.LogPoints.clear();
  b.PlotPoints.clear();
  b.Thickness = fresh.Thickness;
  b.Depth = fresh.Depth;
  b.LayerColor = fresh.LayerColor;
  b.LayerPattern = fresh.LayerPattern;
  b.LayerText = fresh.LayerText;
  ShowBorehole(CurrentBorehole);
}

bool Tbhfrm1::ImportLoggingFile(const std::string& fileName) {
  if (EditorBoreholes.empty()) return false;
  const std::string text = ReadText(fileName);
  const std::string lower = QFileInfo(QString::fromStdString(fileName)).suffix().toLower().toStdString();
  if (lower.find("las") == std::string::npos) {
    carotagedata& b = EditorBoreholes[CurrentBorehole];
    const arofcomplexM points = ReadTextLoggingPoints(text, 1.0);
    if (!SetLoggingCurve(b, points, QFileInfo(QString::fromStdString(fileName)).completeBaseName().toStdString()))
      return false;
    double factor = 1.0;
    EditCurveSettings(b, this, true, factor);
    for (Complex& p : b.LogPoints) p.Re *= factor;
  } else {
    LoggingGrid grid;
    LoadLoggingGrid(grid, text);
    if (!Texpdfrmlog::Pick(grid, this)) return false;
    const std::vector<LoggingCurve> curves = CollectCurves(grid, ReadLasNullValue(text), grid.StartRow);
    if (curves.empty()) return false;
    const std::string caption = std::filesystem::path(fileName).stem().string() + ".";
    const int first = CurrentBorehole;
    const int colors[3] = {0, 0xFF0000, 0x0000FF};
    for (size_t k = 0; k < curves.size(); ++k) {
      if (k > 0) {
        carotagedata added = EditorBoreholes[first];
        EditorBoreholes.push_back(added);
        CurrentBorehole = static_cast<int>(EditorBoreholes.size()) - 1;
      }
      carotagedata& b = EditorBoreholes[CurrentBorehole];
      b.Kind = 0;
      b.LogScale = curves[k].Log;
      b.CurveColor = colors[std::min<size_t>(k, 2)];
      b.LogPoints = b.PlotPoints = curves[k].Points;
      b.LayerColor.resize(b.LogPoints.size());
      b.DataIndex = static_cast<int>(k);
      b.Caption = caption + std::to_string(k);
      double unused = 1.0;
      EditCurveSettings(b, this, false, unused);
    }
  }
  PrepareLoggingCurves(EditorBoreholes);
  ShowBorehole(CurrentBorehole);
  return true;
}

bool Tbhfrm1::OpenFile(const std::string& fileName, std::string* error) {
  if (!LoadBoreholeFile(fileName, EditorBoreholes, error, true)) return false;
  ShowBorehole(0);
  return true;
}

bool Tbhfrm1::SaveFile(const std::string& fileName, std::string* error) {
  const std::string crt = std::filesystem::path(fileName).replace_extension(".crt").string();
  // The project's boreholes are tied to the section's columns again, as
  // after every change of the borehole set.
  if (Project.ModelSection) Project.ModelSection->PlaceBoreholes();
  return SaveBoreholeFile(crt, EditorBoreholes, error);
}

bool Tbhfrm1::LoadBackground(const std::string& fileName, std::string* error) {
  SectionHeader h;
  QImage picture;
  if (!ReadSectionHeader(fileName, h) || !picture.load(QString::fromStdString(h.PicturePath))) {
    if (error) *error = "The section file " + fileName + " names no picture that can be read, or lacks its corners.";
    return false;
  }
  Background = picture;
  BackgroundCorners = h.Corners;
  Repaint();
  return true;
}

namespace {

// A file name (without folder or extension) made from a borehole's source
// file or caption: only characters that are safe in a file name are kept.
std::string PictureName(const carotagedata& b, int index) {
  std::string name = b.SourceFile;
  // The source may carry a folder in either slash convention.
  const size_t slash = name.find_last_of("/\\");
  if (slash != std::string::npos) name.erase(0, slash + 1);
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  if (name.empty()) name = b.Caption;
  for (char& c : name)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.' || c == ' ')) c = '_';
  if (name.find_first_not_of(". ") == std::string::npos) name = "borehole" + std::to_string(index + 1);
  return name;
}

}  // namespace

bool Tbhfrm1::SaveColumnPictures(const std::string& fileName, std::vector<std::string>* written, std::string* error) {
  const std::filesystem::path folder = std::filesystem::path(fileName).parent_path();
  // The columns are laid out as on the screen.
  (void)Chart1->ToImage(Chart1->size());
  std::set<std::string> used;
  for (int i = 0; i < static_cast<int>(EditorBoreholes.size()); ++i) {
    const QRect column = ColumnRect(i);
    if (column.isEmpty()) continue;
    // Boreholes of one name get numbered files.
    const std::string base = PictureName(EditorBoreholes[i], i);
    std::string name = base;
    for (int n = 2; used.count(LowerText(name)); ++n) name = base + "_" + std::to_string(n);
    used.insert(LowerText(name));
    const std::string path = (folder / (name + ".bmp")).string();
    QImage picture(column.size().boundedTo(QSize(10000, 10000)), QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter p(&picture);
    p.translate(-column.topLeft());
    PaintColumnLayers(p, i, column);
    p.end();
    if (!picture.save(QString::fromStdString(path), "BMP")) {
      if (error) *error = "Cannot write " + path;
      return false;
    }
    if (written) written->push_back(path);
  }
  return true;
}

void Tbhfrm1::Repaint() {
  double deepest = 1;
  for (const carotagedata& b : EditorBoreholes) {
    if (!b.Depth.empty()) deepest = std::max(deepest, b.Depth.back());
    for (const Complex& p : b.LogPoints) deepest = std::max(deepest, p.Re);
  }
  double top = 0;
  for (const Complex& s : SurfaceLine) top = std::min(top, s.Im);
  double surface = 0;
  for (const Complex& s : SurfaceLine) surface = std::max(surface, s.Im);
  if (!Background.isNull()) {
    top = std::min(top, BackgroundCorners[1]);
    deepest = std::max(deepest, BackgroundCorners[3] - surface);
  }
  Chart1->LeftAxis().SetMinMax(top, surface + deepest * 1.05);
  Chart1->update();
}

void Tbhfrm1::DrawBoreholes(QPainter& p) {
  ChartAxis& X = Chart1->BottomAxis();
  ChartAxis& Z = Chart1->LeftAxis();
  p.save();
  p.setClipRect(Chart1->PlotRect());
  if (!Background.isNull())
    p.drawImage(QRectF(QPointF(X.CalcPosValue(BackgroundCorners[0]), Z.CalcPosValue(BackgroundCorners[1])),
                       QPointF(X.CalcPosValue(BackgroundCorners[2]), Z.CalcPosValue(BackgroundCorners[3])))
                    .normalized(),
                Background);
  const double w = std::fabs(X.Maximum - X.Minimum);
  for (int i = 0; i < static_cast<int>(EditorBoreholes.size()); ++i) {
    carotagedata& b = EditorBoreholes[i];
    if (b.LineIndex != -1 && b.LineIndex != CurrentLine) continue;
    // A width not yet set is the one new boreholes take.
    const double percent = b.GraphWidth != 0 ? b.GraphWidth : BoreholeGraphPercent != 0 ? BoreholeGraphPercent : 2;
    b.GraphLeft = b.Position - w * percent / 100;
    b.GraphRight = b.Position + w * percent / 100;
    const double top = SurfaceAt(b.Position);
    if (b.Kind == 0) {
      double lo = 0, hi = 0;
      CurveValueRange(EditorBoreholes, i, CurrentLine, X.Minimum, X.Maximum, lo, hi);
      QPolygonF curve;
      for (const Complex& q : LoggingCurvePoints(b, top, lo, hi))
        curve << QPointF(X.CalcPosValue(q.Re), Z.CalcPosValue(q.Im));
      p.setPen(QPen(ToQColor(b.CurveColor), i == CurrentBorehole ? 2 : 1));
      p.drawPolyline(curve);
      if (!curve.isEmpty() && !b.Caption.empty()) p.drawText(curve.front() + QPointF(3, -3), QString::fromStdString(b.Caption));
      continue;
    }
    const QRect column = ColumnRect(i);
    p.save();
    p.setTransform(ColumnTransform(i), true);
    PaintColumnLayers(p, i, column);
    if (!b.Caption.empty()) {
      // Above the column, where the plot's top may cut it: drawn unclipped.
      p.setClipping(false);
      p.setPen(Qt::blue);
      p.drawText(QPoint(column.left() + 1, column.top() - 2), QString::fromStdString(b.Caption));
    }
    if (i == CurrentBorehole && !b.Depth.empty()) {
      p.setPen(QPen(Qt::red, 2));
      p.drawLine(QPoint(column.left() - 3, column.top()), QPoint(column.left() - 3, column.bottom()));
    }
    p.restore();
  }
  p.restore();
}

void Tbhfrm1::SetChartBackground(int color) {
  Chart1->BackColor = Chart1->PlotColor = static_cast<ChartColor>(color);
  BackgroundButton->SetColor(color);
  Chart1->update();
}

void Tbhfrm1::PaintColumnLayers(QPainter& p, int i, const QRect& column) {
  const carotagedata& b = EditorBoreholes[i];
  const ChartAxis& Z = Chart1->LeftAxis();
  const double top = SurfaceAt(b.Position);
  double upper = 0;
  for (size_t k = 0; k < b.Depth.size(); ++k) {
    const QRect r(QPoint(column.left(), Z.CalcPosValue(top + upper)),
                  QPoint(column.right(), Z.CalcPosValue(top + b.Depth[k])));
    const int color = k < b.LayerColor.size() ? b.LayerColor[k] : 0;
    const int pattern = k < b.LayerPattern.size() ? b.LayerPattern[k] : 0;
    FillPattern(p, r, pattern, ToQColor(color));
    p.setPen(i == CurrentBorehole ? Qt::red : Qt::black);
    p.setBrush(Qt::NoBrush);
    p.drawRect(r);
    upper = b.Depth[k];
  }
}

double Tbhfrm1::SurfaceAt(double position) const {
  return SurfaceLine.empty() ? 0.0 : InterpolatePoints(SurfaceLine, position);
}

QTransform Tbhfrm1::ColumnTransform(int i) const {
  const carotagedata& b = EditorBoreholes[i];
  QTransform t;
  if (b.Angle == 0 || IsMissing(b.Angle) || !std::isfinite(b.Angle)) return t;
  // Turned about the top of the borehole's axis, clockwise on the screen as
  // the tilt of a logging curve: deeper parts lie to the left for a positive angle.
  const double top = SurfaceAt(b.Position);
  const QPointF collar(Chart1->BottomAxis().CalcPosValue(b.Position), Chart1->LeftAxis().CalcPosValue(top));
  t.translate(collar.x(), collar.y());
  t.rotate(b.Angle);
  t.translate(-collar.x(), -collar.y());
  return t;
}

QAction* Tbhfrm1::Action(const QString& name) const { return findChild<QAction*>(name); }

int Tbhfrm1::CurrentLayer() const {
  if (EditorBoreholes.empty()) return -1;
  const carotagedata& b = EditorBoreholes[CurrentBorehole];
  const int k = AdvStringGrid1->currentRow() - 1;
  return k >= 0 && k < static_cast<int>(std::min(b.LayerColor.size(), b.LayerPattern.size())) ? k : -1;
}

void Tbhfrm1::PaletteCellPressed(int cell, Qt::MouseButton button) {
  if (cell < 0 || cell >= kPaletteCells || EditorBoreholes.empty()) return;
  carotagedata& b = EditorBoreholes[CurrentBorehole];
  if (b.Kind == 0 || b.Kind == 1 || b.Kind == 3) return;
  const int k = CurrentLayer();
  if (k < 0) return;  // the header row holds no layer
  if (button == Qt::LeftButton) {
    if (!Editable(CurrentBorehole)) return;
    b.LayerPattern[k] = PatternPalette[cell].Pattern;
    b.LayerColor[k] = PatternPalette[cell].Color;
    ShowBorehole(CurrentBorehole);
  } else {
    PatternPalette[cell] = {b.LayerPattern[k], b.LayerColor[k]};
  }
  StringGrid1->update();
}

void Tbhfrm1::PatternCellPressed(int row, Qt::MouseButton button, QPoint globalPos) {
  if (EditorBoreholes.empty() || row < 1) return;
  const carotagedata& b = EditorBoreholes[CurrentBorehole];
  const int k = row - 1;
  if (b.Kind == 0 || k >= static_cast<int>(std::min(b.LayerColor.size(), b.LayerPattern.size()))) return;
  if (button != Qt::LeftButton) {
    ClickedPattern = b.LayerPattern[k];
    ClickedColor = b.LayerColor[k];
    PatternCellMenu->popup(globalPos);
    return;
  }
  if (row == SelectedRow) {
    EditLayerLook(k);
  } else {
    AdvStringGrid1->setCurrentCell(row, 3);
    SelectedRow = row;
  }
}

void Tbhfrm1::ExchangeLooks(LookExchange kind) {
  int pattern = ClickedPattern, color = ClickedColor;
  if (!TPatternColorEditor::Edit(this, pattern, color)) return;
  ExchangeLayerLooks(EditorBoreholes, kind, {ClickedPattern, ClickedColor}, {pattern, color});
  ShowBorehole(CurrentBorehole);
}

bool Tbhfrm1::LoadPalette(const std::string& fileName, std::string* error) {
  std::string text;
  if (!ReadWholeFile(fileName, text, error)) return false;
  if (!ReadPatternPalette(text, PatternPalette, error)) return false;
  StringGrid1->update();
  return true;
}

bool Tbhfrm1::SavePalette(const std::string& fileName, std::string* error) {
  const std::string txt = std::filesystem::path(fileName).replace_extension(".txt").string();
  return WriteFileAtomically(txt, PatternPaletteText(PatternPalette), error);
}

void Tbhfrm1::PaletteCommand(bool save) {
  const QString filter = "Palette (*.txt);;All files (*)";
  const QString name = save ? QFileDialog::getSaveFileName(this, "Save default palette", QString(), filter)
                            : QFileDialog::getOpenFileName(this, "Load default palette", QString(), filter);
  if (name.isEmpty()) return;
  std::string error;
  if (!(save ? SavePalette(name.toStdString(), &error) : LoadPalette(name.toStdString(), &error)))
    CurrentPrompt().ShowMessage(error);
}

void Tbhfrm1::SetPercent() {
  const std::string shown = BoreholeGraphPercent == 0 ? "1" : FloatToStrFixed(BoreholeGraphPercent, 0, true);
  const std::optional<std::string> text = CurrentPrompt().InputText("Percent", "Percent", shown);
  if (!text) return;
  const double v = StrToFloatOrMissing(*text, false, 0, 0);
  if (IsMissing(v) || !std::isfinite(v)) return;
  SetGraphPercent(EditorBoreholes, v);
  Repaint();
}

bool Tbhfrm1::PasteThicknessText(const QString& text) {
  if (EditorBoreholes.empty() || !Editable(CurrentBorehole)) return false;
  carotagedata& b = EditorBoreholes[CurrentBorehole];
  const int row = AdvStringGrid1->currentRow();
  if (b.Kind != 2 || row < 1 || row > static_cast<int>(b.Depth.size())) return false;
  arofdoubleM values;
  std::string error;
  if (!ParseThicknessColumn(text.toStdString(), values, &error)) {
    CurrentPrompt().ShowMessage(error);
    return false;
  }
  PasteThicknesses(b, row - 1, values, Chart1->LeftAxis().LabelFactor);
  ShowBorehole(CurrentBorehole);
  return true;
}

QRect Tbhfrm1::ColumnRect(int i) {
  const carotagedata& b = EditorBoreholes[i];
  if (b.Kind == 0 || b.Depth.empty() || (b.LineIndex != -1 && b.LineIndex != CurrentLine)) return {};
  const ChartAxis& X = Chart1->BottomAxis();
  const ChartAxis& Z = Chart1->LeftAxis();
  const double top = SurfaceAt(b.Position);
  return QRect(QPoint(X.CalcPosValue(b.GraphLeft), Z.CalcPosValue(top)),
               QPoint(X.CalcPosValue(b.GraphRight), Z.CalcPosValue(top + b.Depth.back())))
      .normalized();
}

void Tbhfrm1::ColumnPictureMouseDown(Qt::MouseButton button, int x, int y) {
  // The last column drawn lies on top.
  for (int i = static_cast<int>(EditorBoreholes.size()) - 1; i >= 0; --i) {
    // The press in the column's own, unturned frame.
    const QPointF at = ColumnTransform(i).inverted().map(QPointF(x, y));
    if (!QRectF(ColumnRect(i)).contains(at)) continue;
    y = static_cast<int>(std::lround(at.y()));
    if (i != CurrentBorehole) ShowBorehole(i);
    const carotagedata& b = EditorBoreholes[i];
    const double top = SurfaceAt(b.Position);
    const double d = Chart1->LeftAxis().CalcPosPoint(y) - top;
    int layer = -1;
    for (int k = 0; k < static_cast<int>(b.Depth.size()); ++k)
      if ((k == 0 || d > b.Depth[k - 1]) && d < b.Depth[k]) {
        layer = k;
        break;
      }
    if (layer < 0) return;
    AdvStringGrid1->setCurrentCell(layer + 1, 3);
    if (button == Qt::RightButton && b.Kind != 1 && b.Kind != 3) {
      EditLayerLook(layer);
      Repaint();
    }
    return;
  }
}

bool Tbhfrm1::eventFilter(QObject* watched, QEvent* event) {
  if (watched == AdvStringGrid1 && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->matches(QKeySequence::Paste) && AdvStringGrid1->currentColumn() == 1) {
    PasteThicknessText(QGuiApplication::clipboard()->text());
    return true;
  }
  if (watched == AdvStringGrid1->viewport() && event->type() == QEvent::MouseButtonPress) {
    auto* e = static_cast<QMouseEvent*>(event);
    const QModelIndex at = AdvStringGrid1->indexAt(e->position().toPoint());
    if (at.isValid() && at.column() == 3 && at.row() >= 1) {
      PatternCellPressed(at.row(), e->button(), e->globalPosition().toPoint());
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}
