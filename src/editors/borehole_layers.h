#pragma once

#include <string>
#include <string_view>

#include "core/borehole_records.h"

// Layer edits of a lithological column in editor form (one entry per layer in
// Thickness, Depth, LayerColor, LayerPattern and LayerText).

// Depth[i] = Thickness[0] + ... + Thickness[i].
void LayerDepthsFromThicknesses(carotagedata& b);
// A layer after layer k: thickness 0, k's colour and pattern, empty text.
void InsertLayer(carotagedata& b, int k);
// Removes layer k; nothing when the column has one layer.
void DeleteLayer(carotagedata& b, int k);
// Moves the bottom of layer k: z must be >= 0 and lie strictly between the
// neighbouring bottoms. False (nothing changed) otherwise.
bool SetLayerDepth(carotagedata& b, int k, double z);
// A new editable lithological column with one empty layer.
carotagedata NewColumn(int line, double position);

// Thicknesses pasted into the layer table: one per line, from the first
// tab-separated field of each line (a copied spreadsheet column; the other
// fields would land in cells that take no paste); empty lines at the end are
// dropped. Every value must be a number from 0 to 10000, else the answer is
// false with a message naming the line, and values is left as it was.
bool ParseThicknessColumn(std::string_view text, arofdoubleM& values, std::string* error = nullptr);
// Layers first, first+1, ... take the values divided by |depthFactor| (the
// depth axis' display factor; 0 counts as 1) as thicknesses; values beyond the
// last layer are dropped. Depths are recomputed.
void PasteThicknesses(carotagedata& b, int first, const arofdoubleM& values, double depthFactor);

// The graph width (percent of the visible span) that new boreholes take; 0 at
// start, set by "Set percent".
extern double BoreholeGraphPercent;
// Every borehole's graph width and the global one become percent.
void SetGraphPercent(arcar& boreholes, double percent);
