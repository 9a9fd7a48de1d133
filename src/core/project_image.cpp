#include "core/project_image.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "core/heap_pages.h"
#include "core/model_limits.h"
#include "core/open_progress.h"
#include "core/project_file_bytes.h"

bool HoldSettings = true;
std::string SectionBackgroundName;
InformationTable InformationCells;
int UtmZone = 0;
bool UtmKilometres = false;

namespace {

AttributesToTextFunc gToText = nullptr;
TextToAttributesFunc gFromText = nullptr;

constexpr double ReceiverMarker = 154.0;
constexpr double VesMarker = 999.0;
constexpr double MtMarker = 998.0;
constexpr double UtmMarker = 200.0;
constexpr double ModelsMarker = 199.0;
constexpr double InfoMarker = 123.0;
constexpr double FemMarker = 921.0;
constexpr double FilterLengthMarker = 222.0;
constexpr double FilterSetMarker = 223.0;
constexpr double OlderFilterSetMarker = 221.0;

// Folder of the project file followed by the file-name part of the data file
// (either separator counts: the name may come from a Windows project).
std::string RebasedDataFileName(const std::string& dataFile, const std::string& projectFile) {
  const size_t cut = dataFile.find_last_of("/\\");
  const std::string name = cut == std::string::npos ? dataFile : dataFile.substr(cut + 1);
  const size_t folderEnd = projectFile.find_last_of("/\\");
  if (folderEnd == std::string::npos) return name;
  return projectFile.substr(0, folderEnd + 1) + name;
}

// ---------------------------------------------------------------- writing

class Encoder {
 public:
  Encoder(const ProjectImage& image, const ProfileData& profile, bool keepObserved, double version,
          const ProjectBytesPiece* piece = nullptr)
      : im_(image),
        pd_(profile),
        keepObserved_(keepObserved),
        v_(version),
        n_(static_cast<int>(std::nearbyint(version))),
        piece_(piece) {}

  // False when the receiver of the pieces asked to stop.
  bool Run(const std::string& projectFile) {
    try {
      if (v_ == OldProjectFileVersion) {
        RunOld(projectFile);
      } else {
        RunCurrent(projectFile);
      }
    } catch (const Stopped&) {
      return false;
    }
    return Hand(true);
  }
  std::string Take() { return w_.Take(); }

 private:
  void RunCurrent(const std::string& projectFile) {
    const ProfileData& pd = pd_;
    w_.Real(v_);
    w_.Reals(pd.ExtraValues);
    if (n_ >= 1989) {
      w_.Bool(im_.HoldSettings);
      w_.Cplxs(im_.LineViewStates);
      for (const auto& s : im_.PseudoSectionViews) w_.Str(s);
      for (const auto& s : im_.ModelSectionViews) w_.Str(s);
      for (const auto& s : im_.ProfileChartViews) w_.Str(s);
      w_.Str(im_.SectionStyleView);
      w_.Str(im_.PseudoSectionStyleView);
      w_.Str(im_.ProfileChartStyleView);
      w_.Str(im_.ModelChartView);
      w_.Str(im_.ModelTableView);
    }
    w_.Real(im_.DistanceUnitFactor);
    w_.Bool(im_.JointInversionVES);
    w_.Bool(im_.JointInversionMT);
    w_.Bool(im_.DataMadePositive);
    w_.Bool(im_.MinLogDecadeChecked);
    w_.Real(im_.MinLogDecade);
    if (n_ >= 1993) w_.Int(im_.ReferenceModelKind);
    w_.Bool(im_.InvertVisibleDataChecked);
    w_.Bool(im_.TimeDomain);
    w_.Bool(im_.SetPositiveAtLoadChecked);
    w_.Int(ParamKindCount);
    w_.Int(static_cast<int>(im_.Boreholes.size()));
    for (const auto& b : im_.Boreholes) Borehole(b);
    SettingsB();
    ProjectData(projectFile);
    ParameterDefaults(ParamKindCount);
    FirstLinePass(n_ >= 1991);
    if (n_ >= 1985) {
      w_.Real(im_.EditorView[0]);
      w_.Real(im_.EditorView[1]);
      w_.Real(im_.EditorView[2]);
      w_.Real(im_.EditorView[3]);
      w_.Cplxs(im_.EditorRelief);
      Drawing(im_.EditorPolygons, im_.EditorNodes, im_.EditorPolylines);
      w_.Int(static_cast<int>(pd.Lines.size()));
      for (const auto& l : pd.Lines) {
        if (n_ >= 1990) {
          w_.Bool(l.HasPicture);
          w_.Str(l.PictureFile);
          w_.Bool(l.PictureTopography);
          w_.Cplx({l.PictureRect[0], l.PictureRect[1]});
          w_.Cplx({l.PictureRect[2], l.PictureRect[3]});
        }
        if (n_ >= 1988) w_.Str(l.Name);
        for (double e : l.EditorView) w_.Real(e);
        w_.Cplxs(l.Relief);
        Drawing(l.Polygons, l.Nodes, l.Polylines);
      }
    }
    w_.Int(static_cast<int>(pd.AllStations.size()));
    for (const auto& s : pd.AllStations) {
      Station(s);
      StationDone();
    }
    Trailer();
    w_.Real(FemMarker);
    w_.Reals(im_.FemNormFactors.size() > 0 ? im_.FemNormFactors[0] : arofdoubleM{});
    w_.Reals(im_.FemNormFactors.size() > 1 ? im_.FemNormFactors[1] : arofdoubleM{});
    const int corrections = n_ >= 1986 ? 11 : 2;
    for (int i = 0; i < corrections; ++i)
      w_.Cplxs(i < static_cast<int>(im_.FemCorrections.size()) ? im_.FemCorrections[i] : arofcomplexM{});
    w_.Real(FilterLengthMarker);
    w_.Int(im_.FilterLength);
    w_.Real(FilterSetMarker);
    w_.Real(static_cast<double>(im_.AresResponses.size()));
    w_.Reals(im_.AresResistivities);
    for (const auto& e : im_.AresResponses) w_.Reals3(e);
    for (const auto& s : pd.AllStations) w_.Int(s.AppResFilter);
    if (n_ >= 1987) {
      w_.Int(im_.FemNormalizationMode);
      w_.Int(im_.ResponsePartMode);
    }
    w_.ReservedReal(4);
  }

  // The layout of 1979: no view block, no boreholes, one parameter kind, no
  // drawings; the trailer ends after the information markers.
  void RunOld(const std::string& projectFile) {
    w_.Real(v_);
    SettingsB();
    ProjectData(projectFile);
    ParameterDefaults(1);
    FirstLinePass(false);
    w_.Int(static_cast<int>(pd_.AllStations.size()));
    for (const auto& s : pd_.AllStations) {
      OldStation(s);
      StationDone();
    }
    Trailer();
  }

