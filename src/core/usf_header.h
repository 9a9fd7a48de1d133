#pragma once

#include <string_view>

#include "core/arrays.h"
#include "core/missing_value.h"

// The header lines ("/KEY: value") of the universal sounding format (".usf").
// The field-data import and the corrector's raw reader both read these files;
// both read a header line here and map what it states onto their own records.
//
// A line is read lower-cased with ':', ',', '(' and ')' made blanks; keys are
// found anywhere in it. A number equal to the file's dummy value states
// nothing, and a key with fewer numbers than it needs changes nothing.

// The unit of the readings ("voltage_units"): the factor that turns them into
// microvolts and the division that turns them into microvolts per ampere and
// square metre of receiver. Units per square metre are not yet per ampere;
// units per ampere are not yet per square metre.
struct UsfVoltageUnit {
  double ToMicrovolts = 1e6;  // a unit not listed is taken for volts
  bool DivideByCurrent = false;
  bool DivideByCoilArea = false;
};
// The unit of a unit word as the file writes it (lower case).
UsfVoltageUnit UsfUnitOf(std::string_view Word);

// The layouts an "array" line names.
enum UsfArrayKind {
  UsfFixedLoop = 0,
  UsfCentralLoop = 1,
  UsfCoincidentLoop = 2,
  UsfGroundedWire = 3,
  UsfSegmentedLoop = 4
};

// What one line states; MissingValue for each value it does not give.
struct UsfHeaderLine {
  // Every number of the line, in order (tokens that do not parse are dropped):
  // the columns of a data row.
  arofdoubleM Numbers;
  // A key that makes the line a header line matched with its numbers.
  bool Header = false;
  // The line names the instrument's own exporter.
  bool Instrument = false;

  // "dummy": the marker of an absent value from here on.
  bool HasDummy = false;
  double Dummy = MissingValue;
  double Azimuth = MissingValue;
  // "loop_size", or the first two numbers of "tx_electrode".
  double LoopX = MissingValue, LoopY = MissingValue;
  arofdoubleM Electrodes;          // "tx_electrode" with four numbers: A x, y, B x, y
  double CoilArea = MissingValue;  // "coil_size"
  double CoilX = MissingValue, CoilY = MissingValue, CoilZ = MissingValue;  // "coil_location"
  double X = MissingValue, Y = MissingValue, Z = MissingValue;              // "location"
  double Frequency = MissingValue;                                          // stated; 0 is no frequency
  bool HasUnits = false;  // "voltage_units", with or without a unit word
  UsfVoltageUnit Units;
  // "tx_ramp": the turn-off stretch of the waveform, from the zero amplitude
  // before the last pulse to the end, in time order (empty when it has fewer
  // than five points), and the base frequency its pulse length gives.
  bool HasRamp = false;
  arofcomplexM Ramp;
  double RampFrequency = MissingValue;
  double RampTime = MissingValue;  // "ramp_time", not "ramp_time_on"
  double TimeDelay = MissingValue;
  double Current = MissingValue;
  double FieldShift = MissingValue;  // "field_shift_factor"
  double Points = MissingValue;      // data lines of the block
  // "tx_corner" k x y and "no_tx_corner" n (both rounded, not checked).
  double CornerIndex = MissingValue;
  Complex Corner{0, 0};
  double CornerCount = MissingValue;
  // "sounding_name" or "sounding_group_name": the words after the key.
  bool SoundingName = false, GroupName = false;
  arofstrM NameWords;
  double Epsg = MissingValue;  // the line's one number
  // A line holding "array": the layout it names (the last of fixed, central,
  // coincident, grounded wire, segmented that it holds; -1 none), and
  // whether it is an array line that opens a sounding (it names a loop or a
  // grounded wire).
  int ArrayKind = -1;
  bool ArrayLine = false;
};

// Reads one line of a file whose dummy value so far is Dummy; a "dummy" key
// on the line applies to its other keys already.
UsfHeaderLine ParseUsfHeaderLine(std::string_view Line, double Dummy);
