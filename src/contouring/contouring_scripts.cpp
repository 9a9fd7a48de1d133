#include "contouring/contouring_scripts.h"

#include <algorithm>
#include <cmath>

#include "core/missing_value.h"
#include "core/number_text.h"

namespace {

std::string Q(const std::string& text) { return "\"" + text + "\""; }

std::string Num(long long v) { return std::to_string(v); }

// The per-level colour statements of a slice map.
void SliceLevelStatements(const SliceLevels& levels, std::vector<std::string>& out) {
  for (size_t i = 0; i < levels.Values.size(); ++i) {
    const std::string item = "ContourMap.Levels.Item(" + Num(static_cast<long long>(i) + 1) + ")";
    const ContourColor c = i < levels.Colors.size() ? levels.Colors[i] : 0xFFFFFF;
    out.push_back(item + ".Fill.ForeColor=" + ColorToRgbText(c));
    out.push_back(item + ".ShowLabel=false");
  }
}

void ColorScaleStatements(int slice, std::vector<std::string>& out) {
  if (slice == 0) {
    out.push_back("ContourMap.ShowColorScale=true");
    out.push_back("ContourMap.ColorScale.Top=11");
    out.push_back("ContourMap.ColorScale.left=-ContourMap.ColorScale.width*2");
    out.push_back("ContourMap.ColorScale.FirstLabel=2");
  } else {
    out.push_back("ContourMap.ShowColorScale=false");
  }
}

ContourColor FirstColor(const SliceLevels& levels) { return levels.Colors.empty() ? 0xFFFFFF : levels.Colors[0]; }

// The start every slice script shares: prologue, the level file, the window.
SliceLevels SliceScriptStart(const SliceExport& in, std::vector<std::string>& lines) {
  const std::vector<std::string> prologue = ScriptPrologue();
  lines.assign(prologue.begin(), prologue.begin() + 11);
  const SliceLevels levels = in.WriteLevelFile ? in.WriteLevelFile(in.Folder) : SliceLevels{};
  lines.push_back(prologue[11]);
  lines.push_back(prologue[12]);
  return levels;
}

// Builds the slices in order; calls each(s, level) for every slice built,
// s counting the built slices from 0. Returns the number built.
template <class Each>
int BuildSlices(const SliceExport& in, Each each) {
  int s = 0;
  for (double d : in.Depths) {
    // The level goes through the window's level box with one decimal.
    const double level = StrToFloatOrMissing(FloatToStrFixed(d, 1, true), false, 0, 0);
    if (level == MissingValue) continue;
    const std::string base = in.Folder + "data" + Num(s);
    if (!in.BuildSlice || !in.BuildSlice(level, base)) continue;
    each(s, level);
    ++s;
  }
  return s;
}

}  // namespace

std::string ColorToRgbText(ContourColor color) {
  return "RGB(" + Num(color & 0xFF) + "," + Num((color >> 8) & 0xFF) + "," + Num((color >> 16) & 0xFF) + ")";
}

std::vector<std::string> ScriptPrologue() {
  return {"Sub Main",
          "Dim SurferApp As Object",
          "Dim Plot1 As Object",
          "On Error GoTo createnew",
          "Set SurferApp = GetObject(, \"Surfer.Application\")",
          "On Error GoTo 0",
          "GoTo skipnew",
          "createnew:",
          "Set SurferApp = CreateObject(\"Surfer.Application\")",
          "skipnew:",
          "Set Plot1 = SurferApp.Documents.Add",
          "SurferApp.WindowState=srfWindowStateMaximized",
          "SurferApp.Visible = True"};
}

std::string GriddingStatement(const std::string& dataFile, const std::string& gridFile, int valueColumn,
                              int numCols, int numRows) {
  return "SurferApp.GridData(DataFile:=" + Q(dataFile) + ",OutGrid:=" + Q(gridFile) +
         ",ShowReport:=false,xCol:=1,yCol:=2,zCol:=" + Num(valueColumn) + ",NumCols:=" + Num(numCols) +
         ",NumRows:=" + Num(numRows) + ",Algorithm:=9,OutFmt:=1,DupMethod:=15,xDupTol:=0.01,yDupTol:=0.01)";
}

