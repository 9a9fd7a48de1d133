#pragma once

#include <array>
#include <string>

#include "editors/polygon_model_core.h"

// The section file (".sec"): a background picture, its placement in model
// coordinates, and optionally a polygon model section.
//   line 1  path of the picture
//   line 2  x1 y1 x2 y2: model coordinates of the picture's top-left and
//           bottom-right corners (Left, Top, Right, Bottom)
//   line 3  empty
//   4..     the model section, when there is one

struct SectionHeader {
  // The picture as found: the path of line 1, or the picture's file name in
  // the section file's own folder when that path is stale.
  std::string PicturePath;
  std::array<double, 4> Corners{};  // x1, y1, x2, y2
};

// Reads lines 1 and 2. False (nothing read) when the picture is found nowhere
// or line 2 does not hold exactly four numbers.
bool ReadSectionHeader(const std::string& fileName, SectionHeader& header);

// Writes the three head lines and the editor's model section after them.
bool WriteSectionFile(const std::string& fileName, const std::string& picturePath,
                      const std::array<double, 4>& corners, PolygonModelCore& model, std::string* error = nullptr);
