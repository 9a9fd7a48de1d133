#pragma once
// Where the borehole editor draws a logging curve: the value range that its
// graph spans, and the curve's points in model units (position along the
// line, depth), turned with the borehole's axis when it is tilted.

#include "core/borehole_records.h"

// The value range (lo, hi) of a curve's graph. "med" scaling (Norming 2)
// takes the curve's own range; the common limits (0 and 1) span every curve
// of the same DataIndex on the line (or on every line) whose position lies in
// [xmin, xmax], this one included.
void CurveValueRange(const arcar& boreholes, int index, int currentLine, double xmin, double xmax, double& lo,
                     double& hi);

// The graph's points for a curve whose GraphLeft and GraphRight are set and
// whose axis starts at depth top. The value range lo..hi spans the graph's
// width; a range of no width puts the curve on the axis. A tilted borehole
// (Angle other than 0 and MissingValue) turns the graph about the top of its
// axis, and its outline is closed back along the axis.
arofcomplexM LoggingCurvePoints(const carotagedata& b, double top, double lo, double hi);
