/*
 * Builds in memory the project that the save and load tests compare against, and supplies the
 * attribute converters and the global reset they need. MakeTestImage makes three stations, puts
 * them on two lines, and adds a drawing to each line and to the editor. Most values are computed
 * from the station, layer or parameter index, so a field that is dropped, swapped or read from the
 * wrong place tends to show as a difference. Tests rely on many of these numbers, so a change here
 * can alter what they expect.
 */
#pragma once

#include <string>

#include "core/ares_filter.h"
#include "core/globals.h"
#include "core/number_text.h"
#include "core/project_image.h"
#include "core/services.h"
#include "core/settings.h"

// A small but complete project for the project-file tests: two lines over
// three stations with every model kind and stored models, receivers with
// sweeps and gates, VES and MT points, boreholes, polygon drawings, an
// apparent-resistivity filter set and frequency-domain corrections.

// A test stand-in for the polygon editor's attribute text: one field per
// attribute, "-" empty, "i" integer, "d" real, "s" text.
inline std::string TestAttributesToText(const aaa& a) {
  // Writes the slots in order, each closed by "|": 5, "sand" and an empty slot give "i5|ssand|-|".
  // The letter keeps a text "-" ("s-") apart from an empty slot. A text must not contain "|", as
  // that ends a field.
  std::string t;
  for (const auto& v : a) {
    if (std::holds_alternative<int>(v)) {
      t += 'i';
      t += std::to_string(std::get<int>(v));
    } else if (std::holds_alternative<double>(v)) {
      t += 'd';
      t += FloatToStr23(std::get<double>(v));
    } else if (std::holds_alternative<std::string>(v)) {
      t += 's';
      t += std::get<std::string>(v);
    } else {
      t += "-";
    }
    t += "|";
  }
  return t;
}

// Reverses TestAttributesToText slot by slot. When the text runs out, the remaining slots keep
// what they had. A field whose first letter is not "-", "i" or "d" becomes text without that
// letter.
inline void TestTextToAttributes(aaa& a, const std::string& text) {
  size_t pos = 0;
  for (auto& v : a) {
    const size_t end = text.find('|', pos);
    if (end == std::string::npos) return;
    const std::string f = text.substr(pos, end - pos);
    pos = end + 1;
    if (f.empty() || f[0] == '-') {
      v = std::monostate{};
    } else if (f[0] == 'i') {
      v = std::stoi(f.substr(1));
    } else if (f[0] == 'd') {
      v = std::stod(f.substr(1));
    } else {
      v = f.substr(1);
    }
  }
}

