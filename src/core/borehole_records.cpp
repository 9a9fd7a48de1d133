#include "core/borehole_records.h"

arcar Boreholes;
std::string BoreholeFileName;
