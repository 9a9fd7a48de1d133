#include "core/borehole_records.h"

// Boreholes is defined with the other project data in station_data.cpp.
std::string BoreholeFileName;
