#pragma once
// The example survey of examples/: parallel lines of loop soundings over a
// layered earth whose conductive layer thickens along the lines. The station
// set-ups come from a field-data file, the curves from our own forward model
// with 2 % of seeded Gaussian noise, so the survey is the same every time it
// is made. Larger surveys (for the benchmarks) repeat the set-ups along each
// line, shifted by the line's own length.

#include <string>

struct po;

struct ExampleSurveySize {
  int Stations = 0;  // all lines together; 0: one station per set-up on each line
  int Lines = 2;     // 200 m apart
};

// Reads the set-ups of the first line of setupFile (the stations level with
// its first one, so that the maker also runs on its own output) into project
// and replaces its stations by the survey. False with a message when the file
// cannot be read or the forward model computes nothing.
bool MakeExampleSurvey(const std::string& setupFile, const ExampleSurveySize& size, po& project,
                       std::string* message);

// The survey written as a field-data file.
bool WriteExampleSurvey(const std::string& setupFile, const ExampleSurveySize& size, const std::string& outFile,
                        std::string* message);
