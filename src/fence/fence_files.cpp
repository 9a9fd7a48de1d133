/*
 * Reads 2D section files and the project files that list them into the rows of a FenceScene, and
 * turns the scene back into point tables and a KML ground overlay. Open3DProject calls
 * Read2DSectionFile for each listed section, then rebuilds the scene once all of them are in. The
 * two XYZ writers build the whole text in memory and share XyzLine, PointStep and WriteTable, so a
 * stop while the lines are being made touches no file. Depths change sign on the way in for relief
 * points and on the way out for table points.
 */
#include "fence/fence_files.h"

#include <algorithm>
#include <filesystem>

#include "core/atomic_file.h"
#include "core/export_progress.h"
#include "core/interpolation.h"
#include "core/number_text.h"
#include "core/text_encoding.h"
#include "core/text_lines.h"
#include "core/utm.h"

namespace fs = std::filesystem;

namespace {

bool Contains(const std::string& text, const char* word) { return text.find(word) != std::string::npos; }

// The error_code form of the check does not throw; a folder or an unreadable path gets the same
// "File not found" as a missing file. The bytes are decoded before they are split, so the callers
// see only decoded lines.
bool ReadLines(const std::string& path, arofstrM& lines, std::string& message) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) {
    message = "File not found " + fs::path(path).filename().string();
    return false;
  }
  std::string bytes;
  if (!ReadWholeFile(path, bytes, &message)) return false;
  lines = SplitTextLines(DecodeEightBitText(bytes));
  return true;
}

// A "geocoord" line sets the trace to its last four numbers.
void TakeGeocoord(const std::string& lower, const std::string& line, arofcomplexM& trace) {
  if (!Contains(lower, "geocoord")) return;
  const arofdoubleM n = StrToFloatArray(line, 0);
  const size_t k = n.size();
  // Counting from the end lets other numbers stand before the coordinates: 7 100 200 300 400 gives
  // the trace (100, 200) to (300, 400). With fewer than four numbers the trace stays as it was,
  // and a later line with four replaces an earlier one.
  if (k >= 4) trace = {{n[k - 4], n[k - 3]}, {n[k - 2], n[k - 1]}};
}

// The file name of a path written on any system (either slash separates).
std::string BareFileName(const std::string& path) {
  const size_t cut = path.find_last_of("/\\");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

// Text of blanks and tabs alone gives an empty string; returning early keeps the npos of the first
// search out of substr.
std::string Trimmed(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t");
  if (a == std::string::npos) return {};
  return s.substr(a, s.find_last_not_of(" \t") - a + 1);
}

}  // namespace

