#pragma once

#include <cstddef>

#include "core/project_state.h"

// Whether the project needs saving is first of all a matter of its revision
// (po::Revision): every recorded edit, undo and redo and every data import
// into the open project moves it on. What changes the project outside those
// paths (a dialog's setting, a set-up, the lines, a drawing) is caught by a
// fingerprint of the contents, taken when the project is opened or saved and
// again only when the revision has not moved.
//
// Both fingerprints below cover what the user would lose by closing the
// project without saving it: every station's data, weights, set-up and
// model, the lines, boreholes, drawings and the settings the project file
// keeps. What the program derives again by itself (calculated curves,
// misfits, apparent resistivities, depths) and what only follows browsing
// (current line, kept view texts, window style) is left out, so stepping
// through the stations does not count as a change. The stations of the
// current line are taken from their working copies, as saving would store
// them.

// The reference: the project encoded as a save would write it, with the
// derived values dropped, then hashed. It copies the whole project.
std::size_t ProjectContentFingerprint(const po& P);

// The same contents without copying: the stations are hashed where they are,
// item by item as the project file stores them, and only the rest of the
// project goes through the file's encoder. Two projects that the reference
// tells apart this tells apart too (a test holds the two together, item by
// item). P is left as it was.
std::size_t ProjectContentDigest(po& P);
