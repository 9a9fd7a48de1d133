#include "maps/ui/map_backgrounds.h"

#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "chartkit/chart.h"
#include "core/number_text.h"
#include "core/project_state.h"
#include "core/project_image.h"
#include "maps/dxf_drawing.h"
#include "maps/ui/map_client_qt.h"
#include "maps/ui/rect_dialog.h"
#include "maps/ui/utm_zone_dialog.h"
#include "sections/triangulation.h"

namespace {

QString Fixed0(double v) { return QString::fromStdString(FloatToStrFixed(v, 0, true)); }

void AskWithDialog(QWidget* parent, double& x1, double& y1, double& x2, double& y2) {
  Trectfrm dlg(parent);
  dlg.CheckBox1->hide();
  dlg.SetValues(Fixed0(x1), Fixed0(y1), Fixed0(x2), Fixed0(y2));
  dlg.exec();
  dlg.Values(x1, y1, x2, y2);
}

std::string ReadAll(const QString& file) {
  QFile f(file);
  if (!f.open(QIODevice::ReadOnly)) return {};
  const QByteArray b = f.readAll();
  return std::string(b.constData(), static_cast<size_t>(b.size()));
}

}  // namespace

QImage RenderDxfDrawing(const DxfDrawing& d, int size) {
  const double w = std::max(d.Right - d.Left, 1e-9), h = std::max(d.Top - d.Bottom, 1e-9);
  const double scale = (size - 1) / std::max(w, h);
  QImage img(std::max(1, static_cast<int>(w * scale) + 1), std::max(1, static_cast<int>(h * scale) + 1),
             QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(Qt::black, 1));
  for (const arofcomplexM& pl : d.Polylines) {
    QPolygonF poly;
    for (const Complex& c : pl) poly << QPointF((c.Re - d.Left) * scale, (d.Top - c.Im) * scale);
    if (poly.size() == 1)
      p.drawEllipse(poly[0], 1.5, 1.5);
    else
      p.drawPolyline(poly);
  }
  return img;
}

bool LoadBackgroundFile(QWidget* Parent, Chart& Chart1, MapBackground& bg, const QString& File, std::string& Error,
                        const RectangleQuestion& Ask) {
  Error.clear();
  const QString ext = QFileInfo(File).suffix().toLower();
  const auto ask = [&](double& x1, double& y1, double& x2, double& y2) {
    if (Ask)
      Ask(x1, y1, x2, y2);
    else
      AskWithDialog(Parent, x1, y1, x2, y2);
  };
  QImage picture;
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  if (ext == "dxf") {
    DxfDrawing d;
    if (!ReadDxfDrawing(ReadAll(File), d, Error)) return false;
    x1 = d.Left;
    y1 = d.Top;
    x2 = d.Right;
    y2 = d.Bottom;
    ask(x1, y1, x2, y2);
    picture = RenderDxfDrawing(d, 2000);
  } else if (ext == "sec") {
    const std::string text = ReadAll(File);
    const size_t e1 = text.find('\n');
    QString pic = QString::fromStdString(text.substr(0, e1)).trimmed();
    if (!QFileInfo::exists(pic)) pic = QFileInfo(File).absolutePath() + "/" + QFileInfo(pic).fileName();
    if (!QFileInfo::exists(pic)) return false;
    std::string second = e1 == std::string::npos ? std::string() : text.substr(e1 + 1);
    second = second.substr(0, second.find('\n'));
    const arofdoubleM r = StrToFloatArray(second, 0);
    if (r.size() != 4) return false;
    x1 = r[0];
    y1 = r[1];
    x2 = r[2];
    y2 = r[3];
    if (!picture.load(pic)) {
      Error = "The picture named by the section file cannot be read.";
      return false;
    }
  } else if (ext == "bmp" || ext == "png") {
    if (!picture.load(File)) {
      Error = "The picture cannot be read.";
      return false;
    }
    x1 = Chart1.BottomAxis().Minimum;
    x2 = Chart1.BottomAxis().Maximum;
    y1 = Chart1.LeftAxis().Maximum;
    y2 = Chart1.LeftAxis().Minimum;
    ask(x1, y1, x2, y2);
  } else {
    Error = "Pictures of this kind cannot be shown here (BMP, PNG, section files and DXF drawings can).";
    return false;
  }
  bg.Picture = picture;
  bg.X1 = x1;
  bg.Y1 = y1;
  bg.X2 = x2;
  bg.Y2 = y2;
  bg.Active = true;
  return true;
}

