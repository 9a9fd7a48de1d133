#pragma once

#include <string>
#include <vector>

#include "core/project_state.h"

// DC (VES) and magnetotelluric (MT) soundings read from keyword text files
// and from MDF/M2D files, and attached to the stations nearest to them for
// joint inversion.
//
// The keyword files are read line by line in lower case; a keyword is found
// anywhere in a line, the numbers follow it. A "pos" line starts a sounding
// (its position along the line: m for VES, km for MT). Reading never touches
// the project: the soundings are collected first, confirmed by the user and
// only then written into the stations.

// One sounding of a file.
struct typest {
  double Position = MissingValue;  // m; MissingValue = not given
  arofdoubleM RhoA;                // apparent resistivities
  arofdoubleM Abscissa;            // AB/2 (VES) or periods in s (MT)
  arofdoubleM Third;               // MN (VES) or phases in degrees (MT)
  bool Use = true;
};
using SoundingList = std::vector<typest>;

// The numbers after the line's first word; words that are no numbers become
// MissingValue in their place.
arofdoubleM ParseKeywordValues(const std::string& Line);

// The soundings of a VES or MT file. False, with a message naming the file,
// when the file cannot be read or holds no usable sounding.
bool ReadVesSoundings(const std::string& FileName, SoundingList& List, std::string& Message);
bool ReadMtSoundings(const std::string& FileName, SoundingList& List, std::string& Message);
// The same from a file's text (tests, and the readers above).
SoundingList ParseVesText(const std::string& Text);
SoundingList ParseMtText(const std::string& Text);

// The station records of one sounding (points without AB/2 or period skipped).
vesdata VesPointsOf(const typest& Sounding);
mtdata MtPointsOf(const typest& Sounding);

// The "pos" cell of the confirmation table, and what the user left in it:
// a number gives the sounding that position, anything else keeps it; soundings
// whose "use" box was cleared are removed.
std::string SoundingPositionText(double Position);
void ApplyConfirmation(SoundingList& List, const std::vector<std::string>& PositionTexts,
                       const std::vector<bool>& Use);

// The working station nearest to Position (the first one on ties); the
// current station for a missing position; -1 when there is none.
int NearestStation(const po& P, double Position);

// Each sounding in order replaces the VES (MT) points of its nearest station
// (working copy and master). Returns the number of soundings placed.
int AssignVesSoundings(po& P, const SoundingList& List);
int AssignMtSoundings(po& P, const SoundingList& List);

// An MDF (or M2D) file: the periods on the first line, then one block in
// braces per sounding. Each block goes to the nearest station unless that
// station holds a nearer block already. Returns false with a message naming
// the file when it cannot be read or no block could be placed; the project is
// then unchanged.
bool LoadMdfData(po& P, const std::string& FileName, std::string& Message, int* Placed = nullptr);
// The same from a file's text; FileName decides the header layout (".m2d").
int PlaceMdfText(po& P, const std::string& Text, const std::string& FileName);
