#pragma once

#include <QString>
#include <functional>
#include <string>

#include "core/project_state.h"
#include "maps/ui/survey_lines_window.h"

class Chart;
class QWidget;
class TPseudoSection;

// Asks for a picture's rectangle (x1 = Left, y1 = Top, x2 = Right, y2 =
// Bottom), pre-filled with the given values; the "Set rectangle" dialog by default.
using RectangleQuestion = std::function<void(double& x1, double& y1, double& x2, double& y2)>;

// Places a picture file under a plan chart: ".bmp" and ".png" pictures on a
// rectangle the user gives, a ".sec" section file with the rectangle of its
// second line, a ".dxf" drawing drawn on its own extents (which the user can
// change). False with a message when the file cannot be read; false without
// one when a section file names a missing picture or holds no rectangle.
bool LoadBackgroundFile(QWidget* Parent, Chart& Chart1, MapBackground& Background, const QString& File,
                        std::string& Error, const RectangleQuestion& Ask = {});

// Aerial imagery of the chart's plot area from the map service, after the
// UTM zone dialog; a message box tells why when nothing came.
void LoadMapImageryInto(QWidget* Parent, Chart& Chart1, MapBackground& Background);

// A section's rendered image (its smooth image and contour picture) as one
// picture at the size it has on the screen, the north side up; null when the
// section has not been laid out or has no image.
QImage SectionPicture(TPseudoSection& Section);

// Points (x, y, value) contoured by an off-screen section into a picture
// under a chart (those closer than 0.001 to an earlier one count once); the
// set-up step gives the section its levels and colours. False when the
// points span no surface.
bool DrawIsolinePicture(const std::vector<Complex>& Places, const arofdoubleM& Values, MapBackground& Background,
                        const std::function<void(TPseudoSection&)>& Setup);

// A shaded picture of the stations' elevations: 30 bands from grey to white
// over the triangulated stations (points closer than 0.001 count once).
// Nothing with fewer than three distinct stations.
bool DrawElevationPicture(const ar3& Points, MapBackground& Background);

// The picture of a DXF drawing: its polylines in black on a clear ground,
// the longer side Size pixels.
QImage RenderDxfDrawing(const struct DxfDrawing& Drawing, int Size);
