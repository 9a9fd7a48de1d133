#pragma once

// The most layers a model may have when it comes from a file: the most the
// program itself builds a model with (the start model's layer count runs from
// 2 to 60). The forward computation's memory grows with every layer, so a
// small file naming thousands of layers would otherwise exhaust it.
inline constexpr int MaxModelLayers = 60;