std::string BlankingStatement(const std::string& inGrid, const std::string& blankFile, const std::string& outGrid) {
  return "SurferApp.GridBlank(InGrid:= " + Q(inGrid) + ",BlankFile:= " + Q(blankFile) + ",OutGrid:= " + Q(outGrid) +
         ",OutFmt:=1)";
}

std::vector<std::string> PlanMapScript(const std::string& folder, const PlanMapLevels& map) {
  const size_t n = map.Levels.size();
  if (n == 0 || map.FillColors.empty()) return {};
  std::vector<std::string> s = ScriptPrologue();
  const std::string grid = folder + "tmp.grd";
  s.push_back(GriddingStatement(folder + "tmp.dat", grid, 3, 100, 100));
  s.push_back("Dim map As Object");
  s.push_back("Set map = Plot1.Shapes.AddContourMap(GridFileName:=" + Q(grid) + ")");
  s.push_back("map.Visible = false");
  s.push_back("Map.Axes(1).Title =\"X\"");
  s.push_back("Map.Axes(3).Title =\"Z\"");
  s.push_back("Dim ContourMap As Object");
  s.push_back("Set ContourMap=map.OverLays.Item(1)");
  s.push_back("ContourMap.SmoothContours=4");
  s.push_back("ContourMap.FillContours=false");
  s.push_back("ContourMap.ShowColorScale=false");
  s.push_back("ContourMap.Levels.LoadFile(" + Q(folder + "tmp.lvl") + ")");
  for (size_t i = 0; i < n; ++i) {
    const std::string item = "ContourMap.Levels.Item(" + Num(static_cast<long long>(i) + 1) + ")";
    const ContourColor fill = map.FillColors[std::min(i, map.FillColors.size() - 1)];
    const ContourColor line = map.LineColors.empty() ? 0 : map.LineColors[std::min(i, map.LineColors.size() - 1)];
    const bool shown =
        map.LinesVisible && !map.LineShown.empty() && map.LineShown[std::min(i, map.LineShown.size() - 1)];
    s.push_back(item + ".Fill.ForeColor=" + ColorToRgbText(fill));
    s.push_back(item + ".Line.ForeColor=" + ColorToRgbText(line));
    if (!shown) s.push_back(item + ".Line.Style=\"invisible\"");
    s.push_back(item + ".ShowLabel=false");
  }
  s.push_back("ContourMap.BlankFill.ForeColor=srfColorwhite");
  s.push_back("ContourMap.BlankFill.Pattern=\"solid\"");
  s.push_back("map.BackgroundFill.ForeColor=" + ColorToRgbText(map.FillColors[0]));
  s.push_back("map.BackgroundFill.Pattern=\"solid\"");
  s.push_back("ContourMap.FillContours=true");
  s.push_back("ContourMap.ShowColorScale=true");
  s.push_back("ContourMap.Visible=true");
  s.push_back("SurferApp.ActiveWindow.Zoom(1)");
  s.push_back("ContourMap.ColorScale.FirstLabel=1");
  s.push_back("Set  Map1=Plot1.Shapes.AddBaseMap(" + Q(folder + "tmp.bln") + ",\"Defaults=1,AreasToCurves=0\")");
  s.push_back("Map1.Visible=false");
  for (int k = 1; k <= 4; ++k) {
    s.push_back("Map1.Axes.Item(" + Num(k) + ").ShowLabels=false");
    s.push_back("Map1.Axes.Item(" + Num(k) + ").MajorTickLength=0");
  }
  for (int k : {2, 4}) {
    s.push_back("Map.Axes.Item(" + Num(k) + ").ShowLabels=false");
    s.push_back("Map.Axes.Item(" + Num(k) + ").MajorTickLength=0");
  }
  s.push_back("Set BLNMap=Map1.OverLays.Item(1)");
  s.push_back("BLNMap.Fill.ForeColor=srfColorwhite");
  s.push_back("BLNMap.Fill.Pattern=\"solid\"");
  s.push_back("map.Visible=true");
  s.push_back("Map1.Visible=true");
  s.push_back("End Sub");
  return s;
}

