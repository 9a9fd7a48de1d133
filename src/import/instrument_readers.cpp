#include "import/instrument_readers.h"

#include "import/avg_reader.h"
#include "import/bem_reader.h"
#include "import/frequency_extra_readers.h"
#include "import/frequency_readers.h"
#include "import/geonics_tem_reader.h"
#include "import/loop_readers.h"
#include "import/skytem_reader.h"
#include "import/table_readers.h"
#include "import/temfast_reader.h"
#include "import/usf_reader.h"

const std::vector<InstrumentReader>& InstrumentReaders() {
  static const std::vector<InstrumentReader> table = {
      {3, ImportTemFast},   // TEM-FAST48 text exports
      {4, ImportEra},       // ERA ".tqq"
      {5, ImportPodbor},    // Podbor files
      {6, ImportInterpex},  // Interpex TEM files
      {17, ImportUsf},      // universal sounding format ".usf"
      {18, ImportEmma},     // Emma TEM files
      {19, ImportGeonics},  // Geonics ".tem" text files
      {22, ImportAvg},      // averaged soundings ".avg"
      {131, ImportBem},     // binary ".bem" decays
      {133, ImportEquator}, // Equator database
      {134, ImportNemfis},  // Nemfis ".nempr" with ".dat" coordinates
      {135, ImportGem2Csv}, // GEM-2 table export
      {136, ImportAmira},   // AMIRA text layout, TEM or FEM by the extension
      {137, ImportOrg},     // ORG station table with ".prn" decays
      {138, ImportIx1dFrq}, // IX1D frequency soundings
      {199, ImportCmdXyz},  // conductivity-meter XYZ
      {299, ImportGem2a},   // GEM-2A airborne export
      {333, ImportSkyTem},  // SkyTEM column text
  };
  return table;
}
