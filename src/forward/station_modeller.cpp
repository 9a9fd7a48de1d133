#include "forward/station_response.h"

// Replaced by the forward engine's modeller once it is part of this library.
StationModeller DefaultStationModeller = nullptr;
