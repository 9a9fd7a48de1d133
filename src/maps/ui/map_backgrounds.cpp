/*
 * Produces the picture that lies under a plan chart, together with the rectangle it covers in
 * chart coordinates. The sources are a picture, section or DXF file, aerial imagery of the visible
 * plot area, and a contour picture computed from scattered values by an off-screen section. Each
 * route ends by filling the same MapBackground: the picture, two opposite corners and the Active
 * flag. File loading and contouring work on local values first and touch the background only once
 * they have succeeded, so a failure keeps the previous one.
 */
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
#include "core/atomic_file.h"
#include "core/number_text.h"
#include "core/project_state.h"
#include "core/project_image.h"
#include "maps/dxf_drawing.h"
#include "maps/ui/map_client_qt.h"
#include "maps/ui/rect_dialog.h"
#include "maps/ui/utm_zone_dialog.h"
#include "sections/triangulation.h"
#include "sections/ui/pseudo_section.h"
#include "uikit/widget_text.h"

namespace {


// The four values serve as both question and answer: they are shown without decimals and then read
// back from the dialog after it closes.
void AskWithDialog(QWidget* parent, double& x1, double& y1, double& x2, double& y2) {
  Trectfrm dlg(parent);
  dlg.CheckBox1->hide();
  dlg.SetValues(FixedText(x1, 0), FixedText(y1, 0), FixedText(x2, 0), FixedText(y2, 0));
  dlg.exec();
  dlg.Values(x1, y1, x2, y2);
}

}  // namespace

