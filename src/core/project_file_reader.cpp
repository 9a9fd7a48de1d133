#include "core/project_file_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <utility>

#include "core/ares_filter.h"
#include "core/atomic_file.h"
#include "core/globals.h"
#include "core/interpolation.h"
#include "core/model_limits.h"
#include "core/open_progress.h"
#include "core/project_file_bytes.h"
#include "core/project_file_writer.h"
#include "core/project_state.h"
#include "core/services.h"
#include "core/settings.h"
#include "core/station_ops.h"
#include "core/transform_weights.h"

namespace {
ProjectFileServices gDefaultServices;
ProjectFileServices* gServices = &gDefaultServices;

// A project file opened for reading in pieces; a file that is no regular
// file (a pipe) is read whole instead.
class ProjectFileSource {
 public:
  explicit ProjectFileSource(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
    struct stat st {};
    if (fd_ >= 0 && ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode)) size_ = static_cast<size_t>(st.st_size);
    else if (fd_ >= 0) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  ~ProjectFileSource() {
    if (fd_ >= 0) ::close(fd_);
  }
  ProjectFileSource(const ProjectFileSource&) = delete;
  ProjectFileSource& operator=(const ProjectFileSource&) = delete;

  bool Streams() const { return fd_ >= 0; }
  ProjectByteReader Reader() {
    return ProjectByteReader(size_, [this](char* dst, size_t max) -> size_t {
      for (;;) {
        const ssize_t n = ::read(fd_, dst, max);
        if (n >= 0) return static_cast<size_t>(n);
        if (errno != EINTR) return 0;  // a read error ends the file early: damage
      }
    });
  }

 private:
  int fd_ = -1;
  size_t size_ = 0;
};

bool LoadWith(const std::string& fileName, po& P, std::string* message, bool oldOnly) {
  ProjectImage image = CaptureProjectImage(P, false);
  OpenProgress progress(OpeningText(fileName));
  size_t size = 0;
  const ProjectDecodeStep step = [&](size_t done, size_t, size_t) { return progress.Step(done, size); };
  ProjectFileSource file(fileName);
  bool decoded = false;
  if (file.Streams()) {
    ProjectByteReader reader = file.Reader();
    size = reader.Left();
    decoded = DecodeProjectStream(std::move(reader), image, oldOnly, message, &step);
  } else {
    std::string bytes;
    if (!ReadWholeFile(fileName, bytes, message)) return false;
    size = bytes.size();
    decoded = oldOnly ? DecodeOldProjectImage(bytes, image, message, &step)
                      : DecodeProjectImage(bytes, image, message, &step);
  }
  // Read whole: still nothing of the open project has changed.
  if (decoded) progress.Step(size, size);
  if (progress.Stopped()) {
    if (message) *message = OpeningStoppedText(fileName);
    return false;
  }
  if (!decoded) return false;
  InstallProjectImage(std::move(image), P);
  return true;
}
}  // namespace

void ProjectFileServices::ResetProjectUi(po&) { LineViewStates.clear(); }

void ProjectFileServices::ClearViewSettings(po&) { ::ClearViewSettings(); }

void ProjectFileServices::ResetModellingCache(po& P) {
  ClearHankelBasisCache();
  if (!FemCorrections.empty()) FemCorrections[0].clear();
  for (StationArray* set : {&P.Profile.Stations, &P.Profile.AllStations}) {
    for (auto& s : *set) {
      s.Setup.Prepared = false;
      s.ResponseValid = false;
    }
  }
}

void ProjectFileServices::ClearForwardModelCache() {}
void ProjectFileServices::PrepareAppResFilterTables() {}
void ProjectFileServices::RecalcAppRes(po&, int) {}
void ProjectFileServices::EnableSaveCommands() {}

ProjectFileServices& CurrentProjectFileServices() { return *gServices; }
void InstallProjectFileServices(ProjectFileServices* services) {
  gServices = services ? services : &gDefaultServices;
}

bool LoadProjectFile(const std::string& FileName, po& P, std::string* Message) {
  return LoadWith(FileName, P, Message, false);
}

bool LoadOldProjectFile(const std::string& FileName, po& P, std::string* Message) {
  return LoadWith(FileName, P, Message, true);
}

