// Induced-polarization fits within the default iteration count: the run must
// reach the misfit a converged least-squares fit of the same forward reaches
// from the same start.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "forward/forward_engine.h"
#include "inversion/inversion_drivers.h"
#include "inversion/station_inversion.h"
#include "ip_fixture.h"

namespace {

// Plain Levenberg-Marquardt on the free variables of a fresh set-up of the
// station (the same parameters, bounds, data, weights and objective as the
// program's run), with a central-difference Jacobian and Levenberg's damping
// (a multiple of the identity on the free variables, starting at a hundredth
// of the largest diagonal of the normal matrix), raised by 4 on a rejected
// step and lowered by 3 on an accepted one; it runs until the damping exceeds 1e12 or the objective changes by
// less than 1e-10 of itself over five accepted steps. It shares nothing with
// the program's damping search.
struct PlainFit {
  double Objective = 0;
  int Iterations = 0;
};

bool SolveSymmetric(std::vector<std::vector<double>> A, std::vector<double> b, std::vector<double>& x) {
  const size_t n = b.size();
  for (size_t c = 0; c < n; ++c) {
    size_t p = c;
    for (size_t r = c + 1; r < n; ++r)
      if (std::fabs(A[r][c]) > std::fabs(A[p][c])) p = r;
    if (!(std::fabs(A[p][c]) > 0)) return false;
    std::swap(A[p], A[c]);
    std::swap(b[p], b[c]);
    for (size_t r = c + 1; r < n; ++r) {
      const double f = A[r][c] / A[c][c];
      for (size_t k = c; k < n; ++k) A[r][k] -= f * A[c][k];
      b[r] -= f * b[c];
    }
  }
  x.assign(n, 0.0);
  for (size_t c = n; c-- > 0;) {
    double s = b[c];
    for (size_t k = c + 1; k < n; ++k) s -= A[c][k] * x[k];
    x[c] = s / A[c][c];
  }
  return true;
}

PlainFit PlainLevenbergMarquardt(int MaxIterations) {
  std::mt19937_64 rng(1);
  StationInversion p(Project, rng);
  p.Components = {false, true};
  p.StartDepths = Project.Profile.Stations[Project.CurrentStation].Depth;
  PlainFit out;
  if (!p.SetUp()) return out;
  const size_t M = p.Params.size(), N = p.Data.size();
  auto residuals = [&](const std::vector<double>& y, std::vector<double>& r) {
    p.SetFreeVector(y);
    p.ComputeWindowResponses(false);
    r.resize(N);
    for (size_t k = 0; k < N; ++k) r[k] = p.DataResidual(static_cast<int>(k)) * p.Data[k].Weight;
    double f = 0;
    for (double v : r) f += v * v;
    return f / (N > 1 ? N - 1.0 : 1.0);
  };
  std::vector<double> y = p.GetFreeVector(), r;
  double f = residuals(y, r);
  double lambda = -1;
  int flat = 0;
  for (int it = 0; it < MaxIterations; ++it) {
    out.Iterations = it + 1;
    std::vector<std::vector<double>> J(M, std::vector<double>(N));
    for (size_t j = 0; j < M; ++j) {
      std::vector<double> yp = y, ym = y, rp, rm;
      const double h = 1e-4 * std::max(1.0, std::fabs(y[j]));
      yp[j] += h;
      ym[j] -= h;
      residuals(yp, rp);
      residuals(ym, rm);
      for (size_t k = 0; k < N; ++k) J[j][k] = (rp[k] - rm[k]) / (2 * h);
    }
    std::vector<std::vector<double>> A(M, std::vector<double>(M, 0.0));
    std::vector<double> g(M, 0.0);
    for (size_t i = 0; i < M; ++i) {
      for (size_t k = 0; k < N; ++k) g[i] -= J[i][k] * r[k];
      for (size_t j = 0; j < M; ++j)
        for (size_t k = 0; k < N; ++k) A[i][j] += J[i][k] * J[j][k];
    }
    if (lambda < 0) {
      lambda = 0;
      for (size_t i = 0; i < M; ++i) lambda = std::max(lambda, 1e-2 * A[i][i]);
    }
    bool accepted = false;
    while (lambda < 1e12) {
      std::vector<std::vector<double>> B = A;
      for (size_t i = 0; i < M; ++i) B[i][i] += lambda;
      std::vector<double> d, yt = y, rt;
      if (SolveSymmetric(B, g, d)) {
        for (size_t i = 0; i < M; ++i) yt[i] += d[i];
        const double ft = residuals(yt, rt);
        if (ft < f) {
          flat = (f - ft) < 1e-10 * f ? flat + 1 : 0;
          y = yt;
          r = rt;
          f = ft;
          lambda = std::max(lambda / 3, 1e-12);
          accepted = true;
          break;
        }
      }
      lambda *= 4;
    }
    if (std::getenv("QORV_LM_TRACE")) {
      std::printf("  it %d f %.6g lambda %.3g accepted %d y:", it, f, lambda, accepted);
      for (double v : y) std::printf(" %.4g", v);
      std::printf("\n");
    }
    if (!accepted || flat >= 5) break;
  }
  residuals(y, r);
  out.Objective = f;
  return out;
}

// The data part of the objective of the station's present model, reckoned
// by a fresh set-up.
double DataObjectiveNow() {
  std::mt19937_64 rng(1);
  StationInversion probe(Project, rng);
  probe.Components = {false, true};
  probe.StartDepths = Project.Profile.Stations[Project.CurrentStation].Depth;
  if (!probe.SetUp()) return -1;
  probe.ComputeWindowResponses(false);
  return probe.DataObjective();
}

struct IpCase {
  const char* name;
  IpModel truth, start;
  bool ipEverywhere;  // Cole-Cole free in every layer, else in the first only
  double reference;   // objective of the plain fit (see PrintPlainReferences)
};

const IpCase kCases[] = {
    {"sign-reversing, IP in the top layer",
     {{200, 1000}, {40, 0}, {3e-4, 1e-4}, {0.7, 0.5}, {40}},
     {{500, 500}, {10, 0}, {1e-3, 1e-3}, {0.5, 0.5}, {40}},
     false,
     0},
    {"sign-reversing, IP free in both layers",
     {{200, 1000}, {40, 0}, {3e-4, 1e-4}, {0.7, 0.5}, {40}},
     {{300, 300}, {10, 10}, {1e-4, 1e-4}, {0.5, 0.5}, {30}},
     true,
     0},
    {"chargeable top over resistive, no reversal",
     {{100, 300}, {20, 0}, {1e-3, 1e-3}, {0.5, 0.5}, {30}},
     {{200, 200}, {5, 0}, {1e-4, 1e-4}, {0.5, 0.5}, {20}},
     false,
     0},
    {"three layers, chargeable conductor",
     {{300, 30, 500}, {0, 25, 0}, {1e-4, 5e-4, 1e-4}, {0.5, 0.6, 0.5}, {20, 40}},
     {{100, 100, 100}, {10, 10, 10}, {1e-4, 1e-4, 1e-4}, {0.5, 0.5, 0.5}, {15, 30}},
     true,
     0},
    {"four layers, strongly chargeable top",
     {{500, 100, 20, 300}, {60, 0, 0, 0}, {1e-4, 1e-4, 1e-4, 1e-4}, {0.8, 0.5, 0.5, 0.5}, {10, 30, 50}},
     {{100, 100, 100, 100}, {10, 10, 10, 10}, {1e-4, 1e-4, 1e-4, 1e-4}, {0.5, 0.5, 0.5, 0.5}, {10, 20, 40}},
     true,
     0},
};

class IpConvergenceTest : public InversionTest {
 protected:
  void Prepare(const IpCase& c) {
    TimeDomain = true;
    MakeGrid(true);
    StationData s = MakeIpSounding(c.truth);
    AddNoise(s);
    SetIpModel(s, c.start);
    const size_t n = c.start.rho.size();
    if (!c.ipEverywhere)
      for (int k = 1; k <= 3; ++k) {
        s.ParamFixed[k].assign(n, true);
        s.ParamFixed[k][0] = false;
      }
    for (int k = 0; k <= 3; ++k) DefaultInvert[k] = true;
    DefaultInvert[5] = true;
    StationData& st = Install(s);
    StationForwardResponse(st, false, true, false);
  }
};

TEST_F(IpConvergenceTest, DISABLED_PrintPlainReferences) {
  for (const IpCase& c : kCases) {
    TearDown();
    SetUp();
    Prepare(c);
    const double start = DataObjectiveNow();
    const PlainFit f = PlainLevenbergMarquardt(400);
    std::printf("%-45s start %.6g plain %.6g (%d iterations)\n", c.name, start, f.Objective, f.Iterations);
  }
}

TEST_F(IpConvergenceTest, Explore) {
  for (const IpCase& c : kCases) {
    TearDown();
    SetUp();
    Prepare(c);
    const double start = DataObjectiveNow();
    StationData& st = Project.Profile.Stations[0];
    std::mt19937_64 rng(1);
    const std::uint64_t f0 = ForwardResponseCount(), s0 = SensitivityResponseCount();
    StationInversion inv(Project, rng);
    InvertReIm = false;
    inv.Run({false, true});
    const double after = DataObjectiveNow();
    std::printf("%-45s start %.6g run %.6g it %d fwd %d (%llu/%llu) misfit %.3f %s\n", c.name, start, after,
                inv.Iteration, inv.ForwardRuns, (unsigned long long)(ForwardResponseCount() - f0),
                (unsigned long long)(SensitivityResponseCount() - s0), st.Misfit, inv.LimitNote.c_str());
  }
}

}  // namespace

