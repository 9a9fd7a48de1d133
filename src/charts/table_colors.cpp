#include "charts/table_colors.h"

#include <QFontDialog>
#include <QGridLayout>
#include <QLabel>
#include <QSpinBox>
#include <algorithm>
#include <charconv>
#include <cmath>

#include "charts/view_state.h"
#include "core/ini_file.h"
#include "core/settings.h"

namespace {

bool StrictInt(const std::string& w, int& out) {
  int v = 0;
  const auto r = std::from_chars(w.data(), w.data() + w.size(), v);
  if (r.ec != std::errc() || r.ptr != w.data() + w.size()) return false;
  out = v;
  return true;
}

// The font dialog works in points; the record's point size goes in as it is.
QFont DialogFont(const FontRecord& r) {
  QFont f(QString::fromStdString(r.Name));
  f.setPointSize(std::max(1, r.Size));
  f.setBold(r.Bold);
  f.setItalic(r.Italic);
  f.setUnderline(r.Underline);
  f.setStrikeOut(r.StrikeOut);
  return f;
}

}  // namespace

QColor BgrColor(int c) { return QColor(c & 255, c >> 8 & 255, c >> 16 & 255); }
int BgrNumber(const QColor& c) { return c.red() | c.green() << 8 | c.blue() << 16; }

QFont CellQFont(const FontRecord& r) {
  QFont f = DialogFont(r);
  // Points at 96 dots per inch, so that the table looks alike on every screen.
  f.setPixelSize(std::max(1, static_cast<int>(std::nearbyint(r.Size * 96.0 / 72.0))));
  return f;
}

FontRecord CellFontRecord(const QFont& f, FontRecord base) {
  base.Name = f.family().toStdString();
  const int points = f.pointSize() > 0 ? f.pointSize()
                     : f.pixelSize() > 0
                         ? static_cast<int>(std::nearbyint(f.pixelSize() * 72.0 / 96.0))
                         : base.Size;
  base.SetSize(points);
  base.Bold = f.bold();
  base.Italic = f.italic();
  base.Underline = f.underline();
  base.StrikeOut = f.strikeOut();
  return base;
}

QColor FontTextColor(const FontRecord& font) {
  if (font.Color < 0) return Qt::black;  // a system colour: the window text
  return BgrColor(font.Color);
}

void Ttablecolors::SetDefaults() {
  LockColor = 0x808080;
  FreeColor = 0xFFFFFF;
  RangeColor = 0xC0C0C0;
  MinColor = 255;
  MaxColor = 0xFF0000;
  ActiveColor = 255;
  CellFont = FontRecord{};
  CellFont.Name = "arial";
  CellFont.SetSize(9);
  CellHeight = 24;
}

std::string Ttablecolors::ToText() const {
  std::string s;
  for (int v : {LockColor, FreeColor, RangeColor, MinColor, MaxColor, ActiveColor, CellHeight})
    s += std::to_string(v) + " ";
  return s + FontToStr(CellFont);
}

void Ttablecolors::FromText(const std::string& text) {
  const arofstrM w = StrToStrArrayNoEmpty(text, 0);
  int* fields[6] = {&LockColor, &FreeColor, &RangeColor, &MinColor, &MaxColor, &ActiveColor};
  for (size_t i = 0; i < 6 && i < w.size(); ++i)
    if (!StrictInt(w[i], *fields[i])) return;
  if (w.size() > 6 && !StrictInt(w[6], CellHeight)) return;
  if (w.size() > 7) CellFont = StrToFont(w[7], CellFont);
}

void Ttablecolors::SaveSettings() const {
  IniFile ini(SettingsFile());
  if (!ini.Load()) return;
  ini.WriteString("TSUparams", "data", ToText());
  ini.UpdateFile();
}

void Ttablecolors::LoadSettings() {
  if (IgnoreStoredSettings) return;
  IniFile ini(SettingsFile());
  if (!ini.Load()) return;
  FromText(ini.ReadString("TSUparams", "data", ToText()));
}

