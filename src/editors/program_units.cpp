#include "editors/program_units.h"

#include <cctype>

std::string ProgramFileName = "qorvtem1d";

bool ProgramWorksInKilometres() {
  std::string name = ProgramFileName;
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name.find("mt") != std::string::npos;
}
