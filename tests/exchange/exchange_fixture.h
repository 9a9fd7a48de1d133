#pragma once

// What the exchange tests share: a folder of their own, stations with
// layered models, and the outside readers (Python packages installed by the
// project's script) that check the written formats.

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

#include "core/station_data.h"
#include "core/temp_folder.h"

// A station at a position with layers of the given tops (m below its
// surface) and resistivities, the surface TopDepth below the line's top.
inline StationData LayeredStation(double Position, const arofdoubleM& Tops, const arofdoubleM& Rho,
                                  double TopDepth = 0.0) {
  StationData s;
  s.Title = std::string("S").append(std::to_string(static_cast<int>(Position)));
  s.Position = Position;
  s.X = 1000 + Position;
  s.Y = 2000 - Position;
  s.TopDepth = TopDepth;
  for (double t : Tops) s.Depth.push_back(TopDepth + t);
  for (size_t i = 0; i + 1 < s.Depth.size(); ++i) s.Thickness.push_back(s.Depth[i + 1] - s.Depth[i]);
  s.Params[0] = Rho;
  for (int p = 1; p < ParamKindCount; ++p) s.Params[p].assign(Rho.size(), 0.0);
  s.ParamActive[0] = true;
  return s;
}

// The outside Python interpreter of the system (not a user's own one).
inline std::string SystemPython() {
  return std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
}

// True when the interpreter has the module.
inline bool PythonHas(const std::string& Module) {
  const std::string cmd = SystemPython() + " -c 'import " + Module + "' > /dev/null 2>&1";
  return std::system(cmd.c_str()) == 0;
}

// Runs a Python script with an argument; its standard output, or an empty text on failure.
inline std::string RunPython(const std::string& Script, const std::string& Argument, const TempFolder& Dir) {
  Dir.Write("check.py", Script);
  const std::string cmd = SystemPython() + " " + Dir.File("check.py") + " '" + Argument + "' 2>&1";
  std::string out;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  return out;
}

#define SKIP_WITHOUT_PYTHON_MODULE(module) \
  if (!PythonHas(module)) GTEST_SKIP() << "python3-" module " is not installed (scripts/install_deps.sh installs it)"
