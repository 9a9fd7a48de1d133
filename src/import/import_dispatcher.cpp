#include "import/import_dispatcher.h"

#include <cmath>
#include <exception>
#include <filesystem>
#include <new>
#include <numbers>
#include <optional>

#include "core/borehole_records.h"
#include "core/field_data_file.h"
#include "core/globals.h"
#include "core/heap_pages.h"
#include "core/layer_primitives.h"
#include "core/missing_value.h"
#include "core/model_limits.h"
#include "core/open_progress.h"
#include "core/project_state.h"
#include "core/r2_conversion.h"
#include "core/services.h"
#include "core/settings.h"
#include "core/station_ops.h"
#include "core/undo.h"
#include "import/import_formats.h"
#include "import/import_hooks.h"
#include "import/install_imported_data.h"
#include "import/reader_conventions.h"

namespace {

constexpr double kMu0 = 1.2566370614359173e-6;

// The project-wide values a reader may change (the data installation of a
// model-data file among them); put back when its read fails.
struct ReaderSwitches {
  bool timeDomain = TimeDomain;
  bool negatePhase = NegatePhase;
  bool replaceProject = ReplaceProject;
  int filterLength = FilterLength;
  int femNormalizationMode = FemNormalizationMode;
  int responsePartMode = ResponsePartMode;
  ararofdoubleM femNormFactors = FemNormFactors;
  ararofcomplexM femCorrections = FemCorrections;
  timerecord waveform = ImportWaveform;
  arofstrM selectedFiles = SelectedFiles;
  arcar boreholes = Boreholes;
  std::string boreholeFileName = BoreholeFileName;
  double referenceElevation = ReferenceElevation;
  bool dataMadePositive = DataMadePositive;
  int labelFirstChar = LabelFirstChar;
  int labelTrimChars = LabelTrimChars;

