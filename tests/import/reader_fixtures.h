#pragma once

// Small files of each instrument format, written by hand from the formats'
// descriptions, shared by the readers' own tests and the robustness tests.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "reader_test_support.h"

// Two soundings at one place, written as the instrument's software does
// (tabs, CR LF): time range 5 at 50 Hz, then time range 3 at 60 Hz with a
// zero signal and a gate without apparent resistivity.
inline const std::string kTemFastTwo = Crlf({
    "TEM-FAST 48 HPC/S2  Date:\tWed May 25 10:43:39 2022",
    "Place:\tTEST",
    "#Set\t A1    ",
    "Time-Range\t 5\tStacks\t  5\t deff= 9 us \t I=4.1 A\t FILTR=50 Hz\t AMPLIFER=OFF",
    "T-LOOP (m)\t100.000\t R-LOOP (m)\t 50.000\tTURN=\t    1",
    "Comments:\t 400-100",
    "Location:x=\t      +10.000\t y=\t      -20.000\t z=\t   +3.50",
    "Channel\tTime\tE/I[V/A]\tErr[V/A]\tRes[Ohm-m]",
    " 1\t  4.06\t1.000e+000\t2.000e-003\t  1177.79",
    " 2\t  5.07\t5.000e-001\t5.000e-001\t   988.46",
    "25\t285.04\t1.235e-002\t1.328e-005\t    20.65",
    "TEM-FAST 48 HPC/S2  Date:\tWed May 25 10:46:56 2022",
    "#Set\t A2    ",
    "Time-Range\t 3\tStacks\t  5\t deff= 4 us \t I=4.1 A\t FILTR=60 Hz\t AMPLIFER=OFF",
    "T-LOOP (m)\t 25.000\t R-LOOP (m)\t 25.000\tTURN=\t    1",
    "Location:x=\t      +10.000\t y=\t      -20.000\t z=\t   +3.50",
    "Channel\tTime\tE/I[V/A]\tErr[V/A]\tRes[Ohm-m]",
    " 1\t  4.06\t0.000e+000\t0.000e+000\t 99999.99",
    " 2\t  5.07\t2.000e-001\t1.000e-003\t 99999.99",
    " 3\t  6.07\t-1.000e-001\t1.000e-003\t  1100.00",
});

// A preamble, a header whose first name has no column, a sounding with a
// dummy gate, rows too short to be soundings, and a sounding with "*".
inline const std::string kSkyTem = Crlf({
    "/ exported by the processing program",
    "/ line fid e n alt height lm_z_g[09] \"hm_z_g[10]\" c1 c2 c3 c4",
    "720601 10 615963.6 6569873.8 13.2 -35 1000 -9.99e32 1 2 3 4",
    "/ a comment between the rows",
    "1 2 3 4 5 6 7 8 9 10",
    "720601 11 615970.0 6569880.0 14.0 40 * 2000 1 2 3 4",
});

inline const std::string kEra = Crlf({
    "ERA export",
    "#TQQ",
    "i1",
    "i2",
    "i3",
    "ST12 extra words",
    "4",
    "2",
    "3",
    "100 200 50",
    "i9",
    "i10",
    "1 0.5 10 0.01",
    "2 1.0 20 0.02",
    "3 2.0 30 0.05",
    "4 4.0 40 0.1",
    "i",
    "i",
    "i",
    "3",
    "50 40",
    "20 30",
    "2",
    "5",
    "between blocks",
    "#tqq",
    "i1",
    "i2",
    "i3",
    "ST13",
    "2",
    "1",
    "2",
    "300 200 40",
    "i9",
    "i10",
    "1 0.5 7 0",
    "2 8.0 3 0",
    "i",
    "i",
    "i",
    "1",
    "10 10",
    "10 10",
    "1",
    "0",
});

inline const std::string kPodborA = Crlf({"l1", "l2", "l3", "Station One", "100 20 100 90", "2", "15 250 300", "3",
                                   "0.01 4", "0.1 2", "1 1", "after the data"});