// Everything is collected in a local row and moved to target at the very end, so a refused file
// leaves target untouched. The index "at" runs forward through the lines and is checked against
// their count before each read.
bool Read2DSectionFile(const std::string& fileName, fdata& target, std::string& message) {
  arofstrM lines;
  if (!ReadLines(fileName, lines, message)) return false;
  const std::string name = fs::path(fileName).filename().string();
  auto damaged = [&](const std::string& why) {
    message = "Damaged section file " + name + ": " + why;
    return false;
  };
  if (lines.empty()) return damaged("the file is empty");
  fdata row;
  row.Kind = 0;
  // Decides how many value blocks are expected, two with the word and one without. The search for
  // the model block starts at the line after this one.
  const bool eta = Contains(LowerText(lines[0]), "eta");
  size_t at = 1;
  // Free lines up to the relief or the model block.
  for (;; ++at) {
    if (at >= lines.size()) return damaged("no model block");
    const std::string lower = LowerText(lines[at]);
    TakeGeocoord(lower, lines[at], row.Trace);
    if (Contains(lower, "model") || Contains(lower, "topo")) break;
  }
  if (!Contains(LowerText(lines[at]), "model")) {
    for (++at;; ++at) {
      if (at >= lines.size()) return damaged("no model block after the relief");
      const std::string lower = LowerText(lines[at]);
      if (Contains(lower, "model")) break;
      TakeGeocoord(lower, lines[at], row.Trace);
      const arofdoubleM n = StrToFloatArray(lines[at], 0);
      // Only lines of exactly two numbers are relief points, others are passed over. The second
      // number is negated, so "100 25" is kept as (100, -25), the same sign convention that
      // XyzLine undoes on output.
      if (n.size() == 2) row.Topography.push_back({n[0], -n[1]});
    }
  }
  // Grid lines: flattening, node positions, node depths and one spare line.
  if (LowerText(fs::path(fileName).extension().string()) == ".q2d") {
    // The four lines after the model line must all exist, the spare one included; at += 5 then
    // lands on the first line of values.
    if (at + 4 >= lines.size()) return damaged("the node grid is cut short");
    const arofdoubleM head = StrToFloatArray(lines[at + 1], 0);
    row.BottomFlattening = head.size() >= 4 ? head[3] : 0.0;
    row.NodeX = StrToFloatArray(lines[at + 2], 0);
    row.NodeDepth = StrToFloatArray(lines[at + 3], 0);
    at += 5;
  } else {
    ++at;
  }
  const int nx = static_cast<int>(row.NodeX.size()), nz = static_cast<int>(row.NodeDepth.size());
  if (nx < 2 || nz < 2) return damaged("no node grid of at least two positions and two depths");
  // The negated comparison refuses equal neighbours and also NaN, which a plain "<=" test would
  // let through.
  for (int i = 1; i < nx; ++i)
    if (!(row.NodeX[i] > row.NodeX[i - 1])) return damaged("node positions do not ascend");
  for (int k = 1; k < nz; ++k)
    if (!(row.NodeDepth[k] > row.NodeDepth[k - 1])) return damaged("node depths do not ascend");
  // Nodes bound the cells, so there is one less cell than nodes each way: 5 positions and 4 depths
  // need 4 lines of at least 3 values. Surplus values on a line are dropped, and "at" is left on
  // the line after the block.
  auto readBlock = [&](ararofdoubleM& block) {
    block.clear();
    for (int i = 0; i < nx - 1; ++i, ++at) {
      if (at >= lines.size()) return false;
      arofdoubleM column = StrToFloatArray(lines[at], 0);
      if (static_cast<int>(column.size()) < nz - 1) return false;
      column.resize(nz - 1);
      block.push_back(std::move(column));
    }
    return true;
  };
  row.Values.resize(eta ? 2 : 1);
  if (!readBlock(row.Values[0])) return damaged("the values end before the last cell column");
  if (eta) {
    // With 5 node positions this skips 4 + 1 = 5 lines. It may step past the end of the file,
    // which readBlock notices before it reads a line.
    at += nx;  // the first section's second block and one more line
    if (!readBlock(row.Values[1])) return damaged("the second section ends before its last cell column");
  }
  // Without a usable geocoord line the section is laid along y = 0 from its first to its last
  // node. Open3DProject later overwrites the trace with the ends given in the project.
  if (row.Trace.empty()) row.Trace = {{row.NodeX.front(), 0.0}, {row.NodeX.back(), 0.0}};
  row.NodeTopZ.assign(nx, 0.0);
  if (row.Topography.size() >= 2)
    for (int i = 0; i < nx; ++i) row.NodeTopZ[i] = InterpolatePoints(row.Topography, row.NodeX[i]);
  row.TopZ = *std::max_element(row.NodeTopZ.begin(), row.NodeTopZ.end());
  row.FileName = fileName;
  row.Visible = true;
  target = std::move(row);
  return true;
}

