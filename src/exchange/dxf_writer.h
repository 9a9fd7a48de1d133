#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/arrays.h"

// A small writer of ASCII DXF drawings (the R12 layout every CAD program
// reads): named layers, lines, polylines, filled quadrilaterals and texts.
// It draws like a canvas: whole canvas units with y growing downwards, which
// the drawing turns into drawing units (times the scale factor) with y
// growing upwards. Colours are 24-bit values with red in the low byte; each
// entity gets the nearest colour of the CAD palette and its true colour.
class DxfWriter {
 public:
  explicit DxfWriter(double ScaleFactor = 1.0) : scale_(ScaleFactor) {}

  void AddLayer(const std::string& Name);
  // Later entities go to this layer (created when new).
  void SetLayer(const std::string& Name);
  void SetColor(std::uint32_t Color) { color_ = Color; }

  void Line(double X1, double Y1, double X2, double Y2);
  void Polyline(const arofcomplexM& Points, bool Closed);
  // A filled convex quadrilateral (corners in order around it).
  void Fill(const arofcomplexM& Corners);
  // Text with its top-left corner (canvas) at X, Y and the given height in canvas units.
  void Text(double X, double Y, double Height, const std::string& Value);
  // The width a text takes at a height, as the drawing's plain font sets it.
  static double TextWidth(const std::string& Value, double Height);

  std::string Result() const;
  bool Save(const std::string& FileName, std::string& Message) const;

  // Nearest colour index of the CAD palette (1..255) of a 24-bit colour.
  static int NearestPaletteIndex(std::uint32_t Color);

 private:
  void Head(const char* Kind);
  double X(double x) const { return x * scale_; }
  double Y(double y) const { return -y * scale_; }
  void Point(int Code, double x, double y);
  double scale_;
  std::uint32_t color_ = 0;
  std::string layer_ = "0";
  std::vector<std::string> layers_{"0"};
  std::string entities_;
};