inline const std::string kPodborB = Crlf({"l1", "l2", "l3", "  AB   ", "100 20 0 0", "1 40 60", "5 260 300", "1",
                                   "0.010000001 8"});

inline const std::string kInterpex = Crlf({"TLHZ  12.5 1000 2000", "l2", "l3", "l4", "2 10 25", "100 50 0 80",
                                    "nV/m^2", "1 0.1 400", "2 1.0 40", "text line", "4 5 75 30", "1 0.1 80"});

inline const std::string kInterpexCoincident =
    Crlf({"COHZ 0 0 0", "l2", "l3", "l4", "1 0 25", "40 0 0 40", "uV/m2/A", "1 0.1 7"});

inline const std::string kEmma = Crlf({"title", "8 3", "0 0 -1 50 0 -2", "200", "1", "0 2",
                                "2 0 1e-4 0 1 1e-4 2e-4 1 0", "1 0 1e-3 1 0", "1", "skipped 1", "skipped 2",
                                "1e-3 5 0.5 1", "1e-3%6%0.6%2", "short 1 2", "2e-3 3 0.3 1"});

inline const std::string kAvgKeywords = Crlf({
    "/ averaged soundings",
    "TX.LENGTH = 100, 50",
    "RX.AREA = 20",
    "RX.CENTER = 10, 5",
    "TX.FREQ = 25",
    "TX.RAMP = 100 usec",
    "UNIT.TIME = ms",
    "TX.AMP = 2",
    "RX.STN = 7",
    "UNIT.DBDT = uV/Am2",
    "WIN.CENTER  DBDT.MAG  DBDT.%ERR  x y z",
    "0.1  400  10  1 2 3",
    "0.2  200  10  1 2 3",
    "0.3  *  10  1 2 3 4",
    "RX.STN = 8",
    "RX.COMP = HX",
    "UNIT.DBDT = uV/A",
    "WIN.CENTER  DBDT.MAG  DBDT.%ERR  amps  y z",
    "0.1  300  5  3  1 2",
});

inline const std::string kAvgDollars = Crlf({
    "$ TXDX = 100",
    "$ TXDY = 50",
    "$ RXAREA = 10",
    "$ TXRAMP = 50",
    "STATION CMP FREQ TIME MAGNITUDE %MAG",
    "2 hz 25 0.1 100 10",
    "1 hz 25 0.2 50 10",
    "1 hx 25 0.1 40 10",
    "1 hz 75 0.1 30 10",
    "1 hz 25 0.1 60 10",
    "1 hz 25 0.1 x 10",
});

inline const std::string kEquator = Crlf({
    "/ Equator export, line 12",
    "// x raltr raltt xdiff ydiff xtdiff ytdiff relief dbz[0] bz[0] bz[1] s[0] s[1]",
    "1 30 35 10 0 -10 0 100 9 1.0 2.0 0.01 0.02",
    "2 32 37 10 0 -10 0 102 9 3.0 x 0.03 0.02",
    "a remark of 3 words",
    "3 30 35 20 0 -20 0 110 9 5.0 6.0 0.05 0.05",
});

inline const std::string kOrgDecay = Crlf({
    "decay of one station",
    "n t1 t2 stidux e1 idxdux e2 iidux e3 iidxdux e4 iiidux e5 iiidxdux e6",
    "0 0 0.5 0 9e-6 1e-8 2e-6 2e-8 3e-6 3e-8 4e-6 4e-8 5e-6 5e-8 6e-6 6e-8",
    "1 1 3 0 1e-6 1e-8 2e-6 2e-8 3e-6 3e-8 4e-6 4e-8 5e-6 5e-8 6e-6 6e-8",
    "2 3 4 0 0.5e-6 1e-8 1e-6 2e-8 1.5e-6 3e-8 2e-6 4e-8 2.5e-6 5e-8 3e-6 6e-8",
    "short row",
});