void LoadMapImageryInto(QWidget* Parent, Chart& Chart1, MapBackground& bg) {
  double f = 1.0;
  if (!AskUtmZone(Parent, f)) return;
  const QRect plot = Chart1.PlotRect();
  const double x1 = Chart1.BottomAxis().CalcPosPoint(plot.left()), y1 = Chart1.LeftAxis().CalcPosPoint(plot.top());
  const double x2 = Chart1.BottomAxis().CalcPosPoint(plot.right()),
               y2 = Chart1.LeftAxis().CalcPosPoint(plot.bottom());
  std::string error;
  const QImage img = FetchAerialImage(plot.width(), plot.height(), UtmZone, x1 * f, y1 * f, x2 * f, y2 * f,
                                      Project.Profile.ProjectInfo, error, Parent);
  bg.X1 = x1;
  bg.Y1 = y1;
  bg.X2 = x2;
  bg.Y2 = y2;
  bg.Picture = img;
  bg.Active = true;
  if (!error.empty()) QMessageBox::warning(Parent, "Map", QString::fromStdString(error));
}

bool DrawElevationPicture(const ar3& Points, MapBackground& bg) {
  adVertex3d v(1);
  for (const p3& p : Points) {
    bool near = false;
    for (size_t i = 1; i < v.size() && !near; ++i)
      near = std::abs(v[i].X - p.X) < 0.001 && std::abs(v[i].Y - p.Y) < 0.001;
    if (near) continue;
    dVertex3d d;
    d.X = d.DisplayX = p.X;
    d.Y = d.DisplayY = p.Y;
    d.Value = p.Z;
    v.push_back(d);
  }
  const int n = static_cast<int>(v.size()) - 1;
  if (n < 3) return false;
  v.resize(v.size() + 3);
  const SectionExtent ext = VertexExtent(v, n, false);
  if (!(ext.XRange() > 0) || !(ext.YRange() > 0)) return false;
  adTriangle tri;
  const bool kept = KeepSectionCoordinates;
  KeepSectionCoordinates = true;
  const int count = DelaunayTriangulate(v, n, ext, tri);
  KeepSectionCoordinates = kept;
  if (count <= 0) return false;

  double zMin = 1e300, zMax = -1e300;
  for (int i = 1; i <= n; ++i) {
    zMin = std::min(zMin, v[i].Value);
    zMax = std::max(zMax, v[i].Value);
  }
  const int size = 800;
  const double scale = (size - 1) / std::max(ext.XRange(), ext.YRange());
  const int w = static_cast<int>(ext.XRange() * scale) + 1, h = static_cast<int>(ext.YRange() * scale) + 1;
  QImage img(w, h, QImage::Format_ARGB32);
  img.fill(Qt::transparent);
  constexpr int kLevels = 30;
  for (int t = 1; t <= count; ++t) {
    const dTriangle& T = tri[t];
    const dVertex3d &a = v[T.V[0]], &b = v[T.V[1]], &c = v[T.V[2]];
    const double det = (b.Y - c.Y) * (a.X - c.X) + (c.X - b.X) * (a.Y - c.Y);
    if (det == 0) continue;
    const int px0 = std::max(0, static_cast<int>((std::min({a.X, b.X, c.X}) - ext.XMin) * scale));
    const int px1 = std::min(w - 1, static_cast<int>((std::max({a.X, b.X, c.X}) - ext.XMin) * scale) + 1);
    const int py0 = std::max(0, static_cast<int>((ext.YMax - std::max({a.Y, b.Y, c.Y})) * scale));
    const int py1 = std::min(h - 1, static_cast<int>((ext.YMax - std::min({a.Y, b.Y, c.Y})) * scale) + 1);
    for (int py = py0; py <= py1; ++py) {
      const double y = ext.YMax - py / scale;
      for (int px = px0; px <= px1; ++px) {
        const double x = ext.XMin + px / scale;
        const double l1 = ((b.Y - c.Y) * (x - c.X) + (c.X - b.X) * (y - c.Y)) / det;
        const double l2 = ((c.Y - a.Y) * (x - c.X) + (a.X - c.X) * (y - c.Y)) / det;
        const double l3 = 1 - l1 - l2;
        if (l1 < -1e-9 || l2 < -1e-9 || l3 < -1e-9) continue;
        const double z = l1 * a.Value + l2 * b.Value + l3 * c.Value;
        const double f = zMax > zMin ? (z - zMin) / (zMax - zMin) : 0.0;
        const int band = std::clamp(static_cast<int>(f * kLevels), 0, kLevels);
        const int grey = 128 + (127 * band) / kLevels;
        img.setPixel(px, py, qRgba(grey, grey, grey, 255));
      }
    }
  }
  bg.Picture = img;
  bg.X1 = ext.XMin;
  bg.Y1 = ext.YMax;
  bg.X2 = ext.XMin + (w - 1) / scale;
  bg.Y2 = ext.YMax - (h - 1) / scale;
  bg.Active = true;
  return true;
}
