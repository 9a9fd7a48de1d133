#include "chartkit/picture_settings.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <algorithm>
#include <cmath>
#include <limits>

#include "chartkit/chart.h"
#include "chartkit/png_files.h"
#include "core/number_text.h"

std::function<void(Chart&, int)> EnlargeExtraChartFonts;

namespace {

// A setting read as the program reads numbers; only positive finite values count.
double PositiveSetting(const QLineEdit* edit) {
  const double v = StrToFloatOrMissing(edit->text().toStdString(), false, 0, 0);
  return v != MissingValue && std::isfinite(v) && v > 0 ? v : 0.0;
}

// Not clamped: the same delta taken back restores every size exactly.
void AddPoints(ChartFont& f, int delta) { f.Size += delta; }

// Pixel run of an axis between its limits in the last layout.
double AxisRun(const ChartAxis& a) { return std::fabs(a.ValueToPosition(a.Maximum) - a.ValueToPosition(a.Minimum)); }

// Lays the chart out for a picture of the given size, as a drawing would.
void LayoutFor(Chart& chart, int w, int h) {
  QImage probe(std::max(1, w), std::max(1, h), QImage::Format_RGB32);
  QPainter p(&probe);
  chart.Draw(p, probe.rect());
}

}  // namespace

void EnlargeChartFonts(Chart& chart, int delta) {
  if (delta == 0) return;
  for (AxisSide side : {AxisSide::Left, AxisSide::Top, AxisSide::Bottom, AxisSide::Right}) {
    AddPoints(chart.Axis(side).LabelsFont, delta);
    AddPoints(chart.Axis(side).TitleFont, delta);
  }
  AddPoints(chart.Title.Font, delta);
  AddPoints(chart.Legend.Font, delta);
  for (int i = 0; i < chart.SeriesCount(); ++i) AddPoints(chart.Series(i)->Marks.Font, delta);
  if (EnlargeExtraChartFonts) EnlargeExtraChartFonts(chart, delta);
}

Tprntset::Tprntset(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Picture settings");
  setWindowFlag(Qt::Tool);
  auto* form = new QFormLayout(this);
  Edit1 = new QLineEdit("20");
  Edit1->setToolTip("meters in cm of image");
  Edit2 = new QLineEdit("50");
  Edit2->setToolTip("meters in cm of image");
  Edit3 = new QLineEdit("100");
  Edit3->setToolTip("image DPI");
  SpinEdit1 = new QSpinBox;
  SpinEdit1->setRange(-1000, 1000);
  SpinEdit1->setValue(0);
  SpinEdit1->setToolTip("Increase font size for imported image");
  CheckBox1 = new QCheckBox("Automatic");
  CheckBox1->setChecked(true);
  CheckBox1->setToolTip("Keep image sizes as is  if ON");
  BitBtn1 = new QPushButton("Ok");
  BitBtn1->setToolTip("These settings applied to bmp format only");
  form->addRow("Vertical scale           1:", Edit1);
  form->addRow("Horizontal scale       1:", Edit2);
  form->addRow("Print resolution", Edit3);
  form->addRow("Font size                  +", SpinEdit1);
  form->addRow(CheckBox1);
  form->addRow(BitBtn1);
  connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
}

double Tprntset::Dpi() const { return PositiveSetting(Edit3); }
double Tprntset::VerticalScale() const { return PositiveSetting(Edit1); }
double Tprntset::HorizontalScale() const { return PositiveSetting(Edit2); }

bool Tprntset::ScaledPictureSize(Chart& chart, double& width, double& height) const {
  const double dpi = Dpi(), vs = VerticalScale(), hs = HorizontalScale();
  if (dpi <= 0 || vs <= 0 || hs <= 0) return false;
  const double q = dpi / 2.54;
  const ChartAxis& b = chart.BottomAxis();
  const ChartAxis& l = chart.LeftAxis();
  const double lx = AxisRun(b), ly = AxisRun(l);
  const QRect r = chart.LastRect();
  width = std::fabs(b.Maximum - b.Minimum) / hs * q + (r.width() - lx);
  height = std::fabs(l.Maximum - l.Minimum) / vs * q + (r.height() - ly);
  // A picture beyond a few hundred megapixels is no picture to save.
  constexpr double kMaxSide = 30000;
  return std::isfinite(width) && std::isfinite(height) && width >= 1 && height >= 1 && width <= kMaxSide &&
         height <= kMaxSide;
}

bool Tprntset::PatchBmpResolution(const QString& FileName) const {
  return SetBmpFileResolutionF(FileName, Dpi());
}

bool Tprntset::SaveChartPicture(const QString& FileName, Chart& chart, QString* Written) {
  QString name = FileName;
  const QFileInfo info(FileName);
  const bool png = info.suffix().toLower().contains("png");
  if (!png) name = info.path() + "/" + info.completeBaseName() + ".bmp";
  if (Written) *Written = name;
  const QSize shown = chart.size().expandedTo(QSize(1, 1));
  if (CheckBox1->isChecked()) {
    if (!chart.SaveToBmp(name, shown)) return false;
    return png ? ConvertBmpFileToPng(name) : true;
  }
  const int a = SpinEdit1->value();
  EnlargeChartFonts(chart, a);
  // Lay out at the screen size with the enlarged fonts, then correct the
  // picture size until the axis runs have the lengths the scales ask for
  // (the chart's margins grow with the picture, so one step is not exact).
  LayoutFor(chart, shown.width(), shown.height());
  double w = 0, h = 0;
  bool ok = ScaledPictureSize(chart, w, h);
  if (ok) {
    const double q = Dpi() / 2.54;
    const double wantX = std::fabs(chart.BottomAxis().Maximum - chart.BottomAxis().Minimum) / HorizontalScale() * q;
    const double wantY = std::fabs(chart.LeftAxis().Maximum - chart.LeftAxis().Minimum) / VerticalScale() * q;
    for (int pass = 0; pass < 6; ++pass) {
      LayoutFor(chart, static_cast<int>(std::nearbyint(w)), static_cast<int>(std::nearbyint(h)));
      const double dx = wantX - AxisRun(chart.BottomAxis()), dy = wantY - AxisRun(chart.LeftAxis());
      if (std::fabs(dx) < 0.5 && std::fabs(dy) < 0.5) break;
      w += dx;
      h += dy;
      if (w < 1 || h < 1 || w > 30000 || h > 30000) {
        ok = false;
        break;
      }
    }
  }
  if (ok) {
    const QSize size(static_cast<int>(std::nearbyint(w)), static_cast<int>(std::nearbyint(h)));
    ok = chart.SaveToBmp(name, size) && PatchBmpResolution(name);
    // The resolution written into the bitmap does not travel into the PNG file.
    if (ok && png) ok = ConvertBmpFileToPng(name);
  }
  EnlargeChartFonts(chart, -a);
  chart.Repaint();
  return ok;
}

Tprntset& prntset() {
  static Tprntset* instance = new Tprntset;
  return *instance;
}