SliceLevels MakeSliceLevels(double lo, double hi, bool logScale, bool stepped, int stepCount,
                            const std::function<std::vector<ContourColor>(int count)>& continuousColorTable) {
  SliceLevels out;
  out.Stepped = stepped;
  const int n = stepped ? std::max(0, stepCount - 1) : 100;
  const bool useLog = logScale && lo > 0 && hi > 0;
  out.Values.push_back(-100000);
  for (int i = 0; i < n; ++i) {
    const double t = double(i + 1) / double(n + 1);
    out.Values.push_back(useLog ? std::exp(std::log(lo) + t * (std::log(hi) - std::log(lo))) : lo + t * (hi - lo));
  }
  if (continuousColorTable) out.Colors = continuousColorTable(n + 1);
  return out;
}

std::string SliceLevelFileText(const SliceLevels& levels) {
  std::string text = "LVL2\r\n'Level Flags LColor LStyle LWidth FFGColor FBGColor FPattern FMode\r\n";
  for (size_t i = 0; i < levels.Values.size(); ++i) {
    const ContourColor c = i < levels.Colors.size() ? levels.Colors[i] : 0xFFFFFF;
    text += FloatToStrFixed(levels.Values[i], 0, true) + " " + (i == 0 ? "1" : "0") + " \"R0 G0 B0\" " +
            (levels.Stepped ? "\"Solid\"" : "\"Invisible\"") + " 0 \"R" + Num(c & 0xFF) + " G" +
            Num((c >> 8) & 0xFF) + " B" + Num((c >> 16) & 0xFF) + "\" \"Black\" \"Solid\" 1 1 1\r\n";
  }
  return text;
}

std::vector<double> DefaultSliceDepths(double min, double max, int n) {
  std::vector<double> d;
  for (int i = 0; i < n; ++i) d.push_back(min + (max - min) * double(i + 1) / double(n + 1));
  return d;
}

std::vector<double> AcceptedSliceDepths(const std::vector<std::string>& cells, double min, double max) {
  std::vector<double> d;
  for (const std::string& cell : cells) {
    const double v = StrToFloatOrMissing(cell, false, 0, 0);
    if (v == MissingValue || v < min || v > max) continue;
    d.push_back(v);
  }
  return d;
}

void SliceDepthRange(const std::vector<std::vector<FencePoint>>& sections, bool depthMode, double& min,
                     double& max) {
  min = 1e19;
  max = -1e19;
  if (depthMode) {
    min = 0;
    for (const auto& row : sections)
      for (const FencePoint& p : row) max = std::max(max, std::fabs(p.Z - p.SurfaceZ));
    return;
  }
  double smallest = 1e19, largest = -1e19;
  for (const auto& row : sections)
    for (const FencePoint& p : row) {
      smallest = std::min(smallest, p.Z);
      largest = std::max(largest, p.Z);
    }
  if (smallest > largest) return;
  min = -largest;
  max = -smallest;
}

std::string BoxFileText(double xMin, double xMax, double yMin, double yMax, double lo, double hi) {
  const double rows[5][3] = {{xMin, yMin, lo},
                             {xMin, yMax, lo},
                             {xMax, yMin, hi},
                             {xMax, yMax, hi},
                             {(xMin + xMax) / 2, (yMin + yMax) / 2, (lo + hi) / 2}};
  std::string text;
  for (const auto& r : rows)
    text += FloatToStr23(r[0]) + " " + FloatToStr23(r[1]) + " " + FloatToStr23(r[2]) + "\r\n";
  return text;
}

