// What the correlation window and the equivalence plot say about how well a
// station's data fix its model, checked against a covariance the test builds
// by itself: derivatives by central differences of the forward engine and a
// plain eigen pseudo-inverse of the normal matrix at the data's errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "core/number_text.h"
#include "core/station_misfit.h"
#include "core/station_ops.h"
#include "inversion/correlation_analysis.h"
#include "inversion/equivalence_models.h"
#include "inversion/inversion_drivers.h"
#include "inversion_fixture.h"
#include "ip_fixture.h"

namespace {

struct Param {
  int kind, layer;  // kind 5: thickness
};

bool LogKind(int kind) { return kind == 0 || kind == 2 || kind == 5; }

double& ValueOf(StationData& s, const Param& p) {
  return p.kind == 5 ? s.Thickness[p.layer] : s.Params[p.kind][p.layer];
}

arofdoubleM Response(StationData s, const Param& p, double value) {
  ValueOf(s, p) = value;
  DepthsFromThicknesses(s);
  StationForwardResponse(s, false, false, false);
  return s.Calc[1][0];
}

// Rows: the free parameters (log of the value for resistivity, time constant
// and thickness; the value for the linear kinds); columns: the points, each
// divided by its error, Error times the observed value.
ararofdoubleM FiniteDifferenceJacobian(const StationData& s, const std::vector<Param>& ps, double Error) {
  const arofdoubleM& d = s.Data[1][0];
  ararofdoubleM J;
  for (const Param& p : ps) {
    StationData w = s;
    const double v = ValueOf(w, p);
    arofdoubleM plus, minus;
    double span = 0;
    if (LogKind(p.kind)) {
      const double h = 1e-3;
      plus = Response(w, p, v * std::exp(h));
      minus = Response(w, p, v * std::exp(-h));
      span = 2 * h;
    } else {
      const double h = 1e-3 * std::max(1.0, std::fabs(v));
      // Chargeability and exponent below zero mean nothing: one side at 0.
      const bool oneSided = v - h < 0;
      plus = Response(w, p, v + h);
      minus = oneSided ? Response(w, p, v) : Response(w, p, v - h);
      span = oneSided ? h : 2 * h;
    }
    arofdoubleM row(d.size());
    for (size_t k = 0; k < d.size(); ++k) row[k] = (plus[k] - minus[k]) / span / (Error * std::fabs(d[k]));
    J.push_back(row);
  }
  return J;
}

// Pseudo-inverse of a symmetric matrix by cyclic Jacobi rotations, the
// eigenvalues below 1e-12 of the largest left out.
ararofdoubleM PseudoInverse(ararofdoubleM a) {
  const size_t n = a.size();
  ararofdoubleM v(n, arofdoubleM(n, 0.0));
  for (size_t i = 0; i < n; ++i) v[i][i] = 1;
  for (int sweep = 0; sweep < 100; ++sweep) {
    double off = 0;
    for (size_t i = 0; i < n; ++i)
      for (size_t j = i + 1; j < n; ++j) off += a[i][j] * a[i][j];
    if (off < 1e-30) break;
    for (size_t p = 0; p < n; ++p)
      for (size_t q = p + 1; q < n; ++q) {
        if (a[p][q] == 0) continue;
        const double theta = (a[q][q] - a[p][p]) / (2 * a[p][q]);
        const double t = (theta >= 0 ? 1 : -1) / (std::fabs(theta) + std::sqrt(theta * theta + 1));
        const double c = 1 / std::sqrt(t * t + 1), s = t * c;
        for (size_t k = 0; k < n; ++k) {
          const double akp = a[k][p], akq = a[k][q];
          a[k][p] = c * akp - s * akq;
          a[k][q] = s * akp + c * akq;
        }
        for (size_t k = 0; k < n; ++k) {
          const double apk = a[p][k], aqk = a[q][k];
          a[p][k] = c * apk - s * aqk;
          a[q][k] = s * apk + c * aqk;
        }
        for (size_t k = 0; k < n; ++k) {
          const double vkp = v[k][p], vkq = v[k][q];
          v[k][p] = c * vkp - s * vkq;
          v[k][q] = s * vkp + c * vkq;
        }
      }
  }
  double top = 0;
  for (size_t i = 0; i < n; ++i) top = std::max(top, std::fabs(a[i][i]));
  ararofdoubleM r(n, arofdoubleM(n, 0.0));
  for (size_t k = 0; k < n; ++k) {
    if (!(a[k][k] > 1e-12 * top)) continue;
    for (size_t i = 0; i < n; ++i)
      for (size_t j = 0; j < n; ++j) r[i][j] += v[i][k] * v[j][k] / a[k][k];
  }
  return r;
}

// (J^T C^-1 J)^+ of the rows of J. The normal matrix is scaled to a unit
// diagonal first (and back after), so that the units of the parameters do
// not decide which directions count as null.
ararofdoubleM Covariance(const ararofdoubleM& J) {
  const size_t p = J.size();
  ararofdoubleM A(p, arofdoubleM(p, 0.0));
  for (size_t i = 0; i < p; ++i)
    for (size_t j = 0; j < p; ++j)
      for (size_t k = 0; k < J[i].size(); ++k) A[i][j] += J[i][k] * J[j][k];
  arofdoubleM d(p, 0.0);
  for (size_t i = 0; i < p; ++i) d[i] = A[i][i] > 0 ? 1 / std::sqrt(A[i][i]) : 0.0;
  for (size_t i = 0; i < p; ++i)
    for (size_t j = 0; j < p; ++j) A[i][j] *= d[i] * d[j];
  ararofdoubleM C = PseudoInverse(A);
  for (size_t i = 0; i < p; ++i)
    for (size_t j = 0; j < p; ++j) C[i][j] *= d[i] * d[j];
  return C;
}

// Observed points with an error of Percent: the weight a reader gives them.
void SetErrors(StationData& s, double Percent) {
  for (size_t k = 0; k < s.Data[1][0].size(); ++k)
    s.Weights[1][0][k] = ErrorToWeight(false, Percent, s.Data[1][0][k]);
}

class ModelAppraisalTest : public InversionTest {};

// ---- correlation window ----

TEST_F(ModelAppraisalTest, IntervalsAndCorrelationsOfACleanSoundingAreThoseOfTheLinearisedCovariance) {
  TimeDomain = true;
  MakeGrid(true);
  struct Case {
    const char* name;
    LayeredModel model;
  } cases[] = {
      {"conductor between resistors", {{100, 10, 300}, {30, 50}}},
      {"resistor between conductors", {{30, 300, 10}, {20, 60}}},
  };
  for (const Case& c : cases) {
    Project = po{};
    MakeGrid(true);
    StationData s = MakeSounding(c.model, true);
    SetErrors(s, 2.0);
    StationData& st = Install(s);
    StationForwardResponse(st, false, true, false);
    ASSERT_LT(st.Misfit, 1e-6) << c.name;
    CorrelationFlags flags;
    ararofdoubleM r;
    LinearisedAppraisal a;
    ComputeCorrelationMatrix(st, flags, r, Project, nullptr, &a);
    const std::vector<Param> ps = {{0, 0}, {0, 1}, {0, 2}, {5, 0}, {5, 1}};
    const int p = static_cast<int>(ps.size());
    ASSERT_EQ(r.size(), static_cast<size_t>(p + 3)) << c.name;
    const ararofdoubleM C = Covariance(FiniteDifferenceJacobian(st, ps, 0.02));
    for (int i = 0; i < p; ++i) {
      const double sigma = std::sqrt(C[i][i]);
      const double v = ValueOf(st, ps[i]);
      EXPECT_DOUBLE_EQ(r[p][i], v) << c.name << " " << i;
      // The interval is the 1-sigma on either side (no bound is near).
      EXPECT_NEAR(std::log(r[p + 2][i] / v), sigma, 0.03 * sigma) << c.name << " " << i;
      EXPECT_NEAR(std::log(v / r[p + 1][i]), sigma, 0.03 * sigma) << c.name << " " << i;
      EXPECT_EQ(static_cast<bool>(a.PoorlyResolved[i]), sigma > std::log(2.0)) << c.name << " " << i;
      EXPECT_FALSE(a.Unresolved[i]) << c.name << " " << i;
      for (int j = 0; j < p; ++j)
        EXPECT_NEAR(r[i][j], C[i][j] / std::sqrt(C[i][i] * C[j][j]), 0.02) << c.name << " " << i << "," << j;
    }
  }
}

TEST_F(ModelAppraisalTest, PointsWithoutAnErrorOfTheirOwnTakeTheMisfitOfTheFit) {
  // All weights 1 (no error in the file) and a fit to 1 %: the intervals are
  // those of 1 % errors; a fit better than the stop level counts as that level.
  TimeDomain = true;
  MakeGrid(true);
  const LayeredModel truth{{100, 10, 300}, {30, 50}};
  const std::vector<Param> ps = {{0, 0}, {0, 1}, {0, 2}, {5, 0}, {5, 1}};
  struct Case {
    const char* name;
    double scale, error;
  } cases[] = {
      {"misfit 1 %", 1.01, 0.01},
      {"exact fit", 1.0, MinRelativeError / 100},
  };
  for (const Case& c : cases) {
    Project = po{};
    MakeGrid(true);
    StationData s = MakeSounding(truth, true);
    StationData& st = Install(s);
    StationForwardResponse(st, false, true, false);
    for (double& v : st.Data[1][0]) v *= c.scale;
    StationMisfit(st);
    CorrelationFlags flags;
    ararofdoubleM r;
    ComputeCorrelationMatrix(st, flags, r);
    ASSERT_EQ(r.size(), ps.size() + 3);
    const ararofdoubleM C = Covariance(FiniteDifferenceJacobian(st, ps, c.error));
    const size_t p = ps.size();
    for (size_t i = 0; i < p; ++i)
      EXPECT_NEAR(std::log(r[p + 2][i] / r[p][i]), std::sqrt(C[i][i]), 0.05 * std::sqrt(C[i][i])) << c.name << " " << i;
  }
}

TEST_F(ModelAppraisalTest, MarksAnUnchargedLayersExponentAndAChargeabilityItsErrorsDoNotFix) {
  TimeDomain = true;
  MakeGrid(true);
  // A strongly chargeable top layer (its chargeability free), a faintly
  // chargeable second (its chargeability free) and an uncharged base whose
  // time constant and exponent are free.
  const IpModel model{{50, 200, 100}, {30, 2, 0}, {1e-3, 1e-3, 1e-3}, {0.5, 0.5, 0.5}, {30, 40}};
  StationData s = MakeIpSounding(model);
  SetErrors(s, 3.0);
  for (int k = 0; k <= 3; ++k) DefaultInvert[k] = true;
  for (int k : {2, 3}) s.ParamFixed[k] = {true, true, false};
  s.ParamFixed[1] = {false, false, true};
  StationData& st = Install(s);
  StationForwardResponse(st, false, true, false);
  CorrelationFlags flags;
  ararofdoubleM r;
  LinearisedAppraisal a;
  ComputeCorrelationMatrix(st, flags, r, Project, nullptr, &a);
  // The order of the matrix: kinds, then layers; the thicknesses last.
  const std::vector<Param> ps = {{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}, {2, 2}, {3, 2}, {5, 0}, {5, 1}};
  const int p = static_cast<int>(ps.size());
  ASSERT_EQ(r.size(), static_cast<size_t>(p + 3));
  auto index = [&](int kind, int layer) {
    for (int i = 0; i < p; ++i)
      if (ps[i].kind == kind && ps[i].layer == layer) return i;
    return -1;
  };
  const ararofdoubleM C = Covariance(FiniteDifferenceJacobian(st, ps, 0.03));
  struct Mark {
    const char* name;
    int kind, layer;
    bool poor;
  } marks[] = {
      {"rho1", 0, 0, false},
      {"m1 of the chargeable layer", 1, 0, false},
      {"m2 of the faint layer", 1, 1, true},
      {"c3 of the uncharged layer", 3, 2, true},
      {"tau3 of the uncharged layer", 2, 2, true},
      {"h1", 5, 0, false},
  };
  for (const Mark& m : marks) {
    const int i = index(m.kind, m.layer);
    ASSERT_GE(i, 0);
    EXPECT_EQ(static_cast<bool>(a.PoorlyResolved[i]), m.poor) << m.name << " sigma " << a.Sigma[i];
  }
  // Where the data see a parameter the independent 1-sigma agrees.
  for (int i = 0; i < p; ++i)
    if (!a.Unresolved[i]) {
      EXPECT_NEAR(a.Sigma[i], std::sqrt(C[i][i]), 0.02 * std::sqrt(C[i][i])) << i;
    }
  // The faint chargeability's 1-sigma exceeds its value: its interval
  // reaches down to zero and more than twice as high.
  const int m2 = index(1, 1);
  EXPECT_EQ(r[p + 1][m2], 0.0);
  EXPECT_GT(r[p + 2][m2], 4.0);
}

// ---- equivalence plot ----

// The error the window fills in: the station's misfit as its text shows it.
double OwnError(const StationData& st) { return StrToFloatOrMissing(FloatToStrFixed(st.Misfit, 0, true), false, 0, 0); }

// Every recorded model fits within the error, checked by a fresh forward.
void ExpectWithinError(const std::vector<EquivalentModel>& models, const StationData& station, double error) {
  for (size_t i = 0; i + 1 < models.size(); ++i) {
    StationData check = station;
    check.Params[0] = models[i].Values;
    check.Thickness = models[i].Thicknesses;
    DepthsFromThicknesses(check);
    StationForwardResponse(check, false, true, false);
    EXPECT_LE(check.Misfit, error + 1e-6) << i;
  }
}

TEST_F(ModelAppraisalTest, EquivalencePlotOfAnInvertedNoisySoundingRecordsModelsAtItsOwnError) {
  // Four layers inverted from a half-space: a value held 10 % away needs a
  // re-fit of many iterations to come back within the station's own misfit.
  TimeDomain = true;
  MakeGrid(true);
  // The sounding carries 0.7 % seeded noise, so that its own misfit (the
  // error the plot works to, rounded to a whole percent) does not depend on
  // how close a run gets to the noise-free data: a converged fit of clean
  // data has a misfit of 0.
  const LayeredModel truth{{50, 200, 20, 300}, {20, 40, 60}};
  StationData s = MakeSounding(truth, true);
  std::mt19937_64 rng(7);
  std::normal_distribution<double> noise(0.0, 0.007);
  for (auto& curve : s.Data[1])
    for (double& v : curve) v *= 1.0 + noise(rng);
  SetModel(s, {{60, 60, 60, 60}, {15, 30, 50}});
  StationData& st = Install(s);
  InvertOneStation(st, st);
  ASSERT_LT(st.Misfit, 1.0);
  const StationData inverted = st;
  const double error = OwnError(st);
  ASSERT_NE(error, MissingValue);
  std::vector<EquivalentModel> models;
  arofdoubleM misfits;
  ASSERT_TRUE(FindEquivalentModels(0, models, error, misfits));
  ASSERT_EQ(models.size(), misfits.size());
  EXPECT_GE(models.size(), 4u) << "error " << error;
  ExpectWithinError(models, inverted, error);
  // The station's own model is the last entry and stays the station's.
  EXPECT_EQ(models.back().Values, inverted.Params[0]);
  EXPECT_EQ(Project.Profile.Stations[0].Params, inverted.Params);
  EXPECT_EQ(Project.Profile.Stations[0].ParamFixed, inverted.ParamFixed);
  EXPECT_EQ(MaxIterations, 20);
}

// Each direction of the equivalence plot runs until the fit leaves the
// error: one step of 10 % beyond the last value a direction recorded, a
// held re-fit of the rest of the model (from the model recorded there, run
// to the end three times over) no longer fits, or that step leaves the
// bounds of the inversion; all within the time budget, which the report
// names.
TEST_F(ModelAppraisalTest, EquivalenceDirectionsRunUntilTheHeldRefitLeavesTheError) {
  TimeDomain = true;
  MakeGrid(true);
  const LayeredModel truth{{50, 200, 20, 300}, {20, 40, 60}};
  StationData s = MakeSounding(truth, true);
  SetModel(s, {{60, 60, 60, 60}, {15, 30, 50}});
  // 3 % of seeded noise: the fit's misfit, the error the window fills in,
  // leaves room to move.
  std::mt19937_64 rng(7);
  std::normal_distribution<double> gauss(0.0, 0.03);
  for (double& v : s.Data[1][0]) v *= 1.0 + gauss(rng);
  StationData& st = Install(s);
  InvertOneStation(st, st);
  const StationData inverted = st;
  const double error = OwnError(st);
  ASSERT_NE(error, MissingValue);
  std::vector<EquivalentModel> models;
  arofdoubleM misfits;
  EquivalenceReport report;
  ASSERT_TRUE(FindEquivalentModels(0, models, error, misfits, Project, nullptr, &report));
  EXPECT_FALSE(report.BudgetReached);
  EXPECT_LT(report.Seconds, report.BudgetSeconds);
  EXPECT_NE(EquivalenceReportText(report).find("time budget 120 s"), std::string::npos) << EquivalenceReportText(report);
  ASSERT_EQ(report.Directions.size(), 14u);  // four resistivities and three thicknesses, both ways
  ExpectWithinError(models, inverted, error);
  for (const EquivalenceDirection& d : report.Directions) {
    SCOPED_TRACE(std::string(d.Kind == 5 ? "h" : "rho") + std::to_string(d.Layer + 1) + (d.Up ? " up" : " down"));
    const double next = d.Up ? d.LastValue * 1.1 : d.LastValue / 1.1;
    double lo = 0, hi = 0;
    ParameterBounds(inverted, d.Kind, d.Layer, lo, hi);
    if (d.Ended == EquivalenceDirection::End::Bounds) {
      EXPECT_TRUE(next > hi || next < lo) << next;
      continue;
    }
    ASSERT_EQ(d.Ended, EquivalenceDirection::End::LeftError);
    // The held re-fit one step beyond, from the model the direction ended on.
    StationData check = inverted;
    for (size_t i = 0; i + 1 < models.size(); ++i) {
      const double v = d.Kind == 5 ? models[i].Thicknesses[d.Layer] : models[i].Values[d.Layer];
      if (v != d.LastValue) continue;
      check.Params[0] = models[i].Values;
      check.Thickness = models[i].Thicknesses;
      break;
    }
    if (d.Kind == 5) {
      check.Thickness[d.Layer] = next;
      check.ThicknessFixed[d.Layer] = true;
    } else {
      check.Params[0][d.Layer] = next;
      check.ParamFixed[0][d.Layer] = true;
    }
    DepthsFromThicknesses(check);
    StationData& w = Project.Profile.Stations[0];
    w = check;
    // With the station run's own step control, as the plot's trials take
    // their steps.
    for (int round = 0; round < 3; ++round) InvertOneStation(w, w);
    StationForwardResponse(w, false, true, false);
    EXPECT_GT(w.Misfit, error) << "value " << next << " misfit " << w.Misfit << " error " << error;
  }
  Project.Profile.Stations[0] = inverted;
}

// Steps of a factor never carry a value across zero: the downward direction
// of a chargeability the data cannot tell from none ends at 0 after a few
// trials, instead of dividing it again and again until the budget is spent.
TEST_F(ModelAppraisalTest, EquivalenceDirectionOfAFaintChargeabilityEndsAtZero) {
  TimeDomain = true;
  MakeGrid(true);
  const IpModel model{{50, 200, 100}, {30, 2, 0}, {1e-3, 1e-3, 1e-3}, {0.5, 0.5, 0.5}, {30, 40}};
  StationData s = MakeIpSounding(model);
  s.Params[1] = {10, 10, 0};
  std::mt19937_64 rng(7);
  std::normal_distribution<double> gauss(0.0, 0.01);
  for (double& v : s.Data[1][0]) v *= 1.0 + gauss(rng);
  // Free: the resistivities, the thicknesses and the chargeabilities of the
  // two charged layers, both started at 10 %; at 1 % of noise the data do
  // not tell the faint layer's 2 % from none.
  for (int k = 0; k <= 3; ++k) DefaultInvert[k] = true;
  for (int k : {2, 3}) s.ParamFixed[k].assign(3, true);
  s.ParamFixed[1] = {false, false, true};
  StationData& st = Install(s);
  InvertOneStation(st, st);
  const double error = OwnError(st);
  ASSERT_NE(error, MissingValue);
  // A bound on the time a failure takes; the calculation needs a fraction.
  const double budget = EquivalenceTimeBudget;
  EquivalenceTimeBudget = 20;
  std::vector<EquivalentModel> models;
  arofdoubleM misfits;
  EquivalenceReport report;
  const bool done = FindEquivalentModels(1, models, error, misfits, Project, nullptr, &report);
  EquivalenceTimeBudget = budget;
  ASSERT_TRUE(done);
  EXPECT_FALSE(report.BudgetReached) << EquivalenceReportText(report);
  ASSERT_EQ(report.Directions.size(), 8u);
  const EquivalenceDirection& down = report.Directions[3];
  ASSERT_EQ(down.Kind, 1);
  ASSERT_EQ(down.Layer, 1);
  ASSERT_FALSE(down.Up);
  EXPECT_EQ(down.Ended, EquivalenceDirection::End::Bounds);
  EXPECT_EQ(down.LastValue, 0.0);
  EXPECT_LE(down.Models, 12);
}

TEST_F(ModelAppraisalTest, EquivalencePlotFollowsTheConductanceOfAThinConductorBeyondThreeSteps) {
  // A conductor 5 m thick at 100 m, inverted from a half-space: its
  // resistivity and thickness may change together along a line of equal
  // conductance far beyond +-33 % before the misfit leaves the station's own.
  // The sounding carries 1 % of seeded noise, so that the station's own
  // misfit (the error the window fills in) is that of its noise: on exact
  // data it would only tell how close to the truth the run happened to stop.
  TimeDomain = true;
  MakeGrid(true);
  const LayeredModel truth{{100, 2, 100}, {100, 5}};
  StationData s = MakeSounding(truth, true);
  std::mt19937_64 rng(7);
  std::normal_distribution<double> gauss(0.0, 0.01);
  for (double& v : s.Data[1][0]) v *= 1.0 + gauss(rng);
  SetModel(s, {{50, 50, 50}, {60, 20}});
  StationData& st = Install(s);
  InvertOneStation(st, st);
  ASSERT_LT(st.Misfit, 1.0);
  const StationData inverted = st;
  const double error = OwnError(st);
  std::vector<EquivalentModel> models;
  arofdoubleM misfits;
  ASSERT_TRUE(FindEquivalentModels(0, models, error, misfits));
  ExpectWithinError(models, inverted, error);
  double lo = 1e9, hi = 0;
  for (const EquivalentModel& m : models) {
    lo = std::min(lo, m.Values[1]);
    hi = std::max(hi, m.Values[1]);
    // Conductance within 10 % of the truth's 2.5 S.
    EXPECT_NEAR(m.Thicknesses[1] / m.Values[1] / 2.5, 1.0, 0.1) << m.Values[1];
  }
  EXPECT_GT(hi / lo, 1.1 * 1.1 * 1.1 * 1.1) << lo << " " << hi;
  EXPECT_LT(lo, truth.rho[1]);
}

}  // namespace