// The view and the scene change only after the header and the count have passed their checks. From
// then on a section that cannot be used adds a line to messages and is skipped, and the result is
// still true.
bool Open3DProject(const std::string& fileName, FenceScene& scene, FenceProjectView& view, arofstrM& messages,
                   std::string& error) {
  arofstrM lines;
  if (!ReadLines(fileName, lines, error)) return false;
  if (lines.size() < 5) {
    error = "Damaged project file: it ends before the section count";
    return false;
  }
  const arofdoubleM v = StrToFloatArray(lines[3], 0);
  const arofdoubleM n = StrToFloatArray(lines[4], 0);
  if (v.size() < 3 || n.empty() || !(n[0] >= 0)) {
    error = "Damaged project file: no view or section count";
    return false;
  }
  // The count is checked against the lines the file holds before anything is read.
  const double entries = n[0] + 1;
  // The number in the file is the last index, not the count: 2 means 3 sections of two lines each,
  // so at least 5 + 6 = 11 lines. Comparing as doubles keeps a huge number from overflowing before
  // it is refused, and makes the later cast to int fit.
  if (entries * 2 > static_cast<double>(lines.size() - 5)) {
    error = "Damaged project file: it lists more sections than it holds";
    return false;
  }
  view.Zoom = RoundClampedToInt32(v[0]);
  view.Rotation = RoundClampedToInt32(v[1]);
  view.Elevation = RoundClampedToInt32(v[2]);
  // Rows 0 and 1 survive the opening of a project; the rows after them are replaced by its
  // sections.
  scene.Rows.resize(std::min<size_t>(scene.Rows.size(), 2));
  const fs::path folder = fs::path(fileName).parent_path();
  for (int e = 0; e < static_cast<int>(entries); ++e) {
    const std::string path = Trimmed(lines[5 + 2 * e]);
    const arofdoubleM ends = StrToFloatArray(lines[6 + 2 * e], 0);
    std::string file = path;
    std::error_code ec;
    // A project moved to another folder or system still opens: when the stored path leads nowhere,
    // the bare file name is tried beside the project file.
    if (!fs::is_regular_file(file, ec)) file = (folder / BareFileName(path)).string();
    fdata row;
    std::string message;
    if (ends.size() < 4 || !Read2DSectionFile(file, row, message)) {
      messages.push_back("File not found " + BareFileName(path));
      continue;
    }
    scene.Rows.push_back(std::move(row));
    const int r = static_cast<int>(scene.Rows.size()) - 1;
    scene.PrepareRow(r);
    // Taken only after push_back, which may move the rows in memory and would leave an earlier
    // reference dangling.
    fdata& added = scene.Rows[r];
    added.Trace = {{ends[0], ends[1]}, {ends[2], ends[3]}};
    // A section whose ends match those of row 1 within 0.1 in each coordinate is loaded but
    // hidden. The ends are compared in order, so the same line run backwards stays visible.
    if (scene.Rows.size() > 2 && r != 1) {
      const arofcomplexM& first = scene.Rows[1].Trace;
      if (first.size() >= 2 && std::fabs(first.front().Re - ends[0]) <= 0.1 &&
          std::fabs(first.front().Im - ends[1]) <= 0.1 && std::fabs(first.back().Re - ends[2]) <= 0.1 &&
          std::fabs(first.back().Im - ends[3]) <= 0.1)
        added.Visible = false;
    }
  }
  // Parameter 0 is the one that each section read here has; a second block exists only for files
  // marked "eta".
  scene.CurrentParam = 0;
  scene.RebuildAll();
  scene.ComputeBounds();
  scene.UpdateColorLimits(0);
  return true;
}

namespace {
std::string XyzLine(const point3d& p) {
  return FloatToStr23(p.X) + " " + FloatToStr23(p.Y) + " " + FloatToStr23(-p.Z) + " " + FloatToStr23(p.Value) +
         "\r\n";
}

// The table made (the first half of the progress), then written.
bool WriteTable(const std::string& path, const std::string& text, std::string& message, ExportProgress* progress) {
  if (!progress) return WriteFileAtomically(path, text, &message);
  progress->Part(50, 100);
  return WriteExportFile(path, text, message, progress);
}

// Polls every so many points: often enough for a prompt Stop, rare enough
// to cost nothing beside the lines.
bool PointStep(ExportProgress* progress, size_t done, size_t all) {
  // Callers count from 1, so 3000 points are polled at 1024 and 2048 only. False means that the
  // export is to stop.
  return done % 1024 != 0 || ExportStep(progress, done, all);
}

}  // namespace

