// The spreadsheet reports: the report and map layouts cell by cell, the
// resistivity misfit, the file kinds, and the workbook read back by an
// outside reader equal to the CSV cell model.
#include <sys/stat.h>

#include <filesystem>
#include <sstream>

#include "core/export_progress.h"
#include "core/globals.h"
#include "core/progress_observer.h"
#include "core/missing_value.h"
#include "core/project_state.h"
#include "exchange/spreadsheet_report.h"
#include "exchange_fixture.h"

namespace {

// One station with one receiver (or two) of n channels and three layers.
po ReportProject(size_t receivers, size_t n) {
  po P;
  P.Profile.Times.clear();
  for (size_t j = 0; j < n; ++j) P.Profile.Times.push_back(1e-5 * (j + 1));
  StationData s = LayeredStation(50, {0, 10, 30}, {100, 20, 500});
  s.Title = "007";
  s.Z = 12.345;
  s.Misfit = 3.4;
  for (int c = 0; c < 2; ++c) {
    s.Data[c].assign(receivers, arofdoubleM(n, 0.0));
    s.Calc[c].assign(receivers, arofdoubleM(n, 0.0));
    for (size_t r = 0; r < receivers; ++r)
      for (size_t j = 0; j < n; ++j) {
        s.Data[c][r][j] = 10.0 + j;
        s.Calc[c][r][j] = 11.0 + j;
      }
  }
  P.Profile.Stations.push_back(s);
  return P;
}

TEST(SpreadsheetReport, BlockOfOneStation) {
  po P = ReportProject(1, 20);
  const SheetGrid g = StationReportGrid(P);
  EXPECT_EQ(g.At(1, 1).Text, "Station #1 :");
  EXPECT_EQ(g.At(2, 1).Text, "007");
  EXPECT_FALSE(g.At(2, 1).Number);
  EXPECT_EQ(g.At(1, 2).Text, "Distance :");
  EXPECT_EQ(g.At(2, 2).Text, "50");  // whole numbers are written without decimals
  EXPECT_EQ(g.At(1, 3).Text, "Coordinates XYZ :");
  EXPECT_EQ(g.At(4, 3).Text, "12.345");
  EXPECT_EQ(g.At(1, 4).Text, "err%");
  EXPECT_EQ(g.At(2, 4).Text, "3.4");
  EXPECT_EQ(g.At(3, 4).Text, "ro_err%");
  EXPECT_EQ(g.At(1, 5).Text, "#");
  EXPECT_EQ(g.At(2, 5).Text, TimeColumnCaption);
  EXPECT_EQ(g.At(3, 5).Text, DataKindColumnNames[0] + "_o");
  EXPECT_EQ(g.At(6, 5).Text, DataKindColumnNames[1] + "_c");
  // Channel rows 6 to 25, the model header in row 26 and three layers.
  EXPECT_EQ(g.At(1, 6).Text, "1");
  EXPECT_EQ(g.At(1, 25).Text, "20");
  EXPECT_EQ(g.At(3, 25).Text, "29");
  EXPECT_EQ(g.At(4, 25).Text, "30");
  EXPECT_EQ(g.At(1, 26).Text, "#");
  EXPECT_EQ(g.At(2, 26).Text, ParamNames[0]);
  EXPECT_EQ(g.At(7, 26).Text, "h");
  EXPECT_EQ(g.At(8, 26).Text, "z");
  EXPECT_EQ(g.At(2, 27).Text, "100");
  EXPECT_EQ(g.At(7, 27).Text, "10");
  EXPECT_EQ(g.At(8, 28).Text, "10");
  EXPECT_EQ(g.At(7, 29).Text, "");  // the half-space has no thickness
  EXPECT_EQ(g.At(8, 29).Text, "30");
  EXPECT_EQ(g.Rows(), 30);
}

TEST(SpreadsheetReport, SecondReceiverAndMissingCurves) {
  po P = ReportProject(2, 3);
  // The second receiver's middle channel has no observed value at all.
  P.Profile.Stations[0].Data[0][1][1] = P.Profile.Stations[0].Data[1][1][1] = MissingValue;
  SheetGrid g = StationReportGrid(P);
  EXPECT_EQ(g.At(1, 8).Text, "3");
  EXPECT_EQ(g.At(1, 9).Text, "");  // an empty row between the receivers
  EXPECT_EQ(g.At(1, 10).Text, "1");
  EXPECT_EQ(g.At(2, 11).Text, FormatSheetNumber(3, 3e-5));  // channel 3 numbered 2
  EXPECT_EQ(g.At(1, 12).Text, "#");
  // Without observed component 0 there is no resistivity misfit.
  po Q = ReportProject(1, 3);
  for (double& v : Q.Profile.Stations[0].Data[0][0]) v = MissingValue;
  g = StationReportGrid(Q);
  EXPECT_EQ(g.At(3, 4).Text, "");
  EXPECT_EQ(g.At(3, 6).Text, "");  // the missing component leaves its cells empty
  EXPECT_EQ(g.At(5, 6).Text, "10");
  int terms = 0;
  EXPECT_EQ(ResistivityMisfit(Q.Profile.Stations[0], terms), MissingValue);
  EXPECT_EQ(terms, 0);
  EXPECT_NEAR(ResistivityMisfit(ReportProject(1, 1).Profile.Stations[0], terms), 100.0 / 11.0, 1e-6);
}

TEST(SpreadsheetReport, MapOfStationsWithDifferentLayerCounts) {
  po P;
  P.Profile.Stations.push_back(LayeredStation(0, {0, 5}, {10, 20}));
  P.Profile.Stations.push_back(LayeredStation(10, {0, 5, 15, 40}, {1, 2, 3, 4}));
  const SheetGrid g = StationMapGrid(P);
  EXPECT_EQ(g.At(5, 1).Text, "elevation");
  EXPECT_EQ(g.At(6, 1).Text, std::string(ParamNames[0]) + "1");
  EXPECT_EQ(g.At(9, 1).Text, std::string(ParamNames[0]) + "4");
  EXPECT_EQ(g.At(25, 1).Text, std::string(ParamNames[4]) + "4");
  EXPECT_EQ(g.At(26, 1).Text, "H1");
  EXPECT_EQ(g.At(28, 1).Text, "H3");
  EXPECT_EQ(g.Columns(), 29);
  EXPECT_EQ(g.At(2, 2).Text, "S0");
  EXPECT_EQ(g.At(7, 2).Text, "20");
  EXPECT_EQ(g.At(8, 2).Text, "");  // layers 3 and 4 of the two-layer station
  EXPECT_EQ(g.At(27, 2).Text, "");
  EXPECT_EQ(g.At(9, 3).Text, "4");
  EXPECT_EQ(g.At(28, 3).Text, "25");
}

// The CSV text back into cells.
std::vector<std::vector<std::string>> ParseCsv(const std::string& text) {
  std::vector<std::vector<std::string>> rows(1, std::vector<std::string>(1));
  bool quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        rows.back().back() += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        rows.back().back() += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      rows.back().emplace_back();
    } else if (c == '\n') {
      rows.emplace_back(1);
    } else if (c != '\r') {
      rows.back().back() += c;
    }
  }
  return rows;
}

