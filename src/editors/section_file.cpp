#include "editors/section_file.h"

#include <filesystem>

#include "core/atomic_file.h"
#include "core/number_text.h"
#include "core/text_lines.h"

namespace fs = std::filesystem;

bool ReadSectionHeader(const std::string& fileName, SectionHeader& header) {
  std::string text;
  if (!ReadWholeFile(fileName, text)) return false;
  const arofstrM lines = SplitTextLines(text);
  if (lines.size() < 2) return false;
  std::string picture = lines[0];
  std::error_code ec;
  if (picture.empty() || !fs::is_regular_file(picture, ec)) {
    // Moved together with its section file: the picture lies beside it.
    const fs::path beside = fs::path(fileName).parent_path() / fs::path(picture).filename();
    if (picture.empty() || !fs::is_regular_file(beside, ec)) return false;
    picture = beside.string();
  }
  const arofdoubleM corners = StrToFloatArray(lines[1], 0);
  if (corners.size() != 4) return false;
  header.PicturePath = picture;
  for (int i = 0; i < 4; ++i) header.Corners[i] = corners[i];
  return true;
}

bool WriteSectionFile(const std::string& fileName, const std::string& picturePath,
                      const std::array<double, 4>& corners, PolygonModelCore& model, std::string* error) {
  std::string head = picturePath + "\n";
  for (int i = 0; i < 4; ++i) head += FloatToStr23(corners[i]) + (i < 3 ? " " : "\n");
  head += "\n";
  if (!WriteFileAtomically(fileName, head, error)) return false;
  return model.WriteModelSection(fileName, 3, error);
}
