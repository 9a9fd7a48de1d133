#pragma once

#include <algorithm>
#include <cstddef>

// The most layers a model may have, whatever it comes from: the most the
// program itself builds a model with (the start model's layer count runs from
// 2 to 60). The forward computation's memory grows with every layer, so a
// small file naming thousands of layers would otherwise exhaust it.
inline constexpr int MaxModelLayers = 60;
inline constexpr int MinStartModelLayers = 2;

// The one bound every source of a layer count goes through. A model that a
// file holds (a project, a model table, an imported model file) is refused
// past it; a count that only says how many layers start models get (the
// settings file, a project's start-model settings, the setup window, an
// import's choice) is clamped into the range the setup window offers.
inline bool LayerCountAllowed(size_t layers) { return layers <= static_cast<size_t>(MaxModelLayers); }
inline int StartModelLayerCount(int layers) {
  return std::clamp(layers, MinStartModelLayers, MaxModelLayers);
}