bool WriteSliceXyz(const FenceScene& scene, const std::string& path, std::string& message,
                   ExportProgress* progress) {
  std::string text = "x   y    z    par\r\n";
  const int n = scene.SliceCutCount();
  if (progress) progress->Part(0, 50);
  // Points are taken from index 1 to n, so row 0 must hold at least n + 1 of them; with n = 0 just
  // the heading is written.
  for (int i = 1; i <= n; ++i) {
    if (!PointStep(progress, static_cast<size_t>(i), static_cast<size_t>(n))) {
      message = ExportStoppedText(path);
      return false;
    }
    text += XyzLine(scene.Rows[0].Points[i]);
  }
  return WriteTable(path, text, message, progress);
}

bool WriteXyzDatabase(const FenceScene& scene, const std::string& path, std::string& message,
                      ExportProgress* progress) {
  std::string text = "slice  x   y    z    par\r\n";
  // A first pass counts the points of the visible rows, so that the progress has its total before
  // any line is made.
  size_t all = 0, done = 0;
  for (size_t r = 1; r < scene.Rows.size(); ++r)
    if (scene.Rows[r].Visible) all += scene.Rows[r].Points.size();
  if (progress) progress->Part(0, 50);
  for (size_t r = 1; r < scene.Rows.size(); ++r) {
    if (!scene.Rows[r].Visible) continue;
    for (const point3d& p : scene.Rows[r].Points) {
      if (!PointStep(progress, ++done, all)) {
        message = ExportStoppedText(path);
        return false;
      }
      // The slice number is the row's index in the scene, so hidden rows leave gaps: with row 2
      // hidden the table goes from 1 to 3.
      text += std::to_string(r) + " " + XyzLine(p);
    }
  }
  return WriteTable(path, text, message, progress);
}

std::string FenceKmlText(const std::string& pngName, double xMin, double yMin, double xMax, double yMax, int zone) {
  // UtmToLatLon takes the northing before the easting, hence y before x. The box is spanned by
  // these two opposite corners alone.
  const LatLon low = UtmToLatLon(zone, yMin, xMin);
  const LatLon high = UtmToLatLon(zone, yMax, xMax);
  auto deg = [](double v) { return FloatToStrFixed(v, 8, true); };
  const char* nl = "\r\n";
  std::string t;
  t += std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") + nl;
  t += std::string("<kml xmlns=\"http://www.opengis.net/kml/2.2\">") + nl;
  t += std::string("  <Folder>") + nl;
  t += std::string("    <name>Ground Overlays</name>") + nl;
  t += std::string("    <description>Examples of ground overlays</description>") + nl;
  t += std::string("    <GroundOverlay>") + nl;
  t += std::string("      <name>Overlay on terrain</name>") + nl;
  t += std::string("      <description>Exported from qorv software</description>") + nl;
  t += std::string("      <Icon>") + nl;
  // The picture's name is XML text: markup characters in it are escaped.
  std::string href;
  // Each character is replaced once in a single pass, so the ampersand of an inserted "&lt;" is
  // not escaped again.
  for (char ch : pngName) {
    if (ch == '&')
      href += "&amp;";
    else if (ch == '<')
      href += "&lt;";
    else if (ch == '>')
      href += "&gt;";
    else
      href += ch;
  }
  t += "<href>" + href + "</href>" + nl;
  t += std::string("      </Icon>") + nl;
  t += std::string("<altitudeMode>clampToGround</altitudeMode>") + nl;
  t += std::string("      <LatLonBox>") + nl;
  t += "        <north>" + deg(high.Lat) + "</north>" + nl;
  t += "        <south>" + deg(low.Lat) + "</south>" + nl;
  t += "        <east>" + deg(high.Lon) + "</east>" + nl;
  t += "        <west>" + deg(low.Lon) + "</west>" + nl;
  t += std::string("      </LatLonBox>") + nl;
  t += std::string("    </GroundOverlay>") + nl;
  t += std::string("  </Folder>") + nl;
  t += std::string("</kml>") + nl;
  return t;
}
