/*
 * Lets the user choose a signed UTM zone and a length unit, and hands both back to the caller.
 * AskUtmZone loads the dialog from UtmZone and UtmKilometres, runs it modally and writes them back
 * only on acceptance. Inside the dialog the spin box is the one holder of the zone: the country
 * list and a right click on the chart both write into it, and its change signal repaints the
 * chart, whose drawing hook reads it again. Drawing and picking share one horizontal scale, on
 * which zone k is centred at k.
 */
#include "maps/ui/utm_zone_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPainter>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "chartkit/chart.h"
#include "core/project_image.h"

namespace {

// A single zone per country, signed like the spin box: positive north of the equator, negative
// south of it. Argentina's -21 is thus zone 21 in the southern half.
struct Country {
  const char* Name;
  int Zone;
};

// The row order is also the item order of the country list, where item n is row n - 1. A new row
// needs no other change, since the count comes from the array's size.
const Country kCountries[] = {
    {"Albania", 34},
    {"Algeria", 31},
    {"Andorra", 31},
    {"Angola", -33},
    {"Argentina", -21},
    {"Armenia", 38},
    {"Australia", -55},
    {"Austria", 33},
    {"Azerbaijan", 39},
    {"Bahamas", 18},
    {"Bahrain", 39},
    {"Bangladesh", 46},
    {"Barbados", 21},
    {"Belarus", 35},
    {"Belgium", 31},
    {"Belize", 16},
    {"Benin", 31},
    {"Bermuda", 20},
    {"Bhutan", 45},
    {"Bolivia", -19},
    {"Bosnia and Herzegovina", 34},
    {"Botswana", -35},
    {"Brazil", -23},
    {"Brunei", 50},
    {"Bulgaria", 34},
    {"Burkina Faso", 30},
    {"Burundi", -35},
    {"Cambodia", 48},
    {"Cameroon", 32},
    {"Canada", 18},
    {"Central African Republic", 34},
    {"Chad", 33},
    {"Chile", -19},
    {"China", 50},
    {"Colombia", 18},
    {"Costa Rica", 16},
    {"Cote dIvoire", 30},
    {"Croatia", 33},
    {"Cuba", 17},
    {"Cyprus", 36},
    {"Czech Republic", 33},
    {"Democratic Republic of the Congo", -33},
    {"Denmark", 33},
    {"Dominica", 20},
    {"Dominican Republic", 19},
    {"Ecuador", -17},
    {"Egypt", 36},
    {"El Salvador", 16},
    {"Equatorial Guinea", 32},
    {"Eritrea", 37},
    {"Estonia", 35},
    {"Ethiopia", 37},
    {"Faroe Islands", 29},
    {"Finland", 35},
    {"France", 31},
    {"Gabon", 32},
    {"Georgia", 38},
    {"Germany", 33},
    {"Ghana", 30},
    {"Gibraltar", 30},
    {"Greece", 34},
    {"Greenland", 22},
    {"Grenada", 20},
    {"Guatemala", 15},
    {"Guinea", 28},
    {"Guyana", 21},
    {"Haiti", 18},
    {"Honduras", 16},
    {"Hong Kong", -31},
    {"Hungary", 34},
    {"Iceland", 27},
    {"India", 43},
    {"Indonesia", -48},
    {"Iran", 39},
    {"Iraq", 38},
    {"Ireland", 29},
    {"Israel", 36},
    {"Italy", 33},
    {"Jamaica", 18},
    {"Japan", 54},
    {"Jordan", 36},
    {"Kazakhstan", 42},
    {"Kenya", -37},
    {"Kosovo", 34},
    {"Kuwait", 38},
    {"Kyrgyzstan", 43},
    {"Laos", 48},
    {"Latvia", 35},
    {"Lebanon", 36},
    {"Liberia", 29},
    {"Libya", 33},
    {"Liechtenstein", 32},
    {"Lithuania", 35},
    {"Luxembourg", 32},
    {"Macedonia", 34},
    {"Madagascar", -38},
    {"Malawi", -36},
    {"Malaysia", 47},
    {"Maldives", 43},
    {"Mali", 29},
    {"Malta", 33},
    {"Mauritania", 28},
    {"Mauritius", -40},
    {"Mexico", 14},
    {"Moldova", 35},
    {"Monaco", 32},
    {"Mongolia", 48},
    {"Montenegro", 34},
    {"Morocco", 29},
    {"Mozambique", -36},
    {"Namibia", -33},
    {"Nepal", 45},
    {"Netherlands", 31},
    {"New Zealand", -60},
    {"Nicaragua", 16},
    {"Niger", 31},
    {"Nigeria", 32},
    {"Norfolk Island", -58},
    {"Norway", 32},
    {"Oman", 40},
    {"Pakistan", 43},
    {"Panama", 17},
    {"Paraguay", -21},
    {"Peru", -18},
    {"Philippines", 51},
    {"Poland", 34},
    {"Portugal", 29},
    {"Puerto Rico", 19},
    {"Qatar", 39},
    {"Republic of Congo", -33},
    {"Romania", 35},
    {"Russia", 37},
    {"Rwanda", -36},
    {"Samoa", -2},
    {"Saudi Arabia", 38},
    {"Senegal", 28},
    {"Serbia", 34},
    {"Singapore", 48},
    {"Slovakia", 33},
    {"Slovenia", 33},
    {"South Africa", -35},
    {"South Korea", 52},
    {"South Sudan", 36},
    {"Spain", 30},
    {"Sri Lanka", 44},
    {"Sudan", 36},
    {"Sweden", 34},
    {"Switzerland", 32},
    {"Syria", 37},
    {"Taiwan", 51},
    {"Tajikistan", 42},
    {"Tanzania", -37},
    {"Thailand", 47},
    {"Togo", 31},
    {"Trinidad and Tobago", 20},
    {"Tunisia", 32},
    {"Turkey", 36},
    {"Turkmenistan", 40},
    {"Uganda", 36},
    {"Ukraine", 36},
    {"United Arab Emirates", 40},
    {"United Kingdom", 30},
    {"United States", 18},
    {"Uruguay", -21},
    {"Uzbekistan", 42},
    {"Venezuela", 19},
    {"Vietnam", 48},
    {"Yemen", 38},
    {"Zambia", -35},
    {"Zimbabwe", -36},};

// Places by which the zones are found on a picture without coastlines:
// latitude and longitude in degrees.
struct Place {
  const char* Name;
  double Lat, Lon;
};

// South and west are negative. London at -0.13 becomes (-0.13 + 180) / 6 + 0.5 = 30.48 on the zone
// axis, just left of the boundary at 30.5 and so in zone 30.
const Place kPlaces[] = {
    {"Anchorage", 61.22, -149.90},   {"Los Angeles", 34.05, -118.24}, {"Mexico City", 19.43, -99.13},
    {"New York", 40.71, -74.01},     {"Lima", -12.05, -77.04},        {"Santiago", -33.45, -70.67},
    {"Sao Paulo", -23.55, -46.63},   {"Reykjavik", 64.15, -21.94},    {"London", 51.51, -0.13},
    {"Lagos", 6.52, 3.38},           {"Cairo", 30.04, 31.24},         {"Johannesburg", -26.20, 28.05},
    {"Moscow", 55.76, 37.62},        {"Nairobi", -1.29, 36.82},       {"Delhi", 28.61, 77.21},
    {"Novosibirsk", 55.01, 82.93},   {"Singapore", 1.35, 103.82},     {"Beijing", 39.90, 116.40},
    {"Perth", -31.95, 115.86},       {"Tokyo", 35.68, 139.69},        {"Sydney", -33.87, 151.21},
    {"Auckland", -36.85, 174.76},
};

// Longitude on the zone axis: zone k spans k - 0.5 .. k + 0.5.
double ZoneAxis(double lon) { return (lon + 180.0) / 6.0 + 0.5; }

// The picture of the world's UTM zones drawn over the chart's zone and
// latitude axes: the zone columns, the latitude bands C to X with the
// Norway and Svalbard exceptions, the equator, places to find one's way,
// and the zone now chosen (its half of the world).
void DrawZonePicture(QPainter& p, Chart& c, int zone) {
  const ChartAxis& bx = c.BottomAxis();
  const ChartAxis& ly = c.LeftAxis();
  auto pt = [&](double x, double lat) { return QPointF(bx.ValueToPosition(x), ly.ValueToPosition(lat)); };
  // Pixel y grows downwards, so the larger latitude gives the top edge; taking lat1 first keeps
  // the rectangle's height positive.
  auto box = [&](double x0, double lat0, double x1, double lat1) { return QRectF(pt(x0, lat1), pt(x1, lat0)); };
  // Pairs with the restore at the end, so the clip, pens, font and antialiasing set here do not
  // leak into what is painted next.
  p.save();
  p.setClipRect(c.PlotRect());
  p.setRenderHint(QPainter::Antialiasing, false);
  // UTM covers 80 degrees south to 84 north; the polar caps are not zoned.
  p.fillRect(box(0.5, -90, 60.5, 90), QColor(226, 226, 226));
  for (int k = 1; k <= 60; ++k)
    p.fillRect(box(k - 0.5, -80, k + 0.5, 84), k % 2 ? QColor(236, 244, 252) : QColor(222, 234, 248));
  // Zone 0 marks no column. Zone -33 fills 32.5 to 33.5 from 80 south to the equator, +33 the same
  // column from the equator to 84 north. The fill comes before the lines so that they stay visible
  // over it.
  if (zone != 0) {
    const int k = std::abs(zone);
    p.fillRect(zone > 0 ? box(k - 0.5, 0, k + 0.5, 84) : box(k - 0.5, -80, k + 0.5, 0), QColor(255, 200, 60));
  }
  QPen thin(QColor(120, 140, 170));
  // Width 0 is Qt's cosmetic pen: one pixel wide whatever the painter's scale.
  thin.setWidth(0);
  p.setPen(thin);
  // Band boundaries every 8 degrees; band X reaches to 84.
  for (int lat = -80; lat <= 72; lat += 8) p.drawLine(pt(0.5, lat), pt(60.5, lat));
  p.drawLine(pt(0.5, 84), pt(60.5, 84));
  // Zone boundaries, where the exceptions do not move them.
  for (int k = 0; k <= 60; ++k) {
    const double x = k + 0.5;
    // Half-integers are exact in a double, so comparing with == is reliable. 31.5 is 6 degrees
    // east: the line pauses from 56 to 64, where the border runs at 3 degrees east instead, and
    // ends at 72, where the Svalbard zones begin.
    if (x == 31.5) {  // 31V/32V and the Svalbard zones move this one
      p.drawLine(pt(x, -80), pt(x, 56));
      p.drawLine(pt(x, 64), pt(x, 72));
    } else if (x == 32.5 || x == 33.5 || x == 34.5 || x == 35.5 || x == 36.5) {
      // These are 12, 18, 24, 30 and 36 degrees east. They stop at 72 because zones 32, 34 and 36
      // do not exist above it, and the widened odd zones get their own borders below.
      p.drawLine(pt(x, -80), pt(x, 72));
    } else {
      p.drawLine(pt(x, -80), pt(x, 84));
    }
  }
  // Three degrees east lies at 183 / 6 + 0.5 = 31 on the axis, the middle of the regular column
  // 31, so 31V keeps only the western half of it.
  p.drawLine(pt(ZoneAxis(3), 56), pt(ZoneAxis(3), 64));  // 31V is 0..3 E, 32V 3..12 E
  // Svalbard: 31X 0..9 E, 33X 9..21 E, 35X 21..33 E, 37X 33..42 E.
  for (double lon : {9.0, 21.0, 33.0}) p.drawLine(pt(ZoneAxis(lon), 72), pt(ZoneAxis(lon), 84));
  QPen equator(QColor(200, 40, 40));
  equator.setWidth(2);
  p.setPen(equator);
  p.drawLine(pt(0.5, 0), pt(60.5, 0));

  QFont f = p.font();
  f.setPointSizeF(7);
  p.setFont(f);
  const QFontMetrics fm(f);
  p.setPen(QColor(90, 110, 140));
  const char* bands = "CDEFGHJKLMNPQRSTUVWX";
  const double bandX = ZoneAxis(-180) + 0.1;
  for (int b = 0; b < 20; ++b) {
    // The label sits at the middle of its band: 4 degrees above the lower edge, but 6 for band X,
    // which is 12 degrees tall. Band N (b = 10) gets -80 + 80 + 4 = 4, band X gets -80 + 152 + 6 =
    // 78.
    const double lat = -80 + 8 * b + (b == 19 ? 6 : 4);
    const QPointF at = pt(bandX, lat);
    // drawText takes the baseline, so half the ascent is added to centre the letter on its
    // latitude.
    p.drawText(QPointF(at.x() + 2, at.y() + fm.ascent() / 2.0), QString(QChar(bands[b])));
  }
  p.setRenderHint(QPainter::Antialiasing, true);
  for (const Place& place : kPlaces) {
    const QPointF at = pt(ZoneAxis(place.Lon), place.Lat);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(30, 30, 30));
    p.drawEllipse(at, 2.5, 2.5);
    p.setPen(QColor(30, 30, 30));
    // Names near the east edge stand left of and below their place.
    const int w = fm.horizontalAdvance(place.Name);
    if (at.x() + 4 + w > c.PlotRect().right())
      p.drawText(QPointF(at.x() - 4 - w, at.y() + fm.ascent() + 2), place.Name);
    else
      p.drawText(QPointF(at.x() + 4, at.y() - 2), place.Name);
  }
  p.restore();
}

}  // namespace