namespace {
IpCase RandomCase(int seed) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> u(0, 1);
  const int n = 3 + static_cast<int>(u(rng) * 3);
  IpCase c{"random", {}, {}, true, 0};
  for (int i = 0; i < n; ++i) {
    c.truth.rho.push_back(std::pow(10.0, 1 + 2 * u(rng)));
    const bool charged = u(rng) < 0.5;
    c.truth.eta.push_back(charged ? 5 + 45 * u(rng) : 0);
    c.truth.tau.push_back(std::pow(10.0, -5 + 2 * u(rng)));
    c.truth.c.push_back(0.3 + 0.5 * u(rng));
    c.start.rho.push_back(100);
    c.start.eta.push_back(10);
    c.start.tau.push_back(1e-4);
    c.start.c.push_back(0.5);
    if (i + 1 < n) {
      c.truth.h.push_back(10 + 50 * u(rng));
      c.start.h.push_back(15.0 * (i + 1));
    }
  }
  return c;
}
}  // namespace

TEST_F(IpConvergenceTest, ExploreRandom) {
  for (int seed = 1; seed <= (std::getenv("QSEEDS") ? std::atoi(std::getenv("QSEEDS")) : 12); ++seed) {
    const IpCase c = RandomCase(seed);
    TearDown();
    SetUp();
    Prepare(c);
    const double start = DataObjectiveNow();
    const PlainFit f = PlainLevenbergMarquardt(400);
    TearDown();
    SetUp();
    Prepare(c);
    StationData& st = Project.Profile.Stations[0];
    std::mt19937_64 rng(1);
    StationInversion inv(Project, rng);
    inv.Run({false, true});
    const double after = DataObjectiveNow();
    std::printf("seed %2d n %zu rev %d start %.4g plain %.4g (%d) run %.4g it %d fwd %d ratio %.2f misfit %.2f\n", seed,
                c.truth.rho.size(), SignChanges(st.Data[1][0]), start, f.Objective, f.Iterations, after, inv.Iteration,
                inv.ForwardRuns, after / f.Objective, st.Misfit);
  }
}

