#include "core/caption_table.h"

int LanguageIndex = 0;

const std::array<std::string_view, 2 * CaptionCount> CaptionTable = {
    "Log data scale", "",  // 0
    "Display labels", "",  // 1
    "Display ColorBar", "",  // 2
    "Setup", "",  // 3
    "Print preview", "",  // 4
    "Refresh section", "",  // 5
    "Save picture", "",  // 6
    "Output settings", "",  // 7
    "Layered section", "",  // 8
    "Layered section[topo]", "",  // 9
    "Contour section", "",  // 10
    "Smooth section", "",  // 11
    "Load background", "",  // 12
    "Increase bottom", "",  // 13
    "Decrease bottom", "",  // 14
    "Set bottom", "",  // 15
    " display", "",  // 16
    "Parameter value", "",  // 17
    "Enter new", "",  // 18
    " st ", "",  // 19
    " lay ", "",  // 20
    "New bottom depth", "",  // 21
    "Set new", "",  // 22
    "Set maximal value", "",  // 23
    "Choose new ", "",  // 24
    " index", "",  // 25
    "Enter value from 1 to ", "",  // 26
    "Smooth image", "",  // 27
    "Display grid", "",  // 28
    "Save XYZ file", "",  // 29
    " display", "",  // 30
    " vertical", "",  // 31
    "Set active ", "",  // 32
    "Lock row", "",  // 33
    "Free row", "",  // 34
    "User limits row", "",  // 35
    "Default limits row", "",  // 36
    "Default values row", "",  // 37
    "Lock >>>", "",  // 38
    "Free >>>", "",  // 39
    "User limits >>>", "",  // 40
    "Default limits >>>", "",  // 41
    "Default values >>>", "",  // 42
    "Lock col", "",  // 43
    "Free col", "",  // 44
    "User limits col", "",  // 45
    "Default limits col", "",  // 46
    "Default values col", "",  // 47
    "Lock cell", "",  // 48
    "Free cell", "",  // 49
    "User limits cell", "",  // 50
    "Default limits cell", "",  // 51
    "Default values cell", "",  // 52
    "Set limites for ", "",  // 53
    "Click right button to select row options", "",  // 54
    "Click right button to select column options", "",  // 55
    "Click right button to cell options", "",  // 56
    "Set weight", "",  // 57
    "Display observed", "",  // 58
    "Display calculated", "",  // 59
    " display", "",  // 60
    "Set active ", "",  // 61
    "Display weights", "",  // 62
    "Display legend", "",  // 63
    "Good point", "",  // 64
    "Bad point", "",  // 65
    "Very bad point", "",  // 66
    "Good points >>", "",  // 67
    "Bad points >>", "",  // 68
    "Very bad point >>", "",  // 69
    "Good points <<", "",  // 70
    "Bad points <<", "",  // 71
    "Very bad point <<", "",  // 72
    "Left axis ", "",  // 73
    "Right axis ", "",  // 74
    "Very big model error. Continue?", "",  // 75
    "Station: ", "",  // 76
    ", position ", "",  // 77
    " layers", "",  // 78
    " % processed", "",  // 79
    "Error in data file", "",  // 80
    "Pseudo&section", "",  // 81
    "Model editor", "",  // 82
    "Graphics", "",  // 83
    "", "",  // 84
    "Models of ", "",  // 85
    "Pseudo-section", "",  // 86
    "Model-section", "",  // 87
    "MultiCurves plot", "",  // 88
    "ModelCurves plot", "",  // 89
    "ProfilePlot", "",  // 90
    " number", "",  // 91
    " setup", "",  // 92
    "Set ", "",  // 93
    "Data precision ", "",  // 94
    "Data presision", "",  // 95
    "Set precision value 0..5", "",  // 96
    "Min", "",  // 97
    "Min", "",  // 98
    "Max", "",  // 99
    "Fix", "",  // 100
    "Thickness", "",  // 101
    "Significant digits ", "",  // 102
    "Resistivity", "",  // 103
    "Polarizability", "",  // 104
    "Apparent resistivity", "",  // 105
    "Apparent polarizability", "",  // 106
    "Spacing", "",  // 107
    " Max layers number", "",  // 108
    " Layers number", "",  // 109
    "Value", "",  // 110
    "Minimum", "",  // 111
    "Maximum", "",  // 112
    "Invert", "",  // 113
    "Fixed", "",  // 114
    "from ", "",  // 115
    "from Any", "",  // 116
    "", "",  // 117
    "File not found - ", "",  // 118
    "File not found - NotePad.exe", "",  // 119
    "", "",  // 120
    "Depth", "",  // 121
};

std::string_view Caption(int k) {
  if (k < 0 || k >= CaptionCount) return {};
  return CaptionTable[2 * k + LanguageIndex];
}