// Station i takes its values from i and from b, which is 10, 20 and 30 for the three stations. Its
// lists follow the layer count, and it fills stored model slots 0 to i.
inline StationData MakeTestStation(int i) {
  StationData s;
  const double b = 10.0 * (i + 1);
  s.AppResFilter = 1000 + i % 2;
  s.SpareInt = 7 + i;
  s.HeaderValues = {b, b + 1};
  s.Title = "st" + std::to_string(i);
  s.Position = 100.0 * i + 0.25;
  s.TopDepth = -2.5 + i;
  s.X = 5000.0 + i;
  s.Y = 7000.0 - i;
  s.GlobalIndex = i;
  s.Misfit = 3.5 + i;
  s.ReceiverNumbers = {0, 1};
  s.PseudoDepth = {1, 2, 3};
  // 3, 4 and 3 layers, so a reader that took one station's length for another would be caught.
  const int layers = 3 + i % 2;
  for (int k = 0; k < ParamKindCount; ++k) {
    for (int j = 0; j < layers; ++j) {
      // The value tells where it belongs: station 1, kind 2, layer 3 gives 20 * 3 + 3 = 63.
      s.Params[k].push_back(b * (k + 1) + j);
      s.ParamLimits[k].push_back({j * 1.0, j + 100.0 + k});
      s.ParamFixed[k].push_back((j + k) % 2);
      s.ParamRange[k].push_back({j + 0.5, j + 50.0});
    }
    // Kind 3 alone is inactive, so a flag that falls back to active can be noticed.
    s.ParamActive[k] = k != 3;
  }
  for (int j = 0; j < layers; ++j) {
    // Depths are layer tops counted from TopDepth in steps of the thickness 10: station 0 has
    // -2.5, 7.5 and 17.5.
    s.Depth.push_back(s.TopDepth + 10.0 * j);
    s.DepthLimits.push_back({j * 2.0, j * 3.0});
    s.DepthFixed.push_back(j % 2);
    s.DepthRange.push_back({1.0 * j, 4.0 * j});
    // The last layer has no thickness, so these lists are one shorter than the depth lists.
    if (j + 1 < layers) {
      s.Thickness.push_back(10.0);
      s.ThicknessLimits.push_back({1.0, 20.0 + j});
      s.ThicknessFixed.push_back((j + 1) % 2);
      s.ThicknessRange.push_back({2.0, 30.0 + j});
    }
  }
  for (int c = 0; c < 2; ++c) {
    // Rows of two and one values show that each row keeps its own length. The small offsets
    // separate the curves: the first value of station 0 is 10 in DataOrig, 10.5 in Data and 10.7
    // in Calc.
    s.DataOrig[c] = {{b + c, b + 2}, {b + 3}};
    s.Data[c] = {{b + c + 0.5, MissingValue}, {b + 4}};
    s.Calc[c] = {{b + c + 0.7, MissingValue}, {b + 5}};
    s.WeightsOrig[c] = {{1, 1}, {0.5}};
    // The zero weight stands at the place of the MissingValue in Data.
    s.Weights[c] = {{1, 0}, {0.25}};
    s.ComponentUsed[c] = c == 1;
  }
  s.TopLayer = {5.0, 30.0};
  // Station 1 is saved as -2 and works with type 2; the others have 3 in both. The sign has to
  // survive saving, so both fields are kept.
  s.Setup.TxTypeSaved = i == 1 ? -2 : 3;
  s.Setup.TxType = std::abs(s.Setup.TxTypeSaved);
  s.Setup.TxGeometry = {{0, 0}, {100, 0}, {100, 100}};
  s.Setup.TxElevation = 1.5;
  s.Setup.RxElevation = 0.5;
  s.Setup.Mode = i % 3;
  s.Setup.SpareFlag = i == 2;
  for (int r = 0; r < 2; ++r) {
    ABCDMNOPrecords rec;
    rec.TxSize = 1e4 + r;
    rec.RxSize = 100 + r;
    rec.DfDt = r == 0;
    rec.RxType = 2 + r;
    rec.Factor = 1.25;
    rec.RxGeometry = {{50.0 + r, 50}};
    rec.Tag1 = 11;
    rec.Tag2 = 12 + r;
    // The second receiver alone has its own transmitter outline and type; the first leaves them at
    // their defaults.
    if (r == 1) {
      rec.TxGeometry = {{1, 2}, {3, 4}};
      rec.TxType = 2;
    }
    timerecord t;
    t.PulseType = 1;
    t.Pulse = 0.02;
    t.Pause = 0.02;
    t.Pulses = 3;
    t.Unipolar = r == 1;
    t.RampBack = 1e-5;
    t.RampFront = 2e-5;
    t.UserShape = {{0, 0}, {1e-3, 1}};
    rec.Sweeps = {t, t};
    // The sweeps get pulses of 0.02 and 0.005, and each gate below names the sweep index and the
    // pulse that belong together.
    rec.Sweeps[1].Pulse = 0.005;
    rec.Gates = {{1e-4, 0.02, 1e-5, 0}, {2e-4, 0.005, 2e-5, 1}};
    s.Setup.Receivers.push_back(rec);
  }
  VesRecord v;
  v.PosA = -50;
  v.PosB = 50;
  v.PosM = -5;
  v.PosN = 5;
  v.DistAM = 45;
  v.DistAN = 55;
  // The distances agree with the positions: from A at -50 it is 45 to M at -5 and 55 to N at 5.
  v.DistBM = 55;
  v.DistBN = 45;
  v.HalfAB = 50;
  v.GeomFactor = 700;
  v.RhoObserved = 120;
  v.RhoCalc = 118;
  v.Weight = 0.5;
  v.MN = 10;
  s.Ves = {v, v};
  // Changes one value so that the two records can be told apart.
  s.Ves[1].HalfAB = 100;
  MtRecord m{0.01, 100, 99, 1, 45, 44};
  s.Mt = {m, m, m};
  s.Mt[2].Period = 1.0;
  for (int m2 = 0; m2 < 6; ++m2) {
    // Station 0 has one stored model, station 1 two and station 2 three, so empty slots are saved
    // too.
    if (m2 > i) continue;  // the later slots stay empty
    modrec& mr = s.Models[m2];
    static_cast<void>(mr);
    for (int k = 0; k < ParamKindCount; ++k) {
      mr.Params[k] = s.Params[k];
      // Slot 0 equals the station's own model; later slots differ from it in the first value of
      // each kind.
      mr.Params[k][0] += m2;
      mr.ParamLimits[k] = s.ParamLimits[k];
      mr.ParamFixed[k] = s.ParamFixed[k];
      mr.ParamRange[k] = s.ParamRange[k];
    }
    mr.X = s.X + m2;
    mr.Y = s.Y;
    mr.Spare1 = 0.5;
    mr.Spare2 = 1.5;
    mr.Name = "model " + std::to_string(m2 + 1);
    mr.Thickness = s.Thickness;
    mr.ThicknessLimits = s.ThicknessLimits;
    mr.ThicknessFixed = s.ThicknessFixed;
    mr.ThicknessRange = s.ThicknessRange;
    mr.Depth = s.Depth;
    mr.DepthLimits = s.DepthLimits;
    mr.DepthFixed = s.DepthFixed;
    mr.DepthRange = s.DepthRange;
  }
  // Gives 120, 121 and 122, from which the borehole elevation test interpolates.
  s.Z = 120.0 + i;
  return s;
}