inline const char* const kOrgHeader =
    "pk_name x_md_pk y_md_pk deep_ave x0a y0a x0b y0b xx1 yx1 xx2 yx2 xx3 yx3 xx4 yx4 xx5 yx5 xx6 yx6 xx7 yx7";

inline std::string OrgRow(const char* name, int x) {
  return std::string(name) + " " + std::to_string(x) + " 200 5 0 0 1000 0 10 0 20 0 30 0 40 0 50 0 60 0 70 0";
}

// A separate receiver at 55.5 N 12 E: a block of five rows in ms and uV
// closed by a "#" line, and a block in ns and mV/(A m2) running to the end.
inline const std::string kGeonicsTem = Crlf({
    "Geonics export",
    "CONFIG: separate receiver",
    "RXAREA: 100",
    "TXAREA: 10000",
    "REPTRATE 25",
    "CURR 2",
    "RXLAT 55 30 0",
    "RXLONG 12 0 0",
    "ELEV 35",
    "# TIME[ms] VOLTAGE[uV]",
    "0.1 400 1",
    "0.2 200 1",
    "0.3 100 1",
    "0.4 50 1",
    "0.5 25 1",
    "# next block",
    "# TIME[ns] VOLTAGE[mV/A m2]",
    "10 3 0",
    "20 2 0",
    "30 1 0",
    "40 0.5 0",
    "50 0.25 0",
    "60 0.125 0",
});

// An IX1D frequency export: the separation glued to its colon, elevation and
// coordinates, two frequencies with in-phase before quadrature (percent), a
// repeated frequency within rounding, a comma-separated row, a row too short
// and a row without any in-phase value.
inline const std::string kIx1dFrq = Crlf({
    "/COIL SEPARATION:40.0 METRES",
    "LINE 7",
    "X Y ELEV 900Hz_I 900Hz_Q 3600Hz_I 3600Hz_Q 900.000001Hz_I",
    "100\t200\t12.5\t3\t4\t-6\t-8\t1",
    "110,200,13,0,0,10,0,1",
    "120 200 1 2",
    "130 200 14 * 5 * 7 1",
    "140 200 15 -1 1 0.5 * 1",
});

// A GEM-2A export: coplanar and coaxial pairs at 8250 and 1530 Hz (ppm), a
// trailing date and time, a repeated place, a short row and a row whose
// coaxial in-phase value is not a number.
inline const std::string kGem2a = Crlf({
    "Distance X_UTM Y_UTM DEM BHEIGHT CPI8250Hz_ppm CPQ8250Hz_ppm CXI8250Hz_ppm CXQ8250Hz_ppm "
    "CPI1530Hz_ppm CPQ1530Hz_ppm CXI1530Hz_ppm CXQ1530Hz_ppm Date/Time",
    "0 500000 6000000 102.5 30 300 400 -60 80 30 -40 6 8 2024-05-01 10:00:00",
    "10 500010 6000000 103 31 150 200 * 50 0 0 12 -5 2024-05-01 10:00:01",
    "20 500000 6000000 104 32 1 1 1 1 1 1 1 1 2024-05-01 10:00:02",
    "30 500030 6000000 1 2",
});

// A multi-spacing conductivity-meter survey, positional columns (vertical-
// dipole block, then horizontal-dipole block): readings of 0 and "*", a row
// with horizontal-dipole readings only, a repeated place, a row without
// readings and a short row.
inline const std::string kCmdXyz = Crlf({
    "/ CMD survey",
    "/ Spacings:0.32 0.71 1.18",
    "/ Frequency 30000 30000 10000",
    "/ Height VMD 0.15",
    "North East Elev Cond.1 Cond.2 Cond.3 Cond.4 Cond.5 Cond.6",
    "100 200 5 10 20 0 * 15 30",
    "101 200 6 0 0 0 1 0 0",
    "100 200 7 1 1 1 1 1 1",
    "102 200 5 0 0 0 0 0 0",
    "1 2 3",
});