  void Borehole(const carotagedata& b) {
    w_.Str(b.SourceFile);
    w_.Int(b.Kind);
    w_.Bool(b.LogScale);
    w_.Real(b.Position);
    w_.Cplx({b.GraphLeft, b.GraphRight});
    w_.Real(b.GraphWidth);
    w_.Cplxs(b.LogPoints);
    w_.Ints(b.LayerPattern);
    w_.Ints(b.LayerColor);
    w_.Cplx({b.ValueMin, b.ValueMax});
    w_.Str(b.Caption);
    w_.Int(b.Norming);
    w_.Int(b.DataIndex);
    w_.Int(b.CurveColor);
    w_.Real(b.MedianValue);
    w_.Strs(b.LayerText);
    w_.Reals(b.Thickness);
    w_.Reals(b.Depth);
    w_.Bool(b.HasCoordinates);
    w_.Real(b.SurfaceDepth);
    w_.Real(b.StationTopDepth);
    w_.Real(b.X);
    w_.Real(b.Y);
    w_.Int(b.LineIndex);
    w_.Int(b.StationIndex);
    if (v_ >= 1980.0) w_.Real(b.Angle);
    w_.ReservedArray();
  }

  void SettingsB() {
    w_.Bool(im_.NegatePhase);
    w_.Real(im_.ReferenceElevation);
    w_.Int(im_.Inversion15DLayers);
    w_.Int(im_.Inversion15DWindowSize);
    w_.Bool(im_.Inversion15DEnabled);
    w_.Bool(im_.Inversion15DThicknesses);
    w_.Real(im_.Inversion15DWeightPower);
    w_.Bool(im_.Inversion15DShiftReduce);
    w_.Int(im_.FocusingOverride);
    w_.Bool(im_.Optimization);
    w_.Int(im_.ProgramStyle);
    w_.Int(im_.InversionMode);
    w_.Int(im_.AutosaveMinutes);
    w_.Bool(im_.AutosaveEnabled);
    w_.Real(im_.SmoothingFactor);
    w_.Real(im_.MinRelativeError);
    w_.Int(im_.MaxIterations);
    w_.Real(im_.ErrorAlarmLevel);
    w_.Int(im_.ProfileInversionStyle);
    w_.Real(im_.DepthSmoothing);
    w_.Bool(im_.L2eps);
    w_.Bool(im_.RobustWeights);
    w_.Real(im_.ErrorReductionLevel);
    w_.Int(im_.InversionStyle);
    w_.Real(im_.FocusingThreshold);
    w_.Int(im_.ForwardModelDefaultFieldCurveIndex);
    w_.Int(im_.ForwardModelDefaultDivideType);
    w_.Int(im_.ForwardModelDefaultParamType);
    w_.Int(im_.ForwardModelDefaultDimensionType);
    w_.Int(im_.ForwardModelDefaultDimensionIndex);
    w_.Int(im_.ForwardModelDefaultLayerNumb);
    w_.Real(im_.ForwardModelDefaultThicknessKoeff);
    w_.Real(im_.ForwardModelDefaultParamKoeff);
    w_.Real(im_.ThicknessMinLimit);
    w_.Real(im_.ThicknessMaxLimit);
    w_.Real(im_.MinThicknessDefault);
    w_.Real(im_.MaxThicknessDefault);
    w_.Bool(im_.InvertThicknesses);
    w_.Cplxs(im_.SectionLines);
    w_.Cplxs(im_.ReservedPoints);
    w_.Real(im_.LinearAxisDivideStep);
    w_.Str(im_.DefaultFontName);
    w_.Int(im_.LegendFontSize);
    w_.Int(im_.DefaultFontSize);
    w_.Real(im_.ThicknessInitialValue);
  }

  void ProjectData(const std::string& projectFile) {
    const ProfileData& pd = pd_;
    w_.Reals(pd.ExtraValues);
    w_.Str(RebasedDataFileName(pd.FileName, projectFile));
    w_.Str(pd.ExtraText);
    w_.Reals(pd.Times);
    w_.Reals(pd.ReceiverAbscissas);
    w_.Reals(pd.Currents);
    w_.Bool(pd.HasCurrents);
    w_.Real(pd.ElevationTop);
    w_.Real(pd.ElevationRange);
    w_.Real(pd.MinAltitude);
    w_.Real(pd.MaxAltitude);
    w_.Int(pd.CurrentLine);
  }

  void ParameterDefaults(int kinds) {
    for (int k = 0; k < kinds; ++k) {
      w_.Real(im_.ParametersInitialValues[k]);
      w_.Bool(im_.DefaultFixed[k]);
      w_.Bool(im_.DefaultInvert[k]);
      w_.Real(im_.ParametersDefaultMin[k]);
      w_.Real(im_.ParametersDefaultMax[k]);
      w_.Bool(pd_.ParamFlags[k]);
      w_.ReservedReal(5);
    }
    for (int c = 0; c < 2; ++c) {
      for (int i = 0; i < 5; ++i) w_.Bool(pd_.DataKindPresent[c]);
      w_.ReservedReal(5);
    }
  }

  void FirstLinePass(bool comments) {
    const auto& lines = pd_.Lines;
    w_.Int(static_cast<int>(lines.size()));
    for (const auto& l : lines) {
      w_.Ints(l.StationIndices);
      w_.Cplxs(l.Trace);
      w_.Reals(l.Positions);
      w_.ReservedReal(5);
      if (!comments) continue;
      w_.Int(static_cast<int>(l.Comments.size()));
      for (const auto& c : l.Comments) {
        w_.Int(c.Kind);
        w_.Str(c.Style);
        w_.Cplxs(c.Points);
        w_.Str(c.Text);
      }
    }
  }

  void Drawing(const AllSpolygon& polygons, const Tnodes& nodes, const lines& polylines) {
    w_.Int(static_cast<int>(polygons.size()));
    for (const auto& body : polygons) {
      w_.Int(static_cast<int>(body.size()));
      for (const auto& p : body) {
        w_.Ints(p.NodeIndices);
        w_.Str(PolygonAttributesToText(p.Attributes));
      }
    }
    w_.Int(static_cast<int>(nodes.size()));
    for (const auto& n : nodes) {
      w_.Real(n.X);
      w_.Real(n.Z);
      w_.Bool(n.Fixed);
      w_.Int(n.Placement);
      w_.Int(n.Kind);
      w_.Real(n.Spare1);
      w_.Real(n.Spare2);
    }
    w_.Int(static_cast<int>(polylines.size()));
    for (const auto& l : polylines) {
      w_.Cplxs(l.Points);
      w_.Reals(l.Values);
      w_.Str(l.Name);
      w_.Str(l.Style);
    }
  }

  // Station items 1 to 21.
  void StationHead(const StationData& s) {
    w_.ReservedArray();
    w_.Int(s.SpareInt);
    w_.Reals(s.HeaderValues);
    w_.Str(s.Title);
    w_.Real(s.Position);
    w_.Real(s.TopDepth);
    w_.Real(s.X);
    w_.Real(s.Y);
    w_.Int(s.GlobalIndex);
    w_.Real(s.Misfit);
    w_.Ints(s.ReceiverNumbers);
    w_.Reals(s.PseudoDepth);
    w_.Reals(s.Thickness);
    w_.Reals(s.Depth);
    w_.Cplxs(s.ThicknessRange);
    w_.Cplxs(s.DepthRange);
    w_.Cplxs(s.ThicknessLimits);
    w_.Cplxs(s.DepthLimits);
    w_.Bools(s.ThicknessFixed);
    w_.Bools(s.DepthFixed);
    w_.Real(s.Z);
  }

