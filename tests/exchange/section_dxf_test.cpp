// The DXF drawing of the model section: coordinates at the chosen scales,
// the content of each layer, labels, boreholes, and two readers' view of
// the file (the program's own background reader and an outside one).
#include <map>
#include <sstream>

#include "core/missing_value.h"
#include "exchange/dxf_writer.h"
#include "exchange/section_dxf.h"
#include "exchange_fixture.h"
#include "maps/dxf_drawing.h"
#include "sections/model_section_core.h"

namespace {

struct Rig {
  arStationData stations;
  ModelSectionModel section;
  arcar boreholes;
  SectionDxfInput in;
  Rig() {
    stations = {LayeredStation(100, {0, 20, 50}, {10, 100, 1000}), LayeredStation(200, {0, 30}, {50, 500})};
    stations[0].Z = 0;
    stations[1].Z = -10;
    section.Palette.Stepped = true;
    section.Levels = {30, 300};
    section.LevelColors = {0x0000ff, 0x00ff00, 0xff0000};
    carotagedata b;
    b.Kind = 2;
    b.LineIndex = 0;
    b.Position = 150;
    b.GraphLeft = 145;
    b.GraphRight = 155;
    b.LogPoints = {{0, 0}, {5, 0}, {5, 0}, {12, 0}};
    b.LayerColor = {0x00ffff, 0x00ffff, 0x804000, 0x804000};  // yellow, then a dark blue
    boreholes = {b, b, b};
    boreholes[1].Position = 250;  // beyond the last station
    boreholes[2].LineIndex = 1;   // another line
    in.Stations = &stations;
    in.Section = &section;
    in.Boreholes = &boreholes;
    in.HorizontalMin = 80;
    in.HorizontalMax = 220;
    in.TopElevation = 0;
    in.BottomElevation = -70;
    in.HorizontalLabels = {{100, "100"}, {150, "150"}, {200, "200"}};
    in.VerticalLabels = {{0, "0"}, {-50, "-50"}};
  }
};

// The entities of a DXF text: (type, layer, first point, text).
struct Entity {
  std::string type, layer, text;
  double x = MissingValue, y = MissingValue;
  int color = 0;
};

std::vector<Entity> Entities(const std::string& dxf) {
  std::vector<Entity> out;
  std::istringstream in(dxf);
  std::string code, value;
  bool inEntities = false;
  while (std::getline(in, code) && std::getline(in, value)) {
    const int c = std::stoi(code);
    if (c == 2 && value == "ENTITIES") inEntities = true;
    if (!inEntities) continue;
    if (c == 0) {
      if (value == "ENDSEC") break;
      out.push_back({value, "", ""});
    } else if (!out.empty()) {
      Entity& e = out.back();
      if (c == 8) e.layer = value;
      if (c == 1) e.text = value;
      if (c == 62) e.color = std::stoi(value);
      if (c == 10 && e.x == MissingValue) e.x = std::stod(value);
      if (c == 20 && e.y == MissingValue) e.y = std::stod(value);
    }
  }
  return out;
}

TEST(SectionDxf, LayersHoldTheirGroupsAtTheChosenScales) {
  Rig r;
  const std::vector<Entity> all = Entities(SectionDxfText(r.in));
  std::map<std::string, std::map<std::string, int>> count;
  for (const Entity& e : all) ++count[e.layer][e.type];
  EXPECT_EQ(count["0"]["SOLID"], 5);  // 3 + 2 cells
  EXPECT_EQ(count["mesh"]["LINE"], 3 + 2 + 2);
  EXPECT_EQ(count["mesh"]["POLYLINE"], 2);
  EXPECT_EQ(count["mesh"]["TEXT"], 2);
  EXPECT_EQ(count["labels"]["TEXT"], 5);
  EXPECT_EQ(count["box"]["POLYLINE"], 1);
  EXPECT_EQ(count["boreholes"]["POLYLINE"], 2);  // one borehole of two layers
  EXPECT_EQ(count["boreholes"]["SOLID"], 2);     // each layer filled
  EXPECT_EQ(count["colorbar"]["SOLID"], 3);
  // The station line of the first station: from its surface at 100 m down
  // to 1.1 times its deepest top.
  bool found = false;
  for (const Entity& e : all)
    if (e.layer == "mesh" && e.type == "LINE" && e.x == 100 && e.y == 0) found = true;
  EXPECT_TRUE(found);
  // The scales multiply the coordinates (columns are a quarter of the mean spacing wide).
  r.in.H = 2;
  r.in.M = 1;
  r.in.V = 3;
  found = false;
  for (const Entity& e : Entities(SectionDxfText(r.in)))
    if (e.layer == "mesh" && e.type == "LINE" && e.x == (100 - 6.25) * 2 && e.y == -20 * 3) found = true;
  EXPECT_TRUE(found) << "the boundary 20 m below the first station";
}

TEST(SectionDxf, BoreholeLayersAreFilledInTheirColoursUnderABlackOutline) {
  Rig r;
  // The surface at 150 m lies halfway between the stations' 0 and -10 m.
  std::vector<Entity> holes;
  for (const Entity& e : Entities(SectionDxfText(r.in)))
    if (e.layer == "boreholes" && (e.type == "SOLID" || e.type == "POLYLINE")) holes.push_back(e);
  ASSERT_EQ(holes.size(), 4u);
  EXPECT_EQ(holes[0].type, "SOLID");
  EXPECT_EQ(holes[0].color, DxfWriter::NearestPaletteIndex(0x00ffff));
  EXPECT_EQ(holes[0].x, 145);
  EXPECT_EQ(holes[0].y, -5);
  EXPECT_EQ(holes[1].type, "POLYLINE");
  EXPECT_EQ(holes[1].color, DxfWriter::NearestPaletteIndex(0));  // black
  EXPECT_EQ(holes[2].type, "SOLID");
  EXPECT_EQ(holes[2].color, DxfWriter::NearestPaletteIndex(0x804000));
  EXPECT_EQ(holes[2].y, -10);  // the second layer starts 5 m down
  // Layers without a colour keep their outline only.
  r.boreholes[0].LayerColor = {0x00ffff, 0x00ffff, -1, -1};
  int solids = 0;
  for (const Entity& e : Entities(SectionDxfText(r.in))) solids += e.layer == "boreholes" && e.type == "SOLID";
  EXPECT_EQ(solids, 1);
  r.boreholes[0].LayerColor.clear();
  solids = 0;
  for (const Entity& e : Entities(SectionDxfText(r.in))) solids += e.layer == "boreholes" && e.type == "SOLID";
  EXPECT_EQ(solids, 0);
}

TEST(SectionDxf, LabelsAndColours) {
  Rig r;
  r.stations[0].ParamActive[1] = true;
  r.stations[0].Params[1] = {5, 0.25, 0};
  std::vector<std::string> labels;
  std::vector<int> cellColors;
  for (const Entity& e : Entities(SectionDxfText(r.in))) {
    if (e.layer == "labels") labels.push_back(e.text);
    if (e.layer == "0") cellColors.push_back(e.color);
  }
  EXPECT_EQ(labels, (std::vector<std::string>{"10, 5", "100, 0.3", "1000, 0", "50", "500"}));
  // 10 lies below the first level, 100 between them, 1000 above.
  const int blue = DxfWriter::NearestPaletteIndex(0xff0000), red = DxfWriter::NearestPaletteIndex(0x0000ff);
  EXPECT_EQ(red, 1);
  EXPECT_EQ(blue, 5);
  EXPECT_EQ(cellColors[0], red);
  EXPECT_EQ(cellColors[1], 3);
  EXPECT_EQ(cellColors[2], blue);
  EXPECT_EQ(ValueLabelText(2.6), "3");
  EXPECT_EQ(ValueLabelText(2.5), "2");  // the program rounds half to even
  EXPECT_EQ(ValueLabelText(1.5), "1.5");
  EXPECT_EQ(LevelDecimals(0, 1), 0);
  EXPECT_EQ(LevelDecimals(0.05, 0.1), 2);
  arofcomplexM pts;
  AddUniquePoint(pts, {1, 1}, 1e-5);
  AddUniquePoint(pts, {1 + 1e-6, 1}, 1e-5);
  AddUniquePoint(pts, {MissingValue, 1}, 1e-5);
  EXPECT_EQ(pts.size(), 1u);
}

TEST(SectionDxf, ReadersOpenTheDrawing) {
  Rig r;
  TempFolder dir;
  std::string written, message;
  ASSERT_TRUE(ExportSectionDxf(dir.File("line.txt"), r.in, written, message)) << message;
  EXPECT_EQ(written, dir.File("line.dxf"));
  DxfDrawing drawing;
  std::string error;
  ASSERT_TRUE(ReadDxfDrawing(dir.Read("line.dxf"), drawing, error)) << error;
  // 16 lines and 6 polylines; solids and texts are not its kinds.
  EXPECT_EQ(drawing.Polylines.size(), 22u);
  // Solids (cells, borehole layers, colour bar) and texts (titles, values, levels, axis labels).
  EXPECT_EQ(drawing.Skipped, (5 + 2 + 3) + (2 + 5 + 2 + 5));
  EXPECT_EQ(drawing.Left, 80);  // the horizontal axis line starts at the axis minimum
  // A line without stations writes nothing.
  arStationData none;
  r.in.Stations = &none;
  EXPECT_FALSE(ExportSectionDxf(dir.File("empty.dxf"), r.in, written, message));

  SKIP_WITHOUT_PYTHON_MODULE("ezdxf");
  const std::string out = RunPython(
      "import sys, ezdxf\n"
      "from collections import Counter\n"
      "doc = ezdxf.readfile(sys.argv[1])\n"
      "print(' '.join(sorted(l.dxf.name for l in doc.layers if l.dxf.name != 'Defpoints')))\n"
      "c = Counter((e.dxf.layer, e.dxftype()) for e in doc.modelspace())\n"
      "print(c[('0', 'SOLID')], c[('mesh', 'LINE')], c[('labels', 'TEXT')], c[('box', 'POLYLINE')], c[('colorbar', 'SOLID')])\n"
      "print(doc.modelspace().query('SOLID').first.rgb)\n"
      "holes = doc.modelspace().query('*[layer==\"boreholes\"]')\n"
      "print(' '.join(e.dxftype() for e in holes))\n"
      "print(' '.join(str(e.rgb) for e in holes.query('SOLID')))\n",
      dir.File("line.dxf"), dir);
  EXPECT_EQ(out,
            "0 boreholes box colorbar labels mesh\n5 7 5 1 3\n(255, 0, 0)\n"
            "SOLID POLYLINE SOLID POLYLINE\n(255, 255, 0) (0, 64, 128)\n");
}

}  // namespace
