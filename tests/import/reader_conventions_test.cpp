#include "import/reader_conventions.h"

#include <gtest/gtest.h>

#include "core/missing_value.h"
#include "import_test_support.h"

TEST(ReaderConventions, ValueMatchingByRelativeTolerance) {
  struct Case {
    arofdoubleM values;
    double value, tol;
    int index;
  } cases[] = {
      {{1.0e-3}, 1.0009e-3, 0.001, 0},  // within 0.1 %
      {{1.0e-3}, 1.002e-3, 0.001, -1},  // outside
      {{5.0, 0.0}, 0.0, 0.001, 1},      // zero finds zero without dividing by zero
      {{MissingValue}, MissingValue, 0.001, -1},
      {{}, 1.0, 0.1, -1},
      {{2.0, 1.0, 1.0}, 1.0, 0.001, 1},  // the first match
  };
  for (const Case& c : cases) EXPECT_EQ(FindValueIndex(c.values, c.value, c.tol), c.index) << c.value;
}

TEST(ReaderConventions, AppendOnlyNewValues) {
  arofdoubleM v;
  AddValueIfNew(v, 1.0, 0.001);
  AddValueIfNew(v, 1.0005, 0.001);
  AddValueIfNew(v, MissingValue, 0.001);
  AddValueIfNew(v, 2.0, 0.001);
  EXPECT_EQ(v, (arofdoubleM{1.0, 2.0}));

  EXPECT_EQ(FindOrAppendValue(v, 7, MissingValue, 0.001), 7);
  EXPECT_EQ(v.size(), 2u);
  EXPECT_EQ(FindOrAppendValue(v, 7, 2.0001, 0.001), 1);
  EXPECT_EQ(FindOrAppendValue(v, 7, 3.0, 0.001), 2);
  EXPECT_EQ(v.back(), 3.0);
}

TEST(ReaderConventions, WaveformSegmentsDropExactRepeats) {
  InitTimeRecord(ImportWaveform);
  ReadWaveformSegments("2 0 1e-4 0 1 1e-4 2e-4 1 0");
  ASSERT_EQ(ImportWaveform.UserShape.size(), 3u);
  EXPECT_EQ(ImportWaveform.PulseType, PulseUserDefined);
  EXPECT_DOUBLE_EQ(ImportWaveform.UserShape[0].Re, 0.0);
  EXPECT_DOUBLE_EQ(ImportWaveform.UserShape[1].Re, 1e-4);
  EXPECT_DOUBLE_EQ(ImportWaveform.UserShape[1].Im, 1.0);
  EXPECT_DOUBLE_EQ(ImportWaveform.UserShape[2].Re, 2e-4);
  EXPECT_DOUBLE_EQ(ImportWaveform.UserShape[2].Im, 0.0);
}

TEST(ReaderConventions, WaveformSegmentCountBeyondTheLineReadsOnlyWhatIsThere) {
  InitTimeRecord(ImportWaveform);
  ReadWaveformSegments("1000000000 0 1e-4 0 1");
  EXPECT_EQ(ImportWaveform.UserShape.size(), 2u);
  ReadWaveformSegments("-3 0 1 2 3");
  EXPECT_TRUE(ImportWaveform.UserShape.empty());
}

TEST(ReaderConventions, TextLinesAcceptCrLfAndWindows1251) {
  TempDir dir;
  const std::string p = dir.File("a.txt", "one\r\ntwo\n\xD1\xF2\r\n");
  arofstrM lines;
  ASSERT_TRUE(ReadTextFileLines(p, lines));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "one");
  EXPECT_EQ(lines[1], "two");
  EXPECT_EQ(lines[2], "\xD0\xA1\xD1\x82");  // Cyrillic "St" in UTF-8
  EXPECT_FALSE(ReadTextFileLines(dir.Path("missing.txt"), lines));
}
