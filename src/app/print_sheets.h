#pragma once
// The two ready-made print sheets of the main menu: "Station" (portrait: the
// station chart, the model table and the information table) and "Section"
// (landscape: the model section and the information table), each with two
// picture frames for a logo, a compass rose or a location map. The places of
// the items are kept per sheet ("tabledata", "sectdata").

#include <QImage>
#include <QSize>

#include "core/project_state.h"

class QTableWidget;
class TDataTable;
class TInfoWindow;
class TModelChart;
class TModelSection;
class TTeePreviewPanel;
class QWidget;

// A grid drawn as a picture of the given size: rows and columns keep their
// proportions (none below 3 pixels), every cell centred, white ground, grid
// lines in lineColor; the font height is 0.66 of the first row's height,
// capped at 11 pixels when capFont is set.
QImage RenderGridToBitmap(const QTableWidget& grid, QSize size, bool capFont, const QColor& lineColor);

// The items of the sheets (also what the tests print).
void BuildStationSheet(TTeePreviewPanel& page, TModelChart* chart, TDataTable* table, TInfoWindow* info);
void BuildSectionSheet(TTeePreviewPanel& page, TModelSection* section, TInfoWindow* info);
// The 3D fence window's sheet (landscape): the picture of the 3D view above
// the information table.
void BuildFenceSheet(TTeePreviewPanel& page, const QImage& view, TInfoWindow* info);

// The sheets shown in the print preview; the layouts are loaded before and
// saved after. The station sheet writes the station's title, position and
// misfit into column 1 of the information table while it is open and puts
// the former texts back afterwards.
void ShowStationSheet(po& P, TModelChart* chart, TDataTable* table, TInfoWindow* info, QWidget* parent);
void ShowSectionSheet(po& P, TModelSection* section, TInfoWindow* info, QWidget* parent);
// The fence sheet's layout is kept as "sectdata3d".
void ShowFenceSheet(const QImage& view, TInfoWindow* info, QWidget* parent);

// Location maps of the current line for a picture frame of a x b pixels: an
// aerial picture of a square around the stations with every station as a
// pixel (the current one red and the others blue on the station map, all red
// on the section map). A null image with fewer than two stations.
QImage StationLocationMap(const po& P, int a, int b);
QImage SectionLocationMap(const po& P, int a, int b);
// The map drawing itself over a given aerial picture (null: white ground).
QImage LocationMap(const po& P, int a, int b, bool stationMap, const QImage& aerial);

// Where the sheets take the aerial picture from; tests replace it.
extern std::function<QImage(int w, int h, int zone, double x1, double y1, double x2, double y2)> AerialPictureSource;
// Tests see the preview instead of a modal window.
extern std::function<void(TTeePreviewPanel&)> PrintSheetHook;