  void StationParams(const StationData& s, int kinds) {
    for (int k = 0; k < kinds; ++k) {
      w_.Reals(s.Params[k]);
      w_.Bool(s.ParamActive[k]);
      w_.Cplxs(s.ParamLimits[k]);
      w_.Bools(s.ParamFixed[k]);
      w_.Cplxs(s.ParamRange[k]);
      w_.ReservedArray(4);
      w_.ReservedReal(3);
    }
  }

  void StationCurves(const StationData& s) {
    for (int c = 0; c < 2; ++c) {
      w_.Reals2(s.DataOrig[c]);
      w_.Reals2(keepObserved_ ? s.Data[c] : s.Calc[c]);
      w_.Reals2(s.Calc[c]);
      w_.Reals2(s.WeightsOrig[c]);
      w_.Reals2(s.Weights[c]);
      w_.Bool(s.ComponentUsed[c]);
      for (int i = 0; i < 3; ++i) w_.Reals2(s.DataOrig[c]);
      w_.ReservedReal();
    }
  }

  void VesRecords(const StationData& s) {
    w_.Real(VesMarker);
    w_.Int(static_cast<int>(s.Ves.size()));
    for (const auto& r : s.Ves) {
      for (double v : {r.PosA, r.PosB, r.PosM, r.PosN, r.DistAM, r.DistAN, r.DistBM, r.DistBN, r.RhoObserved,
                       r.RhoCalc, r.Weight, r.GeomFactor, r.MN, r.HalfAB})
        w_.Real(v);
    }
  }

  void Station(const StationData& s) {
    StationHead(s);
    StationParams(s, ParamKindCount);
    StationCurves(s);
    if (n_ >= 1984) w_.Reals(s.TopLayer);
    const multireceiver& su = s.Setup;
    w_.Int(su.TxTypeSaved);
    w_.Cplxs(su.TxGeometry);
    w_.Real(su.TxElevation);
    w_.Real(su.RxElevation);
    w_.Int(su.Mode);
    if (n_ >= 1982) w_.Bool(su.SpareFlag);
    VesRecords(s);
    w_.Real(MtMarker);
    w_.Int(static_cast<int>(s.Mt.size()));
    for (const auto& r : s.Mt) {
      for (double v : {r.Period, r.RhoObserved, r.RhoCalc, r.Weight, r.PhaseObserved, r.PhaseCalc})
        w_.Real(v);
    }
    w_.ReservedReal(3);
    w_.Real(UtmMarker);
    w_.Int(im_.UtmZone);
    w_.Bool(im_.UtmKilometres);
    for (const auto& m : s.Models) Model(s, m);
    w_.Int(static_cast<int>(su.Receivers.size()));
    for (const auto& r : su.Receivers) Receiver(r, true);
  }

  void OldStation(const StationData& s) {
    StationHead(s);
    StationParams(s, 1);
    StationCurves(s);
    const multireceiver& su = s.Setup;
    w_.Int(su.TxTypeSaved);
    w_.Cplxs(su.TxGeometry);
    w_.Real(su.TxElevation);
    w_.Real(su.RxElevation);
    VesRecords(s);
    w_.ReservedReal(4);
    w_.Int(static_cast<int>(su.Receivers.size()));
    for (const auto& r : su.Receivers) Receiver(r, false);
  }

  void Model(const StationData& s, const modrec& m) {
    for (int k = 0; k < ParamKindCount; ++k) {
      w_.Reals(m.Params[k]);
      w_.Bool(s.ParamActive[k]);
      w_.Cplxs(m.ParamLimits[k]);
      w_.Bools(m.ParamFixed[k]);
      w_.Cplxs(m.ParamRange[k]);
    }
    w_.Real(m.X);
    w_.Real(m.Y);
    w_.Real(m.Spare1);
    w_.Real(m.Spare2);
    w_.Str(m.Name);
    w_.Reals(m.Thickness);
    w_.Cplxs(m.ThicknessLimits);
    w_.Bools(m.ThicknessFixed);
    w_.Cplxs(m.ThicknessRange);
    w_.Reals(m.Depth);
    w_.Cplxs(m.DepthLimits);
    w_.Bools(m.DepthFixed);
    w_.Cplxs(m.DepthRange);
  }

  void Receiver(const ABCDMNOPrecords& r, bool current) {
    w_.Real(r.TxSize);
    w_.Real(r.RxSize);
    w_.Bool(r.DfDt);
    w_.Int(r.RxType);
    w_.Real(r.Factor);
    w_.Cplxs(r.RxGeometry);
    w_.Int(r.Tag1);
    w_.Int(r.Tag2);
    if (current) {
      w_.Real(ReceiverMarker);
      w_.Cplxs(r.TxGeometry);
      if (n_ >= 1986) w_.Int(r.TxType);
      w_.ReservedReal(5);
    } else {
      w_.ReservedReal(5);
    }
    w_.ReservedArray(2);
    w_.Int(static_cast<int>(r.Sweeps.size()));
    for (const auto& t : r.Sweeps) {
      w_.Int(t.PulseType);
      w_.Real(t.Pulse);
      w_.Real(t.Pause);
      w_.Int(t.Pulses);
      w_.Int(t.Unipolar ? 1 : 0);
      w_.Real(t.RampBack);
      w_.Real(t.RampFront);
      w_.Cplxs(t.UserShape);
      w_.ReservedReal(4);
      w_.ReservedArray(3);
    }
    w_.Int(static_cast<int>(r.Gates.size()));
    for (const auto& g : r.Gates) {
      w_.Real(g.Time);
      w_.Real(g.Pulse);
      w_.Int(g.Sweep);
      if (current && n_ >= 1982) w_.Real(g.Window);
    }
  }

  void Trailer() {
    for (const auto& column : im_.InformationCells)
      for (const auto& cell : column) w_.Str(cell);
    w_.Str(im_.BoreholeFileName);
    w_.Str(im_.SectionBackgroundName);
    w_.Real(InfoMarker);
    w_.Strs(pd_.ProjectInfo);
    w_.Real(InfoMarker);
    w_.Bool(im_.DataMadePositive);
  }

  struct Stopped {};
  // A piece goes out once about a megabyte has gathered, so that the file is
  // written while it is made and the buffer stays small.
  static constexpr size_t kPieceBytes = size_t{1} << 20;
  void StationDone() {
    ++stationsDone_;
    if (piece_ && w_.Size() >= kPieceBytes && !Hand(false)) throw Stopped{};
  }
  // Hands the gathered bytes over (all of them at the end); false to stop.
  bool Hand(bool last) {
    if (!piece_) return true;
    const bool go = (*piece_)(w_.Bytes(), last ? pd_.AllStations.size() : stationsDone_, pd_.AllStations.size());
    w_.Clear();
    return go;
  }

