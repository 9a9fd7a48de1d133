#include "editors/ui/borehole_editor.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "chartkit/hatch_brushes.h"
#include "core/interpolation.h"
#include "core/missing_value.h"
#include "core/number_text.h"
#include "editors/borehole_file.h"
#include "editors/borehole_layers.h"
#include "editors/logging_import.h"
#include "editors/ui/logging_picker.h"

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
  auto* tools = new QToolBar(this);
  const auto tool = [&](const char* text, const char* hint, auto&& fn) {
    QAction* a = tools->addAction(text);
    a->setToolTip(hint);
    connect(a, &QAction::triggered, this, fn);
    return a;
  };
  tool("Open", "Open project", [this] {
    const QString name = QFileDialog::getOpenFileName(this, "Open", QString(), "Carotage file (*.crt)");
    if (!name.isEmpty()) OpenFile(name.toStdString());
  });
  tool("Save", "Save project", [this] {
    const QString name = QFileDialog::getSaveFileName(this, "Save", QString(), "Carotage file (*.crt)");
    if (!name.isEmpty()) SaveFile(name.toStdString());
  });
  tools->addSeparator();
  tool("+Bh", "Add new borehole", [this] { AddBorehole(); });
  tool("-Bh", "Remove borehole", [this] { RemoveBorehole(); });
  tool("+Layer", "Add layer", [this] { AddLayer(); });
  tool("-Layer", "Delete layer", [this] { DeleteLayer(); });
  tool("Column", "Lithological \u0441olumn mode", [this] { LithologicalMode(); });
  tool("Logging", "Logging mode(graphic)", [this] {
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
  tool("<", "Prev borehole", [this] { ShowBorehole(std::max(0, CurrentBorehole - 1)); });
  tool(">", "Next borehole", [this] {
    ShowBorehole(std::min(static_cast<int>(EditorBoreholes.size()) - 1, CurrentBorehole + 1));
  });
  tool("Repaint", "Repaint boreholes", [this] { Repaint(); });
  tool("Sort", "Sort boreholes by coordinates", [this] {
    std::stable_sort(EditorBoreholes.begin(), EditorBoreholes.end(),
                     [](const carotagedata& a, const carotagedata& b) { return a.Position < b.Position; });
    Repaint();
  });
  layout->addWidget(tools);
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
  side->addLayout(form);
  AdvStringGrid1 = new QTableWidget(2, 5, this);
  AdvStringGrid1->setObjectName("AdvStringGrid1");
  AdvStringGrid1->setHorizontalHeaderLabels({"N", "H", "Z", "C", "caption"});
  AdvStringGrid1->verticalHeader()->hide();
  AdvStringGrid1->setToolTip("Click on cells of \"C\" column to change layer pattern.");
  side->addWidget(AdvStringGrid1);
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
  body->addWidget(Chart1, 2);
  layout->addLayout(body);
  connect(AdvStringGrid1, &QTableWidget::cellChanged, this, &Tbhfrm1::CellChanged);
  connect(AdvStringGrid1, &QTableWidget::cellClicked, this, [this](int row, int column) {
    if (column == 3 && row >= 1) EditLayerLook(row - 1);
  });
  const auto edited = [this](QLineEdit* e, auto&& apply) {
    connect(e, &QLineEdit::textEdited, this, [this, e, apply](const QString& text) {
      if (EditorBoreholes.empty() || !Editable(CurrentBorehole)) return;
      apply(EditorBoreholes[CurrentBorehole], text);
      Repaint();
      (void)e;
    });
  };
  edited(Edit1, [](carotagedata& b, const QString& t) {
    const double v = StrToFloatOrMissing(t.toStdString(), false, 0, 0);
    if (!IsMissing(v)) b.Position = v;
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
    if (k < static_cast<int>(b.LayerColor.size()) && k < static_cast<int>(b.LayerPattern.size())) {
      QImage swatch(40, 16, QImage::Format_RGB32);
      swatch.fill(Qt::white);
      QPainter sp(&swatch);
      sp.fillRect(swatch.rect(), HatchBrush(b.LayerPattern[k], ToQColor(b.LayerColor[k])));
      AdvStringGrid1->item(k + 1, 3)->setData(Qt::DecorationRole, swatch);
    }
    cell(4, QString::fromStdString(k < static_cast<int>(b.LayerText.size()) ? b.LayerText[k] : ""), true);
  }
  Edit1->setText(Fixed(b.Position, 2));
  SpinEdit1->setValue(b.LineIndex + 1);
  Edit2->setText(QString::fromStdString(b.Caption));
  Edit3->setText(Fixed(IsMissing(b.Angle) ? 0 : b.Angle, 0));
  AdvStringGrid1->setVisible(b.Kind != 0);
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
  if (b.Kind == 0 || b.Kind == 1 || b.Kind == 3 || k >= static_cast<int>(b.LayerColor.size())) return;
  const QColor c = QColorDialog::getColor(ToQColor(b.LayerColor[k]), this, "Pattern Color Editor");
  if (!c.isValid()) return;
  QStringList patterns;
  for (int p = 0; p < 9 + kHatchPatternCount; ++p) patterns << QString::number(p);
  bool ok = false;
  const QString p = QInputDialog::getItem(this, "Pattern Color Editor", "Pattern", patterns,
                                          std::max(0, b.LayerPattern[k]), false, &ok);
  b.LayerColor[k] = c.red() | c.green() << 8 | c.blue() << 16;
  if (ok) b.LayerPattern[k] = p.toInt();
  ShowBorehole(CurrentBorehole);
}

void Tbhfrm1::AddBorehole() {
  const double mid = (Chart1->BottomAxis().Minimum + Chart1->BottomAxis().Maximum) / 2;
  EditorBoreholes.push_back(NewColumn(CurrentLine, mid));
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
  return SaveBoreholeFile(crt, EditorBoreholes, error);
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
    const double half = w * (b.GraphWidth > 0 ? b.GraphWidth : 1) / 100;
    b.GraphLeft = b.Position - half;
    b.GraphRight = b.Position + half;
    const double top = SurfaceLine.empty() ? 0.0 : InterpolatePoints(SurfaceLine, b.Position);
    if (b.Kind == 0) {
      double lo = b.ValueMin, hi = b.ValueMax;
      QPolygonF curve;
      for (const Complex& q : b.PlotPoints) {
        if (IsMissing(q.Im)) continue;
        const double h = hi > lo ? (b.GraphRight - b.GraphLeft) * (q.Im - lo) / (hi - lo) + b.GraphLeft : b.Position;
        curve << QPointF(X.CalcPosValue(h), Z.CalcPosValue(top + q.Re));
      }
      p.setPen(QPen(ToQColor(b.CurveColor), i == CurrentBorehole ? 2 : 1));
      p.drawPolyline(curve);
      continue;
    }
    const int x0 = X.CalcPosValue(b.GraphLeft), x1 = X.CalcPosValue(b.GraphRight);
    double upper = 0;
    for (size_t k = 0; k < b.Depth.size(); ++k) {
      const QRect r(QPoint(std::min(x0, x1), Z.CalcPosValue(top + upper)),
                    QPoint(std::max(x0, x1), Z.CalcPosValue(top + b.Depth[k])));
      const int color = k < b.LayerColor.size() ? b.LayerColor[k] : 0;
      const int pattern = k < b.LayerPattern.size() ? b.LayerPattern[k] : 0;
      p.fillRect(r, Qt::white);
      p.fillRect(r, HatchBrush(pattern, ToQColor(color)));
      p.setPen(Qt::black);
      p.setBrush(Qt::NoBrush);
      p.drawRect(r);
      upper = b.Depth[k];
    }
    if (!b.Caption.empty()) {
      p.setPen(Qt::blue);
      p.drawText(QPoint(std::min(x0, x1) + 1, Z.CalcPosValue(top) - 2), QString::fromStdString(b.Caption));
    }
    if (i == CurrentBorehole) {
      p.setPen(QPen(Qt::red, 2));
      p.drawLine(QPoint(std::min(x0, x1) - 3, Z.CalcPosValue(top)),
                 QPoint(std::min(x0, x1) - 3, Z.CalcPosValue(top + upper)));
    }
  }
  p.restore();
}
