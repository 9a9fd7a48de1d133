#include "core/text_lines.h"

#include <algorithm>
#include <sstream>

arofstrM SplitTextLines(const std::string& Text) {
  arofstrM lines;
  std::istringstream in(Text);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

std::string LowerText(std::string_view Text) {
  std::string out(Text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

bool Has(std::string_view Text, std::string_view Key) { return Text.find(Key) != std::string_view::npos; }
