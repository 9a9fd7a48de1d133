#pragma once

#include <string>
#include <string_view>

#include "core/arrays.h"

struct po;

// The program's own files as the import dispatcher opens them: field-data
// files (the current layout through the field-data reader, else the older
// "qorvtem"/"qorvtem2" text layout) and project files (the binary project
// through the project reader, else the text layout of "Model data files").

// Reads Files (FileName alone when empty) with the current field-data reader;
// when that declines a file of an older layout, reads FileName as one.
// Message, when given, gets the field-data reader's text of a refusal.
bool OpenTdfFile(const std::string& FileName, po& P, const arofstrM& Files = {}, std::string* Message = nullptr);

// The older text layout; replaces the stations, times and keys of P. True when
// at least one station was read.
bool ReadTdfText(const std::string& FileName, po& P);

// Column-line kinds of the older layout.
enum TdfColumnKind : int {
  TdfOther = -1,
  TdfSignal = 0,   // "u_t"
  TdfLineTx = 1,   // "tab"
  TdfLoopTx = 2,   // "tabcd"
  TdfPointRx = 3,  // "ra"
  TdfLoopRx = 4,   // "rabcd"
  TdfWeights = 5,  // "u_t_w"
  TdfLineRx = 6,   // "rmn"
};
// Classifies one lower-cased column line and takes its numbers: for the
// geometry kinds every number of the line; for "u_t" and "u_t_w" one value per
// channel (ChannelCount of them), from the words after the keyword, prefilled
// with MissingValue or 1.0.
void ReadTdfColumnLine(std::string_view Line, size_t ChannelCount, int& Kind, arofdoubleM& Values);

// Reads a binary project, else the model text layout: the models of the
// stations of P (after loading the field-data file it names, when P has no
// stations or AddModels is false). Message, when given, gets the text of a
// refusal where the reader knows more than that the file is damaged.
bool ReadProjectOrModelFile(const std::string& FileName, po& P, bool AddModels, std::string* Message = nullptr);