QImage RenderDxfDrawing(const DxfDrawing& d, int size) {
  // The lower bound keeps the division below defined for a drawing without width or height, such
  // as a single point or a vertical line.
  const double w = std::max(d.Right - d.Left, 1e-9), h = std::max(d.Top - d.Bottom, 1e-9);
  // The last pixel has index size - 1, hence the 1 taken off here and added again to the image
  // size. A drawing 1999 wide and 500 high at size 2000 has scale 1 and gives 2000 by 501 pixels,
  // with its right edge on pixel 1999.
  const double scale = (size - 1) / std::max(w, h);
  QImage img(std::max(1, static_cast<int>(w * scale) + 1), std::max(1, static_cast<int>(h * scale) + 1),
             QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(Qt::black, 1));
  for (const arofcomplexM& pl : d.Polylines) {
    QPolygonF poly;
    // Drawing coordinates grow upward and pixel rows downward, so rows are measured from Top.
    for (const Complex& c : pl) poly << QPointF((c.Re - d.Left) * scale, (d.Top - c.Im) * scale);
    // A polyline of one point would draw nothing, so it becomes a small circle.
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
  // A question supplied by the caller replaces the dialog, which lets this run without a window.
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
    std::string text;
    ReadWholeFile(File.toStdString(), text);
    if (!ReadDxfDrawing(text, d, Error)) return false;
    x1 = d.Left;
    y1 = d.Top;
    x2 = d.Right;
    y2 = d.Bottom;
    ask(x1, y1, x2, y2);
    // Rendered from the drawing's own extents, not from the answered rectangle: another answer
    // moves or stretches the picture on the chart but crops nothing.
    picture = RenderDxfDrawing(d, 2000);
  } else if (ext == "sec") {
    std::string text;
    ReadWholeFile(File.toStdString(), text);
    const size_t e1 = text.find('\n');
    QString pic = QString::fromStdString(text.substr(0, e1)).trimmed();
    // A picture that is not at its recorded path is looked for by file name beside the section
    // file: "/old/line1.png" named in "/data/a.sec" is tried as "/data/line1.png".
    if (!QFileInfo::exists(pic)) pic = QFileInfo(File).absolutePath() + "/" + QFileInfo(pic).fileName();
    if (!QFileInfo::exists(pic)) return false;
    // Without a line break e1 is npos and e1 + 1 wraps to 0, which would read the picture's path
    // again as the rectangle; the test gives an empty second line instead.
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
    // The suggested rectangle is the full range of both axes, with the vertical maximum as the top
    // edge.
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
  // The corners of the plot in pixels are turned into chart coordinates, so the request covers
  // just what is visible at the current zoom.
  const QRect plot = Chart1.PlotRect();
  const double x1 = Chart1.BottomAxis().CalcPosPoint(plot.left()), y1 = Chart1.LeftAxis().CalcPosPoint(plot.top());
  const double x2 = Chart1.BottomAxis().CalcPosPoint(plot.right()),
               y2 = Chart1.LeftAxis().CalcPosPoint(plot.bottom());
  std::string error;
  // Only the request uses coordinates multiplied by f; the background keeps the chart's own units
  // so that it lines up with the stations. With f = 1000, a chart position of 512.5 is requested
  // as 512500.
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

QImage SectionPicture(TPseudoSection& s) {
  const QRect r = s.ImageRect().normalized();
  // A section that is not laid out yet has no usable rectangle. The upper limit stops an absurd
  // size before memory is taken for it.
  if (r.width() < 2 || r.height() < 2 || r.width() > 20000 || r.height() > 20000) return {};
  QImage picture(r.size(), QImage::Format_ARGB32_Premultiplied);
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  if (s.SmoothMode) {
    s.RenderSmoothFrame();
    if (!s.SmoothImage.isNull()) painter.drawImage(0, 0, s.SmoothImage);
  }
  if (!s.ContourMetafile.isNull()) {
    // Picture units grow with y: the first row of the picture is the top.
    painter.translate(0, picture.height());
    // The negative factor flips the drawing, and the shift before it brings it back into view.
    // With MetaHeight 1000 and a picture 500 high, y = 1000 lands on 500 - 500 = 0, the top row,
    // and y = 0 on the bottom edge.
    painter.scale(static_cast<double>(picture.width()) / s.MetaWidth,
                  -static_cast<double>(picture.height()) / s.MetaHeight);
    s.ContourMetafile.Play(painter);
  }
  return picture;
}

bool DrawIsolinePicture(const std::vector<Complex>& places, const arofdoubleM& values, MapBackground& bg,
                        const std::function<void(TPseudoSection&)>& setup) {
  TPseudoSection s;
  s.resize(1000, 1000);
  s.LeftAxis().Inverted = false;
  s.LeftAxis().SetLogarithmic(false);
  s.LeftAxis().LabelsExponent = false;
  // Places are stored from index 1, so PointCount is one more than their number: the search for
  // near points starts at 1, and a count below 4 means fewer than three places, too few for a
  // triangle.
  s.PointCount = 1;
  for (size_t i = 0; i < places.size() && i < values.size(); ++i) {
    bool near = false;
    for (int k = 1; k < s.PointCount && !near; ++k)
      near = std::hypot(s.Vertices[k].DisplayX - places[i].Re, s.Vertices[k].DisplayY - places[i].Im) < 0.001;
    if (!near) s.AddPoint(places[i].Re, places[i].Im, values[i], false);
  }
  if (s.PointCount < 4) return false;
  if (setup) setup(s);
  // KeepSectionCoordinates is shared with other sections. It is raised just for this triangulation
  // and put back before the next return can leave the function.
  const bool kept = KeepSectionCoordinates;
  KeepSectionCoordinates = true;
  s.Triangulate(true);
  KeepSectionCoordinates = kept;
  if (s.TriangleCount <= 0) return false;
  // The order matters: levels, then the image, then the layout by ToImage, because SectionPicture
  // takes its size from the laid-out rectangle.
  s.ComputeLevels();
  s.RenderImage();
  s.ToImage(s.size());  // lays the section out: the image gets its pixels
  const QImage picture = SectionPicture(s);
  if (picture.isNull() || s.ImageSeries->Count() < 2) return false;
  bg.Picture = picture;
  bg.X1 = s.ImageSeries->XValue(0);
  bg.Y1 = s.ImageSeries->YValue(0);
  bg.X2 = s.ImageSeries->XValue(1);
  bg.Y2 = s.ImageSeries->YValue(1);
  bg.Active = true;
  return true;
}

bool DrawElevationPicture(const ar3& Points, MapBackground& bg) {
  std::vector<Complex> places;
  arofdoubleM values;
  for (const p3& p : Points) {
    places.push_back({p.X, p.Y});
    values.push_back(p.Z);
  }
  // This step runs once the points are in and before they are triangulated. The palette's old
  // positions belong to its old colours, so they are cleared before the positions and the colour
  // table are built for grey and white.
  return DrawIsolinePicture(places, values, bg, [](TPseudoSection& s) {
    s.NumLevels = 30;
    s.FillPalette.Colors = {ChartRgb(128, 128, 128), ChartRgb(255, 255, 255)};
    s.FillPalette.Positions.clear();
    s.FillPalette.NormalizePositions();
    s.FillPalette.BuildEvenColorTable(1023);
    s.LinesVisible = false;
    s.LogScale = false;
    s.SmoothMode = false;
  });
}
