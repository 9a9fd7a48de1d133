#include "core/project_file_writer.h"

#include "core/ares_filter.h"
#include "core/atomic_file.h"
#include "core/file_names.h"
#include "core/globals.h"
#include "core/open_progress.h"
#include "core/progress_observer.h"
#include "core/services.h"
#include "core/settings.h"

ProjectImage CaptureProjectImage(const po& P, bool WithData) {
  ProjectImage im;
  if (WithData) {
    im.Profile = P.Profile;
  } else {
    im.Profile.ProjectInfo = P.Profile.ProjectInfo;
  }
  im.PreviousWorkingStations = static_cast<int>(P.Profile.Stations.size());
  im.Boreholes = Boreholes;
  im.HoldSettings = HoldSettings;
  im.LineViewStates = LineViewStates;
  im.PseudoSectionViews = PseudoSectionViews;
  im.ModelSectionViews = ModelSectionViews;
  im.ProfileChartViews = ProfileChartViews;
  im.SectionStyleView = SectionStyleView;
  im.PseudoSectionStyleView = PseudoSectionStyleView;
  im.ProfileChartStyleView = ProfileChartStyleView;
  im.ModelChartView = ModelChartView;
  im.ModelTableView = ModelTableView;
  im.DistanceUnitFactor = DistanceUnitFactor;
  im.JointInversionVES = JointInversionVES;
  im.JointInversionMT = JointInversionMT;
  im.DataMadePositive = DataMadePositive;
  im.MinLogDecadeChecked = MenuChecks.FixedNoiseLevel;
  im.MinLogDecade = MinLogDecade;
  im.ReferenceModelKind = ReferenceModelKind;
  im.InvertVisibleDataChecked = MenuChecks.InvertVisibleData;
  im.TimeDomain = TimeDomain;
  im.SetPositiveAtLoadChecked = MenuChecks.SetAbsoluteDataOnLoad;
  im.NegatePhase = NegatePhase;
  im.ReferenceElevation = ReferenceElevation;
  im.Inversion15DLayers = Inversion15DLayers;
  im.Inversion15DWindowSize = Inversion15DWindowSize;
  im.Inversion15DEnabled = Inversion15DEnabled;
  im.Inversion15DThicknesses = Inversion15DThicknesses;
  im.Inversion15DWeightPower = Inversion15DWeightPower;
  im.Inversion15DShiftReduce = Inversion15DShiftReduce;
  im.FocusingOverride = FocusingOverride;
  im.Optimization = Optimization;
  im.ProgramStyle = ProgramStyle;
  im.InversionMode = InversionMode;
  im.AutosaveMinutes = AutosaveMinutes;
  im.AutosaveEnabled = AutosaveEnabled;
  im.SmoothingFactor = SmoothingFactor;
  im.MinRelativeError = MinRelativeError;
  im.MaxIterations = MaxIterations;
  im.ErrorAlarmLevel = ErrorAlarmLevel;
  im.ProfileInversionStyle = ProfileInversionStyle;
  im.DepthSmoothing = DepthSmoothing;
  im.L2eps = L2eps;
  im.RobustWeights = RobustWeights;
  im.ErrorReductionLevel = ErrorReductionLevel;
  im.InversionStyle = InversionStyle;
  im.FocusingThreshold = FocusingThreshold;
  im.ForwardModelDefaultFieldCurveIndex = ForwardModelDefaultFieldCurveIndex;
  im.ForwardModelDefaultDivideType = ForwardModelDefaultDivideType;
  im.ForwardModelDefaultParamType = ForwardModelDefaultParamType;
  im.ForwardModelDefaultDimensionType = ForwardModelDefaultDimensionType;
  im.ForwardModelDefaultDimensionIndex = ForwardModelDefaultDimensionIndex;
  im.ForwardModelDefaultLayerNumb = ForwardModelDefaultLayerNumb;
  im.ForwardModelDefaultThicknessKoeff = ForwardModelDefaultThicknessKoeff;
  im.ForwardModelDefaultParamKoeff = ForwardModelDefaultParamKoeff;
  im.ThicknessMinLimit = ThicknessMinLimit;
  im.ThicknessMaxLimit = ThicknessMaxLimit;
  im.MinThicknessDefault = MinThicknessDefault;
  im.MaxThicknessDefault = MaxThicknessDefault;
  im.InvertThicknesses = InvertThicknesses;
  im.SectionLines = SectionLines;
  im.ReservedPoints = ReservedPoints;
  im.LinearAxisDivideStep = LinearAxisDivideStep;
  im.DefaultFontName = DefaultFontName;
  im.LegendFontSize = LegendFontSize;
  im.DefaultFontSize = DefaultFontSize;
  im.ThicknessInitialValue = ThicknessInitialValue;
  for (int k = 0; k < ParamKindCount; ++k) {
    im.ParametersInitialValues[k] = ParametersInitialValues[k];
    im.DefaultFixed[k] = DefaultFixed[k];
    im.DefaultInvert[k] = DefaultInvert[k];
    im.ParametersDefaultMin[k] = ParametersDefaultMin[k];
    im.ParametersDefaultMax[k] = ParametersDefaultMax[k];
  }
  linedata drawing;
  CurrentPolygonEditor().SaveDrawing(drawing);
  im.EditorView = drawing.EditorView;
  im.EditorRelief = std::move(drawing.Relief);
  im.EditorPolygons = std::move(drawing.Polygons);
  im.EditorNodes = std::move(drawing.Nodes);
  im.EditorPolylines = std::move(drawing.Polylines);
  im.UtmZone = UtmZone;
  im.UtmKilometres = UtmKilometres;
  im.InformationCells = InformationCells;
  im.BoreholeFileName = BoreholeFileName;
  im.SectionBackgroundName = SectionBackgroundName;
  im.FemNormFactors = FemNormFactors;
  im.FemCorrections = FemCorrections;
  im.FilterLength = FilterLength;
  im.AresResistivities = AresFilter.Resistivities;
  im.AresResponses = AresFilter.Responses;
  im.FemNormalizationMode = FemNormalizationMode;
  im.ResponsePartMode = ResponsePartMode;
  return im;
}