inline void FillTestDrawing(AllSpolygon& polygons, Tnodes& nodes, lines& polylines, int seed) {
  nodes = {{0, 0, false, 0, 0, 0, 0, 0, 0},
           {100, 0, true, 1, 0, 0, 1, 0.5, 0.25},
           {100, 50.0 + seed, false, 2, 0, 0, 3, 0, 0}};
  Polygon p;
  p.NodeIndices = {0, 1, 2};
  // An integer, a real and a text, so each tagged form of the attribute text is used.
  p.Attributes[0] = 5;
  p.Attributes[1] = 2.5 + seed;
  p.Attributes[2] = std::string("sand");
  polygons = {{p}, {p, p}};
  // The same nodes in reverse, which shows that node order is kept.
  polygons[1][1].NodeIndices = {2, 1, 0};
  line l;
  l.Points = {{0, 1}, {2, 3}};
  l.Values = {4, 5};
  l.Name = "fault";
  l.Style = "style~1";
  polylines = {l};
}

inline ProjectImage MakeTestImage() {
  ProjectImage im;
  ProfileData& pd = im.Profile;
  pd.ProjectInfo = {"area", "client", "", "operator"};
  pd.ExtraValues = {1, 2, 3};
  pd.FileName = "/data/survey/field.tdf";
  pd.ExtraText = "extra";
  pd.Times = {1e-4, 2e-4};
  pd.ReceiverAbscissas = {0, 25};
  pd.Currents = {1, 2};
  pd.HasCurrents = true;
  pd.ElevationTop = 130;
  pd.ElevationRange = 20;
  pd.MinAltitude = 110;
  pd.MaxAltitude = 140;
  pd.DataKindPresent = {true, true};
  pd.ParamFlags = {true, false, true, false, false};
  pd.CurrentLine = 1;
  for (int i = 0; i < 3; ++i) pd.AllStations.push_back(MakeTestStation(i));
  for (int l = 0; l < 2; ++l) {
    linedata ld;
    ld.StationIndices = l == 0 ? arofintM{0, 1} : arofintM{2};
    ld.Trace = {{0, 0}, {200.0 + l, 10}};
    ld.Positions = l == 0 ? arofdoubleM{0.25, 100.25} : arofdoubleM{200.25};
    ld.HasPicture = l == 1;
    ld.PictureTopography = true;
    ld.PictureFile = "/pics/line" + std::to_string(l) + ".png";
    ld.PictureRect = {1, 2, 3, 4};
    FillTestDrawing(ld.Polygons, ld.Nodes, ld.Polylines, l);
    ld.EditorView = {0, 200, -5, 300};
    ld.Relief = {{0, 130}, {200, 125}};
    ld.Name = l == 0 ? "North" : "";
    comments c;
    c.Kind = 2;
    c.Style = "txt";
    c.Points = {{10, 20}};
    c.Text = "label";
    ld.Comments = {c};
    pd.Lines.push_back(ld);
  }
  carotagedata b;
  b.SourceFile = "/wells/w1.crt";
  b.Kind = 2;
  b.LogScale = true;
  b.Position = 50;
  b.GraphLeft = 45;
  b.GraphRight = 55;
  b.GraphWidth = 3;
  // Two layers with two points each, from 0 to 5 and from 5 to 20. The lists below follow from
  // this: one pattern, colour and text per point, thicknesses 5 and 15, lower boundaries 5 and 20.
  b.LogPoints = {{0, 10}, {5, 10}, {5, 100}, {20, 100}};
  b.LayerPattern = {1, 1, 2, 2};
  b.LayerColor = {255, 255, 65280, 65280};
  b.ValueMin = 10;
  b.ValueMax = 100;
  b.Caption = "W-1";
  b.Norming = 1;
  b.DataIndex = 2;
  b.CurveColor = 16711680;
  b.MedianValue = 31.6;
  b.LayerText = {"clay", "clay", "sand", "sand"};
  b.Thickness = {5, 15};
  b.Depth = {5, 20};
  b.HasCoordinates = true;
  b.SurfaceDepth = 1.5;
  b.StationTopDepth = 2.5;
  b.X = 5001;
  b.Y = 6999;
  b.LineIndex = 0;
  b.StationIndex = 1;
  b.Angle = 12;
  im.Boreholes = {b, b};
  // Belongs to no line, so its elevation comes from the whole station set.
  im.Boreholes[1].LineIndex = -1;
  im.Boreholes[1].Kind = 0;
  // The display values as loading rebuilds them, so that a load and a save
  // give the same bytes.
  PrepareLoggingCurves(im.Boreholes);
  im.HoldSettings = false;
  im.LineViewStates = {{MissingValue, 0}, {300, 1}};
  im.PseudoSectionViews = {"ps0", "ps1"};
  im.ModelSectionViews = {"m0", "m1", "m2", "m3", "m4"};
  im.ProfileChartViews = {"pc0", "pc1"};
  im.SectionStyleView = "sec";
  im.PseudoSectionStyleView = "psec";
  im.ProfileChartStyleView = "pcs";
  im.ModelChartView = "mc";
  im.ModelTableView = "mt";
  im.JointInversionMT = false;
  im.DataMadePositive = true;
  im.MinLogDecadeChecked = true;
  im.MinLogDecade = 0.01;
  im.ReferenceModelKind = 1;
  im.InvertVisibleDataChecked = true;
  im.SetPositiveAtLoadChecked = true;
  im.NegatePhase = true;
  im.ReferenceElevation = 150;
  im.Inversion15DLayers = 3;
  im.Inversion15DWindowSize = 2;
  im.Inversion15DEnabled = true;
  im.Inversion15DWeightPower = 2;
  im.FocusingOverride = 4;
  im.ProgramStyle = 1;
  im.AutosaveMinutes = 5;
  im.AutosaveEnabled = true;
  im.SmoothingFactor = 0.05;
  im.MaxIterations = 15;
  im.InversionStyle = 2;
  im.ForwardModelDefaultLayerNumb = 6;
  im.ForwardModelDefaultParamKoeff = 1.7;
  im.MinThicknessDefault = 0.7;
  im.InvertThicknesses = false;
  im.SectionLines = {{1, 2}};
  im.ReservedPoints = {{3, 4}, {5, 6}};
  im.DefaultFontName = "DejaVu Sans";
  im.LegendFontSize = 9;
  im.ThicknessInitialValue = 2;
  im.ParametersInitialValues = {20, 1, 0.1, 0.3, 1};
  im.DefaultFixed = {false, false, true, true, false};
  im.DefaultInvert = {true, true, false, false, false};
  im.ParametersDefaultMin[0] = 0.5;
  im.ParametersDefaultMax[1] = 90;
  im.EditorView = {0, 300, -10, 400};
  im.EditorRelief = {{0, 130}};
  FillTestDrawing(im.EditorPolygons, im.EditorNodes, im.EditorPolylines, 9);
  im.UtmZone = -33;
  im.UtmKilometres = true;
  im.InformationCells[0] = {"a", "b", "c", "d"};
  // Markup and an empty cell must both come back unchanged.
  im.InformationCells[1] = {"<b>e</b>", "", "g", "h"};
  im.BoreholeFileName = "/wells/list.crt";
  im.SectionBackgroundName = "/pics/back.sec";
  im.FemNormFactors = {{1, 2}, {3}};
  // Eleven entries, with entry 0 left empty; the test of older layouts expects it to be empty and
  // looks at entries 1 and 5.
  im.FemCorrections = ararofcomplexM(11);
  for (int i = 1; i < 11; ++i) im.FemCorrections[i] = {{1.0 * i, -1.0 * i}};
  im.FilterLength = 120;
  im.AresResistivities = {1, 10, 100};
  // Each of the two sets holds three entries, as many as there are resistivities.
  im.AresResponses = {arararofdoubleM{{{1, 2}}, {{3, 4}}, {{5, 6}}}, arararofdoubleM{{{7}}, {{8}}, {{9}}}};
  im.FemNormalizationMode = 1;
  im.ResponsePartMode = 2;
  return im;
}

// Everything a project load or save reads or sets back to the program's
// defaults, so that one test's project does not leak into the next.
inline void ResetProjectGlobals() {
  ResetGlobalsToDefaults();
  ResetSettingsToDefaults();
  ResetDataConfig();
  AresFilter = aresfilter{};
  // Loading an empty line clears the drawing left in the editor.
  CurrentPolygonEditor().LoadDrawing(linedata{});
  MenuChecks = MainMenuChecks{};
}
