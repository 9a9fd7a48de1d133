#pragma once

#include "core/arrays.h"
#include "core/missing_value.h"

// Small helpers that copy, fill, resize, scan and summarise the program's
// arrays. The arrays are plain std::vector values: assignment copies (a matrix
// with all its rows), so the copy helpers exist for the callers that name them. Helpers that build an
// array return it; the Fill, Zero, Swap and Reverse helpers change the array
// they are given. MissingValue is skipped by CountValid, SumValid, MeanValid,
// MaxOfArray, MinOfArray and MinOfMatrix; the other helpers treat it as an
// ordinary number (InsertIntoDoubleArray gives it a meaning of its own).

// --- independent copies ---
arofdoubleM CopyDoubleArray(const arofdoubleM& source);
arofintM CopyIntArray(const arofintM& source);
arofboolM CopyBoolArray(const arofboolM& source);
arofstrM CopyStrArray(const arofstrM& source);
arofcomplexM CopyComplexArray(const arofcomplexM& source);
aroffloatM CopyExtendedArray(const aroffloatM& source);
ararofdoubleM CopyDoubleMatrix(const ararofdoubleM& source);
ararofintM CopyIntMatrix(const ararofintM& source);
ararofcomplexM CopyComplexMatrix(const ararofcomplexM& source);
araroffloatM CopyExtendedMatrix(const araroffloatM& source);
arararofdoubleM CopyDoubleArray3D(const arararofdoubleM& source);

// --- fills (in place; lengths kept) ---
void FillDoubleArray(arofdoubleM& values, double value);
void FillDoubleMatrix(ararofdoubleM& rows, double value);
void FillIntArray(arofintM& values, int value);
void FillBoolArray(arofboolM& values, bool value);
void FillComplexArray(arofcomplexM& values, Complex value);
void ZeroComplexArray(arofcomplexM& values);
void ZeroComplexMatrix(ararofcomplexM& rows);

// --- insertion and deletion (a new array one longer or shorter) ---

// An index above the source's length appends. A negative index counts as 0.
// Inserting MissingValue writes nothing at the index, so the element already
// there is duplicated (splitting a layer in two relies on this); past the end
// the new last element is then 0.
arofdoubleM InsertIntoDoubleArray(const arofdoubleM& source, int index, double value);
// As above; the value 123456 writes nothing, duplicating the element at index.
arofintM InsertIntoIntArray(const arofintM& source, int index, int value);
arofboolM InsertIntoBoolArray(const arofboolM& source, int index, bool value);
arofcomplexM InsertIntoComplexArray(const arofcomplexM& source, int index, Complex value);

// An index above the highest removes the last element, a negative one the
// first; an empty source gives an empty result.
arofdoubleM DeleteFromDoubleArray(const arofdoubleM& source, int index);
arofintM DeleteFromIntArray(const arofintM& source, int index);
arofboolM DeleteFromBoolArray(const arofboolM& source, int index);
arofcomplexM DeleteFromComplexArray(const arofcomplexM& source, int index);
arofstrM DeleteFromStrArray(const arofstrM& source, int index);

// --- exchanges and conversions ---
void SwapDoubleArrays(arofdoubleM& a, arofdoubleM& b);
void SwapDoubles(double& a, double& b);
void SwapInts(int& a, int& b);
void SwapComplex(Complex& a, Complex& b);
void ReverseComplexArray(arofcomplexM& values);
// Consecutive (Re, Im) pairs; an odd last value is dropped.
arofcomplexM DoublesToComplexArray(const arofdoubleM& values);
// Re0, Im0, Re1, Im1, ...
arofdoubleM ComplexToDoubleArray(const arofcomplexM& values);
arofdoubleM LnDoubleArray(const arofdoubleM& values);
arofdoubleM ExpDoubleArray(const arofdoubleM& values);
// Appends source[k] to target for every index k of the list that lies inside
// source, in list order; target is not cleared first.
void AppendDoublesAtIndices(const arofdoubleM& source, const arofintM& indices, arofdoubleM& target);
// Same length and every pair of elements exactly equal.
bool SameDoubleArrays(const arofdoubleM& a, const arofdoubleM& b);

// --- scans ---

// Bounds of the monotonic runs: 0, every turning point, n - 1 (equal
// neighbours count as falling). [] gives [0, -1].
arofintM FindMonotonicRuns(const arofdoubleM& values);
// abs(a - b) / (max(abs a, abs b) + 1e-40) < 1e-5.
bool NearlyEqual(double a, double b);
int CountValid(const arofdoubleM& values);
double SumValid(const arofdoubleM& values);
// MissingValue when no element is valid.
double MeanValid(const arofdoubleM& values);

// Mode 0: the largest value (-1e20 for none); 1: the largest positive value
// (-1e20 for none); 2: the most negative value (+1e20 for none). Other modes
// act as mode 0.
double MaxOfArray(const arofdoubleM& values, int mode);
// Mode 0: the smallest value (+1e20 for none); 1: the smallest positive value
// (-1e20 for none); 2: the negative value nearest zero (+1e20 for none). Other
// modes act as mode 0.
double MinOfArray(const arofdoubleM& values, int mode);
// MinOfArray over all rows.
double MinOfMatrix(const ararofdoubleM& rows, int mode);

// --- colours ---

// A colour as 0x00BBGGRR; system colours (negative codes) resolve to the
// default colours of the desktop's classic scheme.
int ColorToRGB(int color);
// steps + 1 colours ramped through intervals + 1 key colours; with steps <=
// intervals the first keys are copied as they are.
arofintM MakeGradientColors(int steps, const arofintM& keys, int intervals);
