#pragma once

#include <string>
#include <string_view>

#include "core/arrays.h"
#include "core/station_data.h"

struct po;

// What the frequency-domain readers share: the "Settings" dialog's values
// (kept from one import to the next), the coil set-ups it offers, the
// conversions of in-phase and quadrature readings and of apparent
// conductivity, and the steps that switch a finished read to the frequency
// domain.

// The values of the "Settings" dialog. Captions and visibility are what a
// reader adapts before showing it (the IX1D reader relabels two controls and
// hides four); the dialog shows the record as it is given.
struct Tgemfrm {
  // "Select line" (or "Units"): the items and the chosen text.
  std::string Label1 = "Select line";
  arofstrM ComboBox1Items;
  std::string ComboBox1;
  bool ComboBox1Enabled = true;  // off when the file names no lines
  std::string Edit1 = "1";  // "Step": distance between stations (m)
  std::string Edit2 = "1";  // "Height": coils above the ground (m)
  std::string Edit4 = "1";  // "Tx-Rx spacing ": coil spacing (m)
  int ComboBox2 = 0;        // "Configuration": 0 "Z-Z", 1 "Y-Y"
  std::string Edit3 = "1";  // "Mul by factor"
  std::string CheckBox2Caption = "Phase mul  (-1)";
  bool CheckBox2 = false;
  bool CheckBox1 = true;  // "Include phase"
  // Edit1, Edit3 and their labels shown.
  bool StepAndFactorShown = true;
};

// The one instance of the run; its values carry over between imports.
Tgemfrm& GemSettings();
// Back to the values at program start.
void ResetGemSettings();

// Shows the dialog modally on the values given; true for "Ok". The default
// takes the values as they are (true); the application installs its window
// and tests a scripted one.
class GemSettingsAsker {
 public:
  virtual ~GemSettingsAsker() = default;
  virtual bool Ask(Tgemfrm& Settings);
};
GemSettingsAsker& CurrentGemSettingsAsker();
// Installs an asker (nullptr restores the default). The caller keeps ownership.
void InstallGemSettingsAsker(GemSettingsAsker* Asker);

// A number typed into one of the dialog's edits (MissingValue when it is none).
double GemNumber(const std::string& Text);

// The coil configuration of the dialog for spacing s: "Z-Z" a vertical dipole
// and an Hz receiver at (s, 0); "Y-Y" a horizontal dipole along y and an Hxy
// receiver at (s, 0) along y. The transmitter type is copied into TxTypeSaved.
void ApplyCoilConfiguration(StationData& St, int Configuration, double Spacing);

// Quadrature ratio of a conductivity meter's reading sigma (mS/m) at
// frequency f (Hz) and coil spacing s (m), by the low-induction-number
// relation; and the conductivity back from a quadrature ratio.
double QuadratureFromConductivity(double SigmaMsPerM, double Frequency, double Spacing);
double ConductivityFromQuadrature(double Q, double Frequency, double Spacing);

// arctan(Q / I) in degrees (-90 .. 90), and the angle of I + iQ in degrees
// (-180 .. 180).
double PrincipalPhaseDegrees(double I, double Q);
double FullPhaseDegrees(double I, double Q);

// The blank- or tab-separated tokens of a line as numbers, a token that is
// not one giving MissingValue in its place (the columns keep their positions).
arofdoubleM LineToNumbers(std::string_view Line);

// The last number of a header line, also when glued to a word or a colon
// ("separation:50.0"); MissingValue when it holds none.
double LastNumberOfLine(std::string_view Line);

// The steps a frequency-domain read that produced stations ends with: the
// data switched to the frequency domain, no current keys, the apparent-
// resistivity filter's entries emptied, a filter length of 120 raised to 180.
// Which of the forward model's factor and correction lists are emptied
// depends on the reader.
struct FrequencyFinish {
  bool EmptyNormFactors = true;
  bool EmptyCorrections = true;
};
void FinishFrequencyRead(po& P, const FrequencyFinish& What);

struct ReadSession;
// The end of a frequency-domain read: the channels' periods from the
// frequencies in the reader's order, then, when stations were made, the
// stations completed and the finishing steps above; false with a message
// naming the file and What when none was.
bool EndFrequencyRead(ReadSession& S, po& P, const arofdoubleM& Frequencies, const std::string& FileName,
                      const std::string& What, const FrequencyFinish& Finish, std::string& Message);

// A station's data, weights and calculated rows of Receivers x Channels
// (MissingValue, 1, MissingValue) and its pseudo-depths.
void SizeFrequencyStation(StationData& St, size_t Receivers, size_t Channels);