  void Restore() const {
    TimeDomain = timeDomain;
    NegatePhase = negatePhase;
    ReplaceProject = replaceProject;
    FilterLength = filterLength;
    FemNormalizationMode = femNormalizationMode;
    ResponsePartMode = responsePartMode;
    FemNormFactors = femNormFactors;
    FemCorrections = femCorrections;
    ImportWaveform = waveform;
    SelectedFiles = selectedFiles;
    Boreholes = boreholes;
    BoreholeFileName = boreholeFileName;
    ReferenceElevation = referenceElevation;
    DataMadePositive = dataMadePositive;
    LabelFirstChar = labelFirstChar;
    LabelTrimChars = labelTrimChars;
  }
};

// What the user is shown for a refused file: the reader's own text when it
// wrote one, else "Error in data file" with the file's name and the reader's
// detail.
std::string RefusalText(const std::string& fileName, const std::string& message) {
  const std::string head = DataFileErrorText("");
  if (message.compare(0, head.size(), head) == 0) return message;
  return DataFileErrorText(fileName, message);
}

double Distance(const arofcomplexM& a, const arofcomplexM& b) {
  if (a.empty() || b.empty()) return 0.0;
  return std::hypot(a[0].Re - b[0].Re, a[0].Im - b[0].Im);
}

// Distance of the first station's first receiver from its transmitter.
double FirstOffset(const ProfileData& prof) {
  const StationData& s = prof.Stations[0];
  if (s.Setup.Receivers.empty()) return 0.0;
  return Distance(s.Setup.Receivers[0].RxGeometry, s.Setup.TxGeometry);
}

int LayerCountFor(const ProfileData& prof) {
  return StartModelLayerCount(std::max(3, std::min(10, static_cast<int>(prof.Times.size()))));
}

void FrequencyDomainStart(const ProfileData& prof) {
  double tMin = 1e6, tMax = -1e6, S = 0.0, W = 0.0;
  for (const StationData& s : prof.Stations) {
    if (s.Setup.Mode != 99) continue;
    const ararofdoubleM& rows = s.Data[0];
    for (size_t j = 0; j < rows.size() && j < s.Setup.Receivers.size(); ++j) {
      const double r = Distance(s.Setup.Receivers[j].RxGeometry, s.Setup.TxGeometry);
      for (size_t k = 0; k < rows[j].size() && k < prof.Times.size(); ++k) {
        const double v = rows[j][k];
        if (v == MissingValue || !(v > 0)) continue;
        const double T = prof.Times[k];
        const double t = std::fabs(v) * 4.0 * T / 2.0 / std::numbers::pi / kMu0;
        const double rho = r * r / t;
        const double w = std::sqrt(T);
        S += std::log(rho) * w;
        W += w;
        tMin = std::min(tMin, T);
        tMax = std::max(tMax, T);
      }
    }
  }
  const int n = LayerCountFor(prof);
  ForwardModelDefaultDivideType = 1;
  ForwardModelDefaultLayerNumb = n;
  ForwardModelDefaultThicknessKoeff = 1.0;
  ImportHooks& hooks = CurrentImportHooks();
  if (W > 0) {
    const double rho0 = std::exp(S / W);
    ParametersInitialValues[0] = rho0;
    const double dmin = std::sqrt(2.0 * tMin * rho0 / kMu0 / 2.0 / std::numbers::pi) / 4.0;
    const double dmax = std::sqrt(2.0 * tMax * rho0 / kMu0 / 2.0 / std::numbers::pi) / 4.0;
    const double r0 = 2.0 * FirstOffset(prof);
    ThicknessInitialValue = std::min(10.0, std::max(dmin, 0.1));
    ThicknessInitialValue = std::min(ThicknessInitialValue, r0 / (2.0 * n));
    hooks.FitLayerGrid(ThicknessInitialValue, ForwardModelDefaultThicknessKoeff, std::min(r0, dmax));
  } else {
    const double r0 = FirstOffset(prof);
    ThicknessInitialValue = std::min(1.0, r0 / (2.0 * n));
    hooks.FitLayerGrid(ThicknessInitialValue, ForwardModelDefaultThicknessKoeff, r0);
  }
}

void TimeDomainStart(const ProfileData& prof) {
  double tMin = 1e6, tMax = -1e6, S = 0.0, W = 0.0;
  for (const StationData& s : prof.Stations) {
    const ararofdoubleM& rows = s.Data[0];
    for (size_t j = 0; j < rows.size(); ++j) {
      const bool hxy = j < s.Setup.Receivers.size() && s.Setup.Receivers[j].RxType == RxHxy;
      for (size_t k = 0; k < rows[j].size() && k < prof.Times.size(); ++k) {
        const double v = rows[j][k];
        if (v == MissingValue || !(v > 0.001)) continue;
        const double T = prof.Times[k];
        const double w = std::sqrt(T) * (hxy ? 0.1 : 1.0);
        S += std::log(v) * w;
        W += w;
        tMin = std::min(tMin, T);
        tMax = std::max(tMax, T);
      }
    }
  }
  if (!(W > 0)) return;
  const double rho0 = std::exp(S / W);
  ParametersInitialValues[0] = rho0;
  ParametersInitialValues[2] = std::exp((std::log(tMin) + std::log(tMax)) / 2.0);
  const double dmin = std::sqrt(2.0 * tMin * rho0 / kMu0) / 3.0;
  double dmax = std::sqrt(2.0 * tMax * rho0 / kMu0) / 1.5;
  const StationData& first = prof.Stations[0];
  if (first.Setup.TxType == TxLoop && !first.Setup.Receivers.empty())
    dmax = std::min(4.0 * std::sqrt(first.Setup.Receivers[0].TxSize), dmax);
  ForwardModelDefaultDivideType = 1;
  ForwardModelDefaultLayerNumb = LayerCountFor(prof);
  ForwardModelDefaultThicknessKoeff = 1.1;
  InversionStyle = 1;
  ThicknessInitialValue = std::max(2.0, std::min(10.0, dmin));
  CurrentImportHooks().FitLayerGrid(ThicknessInitialValue, ForwardModelDefaultThicknessKoeff, dmax);
}

// Room in the model arrays for the start model's layers (one more for a
// known top layer). The start model first cuts a station to one layer and
// then grows it to the default count; with the room made here that costs one
// allocation per array instead of two, and leaves no small holes behind.
// Only capacity: sizes and values stay as they are.
void ReserveLayers(StationData& s, int layers) {
  if (layers <= 0) return;
  const size_t n = static_cast<size_t>(layers) + (s.TopLayer.size() >= 2 ? 1 : 0);
  for (int k = 0; k < ParamKindCount; ++k) {
    s.Params[k].reserve(n);
    s.ParamLimits[k].reserve(n);
    s.ParamFixed[k].reserve(n);
    s.ParamRange[k].reserve(n);
  }
  for (auto* v : {&s.Thickness, &s.Depth}) v->reserve(n);
  for (auto* v : {&s.ThicknessLimits, &s.DepthLimits, &s.ThicknessRange, &s.DepthRange}) v->reserve(n);
  for (auto* v : {&s.ThicknessFixed, &s.DepthFixed}) v->reserve(n);
}

// The project a read works on, the open one left as it is. The undo store is
// started afresh after every import and so is not copied. The field-data and
// project readers never change the open stations in place (they read into
// new arrays and put those in), so for them the copy holds the same station
// arrays rather than a copy of a survey of many thousand stations that a
// replacing read would throw away; the other readers get their own copy.
po WorkingCopy(po& P, bool shareStations) {
  struct SetAside {
    po& p;
    bool stations;
    undo kept;
    StationArray all, working;
    SetAside(po& x, bool s) : p(x), stations(s), kept(std::move(x.Undo)) {
      if (!stations) return;
      all.ShareWith(p.Profile.AllStations);
      working.ShareWith(p.Profile.Stations);
      p.Profile.AllStations = arStationData{};
      p.Profile.Stations = arStationData{};
    }
    ~SetAside() {
      p.Undo = std::move(kept);
      if (!stations) return;
      p.Profile.AllStations.ShareWith(all);
      p.Profile.Stations.ShareWith(working);
    }
  } aside(P, shareStations);
  po next = P;
  if (shareStations) {
    next.Profile.AllStations.ShareWith(aside.all);
    next.Profile.Stations.ShareWith(aside.working);
  }
  return next;
}

// Lets the old project go. With a set-up under way its stations go one by
// one with its progress (a survey of many thousand takes a while to free),
// so that the window keeps running its messages meanwhile; its working
// copies, when it had its own, are kept for the new line's to be copied
// over.
void ReleaseProject(po& old, OpenSetUp* setUp) {
  if (setUp) {
    if (!old.Profile.Stations.SharesWith(old.Profile.AllStations))
      KeepSpareStations(std::move(old.Profile.Stations.vec()));
    for (StationArray* set : {&old.Profile.Stations, &old.Profile.AllStations}) {
      arStationData& v = set->vec();
      const size_t n = v.size();
      while (!v.empty()) {
        v.pop_back();
        if (v.size() % 256 == 0) setUp->Step(n - v.size(), n);
      }
    }
  }
  old = po{};
}

}  // namespace

