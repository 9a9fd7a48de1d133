#pragma once

// Small files of each instrument format, written by hand from the formats'
// descriptions, shared by the readers' own tests and the robustness tests.

#include <string>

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
