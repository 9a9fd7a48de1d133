#include "charts/table_colors.h"

#include <QColorDialog>
#include <QDialog>
#include <QFontDialog>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <charconv>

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

QColor FromBgr(int c) { return QColor(c & 255, c >> 8 & 255, c >> 16 & 255); }
int ToBgr(const QColor& c) { return c.red() | c.green() << 8 | c.blue() << 16; }

}  // namespace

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

bool EditTableColors(Ttablecolors& colors, QWidget* parent) {
  QDialog d(parent);
  d.setWindowTitle("Table colors");
  auto* g = new QGridLayout(&d);
  struct Row {
    const char* label;
    const char* hint;
    int* field;
  } rows[6] = {{" Lock", "Color for locked parameter", &colors.LockColor},
               {" Range", "Color for  parameter in range", &colors.RangeColor},
               {" Free", "Color for free to change parameter", &colors.FreeColor},
               {" Min", "color for parameter has reached min limit value", &colors.MinColor},
               {" Max", "color for parameter has reached max limit value", &colors.MaxColor},
               {" Active", "Color for active parameter", &colors.ActiveColor}};
  int picked[6];
  QPushButton* buttons[6];
  auto paint = [](QPushButton* b, int c) { b->setStyleSheet("background:" + FromBgr(c).name()); };
  for (int i = 0; i < 6; ++i) {
    picked[i] = *rows[i].field;
    g->addWidget(new QLabel(rows[i].label), i, 0);
    buttons[i] = new QPushButton;
    buttons[i]->setToolTip(rows[i].hint);
    paint(buttons[i], picked[i]);
    QObject::connect(buttons[i], &QPushButton::clicked, &d, [&, i] {
      const QColor c = QColorDialog::getColor(FromBgr(picked[i]), &d);
      if (c.isValid()) {
        picked[i] = ToBgr(c);
        paint(buttons[i], picked[i]);
      }
    });
    g->addWidget(buttons[i], i, 1);
  }
  g->addWidget(new QLabel(" Font"), 6, 0);
  auto* fontButton = new QPushButton("ABC");
  fontButton->setToolTip("Font settings ");
  QFont font(QString::fromStdString(colors.CellFont.Name), colors.CellFont.Size);
  fontButton->setFont(font);
  QObject::connect(fontButton, &QPushButton::clicked, &d, [&] {
    bool ok = false;
    const QFont f = QFontDialog::getFont(&ok, font, &d);
    if (ok) font = f;
    fontButton->setFont(font);
  });
  g->addWidget(fontButton, 6, 1);
  g->addWidget(new QLabel(" Cell height"), 7, 0);
  auto* height = new QSpinBox;
  height->setRange(5, 50);
  height->setValue(colors.CellHeight);
  height->setToolTip("Height of cells in pixels");
  g->addWidget(height, 7, 1);
  auto* ok = new QPushButton("Ok");
  auto* def = new QPushButton("Default");
  g->addWidget(ok, 8, 0);
  g->addWidget(def, 8, 1);
  QObject::connect(ok, &QPushButton::clicked, &d, &QDialog::accept);
  QObject::connect(def, &QPushButton::clicked, &d, [&] {
    colors.SetDefaults();
    for (int i = 0; i < 6; ++i) {
      picked[i] = *rows[i].field;
      paint(buttons[i], picked[i]);
    }
    height->setValue(colors.CellHeight);
    font = QFont(QString::fromStdString(colors.CellFont.Name), colors.CellFont.Size);
    fontButton->setFont(font);
  });
  if (d.exec() != QDialog::Accepted) return false;
  for (int i = 0; i < 6; ++i) *rows[i].field = picked[i];
  colors.CellFont.Name = font.family().toStdString();
  colors.CellFont.SetSize(font.pointSize() > 0 ? font.pointSize() : colors.CellFont.Size);
  colors.CellFont.Bold = font.bold();
  colors.CellFont.Italic = font.italic();
  colors.CellHeight = height->value();
  return true;
}