void DeriveStartSettings(const po& P) {
  const ProfileData& prof = P.Profile;
  if (prof.Stations.empty()) return;
  const StationData& first = prof.Stations[0];
  if (!TimeDomain) {
    const bool dipoleRx = !first.Setup.Receivers.empty() && (first.Setup.Receivers[0].RxType == RxHz ||
                                                             first.Setup.Receivers[0].RxType == RxHxy);
    const bool dipoleTx = first.Setup.TxType == TxVMD || first.Setup.TxType == TxHMD;
    if (dipoleRx && dipoleTx) FrequencyDomainStart(prof);
    return;
  }
  TimeDomainStart(prof);
}

bool ImportDataFile(int FormatCode, const std::string& FileName, const arofstrM& Files) {
  ImportRequest req;
  req.FormatCode = FormatCode;
  req.FileName = FileName;
  req.Files = Files.empty() ? arofstrM{FileName} : Files;
  req.TempFolder = UserTempFolder();  // readers write their work files there
  return ImportDataFile(req, Project);
}

namespace {
int gOpening = 0;
}  // namespace

bool ProjectOpenUnderWay() { return gOpening > 0; }

bool ImportDataFile(const ImportRequest& Request, po& P) {
  struct Opening {
    Opening() { ++gOpening; }
    ~Opening() { --gOpening; }
  } opening;
  ImportHooks& hooks = CurrentImportHooks();
  Prompt& prompt = Request.Prompter();
  const int code = Request.FormatCode;
  const ImportFormat* format = FindImportFormat(code);
  const ImportReader reader = FindImportReader(code);
  if (!format || !reader) return false;  // a code that reads nothing

  const ReaderSwitches saved;
  ImportRequest req = Request;
  if (req.Files.empty()) req.Files = {req.FileName};

  // Everything happens on a copy; the open project changes only at the end.
  po next = WorkingCopy(P, format->Has(SharesStations));
  // The undo store's copy of the working set is not needed while the file
  // is read: the read takes up its memory, and an open that fails or is
  // stopped makes it again.
  UndoSetShownAside(P);
  struct ShownBack {
    po& p;
    bool due = true;
    ~ShownBack() {
      if (due) UndoBringShownBack(p);
    }
  } shownBack{P};
  next.Profile.HasCurrents = false;
  TimeDomain = true;
  NegatePhase = false;

  const bool projectFile = format->Has(ProjectFile);
  const bool hasStations = !next.Profile.Stations.empty();
  // Nothing to add to without stations.
  req.Replace = !format->Has(AsksToAdd) || !hasStations || !prompt.AskYesNo("Add data in existing project", true);
  ReplaceProject = req.Replace;  // readers that may add set it again from the same flag
  // Readers that replace the stations start without survey lines; readers
  // that keep them decide themselves.
  if (!projectFile && !format->Has(KeepsLines) && req.Replace) next.Profile.Lines.clear();
  const bool r2 = format->Has(ReadsR2Conversion);
  if (r2) {
    const std::string tdf = (std::filesystem::path(req.TempFolder) / "tmp.tdf").string();
    if (!hooks.ConvertR2ToTdf(req.FileName, tdf)) {
      hooks.ClearForwardModelCache();
      saved.Restore();
      prompt.ShowMessage(DataFileErrorText(Request.FileName));
      return false;
    }
    req.FileName = tdf;
    req.Files = {tdf};
  }

  bool ok = false;
  std::string message;
  try {
    if (format->Has(ClearsCacheFirst)) hooks.ClearForwardModelCache();
    ok = reader(req, next, message);
  } catch (const std::exception&) {
    ok = false;  // a reader that runs out of memory or meets a broken file fails like any other
  }
  if (!format->Has(ClearsCacheFirst)) hooks.ClearForwardModelCache();
  if (!ok) {
    saved.Restore();
    if (IsOpeningStoppedText(message)) {
      prompt.ShowMessage(OpeningStoppedText(Request.FileName));
      return false;
    }
    // The user cancelled the reader's own question: nothing to report.
    if (message == ReaderCancelledText) return false;
    // The lines of the converted work file mean nothing to the user: name the
    // .r2 file. A file of another instrument is named as such, with the type
    // to choose.
    prompt.ShowMessage((r2 ? DataFileErrorText(Request.FileName) : RefusalText(Request.FileName, message)) +
                       FileTypeAdvice(Request.FileName, code));
    return false;
  }

  ProfileData& prof = next.Profile;
  if (!projectFile) {
    if (FilterLength == 120) FilterLength = 180;
    hooks.ResetProjectUi();
    hooks.ClearViewSettings();
    if (ReplaceProject) prof.FileName = req.FileName;
    hooks.ClearHankelBasisCache();
    InstallImportedData(next);
    if (ReplaceProject) DeriveStartSettings(next);
  } else {
    const size_t n = prof.Stations.size();
    if (format->Has(AddsModels) && n > 0) hooks.StationForwardResponse(prof.Stations[0], next);
  }
  SetQuantityCaptions(next);

  // From here on the new project takes the old one's place. Data that
  // replace the project show the set-up's progress and let the window run
  // its messages; the old project's chart windows are closed first, so that
  // none paints the new project half made. Data added to the project keep
  // their views and are set up without messages, as before.
  const bool replacing = ReplaceProject;
  ViewServices& views = CurrentViews();
  std::optional<OpenSetUp> setUp;
  if (replacing) setUp.emplace(OpeningText(Request.FileName));
  const auto stage = [&](const char* what) {
    if (setUp) setUp->Stage(what);
  };
  // The old project (its stations, working copies and undo store) is let go
  // before anything of the new one is made: start models, working copies and
  // the undo store then take up its memory instead of memory fresh from the
  // system, which costs a page fault per page and would hold both projects
  // at once.
  // The master set's arrays are made while a failure still leaves the old
  // project open: handing the stations over to them then allocates nothing.
  StationArray master, working;
  shownBack.due = false;
  P = std::move(next);
  bool stopped = false, chartsLeftOut = false, undoLeftOut = false;
  size_t halfSpaces = 0;
  try {
    if (replacing) views.ClearWindowLayout(P);
    stage("closing the previous project");
    ReleaseProject(next, setUp ? &*setUp : nullptr);
    if (!projectFile) {
      stage("start models");
      const size_t n = P.Profile.Stations.size();
      for (size_t i = 0; i < n; ++i) {
        StationData& s = P.Profile.Stations[i];
        const bool start = replacing || s.Params[0].empty();
        // The old project is gone by now: a start model that finds no memory
        // must not take the data read with it. The old project's spare
        // working copies are let go and the station's model is made once
        // more, from its data, whatever the failed try left of it. Failing
        // again, the station is left a half-space (or, with not even the
        // room for that, no layers, as data added to a project have before
        // their start models), which the user is told of.
        for (bool retried = false;; retried = true) {
          try {
            if (start) {
              ReserveLayers(s, ForwardModelDefaultLayerNumb);
              hooks.AutoStartModel(s);
              OfferHeapForHugePages();
            }
            if (replacing && i < 3) hooks.StationForwardResponse(s, P);
            break;
          } catch (const std::bad_alloc&) {
            DropSpareStations();
            if (!retried) continue;
            s.ResponseValid = false;
            try {
              SetLayerCount(s, 1);
            } catch (const std::bad_alloc&) {
              SetLayerCount(s, 0);  // shrinks only: allocates nothing
            }
            ++halfSpaces;
            break;
          }
        }
        // The text changes once per percent; writing it for every station of
        // a large survey would cost more than the start models. It is left
        // out where there is no memory for it.
        try {
          if (setUp)
            setUp->Step(i + 1, n);
          else if (i + 1 == n || ProcessedText(i + 1, n) != ProcessedText(i + 2, n))
            CurrentMainWindow().SetStatusText(5, ProcessedText(i + 1, n));
        } catch (const std::bad_alloc&) {
        }
      }
      if (!setUp) CurrentMainWindow().SetStatusText(5, "");
    }
    stage("working copies");
    MasterFromWorkingSet(P, std::move(master), std::move(working));
    // The master set is whole from here on. The current line's working
    // copies are built aside and put in whole: a failure leaves them out,
    // and they are built once more after the spare copies are let go. Failing
    // again, the project stays open without them and its charts (Window >
    // Default or a choice of line builds them).
    for (bool retried = false;; retried = true) {
      try {
        ShowLines(false, P);
        break;
      } catch (const std::bad_alloc&) {
        DropSpareStations();
        if (!retried) continue;
        chartsLeftOut = true;
        break;
      }
    }
    DropSpareStations();
    // The signal axis is signed-log for transients (they may change sign) and
    // linear for phases.
    DataKindScale[1] = TimeDomain ? 2 : 1;

    stopped = setUp && setUp->Stopped();
    // The project is whole from here on: chart windows or an undo store that
    // need more memory than is free are left out, and the data stay open.
    const auto withoutCharts = [&](auto build) {
      try {
        build();
      } catch (const std::bad_alloc&) {
        // The layout has freed what it had built.
        chartsLeftOut = true;
      }
    };
    {
      // The views record the stations they show as the undo store's starting
      // state while they are built; the store is started afresh below, so a
      // copy of every station made now would only be thrown away.
      struct HoldUndo {
        undo& u;
        explicit HoldUndo(undo& x) : u(x) { ++u.Held; }
        ~HoldUndo() { --u.Held; }
      } hold(P.Undo);
      if (chartsLeftOut) {
        // No working copies: nothing to draw.
      } else if (replacing && !stopped) {
        // The layout reads Stop between its parts; stopped, it has freed
        // what it had built.
        stage("charts");
        withoutCharts([&] { views.BuildWindowLayout(P, ProgramStyle); });
        stopped = setUp->Stopped();
      } else if (!replacing) {
        const bool two = P.Profile.Stations.size() == 2;
        SelectLine(P.Profile.CurrentLine, !two, P);
        if (two) withoutCharts([&] { views.BuildWindowLayout(P, ProgramStyle); });
      }
      if (stopped || chartsLeftOut) {
        // Stopped after the read, or its chart windows out of memory: the
        // project is whole, only its chart windows are left out (Window >
        // Default makes them).
        P.CurrentStation = P.ActiveModelChart = P.ActiveCurvePlot = -1;
        P.ModelChartCount = P.CurvePlotCount = 0;
      }
    }
    ReplaceProject = true;
    SelectedFiles = saved.selectedFiles;
    stage("undo store");
    UndoInit(P.Undo);
    try {
      UndoPush(P);
    } catch (const std::bad_alloc&) {
      // A store half filled would undo to a mixed state: it starts empty,
      // and the first change records its state then.
      UndoInit(P.Undo);
      undoLeftOut = true;
    }
  } catch (...) {
    // Out of memory half way: the old project is gone, and a half made one
    // must not stay either. The window says why.
    views.ClearWindowLayout(P);
    DropSpareStations();
    P = po{};
    ReplaceProject = true;
    throw;
  }
  if (chartsLeftOut) {
    if (setUp) setUp->Finish(OpenedWithoutChartsForMemoryText(Request.FileName));
    prompt.ShowMessage(OpenedWithoutChartsForMemoryText(Request.FileName));
  } else if (stopped) {
    setUp->Finish(OpenedWithoutChartsText(Request.FileName));
  }
  if (undoLeftOut) prompt.ShowMessage(OpenedWithoutUndoForMemoryText(Request.FileName));
  if (halfSpaces > 0) prompt.ShowMessage(HalfSpaceStartModelsForMemoryText(Request.FileName, halfSpaces));
  return true;
}
