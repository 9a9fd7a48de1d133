#pragma once
// Plain-text forms of a series' (x, y) pairs (Qt-free): the tab-separated
// clipboard text and the series text file with a header line.

#include <string>
#include <vector>

// One line per x: x, tab, y, CR LF; numbers in the general 15-digit form.
std::string PairsText(const std::vector<double>& xs, const std::vector<double>& ys);
// "X<tab>Y" then one line per point in the 23-character form, CR LF line
// ends; written to a temporary file and renamed. False when writing failed.
bool WriteSeriesTextFile(const std::string& path, const std::vector<double>& xs,
                         const std::vector<double>& ys);