// A Nemfis profile: receivers at 50 and 100 m, amplitudes (kind 0) with the
// normalisation 1, three frequencies (written from low to high), four
// stations, and a phase block after "**".
inline const std::string kNemfis = Crlf({
    "Nemfis profile",
    "1 2 3",
    "50",
    "100",
    "0 0 1",
    "3",
    "100 1.5 2.5",
    "1000 1.6 2.6",
    "10000 1.7 2.7",
    "0 10 20 30",
    "0.1 0.2 0.3 0.4",
    "1.1 1.2 1.3 1.4",
    "2.1 2.2 2.3 2.4",
    "**",
    "-5 -6 -7 -8",
    "10 20 30 40",
    "-30 -20 -25 -15",
});
// A USF file of two soundings: a central loop of 40 x 40 m read in nV/m2 at
// a current of 2 A with a time shift, three gates (the second masked, the
// third read twice), then a coincident loop of 20 m in uV/A whose section
// block between the rows changes the frequency (a second sweep).
inline const std::string kUsfTwo = Crlf({
    "//USF: Universal Sounding Format",
    "//SOUNDINGS: 2",
    "//DUMMY: -999",
    "/SOUNDING_NUMBER: 1",
    "/ARRAY: CENTRAL LOOP",
    "/LOOP_SIZE: 40, 40",
    "/LOCATION: 1000, 2000, 55",
    "/SOUNDING_NAME: First A1",
    "/VOLTAGE_UNITS: NV/M2",
    "/CURRENT: 2",
    "/FREQUENCY: 25",
    "/RAMP_TIME: 5e-6",
    "/TIME_DELAY: -1e-6",
    "/END",
    "TIME, VOLTAGE, ERROR, MASK",
    "1.1e-5, 4000, 5, 1",
    "2.1e-5, 2000, 5, 0",
    "4.1e-5, 1000, 2, 1",
    "4.1e-5, 3000, 2, 1",
    "/SOUNDING_NUMBER: 2",
    "/ARRAY: COINCIDENT LOOP",
    "/LOOP_SIZE: 20, 20",
    "/COIL_SIZE: 400",
    "/LOCATION: 1100, 2000",
    "/VOLTAGE_UNITS: UV/A",
    "/CURRENT: 5",
    "/FREQUENCY: 25",
    "/END",
    "TIME VOLTAGE",
    "1e-5 50 0",
    "2e-5 30 0",
    "/FREQUENCY: 6.25",
    "/CURRENT: 10",
    "1e-5 70 0",
    "8e-5 7 0",
});

// A GEM-2 table export, comma-separated: two lines (a row without a line
// name belongs to the line before), frequencies in no order, an empty
// in-phase field and a short row.
inline const std::string kGem2Csv = Crlf({
    "GEM-2 survey",
    "X,Y,Line,I_475Hz,Q_475Hz,I_5325Hz,Q_5325Hz,I_1525Hz,Q_1525Hz",
    "100,200,L1,10,20,30,40,50,60",
    "101,200,,11,21,31,41,51,61",
    "300,400,L2,1,2,,4,5,6",
    "302,400,L2",
});

// AMIRA frequency-domain data: horizontal coplanar coils 10 m apart with a
// vertical separation, two frequencies each listed twice, UTM and east/north
// columns, a reading without its in-phase part and a short row.
inline const std::string kAmiraFem = Crlf({
    "/ AMIRA FEM export",
    "SEP: 10 SEPACROSS 0 VSEP 0.5",
    "COMPONENT: VCP",
    "FREQ 900Q 900I 7200Q 7200I 900Q",
    "LINE FID EAST NORTH X_UTM Y_UTM RALT DTM 900I 900Q 7200I 7200Q",
    "1 1 100 200 500100 6000200 30 12 100 0 -50 0",
    "1 2 110 200 500110 6000200 31 13 30 40 * 5",
    "1 2 3",
});