#include <filesystem>
#include "import/import_dispatcher.h"
#include "core/prompt.h"

namespace {
class NoPrompt : public Prompt {
 public:
  bool AskYesNo(const std::string&, bool d) override { return d; }
};

bool LoadP08(bool ip) {
  const std::string file = std::string(QORV_REALDATA_DIR) + "/temfast48/20221109-hb_txt.tem";
  if (!std::filesystem::exists(file)) return false;
  static NoPrompt prompt;
  InstallPrompt(&prompt);
  ImportRequest q;
  q.FormatCode = 3;
  q.FileName = file;
  q.Files = {file};
  q.TempFolder = (std::filesystem::temp_directory_path() / "qorv_conv_test").string();
  q.Ask = &prompt;
  std::filesystem::create_directories(q.TempFolder);
  if (!ImportDataFile(q, Project)) return false;
  for (size_t i = 0; i < Project.Profile.Stations.size(); ++i)
    if (Project.Profile.Stations[i].Title == "P08") {
      Project.CurrentStation = static_cast<int>(i);
      StationData& s = Project.Profile.Stations[i];
      const size_t n = s.Params[0].size();
      if (ip) {
        const double start[4] = {0, 10.0, 1e-4, 0.5};
        for (int k = 1; k <= 3; ++k) {
          s.ParamActive[k] = true;
          s.Params[k].assign(n, start[k]);
          s.ParamFixed[k].assign(n, false);
          s.ParamLimits[k].assign(n, Complex{});
          s.ParamRange[k].assign(n, Complex{});
        }
        for (int k = 0; k <= 3; ++k) DefaultInvert[k] = true;
      }
      DefaultInvert[5] = true;
      StationForwardResponse(s, false, true, false);
      return true;
    }
  return false;
}

class Tracer : public ProgressObserver {
 public:
  void Progress(int, const std::string& t) override { std::printf("    %s\n", t.c_str()); }
};
}  // namespace