  const ProjectImage& im_;
  const ProfileData& pd_;
  bool keepObserved_;
  double v_;
  int n_;
  const ProjectBytesPiece* piece_;
  size_t stationsDone_ = 0;
  ProjectByteWriter w_;
};

// ---------------------------------------------------------------- reading

// The transmitter type of a stored one, whose sign is only a flag. The most
// negative integer has no positive counterpart: no writer stores it, so it
// is damage rather than a type.
int TransmitterTypeOf(int saved) {
  if (saved == std::numeric_limits<int>::min()) throw ProjectFileDamaged("transmitter type");
  return saved < 0 ? -saved : saved;
}

// Fills the kinds a file did not store from kind 0: its length, the initial
// value of the kind, active, (0, 0) limits and ranges, the default fixed flag.
template <class Model>
void FillMissingKinds(Model& m, int storedKinds, const ProjectImage& im, std::array<bool, 5>* active) {
  for (int k = std::max(storedKinds, 0); k < ParamKindCount; ++k) {
    const size_t n = m.Params[0].size();
    m.Params[k].assign(n, im.ParametersInitialValues[k]);
    if (active) (*active)[k] = true;
    m.ParamLimits[k].assign(n, Complex{});
    m.ParamRange[k].assign(n, Complex{});
    m.ParamFixed[k].assign(n, im.DefaultFixed[k] ? 1 : 0);
  }
}

// A slot as a fresh record has it: nothing read into it at all.
bool SlotBlank(const modrec& m) {
  const auto none = [](const auto& arrays) {
    return std::all_of(arrays.begin(), arrays.end(), [](const auto& a) { return a.empty(); });
  };
  // -0.0 is kept: it is saved again as it was read.
  const auto zero = [](double v) { return v == 0.0 && !std::signbit(v); };
  return none(m.Params) && none(m.ParamLimits) && none(m.ParamFixed) && none(m.ParamRange) && m.Thickness.empty() &&
         m.Depth.empty() && m.ThicknessLimits.empty() && m.DepthLimits.empty() && m.ThicknessFixed.empty() &&
         m.DepthFixed.empty() && m.ThicknessRange.empty() && m.DepthRange.empty() && zero(m.X) && zero(m.Y) &&
         zero(m.Spare1) && zero(m.Spare2) && m.Name.empty();
}

// A model beyond the layer bound: the file may be whole, so it is said as it
// is rather than as damage.
struct TooManyLayers : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The layers a station's model or a stored model has, by the longest of its
// arrays that the inversion sizes its work by.
template <class Model>
size_t LayersOf(const Model& m) {
  size_t layers = std::max(m.Thickness.size() + 1, m.Depth.size());
  for (int k = 0; k < ParamKindCount; ++k) layers = std::max(layers, m.Params[k].size());
  return layers;
}

std::string LayerBoundText(size_t layers, const std::string& where) {
  return "The project file holds a model of " + std::to_string(layers) + " layers (" + where + "); at most " +
         std::to_string(MaxModelLayers) + " layers can be used.";
}

// Refuses the file when the model has more layers than the program builds:
// the inversion's memory and time grow with every layer, and a model of
// thousands would hold the program for many minutes.
template <class Model>
void CheckLayerBound(const Model& m, const std::string& where) {
  const size_t layers = LayersOf(m);
  if (!LayerCountAllowed(layers)) throw TooManyLayers(LayerBoundText(layers, where));
}

class Decoder {
 public:
  Decoder(ProjectByteReader&& reader, ProjectImage& image, const ProjectDecodeStep* step)
      : r_(std::move(reader)), im_(image), step_(step) {}

  void RunCurrent() {
    const double v = r_.Real();
    im_.Version = v;
    v_ = v;
    n_ = static_cast<int>(std::nearbyint(v));
    ProfileData& pd = im_.Profile;
    // The per-line view states and kept view texts start empty.
    im_.LineViewStates.clear();
    for (auto& s : im_.PseudoSectionViews) s.clear();
    for (auto& s : im_.ModelSectionViews) s.clear();
    for (auto& s : im_.ProfileChartViews) s.clear();
    im_.SectionStyleView.clear();
    im_.PseudoSectionStyleView.clear();
    im_.ProfileChartStyleView.clear();
    im_.ModelChartView.clear();
    im_.ModelTableView.clear();

    pd.ExtraValues = r_.Reals();
    if (n_ >= 1989) {
      im_.HoldSettings = r_.Bool();
      im_.LineViewStates = r_.Cplxs();
      for (auto& s : im_.PseudoSectionViews) s = r_.Str();
      for (auto& s : im_.ModelSectionViews) s = r_.Str();
      for (auto& s : im_.ProfileChartViews) s = r_.Str();
      im_.SectionStyleView = r_.Str();
      im_.PseudoSectionStyleView = r_.Str();
      im_.ProfileChartStyleView = r_.Str();
      im_.ModelChartView = r_.Str();
      im_.ModelTableView = r_.Str();
    }
    im_.BoreholeFileName.clear();
    im_.DistanceUnitFactor = r_.Real();
    im_.JointInversionVES = r_.Bool();
    im_.JointInversionMT = r_.Bool();
    im_.DataMadePositive = r_.Bool();
    im_.MinLogDecadeChecked = r_.Bool();
    im_.MinLogDecade = r_.Real();
    if (n_ >= 1993) im_.ReferenceModelKind = r_.Int();
    im_.InvertVisibleDataChecked = r_.Bool();
    im_.TimeDomain = r_.Bool();
    im_.SetPositiveAtLoadChecked = r_.Bool();
    kinds_ = r_.Int();

    im_.Boreholes.clear();
    im_.Boreholes.resize(r_.Count(LeastBoreholeBytes()));
    for (auto& b : im_.Boreholes) Borehole(b);

    SettingsB();
    ProjectData();
    ParameterDefaults(kinds_);
    FirstLinePass(n_ >= 1991);

    if (n_ >= 1985) {
      for (auto& e : im_.EditorView) e = r_.Real();
      im_.EditorRelief = r_.Cplxs();
      Drawing(im_.EditorPolygons, im_.EditorNodes, im_.EditorPolylines);
      r_.Int();  // the count of the first pass holds
      for (auto& l : pd.Lines) {
        l.Name.clear();
        l.Polygons.clear();
        l.Nodes.clear();
        l.Relief.clear();
        l.PictureFile.clear();
        l.HasPicture = false;
        if (n_ >= 1990) {
          l.HasPicture = r_.Bool();
          l.PictureFile = r_.Str();
          l.PictureTopography = r_.Bool();
          const Complex a = r_.Cplx(), b = r_.Cplx();
          l.PictureRect = {a.Re, a.Im, b.Re, b.Im};
        }
        if (n_ >= 1988) l.Name = r_.Str();
        for (auto& e : l.EditorView) e = r_.Real();
        l.Relief = r_.Cplxs();
        Drawing(l.Polygons, l.Nodes, l.Polylines);
      }
    }

    pd.AllStations.clear();
    // The stations' records and their arrays fill hundreds of megabytes of
    // a large survey: both are offered for huge pages before they are
    // touched, as the field-data reader does (a page fault per 2 MB instead
    // of one per 4 KB).
    const size_t count = r_.Count(LeastStationBytes(false));
    ReserveStations(pd.AllStations.vec(), count);
    pd.AllStations.resize(count);
    for (size_t i = 0; i < pd.AllStations.size(); ++i) {
      Station(pd.AllStations[i]);
      CheckStationLayers(pd.AllStations[i], i);
      OfferHeapForHugePages();
      Stepped(i + 1);
    }
    CheckLineStations();

    // The blocks below are announced by markers; a file of an older version
    // may end before any of them.
    if (!InformationAndInfoMarkers()) return NoFilterSet();
    const bool mayEnd = n_ < 1993;
    double marker = 0.0;
    if (!NextMarker(marker, mayEnd)) return NoFilterSet();
    if (marker == FemMarker) {
      im_.FemNormFactors.assign(2, arofdoubleM{});
      im_.FemNormFactors[0] = r_.Reals();
      im_.FemNormFactors[1] = r_.Reals();
      im_.FemCorrections.assign(11, arofcomplexM{});
      const int count = n_ >= 1986 ? 11 : 2;
      for (int i = 0; i < count; ++i) im_.FemCorrections[i] = r_.Cplxs();
      im_.FemCorrections[0].clear();
    }
    if (!NextMarker(marker, mayEnd)) return NoFilterSet();
    if (marker == FilterLengthMarker) im_.FilterLength = r_.Int();
    if (!NextMarker(marker, mayEnd)) return NoFilterSet();
    if (marker != FilterSetMarker && marker != OlderFilterSetMarker) return NoFilterSet();
    const double entries = std::nearbyint(r_.Real());
    if (!(entries >= 0.0) || entries > static_cast<double>(r_.Left() / 4))
      throw ProjectFileDamaged("filter entry count");
    im_.AresResistivities = r_.Reals();
    im_.AresResponses.assign(static_cast<size_t>(entries), arararofdoubleM{});
    for (auto& e : im_.AresResponses) e = r_.Reals3();
    if (marker == OlderFilterSetMarker) {
      for (int i = 0; i < im_.PreviousWorkingStations; ++i) r_.Int();
    }
    for (auto& s : pd.AllStations) s.AppResFilter = r_.Int();
    if (n_ >= 1987) {
      im_.FemNormalizationMode = r_.Int();
      im_.ResponsePartMode = r_.Int();
    } else {
      im_.FemNormalizationMode = 2;
      im_.ResponsePartMode = 0;
    }
    if (n_ >= 1993) r_.SkipReals(4);
    im_.FilterBlockRead = true;
  }