void InstallProjectImage(ProjectImage&& im, po& P) {
  ProjectFileServices& sv = CurrentProjectFileServices();
  const bool old = im.Version == OldProjectFileVersion;
  const int n = static_cast<int>(std::nearbyint(im.Version));
  if (!old) {
    sv.ResetProjectUi(P);
    sv.ClearViewSettings(P);
  }
  HoldSettings = im.HoldSettings;
  LineViewStates = std::move(im.LineViewStates);
  PseudoSectionViews = im.PseudoSectionViews;
  ModelSectionViews = im.ModelSectionViews;
  ProfileChartViews = im.ProfileChartViews;
  SectionStyleView = im.SectionStyleView;
  PseudoSectionStyleView = im.PseudoSectionStyleView;
  ProfileChartStyleView = im.ProfileChartStyleView;
  ModelChartView = im.ModelChartView;
  ModelTableView = im.ModelTableView;
  JointInversionVES = im.JointInversionVES;
  JointInversionMT = im.JointInversionMT;
  DataMadePositive = im.DataMadePositive;
  MenuChecks.FixedNoiseLevel = im.MinLogDecadeChecked;
  MinLogDecade = im.MinLogDecade;
  ReferenceModelKind = im.ReferenceModelKind;
  MenuChecks.InvertVisibleData = im.InvertVisibleDataChecked;
  TimeDomain = im.TimeDomain;
  MenuChecks.SetAbsoluteDataOnLoad = im.SetPositiveAtLoadChecked;
  if (!old) {
    ClearBoreholes(Boreholes);
    Boreholes = std::move(im.Boreholes);
    PrepareLoggingCurves(Boreholes);
  }
  NegatePhase = im.NegatePhase;
  ReferenceElevation = im.ReferenceElevation;
  Inversion15DLayers = im.Inversion15DLayers;
  Inversion15DWindowSize = im.Inversion15DWindowSize;
  Inversion15DEnabled = im.Inversion15DEnabled;
  Inversion15DThicknesses = im.Inversion15DThicknesses;
  Inversion15DWeightPower = im.Inversion15DWeightPower;
  Inversion15DShiftReduce = im.Inversion15DShiftReduce;
  FocusingOverride = im.FocusingOverride;
  Optimization = im.Optimization;
  ProgramStyle = im.ProgramStyle;
  InversionMode = im.InversionMode;
  AutosaveMinutes = im.AutosaveMinutes;
  AutosaveEnabled = im.AutosaveEnabled;
  SmoothingFactor = im.SmoothingFactor;
  MinRelativeError = im.MinRelativeError;
  MaxIterations = im.MaxIterations;
  ErrorAlarmLevel = im.ErrorAlarmLevel;
  ProfileInversionStyle = im.ProfileInversionStyle;
  DepthSmoothing = im.DepthSmoothing;
  L2eps = im.L2eps;
  RobustWeights = im.RobustWeights;
  ErrorReductionLevel = im.ErrorReductionLevel;
  InversionStyle = im.InversionStyle;
  FocusingThreshold = im.FocusingThreshold;
  ForwardModelDefaultFieldCurveIndex = im.ForwardModelDefaultFieldCurveIndex;
  ForwardModelDefaultDivideType = im.ForwardModelDefaultDivideType;
  ForwardModelDefaultParamType = im.ForwardModelDefaultParamType;
  ForwardModelDefaultDimensionType = im.ForwardModelDefaultDimensionType;
  ForwardModelDefaultDimensionIndex = im.ForwardModelDefaultDimensionIndex;
  ForwardModelDefaultLayerNumb = StartModelLayerCount(im.ForwardModelDefaultLayerNumb);
  ForwardModelDefaultThicknessKoeff = im.ForwardModelDefaultThicknessKoeff;
  ForwardModelDefaultParamKoeff = im.ForwardModelDefaultParamKoeff;
  // The unit factor and the hard thickness bounds are constants of the
  // program; the stored copies are not taken over.
  MinThicknessDefault = im.MinThicknessDefault;
  MaxThicknessDefault = im.MaxThicknessDefault;
  InvertThicknesses = im.InvertThicknesses;
  SectionLines = std::move(im.SectionLines);
  ReservedPoints = std::move(im.ReservedPoints);
  LinearAxisDivideStep = im.LinearAxisDivideStep;
  DefaultFontName = im.DefaultFontName;
  LegendFontSize = im.LegendFontSize;
  DefaultFontSize = im.DefaultFontSize;
  ThicknessInitialValue = im.ThicknessInitialValue;
  for (int k = 0; k < ParamKindCount; ++k) {
    ParametersInitialValues[k] = im.ParametersInitialValues[k];
    DefaultFixed[k] = im.DefaultFixed[k];
    DefaultInvert[k] = im.DefaultInvert[k];
    ParametersDefaultMin[k] = im.ParametersDefaultMin[k];
    ParametersDefaultMax[k] = im.ParametersDefaultMax[k];
  }
  if (n >= 1985 && !old) {
    linedata drawing;
    drawing.EditorView = im.EditorView;
    drawing.Relief = std::move(im.EditorRelief);
    drawing.Polygons = std::move(im.EditorPolygons);
    drawing.Nodes = std::move(im.EditorNodes);
    drawing.Polylines = std::move(im.EditorPolylines);
    CurrentPolygonEditor().LoadDrawing(drawing);
  }
  UtmZone = im.UtmZone;
  UtmKilometres = im.UtmKilometres;
  InformationCells = im.InformationCells;
  BoreholeFileName = im.BoreholeFileName;
  SectionBackgroundName = im.SectionBackgroundName;
  FemNormFactors = std::move(im.FemNormFactors);
  FemCorrections = std::move(im.FemCorrections);

  P.Profile = std::move(im.Profile);
  P.Profile.Stations.ShareWith(P.Profile.AllStations);
  if (!old && im.FilterLength != FilterLength) {
    FilterLength = im.FilterLength;
    sv.ResetModellingCache(P);
  }
  if (im.FilterBlockRead) {
    AresFilter.Resistivities = std::move(im.AresResistivities);
    AresFilter.Responses = std::move(im.AresResponses);
    FemNormalizationMode = im.FemNormalizationMode;
    ResponsePartMode = im.ResponsePartMode;
    if (!AresFilter.Resistivities.empty()) sv.PrepareAppResFilterTables();
    for (size_t i = 0; i < P.Profile.AllStations.size(); ++i) {
      StationData& s = P.Profile.AllStations[i];
      s.ResponseValid = false;
      BuildChannelSweeps(s, P);
      sv.RecalcAppRes(P, static_cast<int>(i));
    }
  }
  // The drawing of the line the project opens on goes into the editor: a
  // line change later keeps the editor's drawing as that line's.
  if (!old && n >= 1985 && !P.Profile.Lines.empty()) LoadLineDrawing(OpeningLine(P), P);
  P.Profile.Stations.ShareWith(P.Profile.AllStations);
  sv.EnableSaveCommands();
  if (!old) BoreholeSurfaceElevations(P);
  sv.ClearForwardModelCache();
}

void SortPointsByX(arofcomplexM& Points) {
  for (size_t i = 0; i < Points.size(); ++i) {
    size_t best = i;
    for (size_t j = i + 1; j < Points.size(); ++j)
      if (Points[j].Re < Points[best].Re) best = j;
    std::swap(Points[i], Points[best]);
  }
}

void BoreholeSurfaceElevations(po& P) {
  const ProfileData& pd = P.Profile;
  for (auto& b : Boreholes) {
    arofcomplexM points;
    if (b.LineIndex == -1) {
      for (const auto& s : pd.Stations) points.push_back({s.Position, s.Z});
    } else if (b.LineIndex >= 0 && b.LineIndex < static_cast<int>(pd.Lines.size())) {
      for (int idx : pd.Lines[b.LineIndex].StationIndices) {
        if (idx < 0 || idx >= static_cast<int>(pd.AllStations.size())) continue;
        points.push_back({pd.AllStations[idx].Position, pd.AllStations[idx].Z});
      }
      SortPointsByX(points);
    } else {
      continue;
    }
    if (points.empty()) continue;
    b.Elevation = InterpolatePoints(points, b.Position);
  }
}
