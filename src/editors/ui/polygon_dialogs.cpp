#include "editors/ui/polygon_dialogs.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "chartkit/chart_styles.h"
#include "chartkit/pattern_color_editor.h"
#include "chartkit/style_editors.h"
#include "core/missing_value.h"
#include "core/number_text.h"
#include "editors/polygon_geometry.h"

namespace {

double Number(const QLineEdit* e) { return StrToFloatOrMissing(e->text().toStdString(), false, 0, 0); }

QString Fixed(double v, int decimals) { return QString::fromStdString(FloatToStrFixed(v, decimals, true)); }

double AttributeReal(const AttributeValue& v) {
  if (const auto* d = std::get_if<double>(&v)) return *d;
  if (const auto* i = std::get_if<int>(&v)) return *i;
  if (const auto* s = std::get_if<std::string>(&v)) return StrToFloatOrMissing(*s, false, 0, 0);
  return MissingValue;
}

std::string AttributeText(const AttributeValue& v) {
  if (const auto* s = std::get_if<std::string>(&v)) return *s;
  return {};
}

}  // namespace

Tndset::Tndset(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Node");
  auto* form = new QFormLayout(this);
  Edit1 = new QLineEdit(this);
  Edit2 = new QLineEdit(this);
  CheckBox1 = new QCheckBox(this);
  form->addRow("  X position, m", Edit1);
  form->addRow("  Z position, m", Edit2);
  form->addRow(" Fixed", CheckBox1);
  auto* apply = new QPushButton("Apply", this);
  apply->setObjectName("abcPicBtn3");
  form->addRow(apply);
  connect(apply, &QPushButton::clicked, this, &QDialog::accept);
}

bool ShowNodeDialog(TPolygonChart& chart, double& x, double& z, bool& fixed) {
  Tndset d(&chart);
  const ChartAxis& axis = chart.LeftAxis();
  const double factor = axis.LabelFactor == 0 ? 1.0 : axis.LabelFactor;
  d.Edit1->setText(Fixed(x, 0));
  d.Edit2->setText(Fixed((z + axis.LabelOffset) * factor, 0));
  d.CheckBox1->setChecked(fixed);
  if (d.exec() != QDialog::Accepted) return false;
  x = Number(d.Edit1);
  const double shown = Number(d.Edit2);
  z = IsMissing(shown) ? MissingValue : shown / factor - axis.LabelOffset;
  fixed = d.CheckBox1->isChecked();
  return true;
}

TBsetup111::TBsetup111(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Body parameters");
  auto* grid = new QGridLayout(this);
  Button7 = new QPushButton("Color", this);
  Button7->setToolTip("Polygon color");
  Button5 = new QPushButton("Pen", this);
  Button5->setToolTip("Color of polygon border");
  Button1 = new QPushButton("Pattern", this);
  Button1->setToolTip("Pattern for polygon filling");
  ComboBox1 = new QComboBox(this);
  ComboBox1->addItems({"None", "Resistivity", "ALL pars", "User text"});
  ComboBox1->setToolTip("Type of polygon caption");
  Edit5 = new QLineEdit(this);
  Edit5->setToolTip("Edit polygon caption if it user-defined");
  CheckBox1 = new QCheckBox(this);
  CheckBox1->setToolTip("Apply color to all polygons");
  CheckBox2 = new QCheckBox(this);
  CheckBox2->setToolTip("Apply pen to all polygons");
  CheckBox3 = new QCheckBox(this);
  CheckBox3->setToolTip("Apply pattern to all polygons");
  CheckBox5 = new QCheckBox(this);
  CheckBox5->setToolTip("Apply caption type  to all polygons");
  grid->addWidget(Button7, 0, 0);
  grid->addWidget(CheckBox1, 0, 1);
  grid->addWidget(Button5, 1, 0);
  grid->addWidget(CheckBox2, 1, 1);
  grid->addWidget(Button1, 2, 0);
  grid->addWidget(CheckBox3, 2, 1);
  grid->addWidget(ComboBox1, 3, 0);
  grid->addWidget(CheckBox5, 3, 1);
  grid->addWidget(Edit5, 3, 2);
  auto* params = new QGroupBox("Params", this);
  params->setToolTip("Polygon physical parameters");
  auto* pf = new QFormLayout(params);
  Edit1 = new QLineEdit(params);
  Edit2 = new QLineEdit(params);
  Edit3 = new QLineEdit(params);
  Edit4 = new QLineEdit(params);
  pf->addRow(QString::fromUtf8("\u03c1, om m"), Edit1);
  pf->addRow(QString::fromUtf8("\u03b7, %"), Edit2);
  pf->addRow(QString::fromUtf8("\u03c3, g/sm\u00b3"), Edit3);
  pf->addRow(QString::fromUtf8("\u03c7, 10\u207b\u2075 SGS"), Edit4);
  grid->addWidget(params, 4, 0, 1, 3);
  auto* buttons = new QHBoxLayout;
  auto* apply = new QPushButton("Apply", this);
  auto* close = new QPushButton("Close", this);
  auto* asDefault = new QPushButton("As default", this);
  asDefault->setToolTip("Use current settings as default for new polygons");
  buttons->addWidget(apply);
  buttons->addWidget(close);
  buttons->addWidget(asDefault);
  grid->addLayout(buttons, 5, 0, 1, 3);
  connect(apply, &QPushButton::clicked, this, [this] { Apply(); });
  connect(close, &QPushButton::clicked, this, [this] {
    Apply();
    accept();
  });
  connect(asDefault, &QPushButton::clicked, this, [this] { AsDefault(); });
  // The style buttons do nothing for the base polygon, which has no shape.
  connect(Button7, &QPushButton::clicked, this, [this] {
    if (IsBase()) return;
    const QColor c = QColorDialog::getColor(ToQColor(FillColor), this);
    if (c.isValid()) FillColor = c.red() | c.green() << 8 | c.blue() << 16;
  });
  // The outline: colour, line style and width.
  connect(Button5, &QPushButton::clicked, this, [this] {
    if (IsBase()) return;
    EditPen(Pen, this);
  });
  // The fill pattern (the plain styles and the extended bitmaps) and the
  // colour it is drawn in over the fill colour.
  connect(Button1, &QPushButton::clicked, this, [this] {
    if (IsBase()) return;
    int pattern = Brush.Style;
    int color = Brush.Style == bsClear ? 0 : Brush.Color;
    if (!TPatternColorEditor::Edit(this, pattern, color)) return;
    Brush.Style = pattern;
    Brush.Color = color;
  });
}