TEST_F(IpConvergenceTest, ExploreP08) {
  for (bool ip : {true, false}) {
    TearDown();
    SetUp();
    TimeDomain = true;
    if (!LoadP08(ip)) GTEST_SKIP();
    const double start = DataObjectiveNow();
    const PlainFit f = PlainLevenbergMarquardt(std::getenv("QPLAIN") ? 400 : 0);
    TearDown();
    SetUp();
    TimeDomain = true;
    LoadP08(ip);
    if (std::getenv("QMAXIT")) MaxIterations = std::atoi(std::getenv("QMAXIT"));
    StationData& st = Project.Profile.Stations[Project.CurrentStation];
    std::printf("P08 ip %d layers %zu params start misfit %.3f\n", ip, st.Params[0].size(), st.Misfit);
    Tracer tr;
    if (std::getenv("QTRACE")) InstallProgress(&tr);
    std::mt19937_64 rng(1);
    StationInversion inv(Project, rng);
    inv.Run({false, true});
    InstallProgress(nullptr);
    const double after = DataObjectiveNow();
    std::printf("P08 ip %d start %.4g plain %.4g (%d) run %.4g it %d fwd %d misfit %.2f %s %s\n", ip, start, f.Objective,
                f.Iterations, after, inv.Iteration, inv.ForwardRuns, st.Misfit, inv.CapNote.c_str(),
                inv.LimitNote.c_str());
  }
}

TEST_F(IpConvergenceTest, ExploreJacobian) {
  TimeDomain = true;
  if (!LoadP08(true)) GTEST_SKIP();
  std::mt19937_64 rng(1);
  StationInversion p(Project, rng);
  p.Components = {false, true};
  p.StartDepths = Project.Profile.Stations[Project.CurrentStation].Depth;
  ASSERT_TRUE(p.SetUp());
  std::vector<double> y = p.GetFreeVector();
  p.SetFreeVector(y);
  p.ComputeWindowResponses(false);
  p.x = y;
  p.BuildJacobian();
  const size_t M = p.Params.size(), N = p.Data.size();
  for (size_t j = 0; j < M; ++j) {
    std::vector<double> yp = y, ym = y;
    const double h = 1e-4;
    yp[j] += h;
    ym[j] -= h;
    std::vector<double> cp(N), cm(N);
    p.SetFreeVector(yp);
    p.ComputeWindowResponses(false);
    for (size_t k = 0; k < N; ++k) cp[k] = p.Data[k].Calculated;
    p.SetFreeVector(ym);
    p.ComputeWindowResponses(false);
    for (size_t k = 0; k < N; ++k) cm[k] = p.Data[k].Calculated;
    double num = 0, den = 0, an = 0;
    for (size_t k = 0; k < N; ++k) {
      const double fd = (cp[k] - cm[k]) / (2 * h);
      num += (fd - p.J[j][k]) * (fd - p.J[j][k]);
      den += fd * fd;
      an += p.J[j][k] * p.J[j][k];
    }
    std::printf("param %zu kind %d layer %d value %.4g |fd| %.4g |J| %.4g rel.err %.3g\n", j, p.Params[j].Kind,
                p.Params[j].Layer, p.Params[j].Value, std::sqrt(den), std::sqrt(an), std::sqrt(num / std::max(den, 1e-300)));
  }
  p.SetFreeVector(y);
}

TEST_F(IpConvergenceTest, ExploreLateGates) {
  TimeDomain = true;
  MakeGrid(true);
  StationData s = MakeIpSounding({{200, 1000}, {40, 0}, {3e-4, 1e-4}, {0.7, 0.5}, {40}});
  AddNoise(s);
  arofdoubleM& d = s.Data[1][0];
  for (size_t k = d.size() - 5; k < d.size(); ++k) d[k] = -d[k];
  SetIpModel(s, {{500, 500}, {10, 0}, {1e-3, 1e-3}, {0.5, 0.5}, {40}});
  for (int k = 1; k <= 3; ++k) s.ParamFixed[k] = {0, 1};
  for (int k = 0; k <= 3; ++k) DefaultInvert[k] = true;
  DefaultInvert[5] = true;
  if (std::getenv("QCLIM")) s.ParamLimits[3][0] = {0.01, std::atof(std::getenv("QCLIM"))};
  StationData& st = Install(s);
  StationForwardResponse(st, false, true, false);
  const po kept = Project;
  const PlainFit f = PlainLevenbergMarquardt(400);
  const StationData& a = Project.Profile.Stations[0];
  std::printf("plain %.5g rho %g %g eta %g tau %g c %g h %g\n", f.Objective, a.Params[0][0], a.Params[0][1], a.Params[1][0], a.Params[2][0], a.Params[3][0], a.Thickness[0]);
  Project = kept;
  std::mt19937_64 rng(1);
  StationInversion inv(Project, rng);
  inv.Run({false, true});
  const StationData& b = Project.Profile.Stations[0];
  std::printf("run %.5g rho %g %g eta %g tau %g c %g h %g\n", DataObjectiveNow(), b.Params[0][0], b.Params[0][1], b.Params[1][0], b.Params[2][0], b.Params[3][0], b.Thickness[0]);
}
