/*
 * Checks the project format in memory, without writing files: images are encoded to a byte string,
 * decoded again and compared field by field. The ExpectSame helpers do the comparing, from the
 * whole image down to lines, stations and boreholes. Other tests encode older layouts and check
 * which values come back and which fall to defaults. The damage tests patch or cut the bytes,
 * relying on an 8-byte version at the start and 4-byte counts, and expect a refusal or at least a
 * normal return.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "core/project_file_bytes.h"
#include "core/project_fixture.h"
#include "core/project_image.h"

namespace {

// Polygon attributes are turned into text by installed functions, so the converters have to be in
// place while a test encodes or decodes. The tests work on images alone, so there are no globals
// to reset.
class ProjectImageTest : public ::testing::Test {
 protected:
  void SetUp() override { InstallPolygonAttributeText(TestAttributesToText, TestTextToAttributes); }
  void TearDown() override { InstallPolygonAttributeText(nullptr, nullptr); }
};

void ExpectSameDrawing(const AllSpolygon& a, const Tnodes& an, const lines& al, const AllSpolygon& b,
                       const Tnodes& bn, const lines& bl) {
  EXPECT_EQ(a, b);
  EXPECT_EQ(an, bn);
  // The lengths must agree before the loop indexes both lists. A failed ASSERT leaves this helper
  // only; the calling test goes on.
  ASSERT_EQ(al.size(), bl.size());
  for (size_t i = 0; i < al.size(); ++i) {
    EXPECT_EQ(al[i].Points, bl[i].Points);
    EXPECT_EQ(al[i].Values, bl[i].Values);
    EXPECT_EQ(al[i].Name, bl[i].Name);
    EXPECT_EQ(al[i].Style, bl[i].Style);
  }
}

// Needs two objects named a and b in scope and adds the field's name to a failure. Reals are
// compared exactly, without a tolerance, because saving is meant to keep each bit. A NaN would
// fail even against itself.
#define SAME(field) EXPECT_EQ(a.field, b.field) << #field

// Compares a station member by member, so a failure names the field instead of saying that two
// stations differ. A new saved field has to be added here to be covered.
void ExpectSameStation(const StationData& a, const StationData& b) {
  SAME(AppResFilter);
  SAME(SpareInt);
  SAME(HeaderValues);
  SAME(Title);
  SAME(Position);
  SAME(TopLayer);
  SAME(TopDepth);
  SAME(X);
  SAME(Y);
  SAME(Z);
  SAME(Params);
  SAME(Thickness);
  SAME(Depth);
  SAME(ParamLimits);
  SAME(ThicknessLimits);
  SAME(DepthLimits);
  SAME(ParamFixed);
  SAME(ThicknessFixed);
  SAME(DepthFixed);
  SAME(ParamRange);
  SAME(ThicknessRange);
  SAME(DepthRange);
  SAME(GlobalIndex);
  SAME(Misfit);
  SAME(ReceiverNumbers);
  SAME(PseudoDepth);
  SAME(DataOrig);
  SAME(Data);
  SAME(Calc);
  SAME(WeightsOrig);
  SAME(Weights);
  SAME(ComponentUsed);
  SAME(ParamActive);
  // Goes through all six slots, so one that was empty when saved must also come back empty.
  for (int m = 0; m < 6; ++m) {
    // The macro prints "Models[m]" as written; the trace supplies the number.
    SCOPED_TRACE(m);
    SAME(Models[m].X);
    SAME(Models[m].Y);
    SAME(Models[m].Spare1);
    SAME(Models[m].Spare2);
    SAME(Models[m].Name);
    SAME(Models[m].Params);
    SAME(Models[m].Thickness);
    SAME(Models[m].Depth);
    SAME(Models[m].ParamLimits);
    SAME(Models[m].ThicknessLimits);
    SAME(Models[m].DepthLimits);
    SAME(Models[m].ParamFixed);
    SAME(Models[m].ThicknessFixed);
    SAME(Models[m].DepthFixed);
    SAME(Models[m].ParamRange);
    SAME(Models[m].ThicknessRange);
    SAME(Models[m].DepthRange);
  }
  ASSERT_EQ(a.Ves.size(), b.Ves.size());
  for (size_t i = 0; i < a.Ves.size(); ++i) {
    SAME(Ves[i].PosA);
    SAME(Ves[i].PosB);
    SAME(Ves[i].PosM);
    SAME(Ves[i].PosN);
    SAME(Ves[i].DistAM);
    SAME(Ves[i].DistAN);
    SAME(Ves[i].DistBM);
    SAME(Ves[i].DistBN);
    SAME(Ves[i].HalfAB);
    SAME(Ves[i].GeomFactor);
    SAME(Ves[i].RhoObserved);
    SAME(Ves[i].RhoCalc);
    SAME(Ves[i].Weight);
    SAME(Ves[i].MN);
    // Looks at the loaded side alone: a record that was read has this index at -1.
    EXPECT_EQ(b.Ves[i].IndexAM, -1);
  }
  ASSERT_EQ(a.Mt.size(), b.Mt.size());
  for (size_t i = 0; i < a.Mt.size(); ++i) {
    SAME(Mt[i].Period);
    SAME(Mt[i].RhoObserved);
    SAME(Mt[i].RhoCalc);
    SAME(Mt[i].Weight);
    SAME(Mt[i].PhaseObserved);
    SAME(Mt[i].PhaseCalc);
  }
  SAME(Setup.Mode);
  SAME(Setup.SpareFlag);
  SAME(Setup.TxType);
  // The saved type keeps its sign while TxType is the size, as with -2 and 2 in station 1, so both
  // are compared.
  SAME(Setup.TxTypeSaved);
  SAME(Setup.TxGeometry);
  SAME(Setup.TxElevation);
  SAME(Setup.RxElevation);
  ASSERT_EQ(a.Setup.Receivers.size(), b.Setup.Receivers.size());
  for (size_t r = 0; r < a.Setup.Receivers.size(); ++r) {
    SAME(Setup.Receivers[r].Tag1);
    SAME(Setup.Receivers[r].Tag2);
    SAME(Setup.Receivers[r].DfDt);
    SAME(Setup.Receivers[r].RxType);
    SAME(Setup.Receivers[r].TxGeometry);
    SAME(Setup.Receivers[r].TxType);
    SAME(Setup.Receivers[r].RxGeometry);
    SAME(Setup.Receivers[r].Factor);
    SAME(Setup.Receivers[r].RxSize);
    SAME(Setup.Receivers[r].TxSize);
    const auto& sa = a.Setup.Receivers[r].Sweeps;
    const auto& sb = b.Setup.Receivers[r].Sweeps;
    // Stops before the loop would index past the shorter list; the gates below are guarded in the
    // same way.
    ASSERT_EQ(sa.size(), sb.size());
    for (size_t t = 0; t < sa.size(); ++t) {
      EXPECT_EQ(sa[t].PulseType, sb[t].PulseType);
      EXPECT_EQ(sa[t].Pulse, sb[t].Pulse);
      EXPECT_EQ(sa[t].Pause, sb[t].Pause);
      EXPECT_EQ(sa[t].Pulses, sb[t].Pulses);
      EXPECT_EQ(sa[t].Unipolar, sb[t].Unipolar);
      EXPECT_EQ(sa[t].RampBack, sb[t].RampBack);
      EXPECT_EQ(sa[t].RampFront, sb[t].RampFront);
      EXPECT_EQ(sa[t].UserShape, sb[t].UserShape);
    }
    const auto& ga = a.Setup.Receivers[r].Gates;
    const auto& gb = b.Setup.Receivers[r].Gates;
    ASSERT_EQ(ga.size(), gb.size());
    for (size_t g = 0; g < ga.size(); ++g) {
      EXPECT_EQ(ga[g].Time, gb[g].Time);
      EXPECT_EQ(ga[g].Pulse, gb[g].Pulse);
      EXPECT_EQ(ga[g].Window, gb[g].Window);
      EXPECT_EQ(ga[g].Sweep, gb[g].Sweep);
    }
  }
}

// Some of these values are rebuilt on loading. They match because the fixture already put its
// boreholes through PrepareLoggingCurves.
void ExpectSameBorehole(const carotagedata& a, const carotagedata& b) {
  SAME(SourceFile);
  SAME(Kind);
  SAME(LogScale);
  SAME(Position);
  SAME(GraphLeft);
  SAME(GraphRight);
  SAME(GraphWidth);
  SAME(LogPoints);
  SAME(LayerColor);
  SAME(LayerPattern);
  SAME(ValueMin);
  SAME(ValueMax);
  SAME(Caption);
  SAME(Norming);
  SAME(DataIndex);
  SAME(CurveColor);
  SAME(MedianValue);
  SAME(LayerText);
  SAME(Angle);
  SAME(StationTopDepth);
  SAME(SurfaceDepth);
  SAME(X);
  SAME(Y);
  SAME(LineIndex);
  SAME(StationIndex);
  SAME(HasCoordinates);
  SAME(Thickness);
  SAME(Depth);
}

// Leaves out the data file name, which saving changes to the project's folder, as well as the
// version and FilterBlockRead; the round-trip test checks those three itself.
void ExpectSameImage(const ProjectImage& a, const ProjectImage& b) {
  SAME(Profile.ProjectInfo);
  SAME(Profile.ExtraValues);
  SAME(Profile.ExtraText);
  SAME(Profile.Times);
  SAME(Profile.ReceiverAbscissas);
  SAME(Profile.Currents);
  SAME(Profile.HasCurrents);
  SAME(Profile.ElevationTop);
  SAME(Profile.ElevationRange);
  SAME(Profile.MinAltitude);
  SAME(Profile.MaxAltitude);
  SAME(Profile.DataKindPresent);
  SAME(Profile.ParamFlags);
  SAME(Profile.CurrentLine);
  ASSERT_EQ(a.Profile.Lines.size(), b.Profile.Lines.size());
  for (size_t i = 0; i < a.Profile.Lines.size(); ++i) {
    // Names the line in failures, since the macro prints the index as the letter i.
    SCOPED_TRACE("line " + std::to_string(i));
    SAME(Profile.Lines[i].StationIndices);
    SAME(Profile.Lines[i].Trace);
    SAME(Profile.Lines[i].Positions);
    SAME(Profile.Lines[i].HasPicture);
    SAME(Profile.Lines[i].PictureTopography);
    SAME(Profile.Lines[i].PictureFile);
    SAME(Profile.Lines[i].PictureRect);
    SAME(Profile.Lines[i].EditorView);
    SAME(Profile.Lines[i].Relief);
    SAME(Profile.Lines[i].Name);
    const auto& ca = a.Profile.Lines[i].Comments;
    const auto& cb = b.Profile.Lines[i].Comments;
    ASSERT_EQ(ca.size(), cb.size());
    for (size_t c = 0; c < ca.size(); ++c) {
      EXPECT_EQ(ca[c].Kind, cb[c].Kind);
      EXPECT_EQ(ca[c].Style, cb[c].Style);
      EXPECT_EQ(ca[c].Points, cb[c].Points);
      EXPECT_EQ(ca[c].Text, cb[c].Text);
    }
    ExpectSameDrawing(a.Profile.Lines[i].Polygons, a.Profile.Lines[i].Nodes, a.Profile.Lines[i].Polylines,
                      b.Profile.Lines[i].Polygons, b.Profile.Lines[i].Nodes, b.Profile.Lines[i].Polylines);
  }
  ASSERT_EQ(a.Profile.AllStations.size(), b.Profile.AllStations.size());
  for (size_t i = 0; i < a.Profile.AllStations.size(); ++i) {
    SCOPED_TRACE("station " + std::to_string(i));
    ExpectSameStation(a.Profile.AllStations[i], b.Profile.AllStations[i]);
  }
  ASSERT_EQ(a.Boreholes.size(), b.Boreholes.size());
  for (size_t i = 0; i < a.Boreholes.size(); ++i) ExpectSameBorehole(a.Boreholes[i], b.Boreholes[i]);
  ExpectSameDrawing(a.EditorPolygons, a.EditorNodes, a.EditorPolylines, b.EditorPolygons, b.EditorNodes,
                    b.EditorPolylines);
  SAME(EditorView);
  SAME(EditorRelief);
  SAME(HoldSettings);
  SAME(LineViewStates);
  SAME(PseudoSectionViews);
  SAME(ModelSectionViews);
  SAME(ProfileChartViews);
  SAME(SectionStyleView);
  SAME(PseudoSectionStyleView);
  SAME(ProfileChartStyleView);
  SAME(ModelChartView);
  SAME(ModelTableView);
  SAME(JointInversionVES);
  SAME(JointInversionMT);
  SAME(DataMadePositive);
  SAME(MinLogDecadeChecked);
  SAME(MinLogDecade);
  SAME(ReferenceModelKind);
  SAME(InvertVisibleDataChecked);
  SAME(TimeDomain);
  SAME(SetPositiveAtLoadChecked);
  SAME(NegatePhase);
  SAME(ReferenceElevation);
  SAME(Inversion15DLayers);
  SAME(Inversion15DWindowSize);
  SAME(Inversion15DEnabled);
  SAME(Inversion15DWeightPower);
  SAME(FocusingOverride);
  SAME(ProgramStyle);
  SAME(AutosaveMinutes);
  SAME(AutosaveEnabled);
  SAME(SmoothingFactor);
  SAME(MaxIterations);
  SAME(InversionStyle);
  SAME(ForwardModelDefaultLayerNumb);
  SAME(ForwardModelDefaultParamKoeff);
  SAME(MinThicknessDefault);
  SAME(InvertThicknesses);
  SAME(SectionLines);
  SAME(ReservedPoints);
  SAME(DefaultFontName);
  SAME(LegendFontSize);
  SAME(ThicknessInitialValue);
  SAME(ParametersInitialValues);
  SAME(DefaultFixed);
  SAME(DefaultInvert);
  SAME(ParametersDefaultMin);
  SAME(ParametersDefaultMax);
  SAME(UtmZone);
  SAME(UtmKilometres);
  SAME(InformationCells);
  SAME(BoreholeFileName);
  SAME(SectionBackgroundName);
  SAME(FemNormFactors);
  SAME(FemCorrections);
  SAME(FilterLength);
  SAME(AresResistivities);
  SAME(AresResponses);
  SAME(FemNormalizationMode);
  SAME(ResponsePartMode);
}

#undef SAME

// Uses EXPECT because ASSERT is not allowed in a function that returns a value. After a failed
// decode the image is still returned, so a test can report further mismatches that follow from the
// first.
ProjectImage Decoded(const std::string& bytes) {
  ProjectImage im;
  std::string message;
  EXPECT_TRUE(DecodeProjectImage(bytes, im, &message)) << message;
  return im;
}

// Compares the decoded fields first and then encodes the loaded image again. Equal bytes also
// cover stored values that the helpers do not list.
TEST_F(ProjectImageTest, SavesAndLoadsBackEveryFieldAndTheSameBytes) {
  const ProjectImage original = MakeTestImage();
  const std::string bytes = EncodeProjectImage(original, true, "/proj/p.tdp");
  const ProjectImage loaded = Decoded(bytes);
  ExpectSameImage(original, loaded);
  EXPECT_TRUE(loaded.FilterBlockRead);
  // The version that is written when the caller passes none.
  EXPECT_EQ(loaded.Version, 1993.0);
  // The data file name is re-based onto the project's folder.
  EXPECT_EQ(loaded.Profile.FileName, "/proj/field.tdf");
  // The file name was already moved to /proj, so moving it again to the same folder changes
  // nothing.
  EXPECT_EQ(EncodeProjectImage(loaded, true, "/proj/p.tdp"), bytes);
}

TEST_F(ProjectImageTest, WindowsDataFileNameIsRebasedToo) {
  ProjectImage im;
  // Backslashes count as separators whatever the platform. With a project path that has no folder,
  // the bare name d.tdf is left.
  im.Profile.FileName = "D:\\a\\d.tdf";
  EXPECT_EQ(Decoded(EncodeProjectImage(im, true, "/b/p.tdp")).Profile.FileName, "/b/d.tdf");
  EXPECT_EQ(Decoded(EncodeProjectImage(im, true, "p.tdp")).Profile.FileName, "d.tdf");
}

TEST_F(ProjectImageTest, WithoutKeepObservedTheCalculatedCurvesAreStoredAsObserved) {
  const ProjectImage original = MakeTestImage();
  // With false as the second argument, Data is written from Calc, so the loaded observed curves
  // equal the calculated ones of the source image.
  const ProjectImage loaded = Decoded(EncodeProjectImage(original, false, "/p.tdp"));
  for (size_t i = 0; i < original.Profile.AllStations.size(); ++i)
    EXPECT_EQ(loaded.Profile.AllStations[i].Data, original.Profile.AllStations[i].Calc);
}

TEST_F(ProjectImageTest, NaNIsStoredAsMissingValueAndTheArrayIsKept) {
  ProjectImage im;
  im.Profile.Times = {1.0, std::nan(""), 3.0};
  const ProjectImage loaded = Decoded(EncodeProjectImage(im, true, "/p.tdp"));
  // The NaN is replaced in its place, so the array keeps its three entries and the neighbours do
  // not move.
  EXPECT_EQ(loaded.Profile.Times, (arofdoubleM{1.0, MissingValue, 3.0}));
  // The replacement happens in the written bytes; the image being saved keeps its NaN.
  EXPECT_TRUE(std::isnan(im.Profile.Times[1]));
}

TEST_F(ProjectImageTest, EmptyProjectStillWritesEveryFixedItemAndMarker) {
  ProjectImage im;
  // Cleared so that this list is written empty as well.
  im.Profile.ProjectInfo.clear();
  const std::string bytes = EncodeProjectImage(im, true, "/p.tdp");
  const ProjectImage loaded = Decoded(bytes);
  EXPECT_TRUE(loaded.Profile.AllStations.empty());
  EXPECT_TRUE(loaded.Profile.Lines.empty());
  EXPECT_TRUE(loaded.Boreholes.empty());
  EXPECT_TRUE(loaded.FilterBlockRead);
  // The file ends with the filter set (marker 223, no entries, no
  // resistivities), the two modes and four reserved reals.
  double tail[5];
  ASSERT_GT(bytes.size(), 8 + 4 + 4 + 4 + 4 + 32u);
  // Counted from the end: 32 bytes for four reserved reals, 8 for the two modes, 4 for the
  // resistivity count, 8 for the number of entries (stored as a real) and 8 for the marker. The
  // marker therefore starts 60 bytes before the end and the number of entries 52.
  std::memcpy(&tail[0], bytes.data() + bytes.size() - 32 - 8 - 4 - 8 - 8, 8);
  std::memcpy(&tail[1], bytes.data() + bytes.size() - 32 - 8 - 4 - 8, 8);
  EXPECT_EQ(tail[0], 223.0);
  EXPECT_EQ(tail[1], 0.0);
}

struct VersionCase {
  double version;
  bool accepted;
};

TEST_F(ProjectImageTest, VersionRange) {
  // The pairs 1978.5 and 1979.0, and 5979.0 and 6000.0, close in on the two ends of the accepted
  // range. NaN makes both "too small" and "too large" false, so it is refused only when the check
  // asks whether the version lies inside the range.
  const VersionCase cases[] = {{1978.5, false}, {6000.0, false}, {5979.0, true},       {1979.6, true},
                               {1979.0, true},  {-1.0, false},   {std::nan(""), false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    // Accepted versions are encoded in their own layout. For a refused one the current layout is
    // used and the first 8 bytes are overwritten, so that the version is the one thing wrong with
    // it.
    std::string bytes = EncodeProjectImage(MakeTestImage(), true, "/p.tdp", c.accepted ? c.version : 1993.0);
    std::memcpy(bytes.data(), &c.version, 8);
    ProjectImage im;
    std::string message;
    EXPECT_EQ(DecodeProjectImage(bytes, im, &message), c.accepted) << message;
  }
}

// Reads the 1979 layout, checks the values it holds against the source image, and checks the rest
// against the defaults the reader must fill in.
TEST_F(ProjectImageTest, Version1979IsReadByTheOldReader) {
  ProjectImage original = MakeTestImage();
  const std::string bytes = EncodeProjectImage(original, true, "/p.tdp", 1979.0);
  ProjectImage im;
  // Set to false beforehand, so the true expected below is the reader's doing.
  im.TimeDomain = false;
  ASSERT_TRUE(DecodeOldProjectImage(bytes, im));
  ProjectImage viaMain;
  // The general decoder must accept the same bytes; just its success is checked.
  ASSERT_TRUE(DecodeProjectImage(bytes, viaMain));
  EXPECT_TRUE(im.TimeDomain);
  EXPECT_FALSE(im.FilterBlockRead);
  ASSERT_EQ(im.Profile.AllStations.size(), 3u);
  // Station 1 suits this check because its values differ from the defaults: filter 1001, mode 1,
  // and a second receiver with its own transmitter outline.
  const StationData& s = im.Profile.AllStations[1];
  const StationData& o = original.Profile.AllStations[1];
  EXPECT_EQ(s.Params[0], o.Params[0]);
  // This and the following checks concern data that the old layout does not give back, so they
  // come out as -1, 0 or empty even though the source image has values there.
  EXPECT_EQ(s.AppResFilter, -1);
  EXPECT_EQ(s.Setup.Mode, 0);
  EXPECT_TRUE(s.TopLayer.empty());
  EXPECT_TRUE(s.Mt.empty());
  EXPECT_EQ(s.Ves.size(), 2u);
  EXPECT_TRUE(s.Models[0].Depth.empty());
  // The source has 2e-5 here; without a stored window the gate gets 0.
  EXPECT_EQ(s.Setup.Receivers[1].Gates[1].Window, 0.0);
  EXPECT_TRUE(s.Setup.Receivers[1].TxGeometry.empty());
  // Kinds 1..4 are made from kind 0 with the defaults table.
  for (int k = 1; k < ParamKindCount; ++k) {
    // As many values as kind 0 has layers, all equal to the table's entry for the kind. With the
    // four layers of station 1, kind k gets its initial value four times.
    EXPECT_EQ(s.Params[k], arofdoubleM(o.Params[0].size(), im.ParametersInitialValues[k]));
    // Kind 3 was inactive in the source image, so its true here is the reader's default.
    EXPECT_TRUE(s.ParamActive[k]);
    EXPECT_EQ(s.ParamLimits[k], arofcomplexM(o.Params[0].size()));
    EXPECT_EQ(s.ParamFixed[k], arofboolM(o.Params[0].size(), im.DefaultFixed[k]));
  }
  EXPECT_EQ(im.Profile.Lines.size(), 2u);
  EXPECT_TRUE(im.Profile.Lines[0].Comments.empty());
  EXPECT_EQ(im.InformationCells, original.InformationCells);
  EXPECT_EQ(im.Profile.ProjectInfo, original.Profile.ProjectInfo);
  EXPECT_TRUE(im.DataMadePositive);
  // The old reader refuses any other version.
  const std::string current = EncodeProjectImage(original, true, "/p.tdp");
  // A current file is refused even though im already holds a project from the earlier read.
  EXPECT_FALSE(DecodeOldProjectImage(current, im));
}

// What each older layout gives back.
struct OlderCase {
  // A true flag means the layout of that version carries the item, so the fixture's value is
  // expected after loading; false means the default is expected.
  double version;
  bool viewBlock, boreholeAngle, referenceKind, comments, drawings, pictures, names, topLayer, spareFlag,
      gateWindow, ownTxType, elevenCorrections, modes;
};

TEST_F(ProjectImageTest, OlderVersionsLoadWithTheirDefaults) {
  // A flag that has turned true stays true in the later rows, so the difference between
  // neighbouring rows shows what came in: 1984 brings the top layer, 1985 the drawings, 1987 the
  // two modes, 1993 the reference model kind. A new version gets a new row at the end.
  const OlderCase cases[] = {
      {1979.6, false, false, false, false, false, false, false, false, false, false, false, false, false},
      {1982, false, true, false, false, false, false, false, false, true, true, false, false, false},
      {1984, false, true, false, false, false, false, false, true, true, true, false, false, false},
      {1985, false, true, false, false, true, false, false, true, true, true, false, false, false},
      {1986, false, true, false, false, true, false, false, true, true, true, true, true, false},
      {1987, false, true, false, false, true, false, false, true, true, true, true, true, true},
      {1988, false, true, false, false, true, false, true, true, true, true, true, true, true},
      {1989, true, true, false, false, true, false, true, true, true, true, true, true, true},
      {1990, true, true, false, false, true, true, true, true, true, true, true, true, true},
      {1991, true, true, false, true, true, true, true, true, true, true, true, true, true},
      {1993, true, true, true, true, true, true, true, true, true, true, true, true, true},
  };
  const ProjectImage o = MakeTestImage();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    const ProjectImage im = Decoded(EncodeProjectImage(o, true, "/p.tdp", c.version));
    // Supplies the expected defaults, so that changing the default of these fields does not need a
    // change here.
    const ProjectImage fresh;
    EXPECT_EQ(im.ModelTableView, c.viewBlock ? o.ModelTableView : "");
    EXPECT_EQ(im.HoldSettings, c.viewBlock ? o.HoldSettings : fresh.HoldSettings);
    EXPECT_EQ(im.Boreholes[0].Angle, c.boreholeAngle ? 12.0 : 0.0);
    EXPECT_EQ(im.ReferenceModelKind, c.referenceKind ? o.ReferenceModelKind : fresh.ReferenceModelKind);
    EXPECT_EQ(im.Profile.Lines[0].Comments.size(), c.comments ? 1u : 0u);
    EXPECT_EQ(im.Profile.Lines[0].Polygons.size(), c.drawings ? 2u : 0u);
    EXPECT_EQ(im.EditorNodes.size(), c.drawings ? 3u : 0u);
    EXPECT_EQ(im.Profile.Lines[1].HasPicture, c.pictures);
    EXPECT_EQ(im.Profile.Lines[0].Name, c.names ? "North" : "");
    // Station 2 is the one with the spare flag set and with three stored models, both of which are
    // checked below.
    const StationData& s = im.Profile.AllStations[2];
    EXPECT_EQ(s.TopLayer.size(), c.topLayer ? 2u : 0u);
    EXPECT_EQ(s.Setup.SpareFlag, c.spareFlag);
    // The first gate's window in the fixture is 1e-5.
    EXPECT_EQ(s.Setup.Receivers[0].Gates[0].Window, c.gateWindow ? 1e-5 : 0.0);
    EXPECT_EQ(s.Setup.Receivers[1].TxType, c.ownTxType ? 2 : 0);
    // The outline of the receiver's own transmitter is present in all these versions, even where
    // its type is not and reads as 0.
    EXPECT_EQ(s.Setup.Receivers[1].TxGeometry.size(), 2u);
    // Before 1986 entry 1 comes back but entry 5 does not. Entry 0 is empty in the fixture and
    // therefore in each version.
    EXPECT_EQ(im.FemCorrections[5].size(), c.elevenCorrections ? 1u : 0u);
    EXPECT_EQ(im.FemCorrections[1].size(), 1u);
    EXPECT_TRUE(im.FemCorrections[0].empty());
    // The fixture's modes are 1 and 2; without stored modes the defaults 2 and 0 must appear.
    EXPECT_EQ(im.FemNormalizationMode, c.modes ? 1 : 2);
    EXPECT_EQ(im.ResponsePartMode, c.modes ? 2 : 0);
    EXPECT_EQ(s.Models[2].Name, "model 3");
    EXPECT_EQ(im.Profile.AllStations[1].Setup.TxType, 2);  // |-2|
    // From 1979.6 on the filter number is stored, unlike in 1979.0, where it reads as -1.
    EXPECT_EQ(s.AppResFilter, 1000);
  }
}

TEST_F(ProjectImageTest, NegativePulseIsReadAsStep) {
  ProjectImage o = MakeTestImage();
  // A negative pulse marks a step. The reader turns it into pulse type 0 and clears both times,
  // although the fixture gave this sweep type 1 and a pause of 0.02.
  o.Profile.AllStations[0].Setup.Receivers[0].Sweeps[0].Pulse = -1.0;
  const ProjectImage im = Decoded(EncodeProjectImage(o, true, "/p.tdp"));
  const timerecord& t = im.Profile.AllStations[0].Setup.Receivers[0].Sweeps[0];
  EXPECT_EQ(t.PulseType, 0);
  EXPECT_EQ(t.Pulse, 0.0);
  EXPECT_EQ(t.Pause, 0.0);
}

// A damaged file is refused with a message and never crashes or allocates
// beyond what the file could hold.
TEST_F(ProjectImageTest, DamagedFilesAreRefused) {
  const std::string good = EncodeProjectImage(MakeTestImage(), true, "/p.tdp");
  std::vector<std::string> damaged;
  // Gives about 400 cuts whatever the size. The lower limit of 1 matters for files under 400
  // bytes, where a step of 0 would never end the loop.
  const size_t step = std::max<size_t>(1, good.size() / 400);
  for (size_t cut = 0; cut < good.size(); cut += step) damaged.push_back(good.substr(0, cut));
  // The mildest cut: a single missing byte must be enough for a refusal.
  damaged.push_back(good.substr(0, good.size() - 1));
  // Counts inflated: the first array count (ExtraValues, after the version),
  // and every int that holds a small count is raised in turn.
  for (int value : {0x7fffffff, -1, 1 << 20}) {
    for (size_t at = 8; at + 4 <= good.size(); at += 4) {
      int n;
      std::memcpy(&n, good.data() + at, 4);
      // The fixture's lists are short, so values from 1 to 6 are likely counts. Some hits are
      // plain numbers or parts of other data, which is why a successful read is allowed here.
      if (n < 1 || n > 6) continue;
      std::string bad = good;
      std::memcpy(bad.data() + at, &value, 4);
      damaged.push_back(bad);
      if (damaged.size() > 1500) break;
    }
  }
  size_t refused = 0;
  for (const auto& bytes : damaged) {
    ProjectImage im;
    std::string message;
    // A refusal must explain itself. The image is new for each file, so nothing is carried over
    // from the one before.
    if (!DecodeProjectImage(bytes, im, &message)) {
      ++refused;
      EXPECT_FALSE(message.empty());
    }
  }
  // Every truncation is refused; an inflated int may happen to be a value
  // that is not a count and still read.
  const size_t truncations = good.size() / step + 1;
  EXPECT_GE(refused, truncations);
}

TEST_F(ProjectImageTest, EveryTruncationIsRefused) {
  const std::string good = EncodeProjectImage(MakeTestImage(), true, "/p.tdp");
  // As 7 has no common factor with field sizes of 4 and 8, the cuts fall inside fields as well as
  // between them. The loop also starts with an empty file.
  for (size_t cut = 0; cut < good.size(); cut += 7) {
    ProjectImage im;
    EXPECT_FALSE(DecodeProjectImage(good.substr(0, cut), im)) << cut;
  }
}

// A count raised far beyond what the file holds, with zero bytes enough to
// pass a check of 4 bytes per element, is refused at the count itself (before
// anything is allocated for it), not later when the file runs out.
TEST_F(ProjectImageTest, CountsAreCheckedAgainstTheLeastBytesOfAnElement) {
  // The position of a count: the first byte where images with one element
  // and with two differ.
  const auto countAt = [](const ProjectImage& one, const ProjectImage& two) {
    // Bytes are stored lowest first, so the counts 1 and 2 differ in the first byte of the int and
    // the position found is where the count starts. This holds as long as nothing ahead of the
    // count depends on the number of elements.
    const std::string a = EncodeProjectImage(one, true, "/p.tdp"), b = EncodeProjectImage(two, true, "/p.tdp");
    size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
    return at;
  };
  // One station with one receiver: the smaller image of both the stations pair and the receivers
  // pair.
  ProjectImage plain;
  plain.Profile.AllStations.resize(1);
  plain.Profile.AllStations[0].Setup.Receivers.resize(1);
  ProjectImage stations = plain, boreholes = plain, lines = plain, receivers = plain;
  stations.Profile.AllStations.resize(2);
  boreholes.Boreholes.resize(1);
  ProjectImage boreholes2 = boreholes;
  boreholes2.Boreholes.resize(2);
  lines.Profile.Lines.resize(1);
  ProjectImage lines2 = lines;
  lines2.Profile.Lines.resize(2);
  receivers.Profile.AllStations[0].Setup.Receivers.resize(2);
  // Holds references, so the images have to outlive the table; all of them are locals of this
  // test.
  struct Case {
    const char* name;
    const ProjectImage& one;
    const ProjectImage& two;
  } cases[] = {{"stations", plain, stations},
               {"boreholes", boreholes, boreholes2},
               {"lines", lines, lines2},
               {"receivers", plain, receivers}};
  constexpr int kLarge = 262144;
  for (const Case& c : cases) {
    const size_t at = countAt(c.one, c.two);
    std::string bytes = EncodeProjectImage(c.one, true, "/p.tdp");
    // Makes sure a difference was found and that the four bytes written next lie inside the file.
    ASSERT_LT(at + 4, bytes.size()) << c.name;
    std::memcpy(bytes.data() + at, &kLarge, 4);
    // Adds 262144 * 4 = 1048576 zero bytes, which satisfies a check of 4 bytes per element but not
    // one that uses an element's real least size.
    bytes.append(static_cast<size_t>(kLarge) * 4, '\0');
    ProjectImage im;
    std::string message;
    EXPECT_FALSE(DecodeProjectImage(bytes, im, &message)) << c.name;
    // The wording proves that the count check refused the file, not a later read past the end.
    EXPECT_NE(message.find("count too large"), std::string::npos) << c.name << ": " << message;
  }
}

// A bounded random-mutation loop: flipped bytes, overwritten ints and cuts.
TEST_F(ProjectImageTest, RandomMutationsNeverCrash) {
  // The current layout, the oldest one and one from between, so the mutations reach the code for
  // each of them.
  const std::string layouts[] = {EncodeProjectImage(MakeTestImage(), true, "/p.tdp"),
                                 EncodeProjectImage(MakeTestImage(), true, "/p.tdp", 1979.0),
                                 EncodeProjectImage(MakeTestImage(), true, "/p.tdp", 1985.0)};
  // A fixed seed repeats the same mutations in each run, so a crash can be reproduced.
  std::mt19937_64 rng(12345);
  for (int round = 0; round < 600; ++round) {
    const std::string& good = layouts[round % 3];
    std::string bytes = good;
    const int edits = 1 + static_cast<int>(rng() % 4);
    // Up to four edits, one on top of the other. Once a cut leaves 16 bytes or fewer no more are
    // made, which also keeps the divisor below above zero.
    for (int e = 0; e < edits && bytes.size() > 16; ++e) {
      // Leaves the version alone and keeps a four-byte write inside: the largest result is size -
      // 5. With 17 bytes the position runs from 8 to 12, and 12 + 4 = 16 still fits.
      const size_t at = 8 + rng() % (bytes.size() - 12);
      switch (rng() % 3) {
        case 0:
          bytes[at] = static_cast<char>(rng());
          break;
        case 1: {
          const int v = static_cast<int>(rng());
          std::memcpy(bytes.data() + at, &v, 4);
          break;
        }
        default:
          // The next edit picks its position from the shortened size.
          bytes.resize(at);
          break;
      }
    }
    ProjectImage im;
    // The result is ignored, because a mutated file may still be readable; returning normally is
    // what counts.
    DecodeProjectImage(bytes, im);
  }
}

// Integers at their limits where the older layout stores a transmitter type:
// the sign is a flag and the size the type, so the most negative one (which
// has no size) is damage, and the others read as their size.
TEST_F(ProjectImageTest, OlderReaderTakesTransmitterTypesAtTheIntegerLimits) {
  // A recognisable number stored as the transmitter type of station 1, so that the field can be
  // found by searching the bytes instead of by a fixed offset.
  constexpr int kMark = 0x13572468;
  ProjectImage marked = MakeTestImage();
  marked.Profile.AllStations[1].Setup.TxTypeSaved = kMark;
  const std::string good = EncodeProjectImage(marked, true, "/p.tdp", 1979.0);
  std::string mark(4, '\0');
  std::memcpy(mark.data(), &kMark, 4);
  const size_t at = good.find(mark);
  ASSERT_NE(at, std::string::npos);
  // A second match would leave it open which of the two is the field.
  ASSERT_EQ(good.find(mark, at + 1), std::string::npos);
  constexpr int kMin = std::numeric_limits<int>::min(), kMax = std::numeric_limits<int>::max();
  // The smallest int, -2147483648, has no positive counterpart in an int and must be refused. One
  // above it, -2147483647, reads as 2147483647, and -1 reads as 1.
  const struct {
    int Stored;
    bool Read;
    int Type;
  } cases[] = {{kMin, false, 0}, {kMin + 1, true, kMax}, {-1, true, 1}, {0, true, 0}, {kMax, true, kMax}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Stored);
    std::string bytes = good;
    std::memcpy(bytes.data() + at, &c.Stored, 4);
    ProjectImage im;
    std::string message;
    ASSERT_EQ(DecodeOldProjectImage(bytes, im, &message), c.Read) << message;
    if (!c.Read) {
      // The message must name the transmitter type, so a refusal for another reason does not pass.
      EXPECT_NE(message.find("transmitter type"), std::string::npos) << message;
      continue;
    }
    // The stored number keeps its sign next to the size in TxType.
    EXPECT_EQ(im.Profile.AllStations[1].Setup.TxTypeSaved, c.Stored);
    EXPECT_EQ(im.Profile.AllStations[1].Setup.TxType, c.Type);
  }
}

// Every four-byte field of both layouts set to each integer limit: the file
// is read or refused, and what is read holds no negative transmitter type,
// count or size.
TEST_F(ProjectImageTest, EveryFieldAtTheIntegerLimitsIsReadOrRefused) {
  constexpr int kLimits[] = {std::numeric_limits<int>::min(), std::numeric_limits<int>::min() + 1, -1,
                             std::numeric_limits<int>::max()};
  // 1979.0 goes through the oldest layout and ProjectFileVersion through the current one.
  for (double version : {1979.0, ProjectFileVersion}) {
    SCOPED_TRACE(version);
    const std::string good = EncodeProjectImage(MakeTestImage(), true, "/p.tdp", version);
    int read = 0, refused = 0;
    // Moves in steps of 4 from behind the version. Texts of odd length can shift later fields, so
    // a write may also cover parts of two neighbours.
    for (size_t at = 8; at + 4 <= good.size(); at += 4) {
      for (int v : kLimits) {
        // A new copy for each value, so one place at a time is wrong.
        std::string bytes = good;
        std::memcpy(bytes.data() + at, &v, 4);
        ProjectImage im;
        if (!DecodeProjectImage(bytes, im)) {
          ++refused;
          continue;
        }
        ++read;
        for (const StationData& s : im.Profile.AllStations) {
          // The smallest int would stay negative if its sign were simply dropped by negation, so
          // this catches a type taken over without a check.
          ASSERT_GE(s.Setup.TxType, 0) << at;
          // A gate takes more than one byte in the file, so a list longer than the file has bytes
          // would mean that a count was accepted unchecked.
          for (const auto& r : s.Setup.Receivers) ASSERT_LE(r.Gates.size(), bytes.size()) << at;
        }
      }
    }
    // Most fields are values that any integer may fill; the counts are not.
    EXPECT_GT(read, 0);
    // Together with the check above, this shows that both outcomes occurred in each layout, so the
    // loop did not pass by refusing or accepting everything.
    EXPECT_GT(refused, 0);
  }
}

}  // namespace