TEST(SpreadsheetReport, AWorkbookKeepsTheModeOfTheFileItReplacesAndItsLink) {
  if (!SpreadsheetWorkbooksAvailable()) GTEST_SKIP() << "built without libxlsxwriter";
  TempFolder dir;
  std::filesystem::create_directories(dir.File("data"));
  dir.Write("data/report.xlsx", "old");
  ASSERT_EQ(::chmod(dir.File("data/report.xlsx").c_str(), 0640), 0);
  std::filesystem::create_symlink("data/report.xlsx", dir.File("report.xlsx"));
  po P = ReportProject(1, 4);
  std::string written, message;
  ASSERT_TRUE(ExportStationReport(P, dir.File("report.xlsx"), 0, written, message)) << message;
  EXPECT_TRUE(std::filesystem::is_symlink(dir.File("report.xlsx")));
  EXPECT_NE(dir.Read("data/report.xlsx"), "old");
  struct stat st {};
  ASSERT_EQ(::stat(dir.File("data/report.xlsx").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST(SpreadsheetReport, FilesOfBothKinds) {
  TempFolder dir;
  po P = ReportProject(1, 4);
  P.Profile.Stations[0].Title = "a, \"quoted\" title";
  std::string written, message;
  // The CSV filter writes ".csv" whatever was typed.
  ASSERT_TRUE(ExportStationReport(P, dir.File("report.xls"), 1, written, message)) << message;
  EXPECT_EQ(written, dir.File("report.csv"));
  const auto csv = ParseCsv(dir.Read("report.csv"));
  const SheetGrid g = StationReportGrid(P);
  for (int r = 0; r < g.Rows(); ++r)
    for (int c = 0; c < g.Columns(); ++c) EXPECT_EQ(csv[r][c], g.At(c, r).Text) << c << "," << r;
  EXPECT_EQ(csv[1][2], "a, \"quoted\" title");

  if (!SpreadsheetWorkbooksAvailable()) GTEST_SKIP() << "built without libxlsxwriter";
  ASSERT_TRUE(ExportStationReport(P, dir.File("report.xls"), 0, written, message)) << message;
  EXPECT_EQ(written, dir.File("report.xlsx"));
  SKIP_WITHOUT_PYTHON_MODULE("openpyxl");
  // Every cell of the workbook as "column,row=value", numbers in the CSV's form.
  const std::string out = RunPython(
      "import sys, openpyxl\n"
      "ws = openpyxl.load_workbook(sys.argv[1]).active\n"
      "for row in ws.iter_rows():\n"
      "    for c in row:\n"
      "        if c.value is not None:\n"
      "            v = repr(float(c.value)) if isinstance(c.value, (int, float)) else c.value\n"
      "            print('%d,%d=%s' % (c.column - 1, c.row - 1, v))\n",
      written, dir);
  std::istringstream lines(out);
  std::string line;
  int cells = 0;
  while (std::getline(lines, line)) {
    const size_t comma = line.find(','), eq = line.find('=');
    ASSERT_NE(eq, std::string::npos) << out;
    const int c = std::stoi(line.substr(0, comma)), r = std::stoi(line.substr(comma + 1, eq - comma - 1));
    const std::string v = line.substr(eq + 1);
    const SheetCell& cell = g.At(c, r);
    if (cell.Number)
      EXPECT_DOUBLE_EQ(std::stod(v), std::stod(cell.Text)) << c << "," << r;
    else
      EXPECT_EQ(v, cell.Text) << c << "," << r;
    ++cells;
  }
  int expected = 0;
  for (int r = 0; r < g.Rows(); ++r)
    for (int c = 0; c < g.Columns(); ++c) expected += g.At(c, r).Text.empty() ? 0 : 1;
  EXPECT_EQ(cells, expected);
}

// A report longer than a sheet goes on in further sheets, each beginning
// with a whole station in its second row; no cell is lost. (A sheet holds
// 1,048,576 rows, a survey of 50,000 stations about 1.4 million.)
TEST(SpreadsheetReport, AReportLongerThanASheetGoesOnInTheNextSheets) {
  if (!SpreadsheetWorkbooksAvailable()) GTEST_SKIP() << "built without libxlsxwriter";
  SKIP_WITHOUT_PYTHON_MODULE("openpyxl");
  TempFolder dir;
  po P = ReportProject(1, 20);  // 29 rows a station
  const StationData one = P.Profile.Stations[0];
  while (P.Profile.Stations.size() < 5) P.Profile.Stations.push_back(one);
  const SheetGrid g = StationReportGrid(P);
  int cellsInGrid = 0;
  for (int r = 0; r < g.Rows(); ++r)
    for (int c = 0; c < g.Columns(); ++c) cellsInGrid += g.At(c, r).Text.empty() ? 0 : 1;
  const int kept = WorkbookSheetRows;
  const struct {
    int rows;
    const char* sheets;  // per sheet: its last row and the rows where its stations begin
  } cases[] = {{40, "30:2 30:2 30:2 30:2 30:2 "}, {60, "59:2,31 59:2,31 30:2 "}, {1048576, "146:2,31,60,89,118 "}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rows);
    WorkbookSheetRows = c.rows;
    std::string written, message;
    const bool ok = WriteSheet(g, dir.File("long"), 0, written, message);
    WorkbookSheetRows = kept;
    ASSERT_TRUE(ok) << message;
    const std::string out = RunPython(
        "import sys, openpyxl\n"
        "wb = openpyxl.load_workbook(sys.argv[1])\n"
        "cells = 0\n"
        "for ws in wb.worksheets:\n"
        "    starts = [str(c.row) for row in ws.iter_rows() for c in row if str(c.value).startswith('Station #')]\n"
        "    cells += sum(1 for row in ws.iter_rows() for c in row if c.value is not None)\n"
        "    sys.stdout.write('%d:%s ' % (ws.max_row, ','.join(starts)))\n"
        "print()\n"
        "print(cells)\n",
        written, dir);
    const size_t line = out.find('\n');
    ASSERT_NE(line, std::string::npos) << out;
    EXPECT_EQ(out.substr(0, line), c.sheets);
    EXPECT_EQ(std::stoi(out.substr(line + 1)), cellsInGrid);
  }
}

// Asks to stop at a given poll of the stop flag and keeps the progress texts.
class StopAtPoll : public ProgressObserver {
 public:
  explicit StopAtPoll(int poll) : left_(poll) {}
  void Progress(int, const std::string& text) override { Texts.push_back(text); }
  bool StopPolled() override { return --left_ < 0; }
  std::vector<std::string> Texts;

 private:
  int left_;
};

// A stop while the report is laid out or while it is written leaves the
// file before as it was and nothing beside it; the progress rises and is
// cleared at the end.
TEST(SpreadsheetReport, AStoppedReportWritesNothing) {
  TempFolder dir;
  po P = ReportProject(1, 20);
  const StationData one = P.Profile.Stations[0];
  while (P.Profile.Stations.size() < 300) P.Profile.Stations.push_back(one);
  const struct {
    int kind;
    int poll;  // 300 polls lay the report out, one per station; one per row after
    int from, to;  // where the progress stood: laying out 0-30 %, writing 30-100 %
  } cases[] = {{1, 100, 0, 30}, {1, 2000, 30, 100}, {0, 100, 0, 30}, {0, 2000, 30, 72},
               // 8,701 rows, then the workbook is compressed (72-100 %)
               {0, 300 + 8701, 72, 100}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.kind) + " " + std::to_string(c.poll));
    if (c.kind == 0 && !SpreadsheetWorkbooksAvailable()) continue;
    const std::string file = c.kind == 0 ? "report.xlsx" : "report.csv";
    dir.Write(file, "before");
    StopAtPoll observer(c.poll);
    InstallProgress(&observer);
    std::string written, message;
    bool ok = true, stopped = false;
    {
      ExportProgress progress(dir.File(file));
      ok = ExportStationReport(P, dir.File("report"), c.kind, written, message, nullptr, &progress);
      stopped = progress.Stopped();
    }
    InstallProgress(nullptr);
    FinishStoppedWorkbooks();
    EXPECT_FALSE(ok);
    EXPECT_TRUE(stopped);
    EXPECT_EQ(written, dir.File(file));
    EXPECT_EQ(message, ExportStoppedText(dir.File(file)));
    EXPECT_EQ(dir.Read(file), "before");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), std::filesystem::directory_iterator()), 1);
    EXPECT_FALSE(StopRequested.load());
    ASSERT_GE(observer.Texts.size(), 2u);
    EXPECT_EQ(observer.Texts.back(), "");
    const std::string& last = observer.Texts[observer.Texts.size() - 2];
    ASSERT_EQ(last.rfind("Exporting " + file + ": ", 0), 0u) << last;
    const int percent = std::stoi(last.substr(11 + file.size()));
    EXPECT_GE(percent, c.from) << last;
    EXPECT_LT(percent, c.to) << last;
    int before = -1;
    for (size_t i = 0; i + 1 < observer.Texts.size(); ++i) {
      const int p = std::stoi(observer.Texts[i].substr(11 + file.size()));
      EXPECT_GT(p, before) << observer.Texts[i];
      before = p;
    }
    std::filesystem::remove(dir.File(file));
  }
}

}  // namespace