int CountryCount() { return static_cast<int>(std::size(kCountries)); }

// Item 0 is "Not available" and a combo box without a selection reports -1; both give 0, as does
// an item past the end. Item 1 is the first row, Albania with 34.
int CountryZone(int Item) {
  if (Item < 1 || Item > CountryCount()) return 0;
  return kCountries[Item - 1].Zone;
}

Tutmfrm::Tutmfrm(QWidget* parent) : QDialog(parent) {
  setObjectName("utmfrm");
  setWindowTitle("UTM zone");
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  layout->addLayout(form);
  SpinEdit1 = new QSpinBox(this);
  // Zero lies inside the range, so the dialog can also be accepted with no zone chosen.
  SpinEdit1->setRange(-60, 60);
  SpinEdit1->setToolTip("positive for northern semisphere\r\nnegative for southern semisphere");
  form->addRow("Zone", SpinEdit1);
  CheckBox1 = new QCheckBox("km/m units", this);
  form->addRow(CheckBox1);
  ComboBox1 = new QComboBox(this);
  ComboBox1->setToolTip("Find UTM zone by country");
  ComboBox1->addItem("Not available");
  for (const Country& c : kCountries) ComboBox1->addItem(c.Name);
  form->addRow("Country", ComboBox1);
  // Connected after the list is filled, so adding the items triggers nothing here. Going back to
  // "Not available" leaves the zone as it is, and typing a zone does not move the country
  // selection.
  connect(ComboBox1, &QComboBox::currentIndexChanged, this, [this](int i) {
    if (i > 0) SpinEdit1->setValue(CountryZone(i));
  });

  Chart1 = new Chart(this);
  Chart1->setToolTip("Use right click on picture to select zone.");
  Chart1->Legend.Visible = false;
  Chart1->Title.Visible = false;
  Chart1->AllowZoom = Chart1->AllowPanning = false;
  Chart1->BottomAxis().TitleCaption = "zone";
  // Half a unit beyond zones 1 and 60, so the outermost columns show at full width.
  Chart1->BottomAxis().SetMinMax(0.5, 60.5);
  Chart1->LeftAxis().SetMinMax(-90, 90);
  // The picture draws its own grid of zones and bands.
  Chart1->BottomAxis().Grid.Visible = false;
  Chart1->LeftAxis().Grid.Visible = false;
  Chart1->BottomAxis().Increment = 5;
  Chart1->TopAxis().Visible = false;
  Chart1->RightAxis().Visible = false;
  Chart1->LeftAxis().Increment = 30;
  ChartSeries* extent = Chart1->AddSeries(SeriesKind::Point);
  // The two points mark opposite corners of the axis ranges; with the pointer hidden they add
  // nothing visible to the picture.
  extent->Pointer.Visible = false;
  extent->AddXY(0.5, 90);
  extent->AddXY(60.5, -90);
  Chart1->setMinimumSize(680, 380);
  Chart1->OnBeforeDrawSeries = [this](QPainter& p) { DrawZonePicture(p, *Chart1, SpinEdit1->value()); };
  // Without this repaint the highlighted column would lag behind the spin box, since the drawing
  // hook reads the value only when the chart draws.
  connect(SpinEdit1, &QSpinBox::valueChanged, this, [this] { Chart1->Repaint(); });
  Chart1->OnMouseDown = [this](Qt::MouseButton b, Qt::KeyboardModifiers, int x, int y) {
    if (b == Qt::RightButton)
      PickZone(Chart1->BottomAxis().CalcPosPoint(x), Chart1->LeftAxis().CalcPosPoint(y));
  };
  layout->addWidget(Chart1, 1);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void Tutmfrm::PickZone(double x, double y) {
  // Rounding to the nearest integer finds the column, as zone k reaches half a unit to each side.
  // The clamp catches the edges: 0.5 rounds to 0 and becomes 1. A click at 32.17 and latitude -20
  // gives 32, then -32; the equator itself counts as north.
  int zone = std::clamp(static_cast<int>(std::nearbyint(x)), 1, 60);
  if (y < 0) zone = -zone;
  SpinEdit1->setValue(zone);
}

// On cancel, UtmZone, UtmKilometres and Factor all keep their former values, so a caller must not
// use Factor unless the result is true.
bool AskUtmZone(QWidget* Parent, double& Factor) {
  Tutmfrm dlg(Parent);
  dlg.SpinEdit1->setValue(UtmZone);
  dlg.CheckBox1->setChecked(UtmKilometres);
  if (dlg.exec() != QDialog::Accepted) return false;
  UtmZone = dlg.SpinEdit1->value();
  UtmKilometres = dlg.CheckBox1->isChecked();
  Factor = UtmKilometres ? 1000.0 : 1.0;
  return true;
}