void TBsetup111::FillBodyDialog() {
  if (!Chart) return;
  const aaa& a = Chart->Model[Body][Sub].Attributes;
  Edit1->setText(Fixed(AttributeReal(a[AttrResistivity]), 2));
  Edit2->setText(Fixed(AttributeReal(a[AttrPolarizability]), 2));
  Edit3->setText(Fixed(AttributeReal(a[AttrDensity]), 2));
  Edit4->setText(Fixed(AttributeReal(a[AttrSusceptibility]), 2));
  ComboBox1->setCurrentIndex(std::clamp(AttributeInt(a[AttrCaptionKind], 0), 0, 3));
  Edit5->setText(QString::fromStdString(AttributeText(a[AttrCaption])));
  for (QCheckBox* c : {CheckBox1, CheckBox2, CheckBox3, CheckBox5}) c->setChecked(false);
  Brush = ChartBrush{0xC1C0C0, bsSolid};
  BrushFromText(AttributeText(a[AttrBrush]), Brush);
  Pen = ChartPen{0x808080};
  PenFromText(AttributeText(a[AttrPen]), Pen);
  FillColor = AttributeInt(a[AttrColor], Brush.Color);
  for (QPushButton* b : {Button7, Button5, Button1}) b->setEnabled(!IsBase());
}

void TBsetup111::Apply() {
  if (!Chart || Body < 0 || Body >= static_cast<int>(Chart->Model.size())) return;
  aaa& a = Chart->Model[Body][Sub].Attributes;
  if (!IsBase()) {
    a[AttrColor] = FillColor;
    a[AttrBrush] = BrushToText(Brush);
    a[AttrPen] = PenToText(Pen);
  }
  const std::pair<QLineEdit*, int> params[] = {
      {Edit1, AttrResistivity}, {Edit3, AttrDensity}, {Edit4, AttrSusceptibility}, {Edit2, AttrPolarizability}};
  for (const auto& [edit, index] : params) {
    const double v = Number(edit);
    if (!IsMissing(v)) a[index] = v;  // a text that is not a number leaves the value
  }
  a[AttrCaptionKind] = ComboBox1->currentIndex();
  const std::string caption = Edit5->text().toStdString();
  a[AttrCaption] = caption.empty() ? std::string(" ") : caption;
  for (int b = 0; b < static_cast<int>(Chart->Model.size()); ++b)
    for (int s = 0; s < static_cast<int>(Chart->Model[b].size()); ++s) {
      if ((b == 0 && s == 0) || (b == Body && s == Sub)) continue;
      aaa& o = Chart->Model[b][s].Attributes;
      if (CheckBox1->isChecked()) o[AttrColor] = a[AttrColor];
      if (CheckBox2->isChecked()) o[AttrPen] = a[AttrPen];
      if (CheckBox3->isChecked()) o[AttrBrush] = a[AttrBrush];
      if (CheckBox5->isChecked()) o[AttrCaptionKind] = a[AttrCaptionKind];
    }
  Chart->RebuildShapes();
  Chart->Commit();
}

void TBsetup111::AsDefault() {
  Apply();
  if (Chart && Body >= 0 && Body < static_cast<int>(Chart->Model.size()))
    DefaultAttributes = Chart->Model[Body][Sub].Attributes;
}
