/*
 * Computes a station's calculated curves from its layered model. StationForwardResponse enters
 * Compute, which builds the channel mask, calls the modeller for the complex responses R and sends
 * R through TimeDomainCurves, or through NormaliseFrequencyResponse and ModulusAndPhase. Time
 * curves land in Calc[1], modulus and phase in Calc[0] and Calc[1]. The free-space modes use
 * FemCorrections, a project-wide table; while its first row is empty, Compute first runs the
 * modeller on an air-filled model and then calls itself once more. RawOnly stops before the
 * apparent resistivities, the misfit and ResponseValid.
 */
#include "forward/station_response.h"

#include <cmath>
#include <numbers>
#include <utility>

#include "core/complex_math.h"
#include "core/globals.h"
#include "core/services.h"
#include "core/station_misfit.h"
#include "core/station_ops.h"
#include "forward/app_res.h"
#include "forward/forward_engine.h"
#include "forward/mt_model.h"
#include "forward/ves_model.h"

// Defined beside the forward engine; null until it is linked in.
extern StationModeller DefaultStationModeller;

namespace {

constexpr double kDegrees = 180.0 / std::numbers::pi;
constexpr double kAirResistivity = 1e12;

StationModeller installedModeller = nullptr;

StationModeller Modeller() { return installedModeller ? installedModeller : DefaultStationModeller; }

bool IsFreeSpaceMode(int mode) { return mode == 5 || mode == 7 || mode == 98 || mode == 99; }

int Sign(double x) { return x > 0 ? 1 : (x < 0 ? -1 : 0); }

// Only the real part is tested, so a missing value has to carry the marker there, and code that
// overwrites Re must check for missing first.
bool Missing(const Complex& z) { return z.Re == MissingValue; }

const Complex kMissingComplex{MissingValue, MissingValue};

Complex At(const ararofcomplexM& R, size_t k, size_t j) {
  return k < R.size() && j < R[k].size() ? R[k][j] : kMissingComplex;
}

// a / b; a zero divisor (a zero primary field or free-space response) gives a missing value.
double Quotient(double a, double b) { return b == 0.0 ? MissingValue : a / b; }
Complex Quotient(Complex a, Complex b) {
  return (b.Re == 0.0 && b.Im == 0.0) ? kMissingComplex : ComplexDiv(a, b);
}
Complex OneMinusQuotient(Complex a, Complex b) {
  const Complex q = Quotient(a, b);
  return Missing(q) ? q : RealMinusComplex(1.0, q);
}

bool HasValue(const ararofdoubleM& m) {
  for (const arofdoubleM& row : m)
    for (double v : row)
      if (v != MissingValue) return true;
  return false;
}

// Only grows the table: new channels start as missing, and existing values stay until the caller
// overwrites them, so a row longer than the request keeps its tail.
arofdoubleM& EnsureRow(ararofdoubleM& m, size_t row, size_t length) {
  if (m.size() <= row) m.resize(row + 1);
  if (m[row].size() < length) m[row].resize(length, MissingValue);
  return m[row];
}

// Time domain: the receivers' signals combined by the data mode into Calc[1].
void TimeDomainCurves(StationData& s, const ararofcomplexM& R) {
  multireceiver& setup = s.Setup;
  const int mode = setup.Mode;
  const size_t nr = R.size();
  auto S = [&](size_t k, size_t j) { return At(R, k, j).Re; };
  auto P = [&](size_t k) { return k < setup.Receivers.size() ? setup.Receivers[k].PrimaryField : 0.0; };
  const size_t n0 = s.Data[1].empty() ? 0 : s.Data[1][0].size();
  ararofdoubleM& calc = s.Calc[1];
  switch (mode) {
    case 0:
      calc.resize(nr);
      for (size_t k = 0; k < nr; ++k) {
        calc[k].resize(R[k].size());
        for (size_t j = 0; j < R[k].size(); ++j) calc[k][j] = S(k, j);
      }
      break;
    case 1: {
      arofdoubleM& row = EnsureRow(calc, 0, n0);
      for (size_t j = 0; j < n0; ++j) {
        double sum = 0.0;
        for (size_t k = 0; k < nr; ++k) sum += S(k, j) * S(k, j);
        row[j] = std::sqrt(sum);
      }
      double p2 = 0.0;
      for (size_t k = 0; k < nr; ++k) p2 += P(k) * P(k);
      setup.PrimaryCombined = std::sqrt(p2);
      break;
    }
    case 2: {
      // Returning instead of breaking skips the 1e6 scaling at the end, so curves left untouched
      // are not scaled a second time.
      if (nr < 2) return;
      arofdoubleM& row = EnsureRow(calc, 0, n0);
      for (size_t j = 0; j < n0; ++j) row[j] = S(0, j) / (S(1, j) + 1e-15);
      setup.PrimaryCombined = Quotient(P(0), P(1));
      break;
    }
    case 3: {
      if (nr < 2) return;
      arofdoubleM& r0 = EnsureRow(calc, 0, n0);
      arofdoubleM& r1 = EnsureRow(calc, 1, n0);
      for (size_t j = 0; j < n0; ++j) {
        r0[j] = Quotient(S(0, j) - S(1, j), S(0, j) + S(1, j));
        r1[j] = S(0, j) + S(1, j);
      }
      break;
    }
    case 4:
    case 6: {
      if (mode == 6 && nr < 3) return;
      // Mode 4 divides a receiver by its own primary field, mode 6 divides every receiver by the
      // length of the primary vector: fields 2, 3 and 6 give 7. A zero divisor makes the channel
      // missing.
      const double norm6 = std::sqrt(P(0) * P(0) + P(1) * P(1) + P(2) * P(2));
      for (size_t k = 0; k < nr && k < s.Data[1].size(); ++k) {
        const size_t n = s.Data[1][k].size();
        arofdoubleM& row = EnsureRow(calc, k, n);
        for (size_t j = 0; j < n; ++j) row[j] = Quotient(S(k, j), mode == 4 ? P(k) : norm6);
      }
      break;
    }
    case 65: {
      if (nr < 6) return;
      const double A = P(0) + P(1) + P(2) + P(3) + P(4) + P(5);
      for (size_t j = 0; j < n0; ++j) {
        double v[6];
        for (size_t i = 0; i < 6; ++i) v[i] = S(i, j);
        // Sums and differences of receiver groups, all over the total primary field A. With
        // signals 1 to 6 and A = 10 the six rows become 2.1, -0.9, 1, -0.4, 1.4 and -0.4 before
        // the scaling by 1e6.
        const double rows[6] = {v[0] + v[1] + v[2] + v[3] + v[4] + v[5],
                                v[0] + v[1] + v[2] - (v[3] + v[4] + v[5]),
                                v[0] + v[1] + v[2] + v[3],
                                v[0] + v[1] - (v[2] + v[3]),
                                v[1] + v[2] + v[3] + v[4],
                                v[1] + v[2] - (v[3] + v[4])};
        for (size_t r = 0; r < 6; ++r) EnsureRow(calc, r, n0)[j] = Quotient(rows[r], A);
      }
      break;
    }
    default:
      // No combination is defined for this mode: the curves stay as they were
      // (scaling them again would compound).
      return;
  }
  for (arofdoubleM& row : calc)
    for (double& v : row)
      if (v != MissingValue) v *= 1e6;
}

double NormFactor(int which, size_t m) {
  const arofdoubleM& f =
      FemNormFactors.size() > static_cast<size_t>(which) ? FemNormFactors[which] : arofdoubleM{};
  return m < f.size() ? f[m] : 1.0;  // a missing factor leaves the response as it is
}

// Frequency domain, data modes 5, 7, 98 and 99: the free-space pass stores the
// response of the air-filled model in FemCorrections (returns true: the
// caller computes again); the normal pass normalises R.
bool NormaliseFrequencyResponse(StationData& s, ararofcomplexM& R, bool freeSpacePass, size_t M) {
  const int mode = s.Setup.Mode;
  ararofcomplexM& FC = FemCorrections;
  // At least eleven rows, so that rows 0 and 1 exist for modes 5 and 7. The table is shared by all
  // stations and is reused once row 0 is filled.
  if (FC.size() < 11) FC.resize(11);
  if (mode == 5) {
    if (freeSpacePass) {
      FC[0].assign(M, {});
      FC[1].assign(M, {});
      for (size_t m = 0; m < M; ++m) {
        Complex d{}, p{};
        if (FemNormalizationMode == 2) {
          d = RealTimesComplex(NormFactor(0, m), At(R, 0, m));
          p = RealTimesComplex(NormFactor(1, m), At(R, 1, m));
        } else if (FemNormalizationMode == 1) {
          p = At(R, 1, m);
        }
        if (FemNormalizationMode == 1 || FemNormalizationMode == 2) {
          FC[0][m] = RealTimesComplex(-2.0, d);
          FC[1][m] = RealTimesComplex(-2.0, p);
        }
      }
      return true;
    }
    if (R.empty()) return false;
    for (size_t m = 0; m < M && m < R[0].size(); ++m) {
      const Complex fc0 = m < FC[0].size() ? FC[0][m] : Complex{},
                    fc1 = m < FC[1].size() ? FC[1][m] : Complex{};
      if (FemNormalizationMode == 1) {
        const Complex p = RealTimesComplex(-2.0, At(R, 1, m));
        // Relative deviation from free space. A free-space response of -2 was stored as 4; a
        // response of -3 becomes 6, and (6 - 4) / 4 gives 0.5.
        R[0][m] = Quotient(ComplexSub(p, fc1), fc1);
      } else if (FemNormalizationMode == 2) {
        const Complex d = RealTimesComplex(-2.0 * NormFactor(0, m), At(R, 0, m));
        const Complex p = RealTimesComplex(-2.0 * NormFactor(1, m), At(R, 1, m));
        const Complex D = ComplexSub(fc0, fc1);
        R[0][m] = Quotient(ComplexSub(ComplexSub(d, p), D), D);
      }
      // Has to come before a part is cleared: setting Re to 0 would wipe out the marker and turn a
      // missing channel into a valid one.
      if (Missing(R[0][m])) continue;
      if (ResponsePartMode == 1) R[0][m].Im = 0.0;
      if (ResponsePartMode == 2) R[0][m].Re = 0.0;
    }
    return false;
  }
  if (mode == 7) {
    if (freeSpacePass) {
      FC[0].assign(M, {});
      FC[1].assign(M, {});
      for (size_t m = 0; m < M; ++m) FC[0][m] = At(R, 0, m);
      return true;
    }
    if (R.empty()) return false;
    for (size_t m = 0; m < R[0].size(); ++m)
      if (!Missing(R[0][m])) R[0][m] = OneMinusQuotient(R[0][m], m < FC[0].size() ? FC[0][m] : Complex{});
    return false;
  }
  // Modes 98 and 99: one stored free-space response per receiver; a station
  // with more receivers than the table has entries makes the table grow.
  if (FC.size() < R.size()) FC.resize(R.size());
  if (freeSpacePass) {
    for (size_t k = 0; k < R.size(); ++k) {
      FC[k].assign(M, {});
      for (size_t m = 0; m < M; ++m) {
        const Complex z = At(R, k, m);
        FC[k][m] = mode == 98 ? Complex{z.Re, 0.0} : z;
      }
    }
    return true;
  }
  for (size_t k = 0; k < R.size(); ++k) {
    const double c = mode == 99 ? DipolePrimaryField(s.Setup, static_cast<int>(k)) : 0.0;
    for (size_t m = 0; m < R[k].size(); ++m) {
      if (Missing(R[k][m])) continue;
      const Complex fc = m < FC[k].size() ? FC[k][m] : Complex{};
      if (mode == 99) {
        // The analytic dipole field takes precedence. The stored response steps in when that field
        // is about zero, as for an unprepared set-up, where DipolePrimaryField returns 0, or for
        // level coils more than about 20000 length units apart.
        R[k][m] = std::fabs(c) > 1e-14 ? OneMinusQuotient(R[k][m], {c, 0.0}) : OneMinusQuotient(R[k][m], fc);
      } else {
        R[k][m] = OneMinusQuotient(R[k][m], fc);
        // Leaves the imaginary part only. With R = 3 + 2i and a stored 4, 1 - R / 4 is 0.25 - 0.5i
        // and becomes -0.5i, which ModulusAndPhase turns into modulus 0.5 and phase 0.
        if (!Missing(R[k][m])) R[k][m].Re = 0.0;
      }
    }
  }
  return false;
}

// Frequency domain: modulus and phase (degrees) of every receiver.
void ModulusAndPhase(StationData& s, const ararofcomplexM& R) {
  const int mode = s.Setup.Mode;
  if (mode == 9) {
    // Ratio of the two receivers' moduli only; the phase curve is left alone.
    if (s.Calc[0].empty()) return;
    for (size_t m = 0; m < s.Calc[0][0].size(); ++m) {
      const Complex a = At(R, 0, m), b = At(R, 1, m);
      s.Calc[0][0][m] = (Missing(a) || Missing(b)) ? MissingValue : Quotient(ComplexAbs(a), ComplexAbs(b));
    }
    return;
  }
  for (size_t k = 0; k < s.Calc[0].size(); ++k) {
    const size_t n = s.Calc[0][k].size();
    // Holds the phases of the non-missing channels only, so the comparison below steps over gaps;
    // the second loop has to skip the same channels for next to stay in step.
    arofdoubleM ph;
    for (size_t j = 0; j < n; ++j) {
      const Complex z = At(R, k, j);
      if (Missing(z)) continue;
      if (z.Re == 0.0)
        ph.push_back(0.0);
      else if (NegatePhase)
        ph.push_back(std::atan(z.Im / z.Re) * kDegrees);
      else
        ph.push_back(PhaseAngle(-z.Im, -z.Re) * kDegrees);
    }
    if (!IsFreeSpaceMode(mode))
      for (size_t i = ph.size(); i-- > 1;) {
        // Runs from the last channel to the first, so each corrected phase is the reference for
        // the one before it. Phases 90, 85, -80 become 90, -95, -80 and then -90, -95, -80.
        if (ph[i - 1] - ph[i] > 140) ph[i - 1] -= 180;
        if (ph[i - 1] - ph[i] < -140) ph[i - 1] += 180;
      }
    if (InvertReIm && s.CalcReIm[0].empty()) {
      s.CalcReIm[0] = s.Calc[0];
      s.CalcReIm[1] = s.Calc[1];
    }
    arofdoubleM& phaseRow = EnsureRow(s.Calc[1], k, n);
    size_t next = 0;
    for (size_t j = 0; j < n; ++j) {
      const Complex z = At(R, k, j);
      if (Missing(z)) {
        s.Calc[0][k][j] = MissingValue;
        phaseRow[j] = MissingValue;
        continue;
      }
      s.Calc[0][k][j] = ComplexAbs(z);
      phaseRow[j] = ph[next++];
      if (InvertReIm) {
        EnsureRow(s.CalcReIm[0], k, n)[j] = z.Re;
        EnsureRow(s.CalcReIm[1], k, n)[j] = z.Im;
      }
    }
  }
}

// The first computation of a loop station may find the receivers wired the
// other way round: the observed signal then mostly has the opposite sign.
void CorrectCoilDirections(StationData& s, const ProfileData& prof) {
  ararofdoubleM& calc = s.Calc[1];
  for (size_t k = 0; k < calc.size(); ++k) {
    double sCalc = 0.0, sObs = 0.0;
    int n = 0;
    const size_t N = calc[k].size();
    for (size_t j = 0; j < N; ++j) {
      const double t = j < prof.Times.size() ? prof.Times[j] : 0.0;
      const double c = calc[k][j];
      const double o = k < s.Data[1].size() && j < s.Data[1][k].size() ? s.Data[1][k][j] : MissingValue;
      // Weighting by time gives later channels more say in the overall sign; n counts the channels
      // with equal signs minus those with opposite signs.
      if (c != MissingValue) sCalc += t * c;
      if (o != MissingValue) sObs += t * o;
      if (c != MissingValue && o != MissingValue) n += Sign(o) * Sign(c);
    }
    const int rxType = k < s.Setup.Receivers.size() ? s.Setup.Receivers[k].RxType : -1;
    if (!SignCorrection || s.Setup.TxType != TxLoop || (rxType != RxLoopHz && rxType != RxHz)) continue;
    // Flips when the weighted sums differ in sign and opposite channels outnumber equal ones, or
    // on a net disagreement above a fifth of the channels. With 20 channels, 7 equal and 13
    // opposite give n = -6 and 0.3, a flip whatever the sums say.
    const bool flip =
        (Sign(sCalc) != Sign(sObs) && n < 0) || (n < 0 && N > 0 && std::abs(n) / double(N) > 0.2);
    if (!flip) continue;
    // All receivers and all curves change sign together, so a later receiver is tested against
    // curves already negated. Calc is negated here because the modeller is not run again.
    for (ABCDMNOPrecords& rx : s.Setup.Receivers) rx.Factor = -rx.Factor;
    for (arofdoubleM& row : calc)
      for (double& v : row)
        if (v != MissingValue) v = -v;
  }
}

void Compute(StationData& s, bool withVesMt, bool withMisfit, bool rawOnly, const po& P,
             bool mayRunFreeSpace) {
  if (s.Params[0].empty()) return;
  const StationModeller modeller = Modeller();
  if (modeller == nullptr) return;
  const ProfileData& prof = P.Profile;
  // Must be decided before the curves are computed, because TimeDomainCurves fills Calc[1] and the
  // station would no longer look uncomputed.
  const bool firstRun = TimeDomain && !s.Setup.Prepared &&
                        (s.Setup.Receivers.empty() || std::as_const(s.Setup.Receivers[0]).Work->SegmentEnds.empty()) &&
                        !HasValue(s.Calc[1]);
  const int mode = s.Setup.Mode;
  // The free-space pass runs at most once per call, so a grid or set-up that
  // leaves FemCorrections empty cannot make the computation call itself forever.
  const bool freeSpace = mayRunFreeSpace && !TimeDomain && IsFreeSpaceMode(mode) &&
                         (FemCorrections.empty() || FemCorrections[0].empty());
  arofdoubleM keptRho;
  ararofdoubleM keptData0;
  // The layers become air and Data[0] becomes 1.0 throughout, so the mask does not follow gaps in
  // this component of the station's data; the stored result serves other stations too.
  if (freeSpace) {
    keptRho = s.Params[0];
    std::fill(s.Params[0].begin(), s.Params[0].end(), kAirResistivity);
    keptData0 = s.Data[0];
    for (arofdoubleM& row : s.Data[0]) std::fill(row.begin(), row.end(), 1.0);
  }
  ararofdoubleM mask;
  BuildComputeMask(mode, s.Data[1], s.Data[0], mask);
  ararofcomplexM R;
  modeller(s, mask, prof, R);
  // Model and data go back before anything else reads them, above all before the repeated Compute,
  // which would otherwise model air.
  if (freeSpace) {
    s.Params[0] = keptRho;
    s.Data[0] = keptData0;
  }
  if (TimeDomain) {
    TimeDomainCurves(s, R);
  } else {
    if (IsFreeSpaceMode(mode) && NormaliseFrequencyResponse(s, R, freeSpace, prof.Times.size())) {
      // Only the air-filled pass gets here; its result is now stored and the real model is
      // computed next. Modes 98 and 99 then go on to the apparent resistivities even for a RawOnly
      // call, while modes 5 and 7 keep the caller's choice.
      const bool again = mode == 98 || mode == 99 ? false : rawOnly;
      Compute(s, withVesMt, withMisfit, again, P, false);
      return;
    }
    ModulusAndPhase(s, R);
  }
  // Copied before the absolute values are taken, so CalcReIm keeps the signs. With InvertReIm,
  // ModulusAndPhase has put the real and imaginary parts there instead.
  if (!InvertReIm) {
    s.CalcReIm[0] = s.Calc[0];
    s.CalcReIm[1] = s.Calc[1];
  }
  if (DataMadePositive || (NegatePhase && !TimeDomain))
    for (arofdoubleM& row : s.Calc[1])
      for (double& v : row) v = std::fabs(v);
  // With DataMadePositive the step above has removed the signs that the coil test compares.
  if (firstRun && MenuChecks.CorrectCoilDirections && !DataMadePositive) CorrectCoilDirections(s, prof);
  if (rawOnly) return;
  RecalcAppRes(false, s, P);
  if (withMisfit) StationMisfit(s);
  s.ResponseValid = true;
  if (withVesMt) {
    StationVesResponse(s);
    StationMtResponse(s);
  }
}

}  // namespace

