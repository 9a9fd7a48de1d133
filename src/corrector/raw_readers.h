#pragma once

#include <string>

#include "core/arrays.h"
#include "corrector/raw_records.h"

// The corrector's own readers of raw instrument files. Every reader reads into
// a fresh array and hands it over only when all files were read: a file that
// cannot be read or is damaged is refused with a message naming it, and the
// caller's records stay as they were.

namespace corrector {

// USF text files: every sweep block with a non-zero current gives one record.
// ImportArrayType becomes the array of the last file read (0 coincident,
// 1 central, 2 fixed). Files without a "soundings" line are skipped. Files
// of geographic positions ("epsg" 4326) get UTM metres in the zone of their
// first position, which goes to utmZone.
bool ReadUsfFiles(const arofstrM& paths, arofdatarec& alre, int& ImportArrayType, std::string* message = nullptr,
                  int* utmZone = nullptr);

// One binary BEM file into one record (the two channels joined).
bool ReadBemFile(const std::string& path, datarec& record, std::string* message = nullptr);
// Every path with ReadBemFile, in list order; ImportArrayType := 0.
bool ReadBemFiles(const arofstrM& paths, arofdatarec& alre, int& ImportArrayType, std::string* message = nullptr);

// Geonics GX7 text: appends the records of one file (repetition rates where
// the mains are 50 Hz, or 60 Hz).
bool ReadGx7File(const std::string& path, bool Hz50, arofdatarec& records, std::string* message = nullptr);
// Every path with the rates of 50 Hz mains (as the import's default);
// ImportArrayType := 2.
bool ReadGx7Files(const arofstrM& paths, arofdatarec& alre, int& ImportArrayType, std::string* message = nullptr);

// The GX7 gate times (s): seven 20-gate tables A0..A6 and five 30-gate
// tables B0..B4.
void BuildGx7GateTables(ararofdoubleM& Gx7GateTables20, ararofdoubleM& Gx7GateTables30);

// The BEM gate times (s), 74 entries.
const arofdoubleM& BemGateTimes();

}  // namespace corrector
