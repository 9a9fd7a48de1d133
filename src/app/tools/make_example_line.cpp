// Makes the example survey of examples/ (see import/example_survey.h): two
// parallel lines of loop soundings from the set-ups of a field-data file's
// first line. With a station count (and a line count), a larger survey for
// the benchmarks: the set-ups repeated along each line.
//
//   make_example_line <set-up file .tdf> <output .tdf> [stations [lines]]

#include <cstdio>
#include <cstdlib>
#include <string>

#include "import/example_survey.h"

int main(int argc, char** argv) {
  if (argc < 3 || argc > 5) {
    std::fprintf(stderr, "usage: make_example_line <set-up file .tdf> <output .tdf> [stations [lines]]\n");
    return 2;
  }
  ExampleSurveySize size;
  if (argc >= 4) size.Stations = std::atoi(argv[3]);
  if (argc >= 5) size.Lines = std::atoi(argv[4]);
  if (size.Stations < 0 || size.Lines < 1) {
    std::fprintf(stderr, "stations must be 0 or more, lines 1 or more\n");
    return 2;
  }
  std::string message;
  if (!WriteExampleSurvey(argv[1], size, argv[2], &message)) {
    std::fprintf(stderr, "%s\n", message.c_str());
    return 1;
  }
  return 0;
}
