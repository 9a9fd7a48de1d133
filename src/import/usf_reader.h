#pragma once

#include <string>

#include "core/arrays.h"
#include "import/import_reader.h"

struct po;

// Loop soundings in the universal sounding format (".usf"): a preamble up to
// the "soundings" line, then per sounding a header of "/KEY: value" lines, an
// array line naming the loop layout, a column line and rows of time, voltage
// and optional error, mask and width columns, with header blocks between the
// rows that change current, frequency and time shift sweep by sweep. Every
// file of the request is read; the stations replace the project's.
bool ImportUsf(const ImportRequest& Request, po& P, std::string& Message);

// How repeated readings of one channel become one value when a file comes
// from the instrument's own exporter.
enum class UsfProcessing {
  Deep,            // "Deep process": one smooth decay per sweep
  DeepWithShifts,  // "Deep with shifts": one smooth decay over all sweeps
  Averaging,       // "Averaging": a trimmed mean per channel
};

// Asks "What kind of processing you wish to apply?" at most once per import.
// The default answers "Averaging"; the application installs its message box
// and tests a scripted one.
class UsfProcessingAsker {
 public:
  virtual ~UsfProcessingAsker() = default;
  virtual UsfProcessing Ask();
};
UsfProcessingAsker& CurrentUsfProcessingAsker();
// Installs an asker (nullptr restores the default). The caller keeps ownership.
void InstallUsfProcessingAsker(UsfProcessingAsker* Asker);

// The stacked value of repeated readings and its relative error in percent:
// below three readings the plain mean of the valid ones and 1 %; else the
// mean kept by the outlier-trimming mean (keep ratio 0.3) and the standard
// error of all readings about it.
double StackReadings(const arofdoubleM& Values, double& RelError);