// AMIRA time-domain data of a fixed loop: gate edges in microseconds, data
// in nV per ampere, two stations, a repeated vertical reading and a
// horizontal one at the first, a missing value at the second.
inline const std::string kAmiraTem = Crlf({
    "/ AMIRA TEM export",
    "CONFIG: FIXED_LOOP",
    "TIMES(uS): 10 20 40",
    "TIMESEND: 20 40 80",
    "CURRENT: 5",
    "LOOPSIDE: 100",
    "UNITS: (nV/A)",
    "STATION EAST NORTH ELEV COMPONENT CH1 CH2 CH3",
    "1 1000 2000 50 z 100 50 25",
    "1 1000 2000 50 z 110 55 27",
    "1 1000 2000 50 x 10 5 2",
    "2 1100 2000 51 z 200 100 *",
});

// A Geonics gx7 file in the 20-gate layout (sides 40 x 60 m, divisor 2):
// two vertical and one horizontal record at one place, a vertical one at
// the next.
inline const std::string kGx7 = Crlf({
    "Geonics gx7 export",
    "HDR RXA TXA",
    "HDR 20 a b c d 40 60 e f 2",
    "OPR1 0100E 0200NZ a b H 3 c1",
    "A 1000.0 353.553391 192.45009 125.0 89.442719 68.041382 53.994925 44.194174 37.037037 31.622777 27.410122 24.056261 21.334623 19.090089 17.213259 15.625 14.266801 13.09457 12.074512 11.18034 0.01 x 4",
    "OPR1 0100E 0200NZ a b H 3 c2",
    "A 1100.0 388.90873 211.695099 137.5 98.386991 74.84552 59.394417 48.613591 40.740741 34.785054 30.151134 26.461887 23.468085 20.999098 18.934585 17.1875 15.693482 14.404027 13.281964 12.298374 0.01 x 4",
    "OPR1 0100E 0200NX a b H 3 cx",
    "A 300.0 106.066017 57.735027 37.5 26.832816 20.412415 16.198477 13.258252 11.111111 9.486833 8.223037 7.216878 6.400387 5.727027 5.163978 4.6875 4.28004 3.928371 3.622354 3.354102 0.01 x 4",
    "OPR1 0150E 0200NZ a b v 2 d1",
    "A 500.0 176.776695 96.225045 62.5 44.72136 34.020691 26.997462 22.097087 18.518519 15.811388 13.705061 12.028131 10.667311 9.545044 8.60663 7.8125 7.133401 6.547285 6.037256 5.59017 0.0 x 2",
});

// A binary ".bem" decay file: the header fields the reader takes and the
// samples of both halves.
struct BemFile {
  uint16_t g = 2;  // range 10
  int16_t timeBase = 10;
  double current = 2, x = 100, y = 50, txArea = 100, rxArea = 4, d1 = 1, d2 = 2;
  std::vector<float> samples;  // both halves
  std::string Bytes() const {
    std::string b(64, '\0');
    const auto put = [&b](size_t at, const void* v, size_t n) { std::memcpy(&b[at], v, n); };
    const int16_t n = static_cast<int16_t>(samples.size() / 2);
    put(2, &g, 2);
    put(18, &timeBase, 2);
    put(22, &n, 2);
    for (auto [at, v] : {std::pair{28, current}, {32, y}, {36, x}, {40, txArea}, {44, rxArea}, {48, d1}, {52, d2}}) {
      const float f = static_cast<float>(v);
      put(static_cast<size_t>(at), &f, 4);
    }
    for (float s : samples) b.append(reinterpret_cast<const char*>(&s), 4);
    return b;
  }
};

// Both halves alike: a decay of 20 samples given twice.
inline std::vector<float> BemDecay(double scale) {
  std::vector<float> s;
  for (int k = 0; k < 20; ++k) s.push_back(static_cast<float>(scale / (1 + k)));
  std::vector<float> both = s;
  both.insert(both.end(), s.begin(), s.end());
  return both;
}