TtblcolSetfrm::TtblcolSetfrm(Ttablecolors& colors, QWidget* parent) : QDialog(parent), Colors(colors) {
  setWindowTitle("Table colors");
  setWindowFlag(Qt::Tool);
  auto* g = new QGridLayout(this);
  abcSuperLabel5 = new QLabel(" Lock", this);
  abcSuperLabel1 = new QLabel(" Range", this);
  abcSuperLabel2 = new QLabel(" Free", this);
  abcSuperLabel3 = new QLabel(" Min", this);
  abcSuperLabel4 = new QLabel(" Max", this);
  abcSuperLabel6 = new QLabel(" Active", this);
  abcSuperLabel7 = new QLabel(" Font", this);
  abcSuperLabel8 = new QLabel(" Cell height", this);
  abcColorComboBox1 = new TColorButton(this);
  abcColorComboBox2 = new TColorButton(this);
  abcColorComboBox3 = new TColorButton(this);
  abcColorComboBox4 = new TColorButton(this);
  abcColorComboBox5 = new TColorButton(this);
  abcColorComboBox6 = new TColorButton(this);
  abcColorComboBox1->setToolTip("Color for locked parameter");
  abcColorComboBox2->setToolTip("Color for  parameter in range");
  abcColorComboBox3->setToolTip("Color for free to change parameter");
  abcColorComboBox4->setToolTip("color for parameter has reached min limit value");
  abcColorComboBox5->setToolTip("color for parameter has reached max limit value");
  abcColorComboBox6->setToolTip("Color for active parameter");
  Button1 = new QPushButton("ABC", this);
  Button1->setToolTip("Font settings ");
  SpinEdit1 = new QSpinBox(this);
  SpinEdit1->setRange(5, 50);
  SpinEdit1->setToolTip("Height of cells in pixels");
  FontDialog1 = new QFontDialog(this);
  abcPicBtn1 = new QPushButton("Ok", this);
  abcPicBtn2 = new QPushButton("Default", this);
  const std::pair<QLabel*, QWidget*> rows[] = {
      {abcSuperLabel5, abcColorComboBox1}, {abcSuperLabel1, abcColorComboBox2},
      {abcSuperLabel2, abcColorComboBox3}, {abcSuperLabel3, abcColorComboBox4},
      {abcSuperLabel4, abcColorComboBox5}, {abcSuperLabel6, abcColorComboBox6},
      {abcSuperLabel7, Button1},           {abcSuperLabel8, SpinEdit1}};
  int r = 0;
  for (const auto& [label, field] : rows) {
    g->addWidget(label, r, 0);
    g->addWidget(field, r++, 1);
  }
  g->addWidget(abcPicBtn1, r, 0);
  g->addWidget(abcPicBtn2, r, 1);
  connect(abcPicBtn1, &QPushButton::clicked, this, &TtblcolSetfrm::abcPicBtn1Click);
  connect(abcPicBtn2, &QPushButton::clicked, this, &TtblcolSetfrm::abcPicBtn2Click);
  connect(Button1, &QPushButton::clicked, this, &TtblcolSetfrm::Button1Click);
}

void TtblcolSetfrm::LoadFromColors() {
  abcColorComboBox1->SetColor(Colors.LockColor);
  abcColorComboBox2->SetColor(Colors.RangeColor);
  abcColorComboBox3->SetColor(Colors.FreeColor);
  abcColorComboBox4->SetColor(Colors.MinColor);
  abcColorComboBox5->SetColor(Colors.MaxColor);
  abcColorComboBox6->SetColor(Colors.ActiveColor);
  Button1->setFont(DialogFont(Colors.CellFont));
  FontDialog1->setCurrentFont(DialogFont(Colors.CellFont));
  SpinEdit1->setValue(Colors.CellHeight);
}

void TtblcolSetfrm::StoreToColors() {
  Colors.LockColor = abcColorComboBox1->Color();
  Colors.RangeColor = abcColorComboBox2->Color();
  Colors.FreeColor = abcColorComboBox3->Color();
  Colors.MinColor = abcColorComboBox4->Color();
  Colors.MaxColor = abcColorComboBox5->Color();
  Colors.ActiveColor = abcColorComboBox6->Color();
  // Through the text form, as the stored settings go: what the text does not
  // carry keeps the object's own value.
  Colors.CellFont = StrToFont(FontToStr(CellFontRecord(FontDialog1->currentFont(), Colors.CellFont)),
                              Colors.CellFont);
  Colors.CellHeight = SpinEdit1->value();
}

void TtblcolSetfrm::abcPicBtn1Click() {
  StoreToColors();
  accept();
}

void TtblcolSetfrm::abcPicBtn2Click() {
  Colors.SetDefaults();
  LoadFromColors();
}

void TtblcolSetfrm::Button1Click() {
  const QFont start = DialogFont(Colors.CellFont);
  FontDialog1->setCurrentFont(start);
  if (FontDialog1->exec() != QDialog::Accepted) FontDialog1->setCurrentFont(start);
  Button1->setFont(FontDialog1->currentFont());
}

void ShowTableColorsDialog(Ttablecolors& colors, QWidget* parent) {
  TtblcolSetfrm d(colors, parent);
  d.LoadFromColors();
  d.exec();
}
