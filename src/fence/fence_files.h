#pragma once
// Files of the 3D fence diagram: the 2D section files of the sibling 2D
// inversion program ("*.q2d;*.cht") and the 3D project file ".prj" it reads,
// and the exports it writes: the slice as an XYZ table, all visible rows as
// an XYZ database, and a KML ground overlay of the slice picture. Readers
// check counts and sizes and refuse a damaged file with a message. Qt-free.

#include <string>

#include "fence/fence_scene.h"

class ExportProgress;

// Fills a section row (Kind 0) from a 2D model file. False with a message when
// the file is missing, ends before the values or holds a damaged grid; the
// row is then left as it was.
bool Read2DSectionFile(const std::string& fileName, fdata& row, std::string& message);

struct FenceProjectView {
  int Zoom = 0, Rotation = 0, Elevation = 0;
};

// Replaces the table by the sections a ".prj" lists (keeping the slice and
// an existing row 1): a section path that no longer exists is looked for in
// the project's folder. A section whose trace coincides with row 1's (ends
// within 0.1) is loaded hidden. Sections that cannot be read are skipped and
// named in messages ("File not found " + name). False (table untouched) when
// the project file itself cannot be read or is damaged.
bool Open3DProject(const std::string& fileName, FenceScene& scene, FenceProjectView& view, arofstrM& messages,
                   std::string& error);

// The fence of a large survey holds over a million points: both tables take
// an export's progress (null: none) and, stopped, write nothing and say
// ExportStoppedText in message.
// "Slice XYZ": header "x   y    z    par", then X Y elevation value per cut point.
bool WriteSliceXyz(const FenceScene& scene, const std::string& path, std::string& message,
                   ExportProgress* progress = nullptr);
// "XYZ database": header "slice  x   y    z    par", then the row number and X Y
// elevation value of every point of every visible row.
bool WriteXyzDatabase(const FenceScene& scene, const std::string& path, std::string& message,
                      ExportProgress* progress = nullptr);

// KML 2.2 ground overlay of the picture pngName (file name without folder)
// spanning the plan box (xMin, yMin)-(xMax, yMax) of UTM zone `zone` (X the
// easting, Y the northing).
std::string FenceKmlText(const std::string& pngName, double xMin, double yMin, double xMax, double yMax, int zone);
