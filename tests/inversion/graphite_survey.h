#pragma once

// The TEM-FAST48 graphite survey 20221109-hb_txt.tem (two lines, 5-200 us;
// sounding P08 of the cross line changes sign), read from the real files.

#include <filesystem>
#include <string>

#include "core/project_state.h"
#include "core/prompt.h"
#include "import/import_dispatcher.h"

#ifndef QORV_REALDATA_DIR
#define QORV_REALDATA_DIR "../shared/realdata"
#endif

inline std::string GraphiteSurveyFile() {
  return std::string(QORV_REALDATA_DIR) + "/temfast48/20221109-hb_txt.tem";
}

class NoQuestions : public Prompt {
 public:
  bool AskYesNo(const std::string&, bool Default) override { return Default; }
};

// Opens the survey into Project as the program opens it (start models of the
// import) and makes the sounding titled `title` current. Returns its index, or
// -1 when the file did not open or has no such sounding.
inline int OpenGraphiteSurveyAt(const std::string& title) {
  static NoQuestions prompt;
  InstallPrompt(&prompt);
  ImportRequest q;
  q.FormatCode = 3;
  q.FileName = GraphiteSurveyFile();
  q.Files = {q.FileName};
  q.TempFolder = (std::filesystem::temp_directory_path() / "qorv_graphite_survey_test").string();
  q.Ask = &prompt;
  std::filesystem::create_directories(q.TempFolder);
  if (!ImportDataFile(q, Project)) return -1;
  for (size_t i = 0; i < Project.Profile.Stations.size(); ++i)
    if (Project.Profile.Stations[i].Title == title) {
      Project.CurrentStation = static_cast<int>(i);
      return static_cast<int>(i);
    }
  return -1;
}
