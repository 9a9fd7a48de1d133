#pragma once
// Places the labels of the isolines on a rendered picture of them: every
// pixel of a labelled isoline is tried as the centre of a text box that the
// line crosses cleanly (once through each short side, no other line inside),
// the best boxes are grown twice to find the roomiest places, and up to four
// well separated labels per level are kept. Qt-free: works on a map of the
// labelled level each pixel shows.

#include <string>
#include <vector>

// A placed label, or during the search a candidate place.
struct tmet {
  int X = 0;  // label: column of the centre; candidate: row
  int Y = 0;  // label: row of the centre; candidate: column
  int Score = 0;
  bool Rejected = false;
  int Color = 0;
  std::string Text;
  bool Vertical = false;
  bool Taken = false;
};

struct LabelRequest {
  int color = 0;
  std::string text;
  int boxWidth = 0;   // 1.5 x the text width, rounded
  int boxHeight = 0;  // 1.5 x the text height, rounded
};

// map: height x width entries, row by row, each the index into requests of
// the labelled isoline the pixel shows, or -1. The boxes of the labels placed
// are written into the map so that later levels keep clear of them.
std::vector<tmet> PlaceLabels(std::vector<int>& map, int width, int height,
                              const std::vector<LabelRequest>& requests);
