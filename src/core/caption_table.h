#pragma once

#include <array>
#include <string_view>

// The texts of popup menus, prompts and a few messages of the chart windows,
// the model table, the model editors and the main window, in pairs of
// English and Russian. Entry k for language L is at 2k + L. Only English is
// shown: the Russian column is empty, and entries no window uses are empty.

constexpr int CaptionCount = 122;
extern const std::array<std::string_view, 2 * CaptionCount> CaptionTable;
// 0 English, 1 Russian; nothing changes it.
extern int LanguageIndex;
// The text of entry k in the current language ("" outside the table).
std::string_view Caption(int k);