void InstallStationModeller(StationModeller Modeller) { installedModeller = Modeller; }

void StationForwardResponse(StationData& Station, bool WithVesMt, bool WithMisfit, bool RawOnly,
                            const po& P) {
  Compute(Station, WithVesMt, WithMisfit, RawOnly, P, true);
}

double DipolePrimaryField(const multireceiver& Setup, int Receiver) {
  if (Receiver < 0 || Receiver >= static_cast<int>(Setup.Receivers.size())) return 0.0;
  const ararofcomplexM& nv = Setup.Receivers[Receiver].Work->NodeVectors;
  if (nv.empty() || nv[0].empty()) return 0.0;
  const double x = nv[0][0].Re, y = nv[0][0].Im;
  const double dz = Setup.RxElevation - Setup.TxElevation;
  const double r = std::sqrt(x * x + y * y + dz * dz);
  if (r == 0.0) return 0.0;
  // This is (3 cos^2 - 1) / (4 pi r^3) with cos = dz / r. For level coils 10 apart it is -1 / (4
  // pi 1000), about -7.96e-5.
  return (3 * dz * dz / (r * r) - 1) / (4 * std::numbers::pi * r * r * r);
}

void StationVesResponse(StationData& Station) {
  if (Station.Ves.empty() || Station.Params[0].empty()) return;
  arofdoubleM work;
  VesForwardResponse(Station.Params[0], Station.Thickness, Station.Ves, work);
}

void StationSensitivities(StationData& SetupOwner, const StationData& Model, const po& P,
                          arararofdoubleM& Sens) {
  ararofdoubleM mask;
  BuildComputeMask(SetupOwner.Setup.Mode, SetupOwner.Data[1], SetupOwner.Data[0], mask);
  // The flag is global, so it has to go back to false after the call, or later runs would still
  // count as sensitivity runs.
  SensitivityRun = true;
  ForwardResponseWithSensitivities(SetupOwner.Setup, mask, P.Profile.Times, P.Profile.Currents, Model.Params[0],
                                   Model.Params[1], Model.Params[2], Model.Params[3], Model.Params[4],
                                   Model.Thickness, Sens);
  SensitivityRun = false;
}

void StationMtResponse(StationData& Station) {
  if (Station.Mt.empty() || Station.Params[0].empty()) return;
  arofdoubleM work;
  MtForwardResponse(Station.Params[0], Station.Thickness, Station.Mt, work);
}
