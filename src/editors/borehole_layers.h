#pragma once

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