namespace {
bool gSaving = false;

}  // namespace

bool ProjectSaveUnderWay() { return gSaving; }

bool SaveProjectFile(const std::string& FileName, bool KeepObserved, po& P, std::string* Message) {
  // The window may run messages while a save reports progress: a second save
  // started from them (an autosave) would write the same project twice over.
  if (gSaving) {
    if (Message) *Message = "Cannot write " + FileName + ": another save is under way";
    return false;
  }
  struct Flag {
    Flag() { gSaving = true; }
    ~Flag() { gSaving = false; }
  } flag;
  StoreCurrentLine(P);
  // The settings are taken as values; the stations are encoded where they
  // are, and the file is written while it is made.
  const ProjectImage settings = CaptureProjectImage(P, false);
  AtomicFileWriter out;
  if (!out.Open(FileName, Message)) return false;
  ProgressObserver& progress = CurrentProgress();
  const std::string shown = "Saving " + FileNameOnly(FileName) + ": ";
  StopRequested = false;
  bool stopped = false;
  const ProjectBytesPiece piece = [&](std::string_view bytes, size_t done, size_t all) {
    if (!out.Write(bytes)) return false;
    progress.Progress(5, shown + std::to_string(all ? 100 * done / all : 100) + " %");
    stopped = progress.StopPolled();
    return !stopped;
  };
  const bool encoded = StreamProjectImage(settings, P.Profile, KeepObserved, FileName, piece);
  progress.Progress(5, "");
  if (stopped) {
    StopRequested = false;
    out.Abandon();
    if (Message) *Message = SavingStoppedText(FileName);
    return false;
  }
  // After a failed write (encoded false) Commit reports the reason and
  // removes the temporary.
  return out.Commit(Message) && encoded;
}

bool SaveProject(const std::string& FileName, po& P, bool KeepObserved, std::string* Message) {
  StoreCurrentLine(P);
  return SaveProjectFile(FileName, KeepObserved, P, Message);
}
