#pragma once

#include <array>

// The smallest relative error (percent) a datum is taken to have when the
// smooth and focused styles judge how closely their model fits (the errors
// in use: a point's own error, never below this). A run setting like the
// others of this record (line-run threads take it with them); the settings
// file does not keep it yet.
// A file's errors of a tenth of a percent tell how well the stacks agree,
// not how closely a layered earth can follow the decay; judged at them, a
// regularised run would give up all smoothness for a fit no
// one-dimensional model can make.
extern thread_local double DataErrorFloor;  // 3.0 (%)

// The settings a station inversion reads, as one value. A line run takes one
// of these when it starts and every line-run thread computes from it: the
// window thread may change its own settings meanwhile (a file opened, a
// menu) without a thread seeing half of it. A command also takes one so that
// it can put the settings back when it fails part way, as the settings it
// lowers for its run (iterations, damping) are restored only at its end.
struct RunSettings {
  int InversionStyle = 0;
  double SmoothingFactor = 0.01;
  int MaxIterations = 20;
  double MinRelativeError = 0.1;
  double DataErrorFloor = 3.0;
  bool RobustWeights = false;
  double FocusingThreshold = 0.01;
  bool Optimization = true;
  int ReferenceModelKind = 2;
  bool RobustModelNorm = false;
  double SmoothnessNorm = 2;
  int FocusingOverride = -1;
  bool LinearizationActive = false;
  int LinearizationIterations = 3;
  double LinearizationVicinity = 0.5;
  bool LinearPhase = true;
  double MinLogDecade = -0.0001;
  double DataErrorLevel = 5.0;
  bool InvertThicknesses = true;
  bool BoundaryEditMode = false;
  bool JointInversionVES = true;
  bool JointInversionMT = true;
  bool ShowInversionIterations = true;
  int Inversion15DWindowSize = 1;
  int Inversion15DLayers = 2;
  bool Inversion15DEnabled = false;
  bool Inversion15DThicknesses = true;
  double Inversion15DWeightPower = 1.0;
  bool Inversion15DShiftReduce = false;
  std::array<bool, 6> DefaultInvert{true, false, false, false, false, true};
};

// The calling thread's settings.
RunSettings CurrentRunSettings();
// Makes them the calling thread's settings.
void InstallRunSettings(const RunSettings& Settings);

// Installs settings for the calling thread while alive and puts back the
// ones it found.
class ScopedRunSettings {
 public:
  explicit ScopedRunSettings(const RunSettings& Settings) : kept_(CurrentRunSettings()) {
    InstallRunSettings(Settings);
  }
  ~ScopedRunSettings() { InstallRunSettings(kept_); }
  ScopedRunSettings(const ScopedRunSettings&) = delete;
  ScopedRunSettings& operator=(const ScopedRunSettings&) = delete;

 private:
  RunSettings kept_;
};