  void RunOld() {
    im_.Version = v_ = r_.Real();
    n_ = 1979;
    im_.TimeDomain = true;
    im_.BoreholeFileName.clear();
    SettingsB();
    ProjectData();
    ParameterDefaults(1);
    FirstLinePass(false);
    ProfileData& pd = im_.Profile;
    pd.AllStations.clear();
    pd.AllStations.resize(r_.Count(LeastStationBytes(true)));
    for (size_t i = 0; i < pd.AllStations.size(); ++i) {
      OldStation(pd.AllStations[i]);
      CheckStationLayers(pd.AllStations[i], i);
      Stepped(i + 1);
    }
    CheckLineStations();
    InformationAndInfoMarkers();
  }

 private:
  // The station's model and its stored models, named for the message.
  static void CheckStationLayers(const StationData& s, size_t index) {
    const std::string where =
        "station " + std::to_string(index + 1) + (s.Title.empty() ? "" : " \"" + s.Title + "\"");
    CheckLayerBound(s, where);
    for (size_t i = 0; i < ModelSlots::size(); ++i)
      CheckLayerBound(s.Models[i], where + ", stored model " + std::to_string(i + 1));
  }

  void NoFilterSet() {
    for (auto& s : im_.Profile.AllStations) s.AppResFilter = -1;
    im_.FilterBlockRead = false;
  }

  // The least bytes one element takes in the file, by the decoders below: a
  // count larger than the bytes left can hold that many of is damage, and is
  // refused before the elements are allocated.
  size_t LeastBoreholeBytes() const {
    // two texts, kind, log scale, position, graph range and width, points,
    // two integer lists, value range, caption, three integers, median, three
    // lists, coordinates flag, four reals, two indices, angle, reserved array
    return 4 + 4 + 4 + 8 + 16 + 8 + 4 + 4 + 4 + 16 + 4 + 3 * 4 + 8 + 3 * 4 + 4 + 4 * 8 + 2 * 4 +
           (v_ >= 1980.0 ? 8 : 0) + 4;
  }
  size_t LeastReceiverBytes() const {
    // two sizes, df/dt, type, factor, points, two tags, the marker real (or
    // the skipped real), four reserved reals, two reserved arrays, the sweep
    // and gate counts
    return 8 + 8 + 4 + 4 + 8 + 4 + 2 * 4 + 8 + 4 * 8 + 2 * 4 + 2 * 4;
  }
  size_t LeastStationBytes(bool old) const {
    // head: a reserved list, spare, header values, title, four reals, index,
    // misfit, receiver numbers, three lists, four ranges, two flag lists, Z
    const size_t head = 4 + 4 + 4 + 4 + 4 * 8 + 4 + 8 + 4 + 3 * 4 + 4 * 4 + 2 * 4 + 8;
    // per kind: values, active, limits, fixed, range, four reserved arrays,
    // three reserved reals
    const size_t kind = 4 + 4 + 4 + 4 + 4 + 4 * 4 + 3 * 8;
    // per component: five curve lists, used, three kept lists, a reserved real
    const size_t curves = 2 * (5 * 4 + 4 + 3 * 4 + 8);
    // set-up: transmitter type, points, two elevations
    const size_t setup = 4 + 4 + 8 + 8;
    if (old) return head + kind + curves + setup + 8 + 4 * 8 + 4;
    const size_t kinds = static_cast<size_t>(std::clamp(kinds_, 0, 1 << 16));
    // (top layer,) mode, (spare flag,) VES and MT markers, three reserved
    // reals, the next marker, the receiver count
    return head + kinds * kind + curves + (n_ >= 1984 ? 4 : 0) + setup + 4 + (n_ >= 1982 ? 4 : 0) + 8 + 8 +
           3 * 8 + 8 + 4;
  }

  // A line that names a station the file does not hold is damage, not data.
  void CheckLineStations() {
    const int count = static_cast<int>(im_.Profile.AllStations.size());
    for (const auto& l : im_.Profile.Lines)
      for (int i : l.StationIndices)
        if (i < 0 || i >= count) throw ProjectFileDamaged("line station index");
  }

  // The next marker; false at the end of a file that may end there.
  bool NextMarker(double& marker, bool mayEnd) {
    if (mayEnd && r_.Left() < 8) return false;
    marker = r_.Real();
    return true;
  }

