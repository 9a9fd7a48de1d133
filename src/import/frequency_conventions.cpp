#include "import/frequency_conventions.h"

#include <cmath>
#include <numbers>

#include "core/ares_filter.h"
#include "core/globals.h"
#include "core/missing_value.h"
#include "core/number_text.h"
#include "core/project_state.h"
#include "core/station_ops.h"
#include "import/reader_kit.h"

namespace {

constexpr double kMu0 = 1.2566370614359173e-6;

Tgemfrm& Instance() {
  static Tgemfrm settings;
  return settings;
}

GemSettingsAsker gDefaultAsker;
GemSettingsAsker* gAsker = nullptr;

}  // namespace

Tgemfrm& GemSettings() { return Instance(); }
void ResetGemSettings() { Instance() = Tgemfrm{}; }

bool GemSettingsAsker::Ask(Tgemfrm&) { return true; }
GemSettingsAsker& CurrentGemSettingsAsker() { return gAsker ? *gAsker : gDefaultAsker; }
void InstallGemSettingsAsker(GemSettingsAsker* Asker) { gAsker = Asker; }

double GemNumber(const std::string& Text) { return StrToFloatOrMissing(Text, true, 0, 0); }

void ApplyCoilConfiguration(StationData& St, int Configuration, double Spacing) {
  multireceiver& su = St.Setup;
  if (su.Receivers.empty()) su.Receivers.resize(1);
  ABCDMNOPrecords& rx = su.Receivers[0];
  if (Configuration == 1) {
    su.TxType = TxHMD;
    su.TxGeometry = {{0, 0}, {0, 1}};
    rx.RxType = RxHxy;
    rx.RxGeometry = {{Spacing, 0}, {0, 1}};
  } else {
    su.TxType = TxVMD;
    su.TxGeometry = {{0, 0}, {0, 0}};
    rx.RxType = RxHz;
    rx.RxGeometry = {{Spacing, 0}};
  }
  su.TxTypeSaved = su.TxType;
}

double QuadratureFromConductivity(double SigmaMsPerM, double Frequency, double Spacing) {
  return std::fabs(Spacing * Spacing * (SigmaMsPerM / 4000.0) * Frequency * 2.0 * std::numbers::pi * kMu0);
}

double ConductivityFromQuadrature(double Q, double Frequency, double Spacing) {
  return 4000.0 * Q / (Spacing * Spacing * Frequency * 2.0 * std::numbers::pi * kMu0);
}

double PrincipalPhaseDegrees(double I, double Q) { return std::atan2(Q / I, 1.0) * 180.0 / std::numbers::pi; }
double FullPhaseDegrees(double I, double Q) { return PhaseAngle(Q, I) * 180.0 / std::numbers::pi; }

arofdoubleM LineToNumbers(std::string_view Line) {
  arofdoubleM out;
  LineNumbersInto(Line, out);
  return out;
}

double LastNumberOfLine(std::string_view Line) {
  // Letters and colons around a number separate it, so "separation:50.0" reads 50.
  std::string text(Line);
  for (char& c : text) {
    const bool part = (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E';
    if (!part) c = ' ';
  }
  const arofdoubleM values = StrToFloatArray(text, 0);
  return values.empty() ? MissingValue : values.back();
}

void FinishFrequencyRead(po& P, const FrequencyFinish& What) {
  ProfileData& prof = P.Profile;
  prof.HasCurrents = false;
  for (double& k : prof.Currents) k = 0.0;
  if (What.EmptyNormFactors && !FemNormFactors.empty()) FemNormFactors[0].clear();
  if (What.EmptyCorrections)
    for (arofcomplexM& c : FemCorrections) c.clear();
  AresFilter.Responses.clear();
  AresFilter.Tables.clear();
  AresFilter.Scales.clear();
  if (FilterLength == 120) FilterLength = 180;
  TimeDomain = false;
}

bool EndFrequencyRead(ReadSession& S, po& P, const arofdoubleM& Frequencies, const std::string& FileName,
                      const std::string& What, const FrequencyFinish& Finish, std::string& Message) {
  ProfileData& prof = P.Profile;
  prof.Times.clear();
  for (double f : Frequencies) prof.Times.push_back(1.0 / f);
  prof.Currents.assign(Frequencies.size(), 0.0);
  if (!FinishRead(S, FileName, What, Message)) return false;
  FinishFrequencyRead(P, Finish);
  return true;
}

void SizeFrequencyStation(StationData& St, size_t Receivers, size_t Channels) {
  St.PseudoDepth.assign(Channels, 0.0);
  // Row by row, without a temporary row to copy from: a reader sizes a
  // station per row of its file, and the heap stays tidier this way.
  const auto size = [&](ararofdoubleM& rows, double value) {
    rows.resize(Receivers);
    for (arofdoubleM& r : rows) r.assign(Channels, value);
  };
  for (int c = 0; c < 2; ++c) {
    size(St.Data[c], MissingValue);
    size(St.Weights[c], 1.0);
    size(St.Calc[c], MissingValue);
  }
}