bool SlicesScript(const SliceExport& in, std::vector<std::string>& lines) {
  lines.clear();
  if (in.SectionRows < 2) return false;
  const SliceLevels levels = SliceScriptStart(in, lines);
  const std::string& f = in.Folder;
  lines.push_back("Dim map As Object");
  lines.push_back("dim mm(" + Num(static_cast<long long>(in.Depths.size())) + ") As Object");
  lines.push_back("Dim ContourMap As Object");
  const int built = BuildSlices(in, [&](int s, double level) {
    const std::string grid = f + "tmp2" + Num(s + 1) + ".grd";
    lines.push_back(GriddingStatement(f + "data" + Num(s) + ".dat2", f + "tmp2.grd", 3, in.NumCols, in.NumRows));
    lines.push_back(BlankingStatement(f + "tmp2.grd", f + "data" + Num(s) + ".bln", grid));
    lines.push_back("Set map = Plot1.Shapes.AddContourMap(GridFileName:=" + Q(grid) + ")");
    lines.push_back("map.Name=" + Q("Slice " + FloatToStrFixed(level, 0, true)));
    lines.push_back("Map.Axes.Item(1).Title=\"X\"");
    lines.push_back("Map.Axes.Item(3).Title=\"Y\"");
    lines.push_back("Set ContourMap=map.OverLays.Item(1)");
    lines.push_back("ContourMap.Levels.LoadFile(" + Q(f + "cont.lvl") + ")");
    SliceLevelStatements(levels, lines);
    lines.push_back("ContourMap.BlankFill.ForeColor=srfColorwhite");
    lines.push_back("ContourMap.BlankFill.Pattern=\"None\"");
    lines.push_back("map.BackgroundFill.ForeColor=" + ColorToRgbText(FirstColor(levels)));
    lines.push_back("map.BackgroundFill.Pattern=\"None\"");
    lines.push_back("ContourMap.FillContours=true");
    ColorScaleStatements(s, lines);
    lines.push_back("Set mm(" + Num(s) + ")=map");
  });
  if (built >= 2) {
    const std::string last = Num(built - 1);
    for (const char* l :
         {"Dim xmin As Double", "Dim ymin As Double", "Dim xmax As Double", "Dim ymax As Double", "xmin = 1000000000",
          "ymin = 1000000000", "xmax = -1000000000", "ymax = -1000000000", "Dim i as Integer"})
      lines.push_back(l);
    lines.push_back("For i = 0 To " + last);
    for (const char* l : {"If xmin>mm(i).xMin Then xmin=mm(i).xMin", "If ymin>mm(i).yMin Then ymin=mm(i).yMin",
                          "If xmax<mm(i).xMax Then xmax=mm(i).xMax", "If ymax<mm(i).yMax Then ymax=mm(i).yMax", "Next"})
      lines.push_back(l);
    lines.push_back("For i = 0 To " + last);
    lines.push_back("mm(i).SetLimits(xmin,xmax,ymin,ymax)");
    lines.push_back("Next");
    lines.push_back("mm(0).xMapPerPU=mm(0).xMapPerPU*2");
    lines.push_back("mm(0).yMapPerPU=mm(0).yMapPerPU*2");
    lines.push_back("For i = 1 To " + last);
    for (const char* l : {"mm(i).xMapPerPU=mm(0).xMapPerPU", "mm(i).yMapPerPU=mm(0).yMapPerPU",
                          "mm(i).width=mm(0).width", "mm(i).height=mm(0).height", "Next", "mm(0).Left=0",
                          "mm(0).top=11"})
      lines.push_back(l);
    lines.push_back("For i = 0 To " + last);
    lines.push_back("Select Case i");
    static const char* const kCases[7][2] = {
        {"mm(i).Left=mm(0).Left+mm(0).width+mm(0).width/10", "mm(i).top=mm(0).top"},
        {"mm(i).top=mm(0).top-mm(0).height-mm(0).height/10", "mm(i).left=mm(0).left"},
        {"mm(i).Left=mm(0).Left+mm(0).width+mm(0).width/10", "mm(i).top=mm(2).top"},
        {"mm(i).top=mm(2).top-mm(2).height-mm(2).height/10", "mm(i).left=mm(0).left"},
        {"mm(i).Left=mm(0).Left+mm(0).width+mm(0).width/10", "mm(i).top=mm(4).top"},
        {"mm(i).top=mm(4).top-mm(2).height-mm(4).height/10 ", "mm(i).left=mm(0).left"},
        {"mm(i).Left=mm(0).Left+mm(0).width+mm(0).width/10", "mm(i).top=mm(6).top"},
    };
    for (int c = 0; c < 7; ++c) {
      lines.push_back("Case " + Num(c + 1));
      lines.push_back(kCases[c][0]);
      lines.push_back(kCases[c][1]);
    }
    lines.push_back("End Select");
    lines.push_back("Next");
  }
  lines.push_back("End Sub");
  return true;
}