  void Borehole(carotagedata& b) {
    b.SourceFile = r_.Str();
    b.Kind = r_.Int();
    b.LogScale = r_.Bool();
    b.Position = r_.Real();
    const Complex g = r_.Cplx();
    b.GraphLeft = g.Re;
    b.GraphRight = g.Im;
    b.GraphWidth = r_.Real();
    b.LogPoints = r_.Cplxs();
    b.LayerPattern = r_.Ints();
    b.LayerColor = r_.Ints();
    const Complex range = r_.Cplx();
    b.ValueMin = range.Re;
    b.ValueMax = range.Im;
    b.Caption = r_.Str();
    b.Norming = r_.Int();
    b.DataIndex = r_.Int();
    b.CurveColor = r_.Int();
    b.MedianValue = r_.Real();
    b.LayerText = r_.Strs();
    b.Thickness = r_.Reals();
    b.Depth = r_.Reals();
    b.HasCoordinates = r_.Bool();
    b.SurfaceDepth = r_.Real();
    b.StationTopDepth = r_.Real();
    b.X = r_.Real();
    b.Y = r_.Real();
    b.LineIndex = r_.Int();
    b.StationIndex = r_.Int();
    b.Angle = v_ >= 1980.0 ? r_.Real() : 0.0;
    r_.SkipArray();
  }

  void SettingsB() {
    im_.NegatePhase = r_.Bool();
    im_.ReferenceElevation = r_.Real();
    im_.Inversion15DLayers = r_.Int();
    im_.Inversion15DWindowSize = r_.Int();
    im_.Inversion15DEnabled = r_.Bool();
    im_.Inversion15DThicknesses = r_.Bool();
    im_.Inversion15DWeightPower = r_.Real();
    im_.Inversion15DShiftReduce = r_.Bool();
    im_.FocusingOverride = r_.Int();
    im_.Optimization = r_.Bool();
    im_.ProgramStyle = r_.Int();
    im_.InversionMode = r_.Int();
    im_.AutosaveMinutes = r_.Int();
    im_.AutosaveEnabled = r_.Bool();
    im_.SmoothingFactor = r_.Real();
    im_.MinRelativeError = r_.Real();
    im_.MaxIterations = r_.Int();
    im_.ErrorAlarmLevel = r_.Real();
    im_.ProfileInversionStyle = r_.Int();
    im_.DepthSmoothing = r_.Real();
    im_.L2eps = r_.Bool();
    im_.RobustWeights = r_.Bool();
    im_.ErrorReductionLevel = r_.Real();
    im_.InversionStyle = r_.Int();
    im_.FocusingThreshold = r_.Real();
    im_.ForwardModelDefaultFieldCurveIndex = r_.Int();
    im_.ForwardModelDefaultDivideType = r_.Int();
    im_.ForwardModelDefaultParamType = r_.Int();
    im_.ForwardModelDefaultDimensionType = r_.Int();
    im_.ForwardModelDefaultDimensionIndex = r_.Int();
    im_.ForwardModelDefaultLayerNumb = r_.Int();
    // The layer count start models are built with.
    if (im_.ForwardModelDefaultLayerNumb > 0 &&
        !LayerCountAllowed(static_cast<size_t>(im_.ForwardModelDefaultLayerNumb)))
      throw TooManyLayers(
          LayerBoundText(static_cast<size_t>(im_.ForwardModelDefaultLayerNumb), "start models"));
    im_.ForwardModelDefaultThicknessKoeff = r_.Real();
    im_.ForwardModelDefaultParamKoeff = r_.Real();
    im_.ThicknessMinLimit = r_.Real();
    im_.ThicknessMaxLimit = r_.Real();
    im_.MinThicknessDefault = r_.Real();
    im_.MaxThicknessDefault = r_.Real();
    im_.InvertThicknesses = r_.Bool();
    im_.SectionLines = r_.Cplxs();
    im_.ReservedPoints = r_.Cplxs();
    im_.LinearAxisDivideStep = r_.Real();
    im_.DefaultFontName = r_.Str();
    im_.LegendFontSize = r_.Int();
    im_.DefaultFontSize = r_.Int();
    im_.ThicknessInitialValue = r_.Real();
  }

  void ProjectData() {
    ProfileData& pd = im_.Profile;
    pd.ExtraValues = r_.Reals();
    pd.FileName = r_.Str();
    pd.ExtraText = r_.Str();
    pd.Times = r_.Reals();
    pd.ReceiverAbscissas = r_.Reals();
    pd.Currents = r_.Reals();
    pd.HasCurrents = r_.Bool();
    pd.ElevationTop = r_.Real();
    pd.ElevationRange = r_.Real();
    pd.MinAltitude = r_.Real();
    pd.MaxAltitude = r_.Real();
    pd.CurrentLine = r_.Int();
  }

  void ParameterDefaults(int kinds) {
    for (int k = 0; k < kinds; ++k) {
      const double initial = r_.Real();
      const bool fixed = r_.Bool();
      const bool invert = r_.Bool();
      const double lo = r_.Real();
      const double hi = r_.Real();
      const bool flag = r_.Bool();
      r_.SkipReals(5);
      if (k >= ParamKindCount) continue;
      im_.ParametersInitialValues[k] = initial;
      im_.DefaultFixed[k] = fixed;
      im_.DefaultInvert[k] = invert;
      im_.ParametersDefaultMin[k] = lo;
      im_.ParametersDefaultMax[k] = hi;
      im_.Profile.ParamFlags[k] = flag;
    }
    if (im_.ParametersInitialValues[4] == 0.0) im_.ParametersInitialValues[4] = 1.0;
    im_.DefaultInvert[4] = false;
    im_.DefaultFixed[4] = false;
    for (int c = 0; c < 2; ++c) {
      for (int i = 0; i < 5; ++i) im_.Profile.DataKindPresent[c] = r_.Bool();
      r_.SkipReals(5);
    }
  }

  void FirstLinePass(bool comments) {
    auto& lines = im_.Profile.Lines;
    lines.clear();
    // A line of the first pass: its station indices, trace and positions
    // (counts), five reserved reals and, with comments, their count.
    lines.resize(r_.Count(3 * 4 + 5 * 8 + (comments ? 4 : 0)));
    for (auto& l : lines) {
      l.StationIndices = r_.Ints();
      l.Trace = r_.Cplxs();
      l.Positions = r_.Reals();
      r_.SkipReals(5);
      if (!comments) continue;
      l.Comments.resize(r_.Count(4 + 4 + 4 + 4));  // kind, style, points, text
      for (auto& c : l.Comments) {
        c.Kind = r_.Int();
        c.Style = r_.Str();
        c.Points = r_.Cplxs();
        c.Text = r_.Str();
      }
    }
  }

  void Drawing(AllSpolygon& polygons, Tnodes& nodes, lines& polylines) {
    polygons.assign(r_.Count(4), SPolygon{});
    for (auto& body : polygons) {
      body.resize(r_.Count(8));
      for (auto& p : body) {
        p.NodeIndices = r_.Ints();
        PolygonTextToAttributes(p.Attributes, r_.Str());
      }
    }
    nodes.assign(r_.Count(2 * 8 + 3 * 4 + 2 * 8), node{});
    for (auto& n : nodes) {
      n.X = r_.Real();
      n.Z = r_.Real();
      n.Fixed = r_.Bool();
      n.Placement = r_.Int();
      n.Kind = r_.Int();
      n.Spare1 = r_.Real();
      n.Spare2 = r_.Real();
    }
    polylines.assign(r_.Count(16), line{});
    for (auto& l : polylines) {
      l.Points = r_.Cplxs();
      l.Values = r_.Reals();
      l.Name = r_.Str();
      l.Style = r_.Str();
    }
  }

