#pragma once

// The geological polygon model kept per survey line: the polygon editor's own
// records (bodies, shared nodes, free polylines).
#include "core/polygon_records.h"