bool FenceScript(const SliceExport& in, std::vector<std::string>& lines) {
  lines.clear();
  if (in.SectionRows < 2) return false;
  const SliceLevels levels = SliceScriptStart(in, lines);
  const std::string& f = in.Folder;
  for (const char* l : {"Dim map1 As Object", "dim map  As Object", "dim surf  As Object", "dim box  As Object",
                        "dim surf1  As Object", "dim cmap1  As Object"})
    lines.push_back(l);
  const bool box = in.Depths.size() >= 2;
  if (box) {
    if (in.WriteBox) in.WriteBox(f + "box.dat");
    lines.push_back(GriddingStatement(f + "box.dat", f + "box.grd", 3, in.NumCols, in.NumRows));
  }
  lines.push_back("Dim mm(" + Num(static_cast<long long>(in.Depths.size())) + ") As Object");
  const int built = BuildSlices(in, [&](int s, double level) {
    const std::string data = f + "data" + Num(s);
    const std::string grid1 = f + "tmp1" + Num(s + 1) + ".grd", grid2 = f + "tmp2" + Num(s + 1) + ".grd";
    lines.push_back(GriddingStatement(data + ".dat1", f + "tmp1.grd", 3, in.NumCols, in.NumRows));
    lines.push_back(BlankingStatement(f + "tmp1.grd", data + ".bln", grid1));
    lines.push_back(GriddingStatement(data + ".dat2", f + "tmp2.grd", 3, in.NumCols, in.NumRows));
    lines.push_back(BlankingStatement(f + "tmp2.grd", data + ".bln", grid2));
    if (box) {
      lines.push_back("Set box=Plot1.Shapes.AddSurface(" + Q(f + "box.grd") + ")");
      lines.push_back("box.ColorModulation=2");
      lines.push_back("set surf1=box.OverLays.Item(1)");
      lines.push_back("surf1.visible=false");
    }
    lines.push_back("set map=Plot1.Shapes.AddSurface(" + Q(grid1) + ")");
    for (const char* l : {"map.ColorModulation=2", "set surf=map.OverLays.Item(1)", "surf.lowerColor=srfColorwhite",
                          "surf.ShowColorScale=false", "Map.Axes.Item(1).Title=\"X\"", "Map.Axes.Item(3).Title=\"Y\"",
                          "Map.Axes.Item(5).Title=\"Z\""})
      lines.push_back(l);
    lines.push_back("set  map1=Plot1.Shapes.AddContourMap(" + Q(grid2) + ")");
    lines.push_back("set ContourMap=map1.OverLays.Item(1)");
    lines.push_back("ContourMap.Levels.LoadFile(" + Q(f + "cont.lvl") + ")");
    SliceLevelStatements(levels, lines);
    lines.push_back("ContourMap.BlankFill.ForeColor=srfColorwhite");
    lines.push_back("ContourMap.BlankFill.Pattern=\"None\"");
    lines.push_back("map1.BackgroundFill.ForeColor=" + ColorToRgbText(FirstColor(levels)));
    lines.push_back("map1.BackgroundFill.Pattern=\"None\"");
    lines.push_back("ContourMap.FillContours=true");
    ColorScaleStatements(s, lines);
    lines.push_back("map.Selected= True");
    lines.push_back("map1.Selected= True");
    if (box) lines.push_back("box.Selected=true");
    lines.push_back("set cmap1=Plot1.Selection.OverlayMaps");
    lines.push_back("cmap1.Name=" + Q("Slice " + FloatToStrFixed(level, 0, true)));
    lines.push_back("cmap1.selected=false");
    lines.push_back("set mm(" + Num(s) + ")=cmap1");
  });
  if (built >= 2) {
    lines.push_back("Dim i As Integer");
    lines.push_back("For i = 1 To " + Num(built - 1));
    for (const char* l : {"mm(i).xLength=mm(0).xLength", "mm(i).yLength=mm(0).yLength", "mm(i).zLength=mm(0).zLength",
                          "mm(i).Left=mm(0).Left", "mm(i).top=mm(0).top", "mm(i).width=mm(0).width",
                          "mm(i).height=mm(0).height", "Next"})
      lines.push_back(l);
    lines.push_back("For i = 0 To " + Num(built - 1));
    for (const char* l : {"mm(i).zMapPerPU=mm(i).zMapPerPU/4", "mm(i).ViewProjection=2", "mm(i).Selected = True",
                          "Next", "Plot1.Selection.stackmaps"})
      lines.push_back(l);
  }
  lines.push_back("End Sub");
  return true;
}

std::string ScriptText(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines) text += l + "\r\n";
  return text;
}