  void StationHead(StationData& s) {
    s.ResponseValid = false;
    r_.Reals2();
    s.SpareInt = r_.Int();
    s.HeaderValues = r_.Reals();
    s.Title = r_.Str();
    s.Position = r_.Real();
    s.TopDepth = r_.Real();
    s.X = r_.Real();
    s.Y = r_.Real();
    s.GlobalIndex = r_.Int();
    s.Misfit = r_.Real();
    s.ReceiverNumbers = r_.Ints();
    s.PseudoDepth = r_.Reals();
    s.Thickness = r_.Reals();
    s.Depth = r_.Reals();
    s.ThicknessRange = r_.Cplxs();
    s.DepthRange = r_.Cplxs();
    s.ThicknessLimits = r_.Cplxs();
    s.DepthLimits = r_.Cplxs();
    s.ThicknessFixed = r_.Bools();
    s.DepthFixed = r_.Bools();
    s.Z = r_.Real();
  }

  void StationParams(StationData& s, int kinds) {
    for (int k = 0; k < kinds; ++k) {
      auto params = r_.Reals();
      const bool active = r_.Bool();
      auto limits = r_.Cplxs();
      auto fixed = r_.Bools();
      auto range = r_.Cplxs();
      r_.SkipArray(4);
      r_.SkipReals(3);
      if (k >= ParamKindCount) continue;
      s.Params[k] = std::move(params);
      s.ParamActive[k] = active;
      s.ParamLimits[k] = std::move(limits);
      s.ParamFixed[k] = std::move(fixed);
      s.ParamRange[k] = std::move(range);
    }
    std::array<bool, 5> active{};
    for (int k = 0; k < ParamKindCount; ++k) active[k] = s.ParamActive[k];
    if (kinds <= 4) FillMissingKinds(s, kinds, im_, &active);
    for (int k = 0; k < ParamKindCount; ++k) s.ParamActive[k] = active[k];
    if (kinds > ParamKindCount)
      for (double& v : s.Params[4]) v = 1.0;
  }

  void StationCurves(StationData& s) {
    for (int c = 0; c < 2; ++c) {
      s.DataOrig[c] = r_.Reals2();
      s.Data[c] = r_.Reals2();
      s.Calc[c] = r_.Reals2();
      s.WeightsOrig[c] = r_.Reals2();
      s.Weights[c] = r_.Reals2();
      s.ComponentUsed[c] = r_.Bool();
      for (int i = 0; i < 3; ++i) s.DataOrig[c] = r_.Reals2();
      r_.SkipReals(1);
    }
  }

  void VesRecords(StationData& s) {
    s.Ves.resize(r_.Count(14 * 8));
    for (auto& rec : s.Ves) {
      for (double* f :
           {&rec.PosA, &rec.PosB, &rec.PosM, &rec.PosN, &rec.DistAM, &rec.DistAN, &rec.DistBM, &rec.DistBN,
            &rec.RhoObserved, &rec.RhoCalc, &rec.Weight, &rec.GeomFactor, &rec.MN, &rec.HalfAB})
        *f = r_.Real();
      rec.IndexAM = rec.IndexAN = rec.IndexBM = rec.IndexBN = -1;
    }
  }

  void Station(StationData& s) {
    StationHead(s);
    StationParams(s, kinds_);
    StationCurves(s);
    if (n_ >= 1984) s.TopLayer = r_.Reals();
    multireceiver& su = s.Setup;
    su.TxTypeSaved = r_.Int();
    su.TxType = TransmitterTypeOf(su.TxTypeSaved);
    su.TxGeometry = r_.Cplxs();
    su.TxElevation = r_.Real();
    su.RxElevation = r_.Real();
    su.Mode = r_.Int();
    su.SpareFlag = n_ >= 1982 ? r_.Bool() : false;
    su.Prepared = false;
    if (r_.Real() == VesMarker) VesRecords(s);
    if (r_.Real() == MtMarker) {
      s.Mt.resize(r_.Count(6 * 8));
      for (auto& rec : s.Mt) {
        for (double* f :
             {&rec.Period, &rec.RhoObserved, &rec.RhoCalc, &rec.Weight, &rec.PhaseObserved, &rec.PhaseCalc})
          *f = r_.Real();
      }
    }
    r_.SkipReals(3);
    const double next = r_.Real();
    if (next == UtmMarker) {
      im_.UtmZone = r_.Int();
      im_.UtmKilometres = r_.Bool();
    }
    if (next == UtmMarker || next == ModelsMarker) {
      // Nearly every station's slots are all empty: each is read aside and
      // only one that holds something makes the station's slot block, which
      // would otherwise cost some 4 KB a station in every copy of the survey.
      for (size_t i = 0; i < ModelSlots::size(); ++i) {
        modrec m;
        Model(s, m);
        if (!SlotBlank(m)) s.Models[i] = std::move(m);
      }
    }
    su.Receivers.resize(r_.Count(LeastReceiverBytes()));
    for (auto& rec : su.Receivers) Receiver(rec, true);
  }

  void OldStation(StationData& s) {
    s.AppResFilter = -1;
    StationHead(s);
    StationParams(s, 1);
    StationCurves(s);
    multireceiver& su = s.Setup;
    su.TxTypeSaved = r_.Int();
    su.TxType = TransmitterTypeOf(su.TxTypeSaved);
    su.TxGeometry = r_.Cplxs();
    su.TxElevation = r_.Real();
    su.RxElevation = r_.Real();
    su.Mode = 0;
    su.Prepared = false;
    if (r_.Real() == VesMarker) VesRecords(s);
    r_.SkipReals(4);
    su.Receivers.resize(r_.Count(LeastReceiverBytes()));
    for (auto& rec : su.Receivers) Receiver(rec, false);
  }

  void Model(StationData& s, modrec& m) {
    for (int k = 0; k < kinds_; ++k) {
      auto params = r_.Reals();
      const bool active = r_.Bool();
      auto limits = r_.Cplxs();
      auto fixed = r_.Bools();
      auto range = r_.Cplxs();
      if (k >= ParamKindCount) continue;
      m.Params[k] = std::move(params);
      s.ParamActive[k] = active;
      m.ParamLimits[k] = std::move(limits);
      m.ParamFixed[k] = std::move(fixed);
      m.ParamRange[k] = std::move(range);
    }
    if (kinds_ <= 4) FillMissingKinds(m, kinds_, im_, nullptr);
    if (kinds_ > ParamKindCount)
      for (double& v : m.Params[4]) v = 1.0;
    m.X = r_.Real();
    m.Y = r_.Real();
    m.Spare1 = r_.Real();
    m.Spare2 = r_.Real();
    m.Name = r_.Str();
    m.Thickness = r_.Reals();
    m.ThicknessLimits = r_.Cplxs();
    m.ThicknessFixed = r_.Bools();
    m.ThicknessRange = r_.Cplxs();
    m.Depth = r_.Reals();
    m.DepthLimits = r_.Cplxs();
    m.DepthFixed = r_.Bools();
    m.DepthRange = r_.Cplxs();
  }

  void Receiver(ABCDMNOPrecords& rec, bool current) {
    rec.TxSize = r_.Real();
    rec.RxSize = r_.Real();
    rec.DfDt = r_.Bool();
    rec.RxType = r_.Int();
    rec.Factor = r_.Real();
    rec.RxGeometry = r_.Cplxs();
    rec.Tag1 = r_.Int();
    rec.Tag2 = r_.Int();
    if (current && r_.Real() == ReceiverMarker) {
      rec.TxGeometry = r_.Cplxs();
      if (n_ >= 1986) rec.TxType = r_.Int();
      r_.SkipReals(1);
    } else if (!current) {
      r_.SkipReals(1);
    }
    r_.SkipReals(4);
    rec.ChannelKeys.clear();
    r_.SkipArray(2);
    // A sweep: type, pulse, pause, pulses, unipolar, two ramps, the shape's
    // count, four reserved reals and three reserved arrays.
    rec.Sweeps.resize(r_.Count(4 + 8 + 8 + 4 + 4 + 8 + 8 + 4 + 4 * 8 + 3 * 4));
    for (auto& t : rec.Sweeps) {
      t.PulseType = r_.Int();
      t.Pulse = r_.Real();
      t.Pause = r_.Real();
      t.Pulses = r_.Int();
      t.Unipolar = r_.Int() != 0;
      t.RampBack = r_.Real();
      t.RampFront = r_.Real();
      t.UserShape = r_.Cplxs();
      r_.SkipReals(4);
      r_.SkipArray(3);
      if (current && t.Pulse < 0.0) {
        t.Pulse = 0.0;
        t.Pause = 0.0;
        t.PulseType = 0;
      }
    }
    rec.Gates.resize(r_.Count(20));
    for (auto& g : rec.Gates) {
      g.Time = r_.Real();
      g.Pulse = r_.Real();
      g.Sweep = r_.Int();
      g.Window = current && n_ >= 1982 ? r_.Real() : 0.0;
    }
  }

  // Items 31 to 34 of the trailer; false when an older file ends there.
  bool InformationAndInfoMarkers() {
    for (auto& column : im_.InformationCells)
      for (auto& cell : column) cell = r_.Str();
    im_.BoreholeFileName = r_.Str();
    im_.SectionBackgroundName = r_.Str();
    const bool mayEnd = n_ < 1993;
    double marker = 0.0;
    if (!NextMarker(marker, mayEnd)) return false;
    if (marker == InfoMarker) im_.Profile.ProjectInfo = r_.Strs();
    if (!NextMarker(marker, mayEnd)) return false;
    if (marker == InfoMarker) im_.DataMadePositive = r_.Bool();
    return true;
  }

  // After each station: the caller's progress, and its stop.
  void Stepped(size_t done) {
    if (step_ && !(*step_)(r_.Position(), done, im_.Profile.AllStations.size())) throw OpeningStopped{};
  }

  ProjectByteReader r_;
  ProjectImage& im_;
  const ProjectDecodeStep* step_ = nullptr;
  double v_ = 0.0;
  int n_ = 0;
  int kinds_ = ParamKindCount;
};

}  // namespace

void InstallPolygonAttributeText(AttributesToTextFunc ToText, TextToAttributesFunc FromText) {
  gToText = ToText;
  gFromText = FromText;
}

std::string PolygonAttributesToText(const aaa& Attributes) {
  return gToText ? gToText(Attributes) : std::string();
}

void PolygonTextToAttributes(aaa& Attributes, const std::string& Text) {
  if (gFromText) gFromText(Attributes, Text);
}

std::string EncodeProjectImage(const ProjectImage& Image, bool KeepObserved,
                               const std::string& ProjectFileName, double Version) {
  Encoder encoder(Image, Image.Profile, KeepObserved, Version);
  encoder.Run(ProjectFileName);
  return encoder.Take();
}

bool StreamProjectImage(const ProjectImage& Settings, const ProfileData& Profile, bool KeepObserved,
                        const std::string& ProjectFileName, const ProjectBytesPiece& Piece, double Version) {
  return Encoder(Settings, Profile, KeepObserved, Version, &Piece).Run(ProjectFileName);
}

namespace {

double FirstReal(std::string_view bytes) {
  double v = 0.0;
  if (bytes.size() >= 8) std::memcpy(&v, bytes.data(), 8);
  return v;
}

// Runs one decoder; a damaged file (or a polygon attribute text that the
// editor's parser rejects, or memory running out) becomes a refusal.
template <class Run>
bool Guarded(Run run, std::string* message) {
  try {
    run();
  } catch (const OpeningStopped&) {
    if (message) message->clear();
    return false;
  } catch (const TooManyLayers& e) {
    if (message) *message = e.what();
    return false;
  } catch (const std::exception& e) {
    if (message) *message = std::string("The project file is damaged (") + e.what() + ")";
    return false;
  }
  return true;
}

bool NotAProjectFile(std::string* message) {
  if (message) *message = NotAProjectFileText;
  return false;
}

}  // namespace

bool DecodeProjectImage(std::string_view Bytes, ProjectImage& Image, std::string* Message,
                        const ProjectDecodeStep* Step) {
  const double v = FirstReal(Bytes);
  if (v == OldProjectFileVersion) return DecodeOldProjectImage(Bytes, Image, Message, Step);
  if (Bytes.size() < 8 || !(v >= OldProjectFileVersion && v <= NewestProjectFileVersion))
    return NotAProjectFile(Message);
  return Guarded([&] { Decoder(ProjectByteReader(Bytes), Image, Step).RunCurrent(); }, Message);
}

bool DecodeOldProjectImage(std::string_view Bytes, ProjectImage& Image, std::string* Message,
                           const ProjectDecodeStep* Step) {
  if (FirstReal(Bytes) != OldProjectFileVersion) return NotAProjectFile(Message);
  return Guarded([&] { Decoder(ProjectByteReader(Bytes), Image, Step).RunOld(); }, Message);
}

bool DecodeProjectStream(ProjectByteReader&& Reader, ProjectImage& Image, bool OldOnly, std::string* Message,
                         const ProjectDecodeStep* Step) {
  double v = 0.0;
  if (!Guarded([&] { v = Reader.Left() >= 8 ? Reader.PeekReal() : 0.0; }, Message)) return false;
  if (v == OldProjectFileVersion)
    return Guarded([&] { Decoder(std::move(Reader), Image, Step).RunOld(); }, Message);
  if (OldOnly || !(v >= OldProjectFileVersion && v <= NewestProjectFileVersion)) return NotAProjectFile(Message);
  return Guarded([&] { Decoder(std::move(Reader), Image, Step).RunCurrent(); }, Message);
}
