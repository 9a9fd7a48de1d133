#pragma once

#include <string>

#include "core/project_image.h"
#include "core/project_state.h"

// The project file ".tdp" (ProjectExt, "Project data files"): the whole
// project in one binary file of version 1993 (layout in project_image.cpp).

// The image of the open project and of every project-wide value the file
// keeps. Without WithData only the settings part is taken (the reader fills
// an image so before decoding, so that items a version lacks stay as they are).
ProjectImage CaptureProjectImage(const po& P, bool WithData = true);

// Writes the project: the working copies of the current line go back into
// the master set first. The file is written in pieces as it is encoded,
// through a temporary file and a rename, so a failed or stopped save leaves
// the old file intact. The progress shows in status panel 5 and Stop (the
// observer's) ends the save; a save asked for while one runs is refused.
// With KeepObserved false the calculated curves are stored as observed data.
bool SaveProjectFile(const std::string& FileName, bool KeepObserved, po& P = Project,
                     std::string* Message = nullptr);
// True while SaveProjectFile runs.
bool ProjectSaveUnderWay();
// The save command and autosave: StoreCurrentLine, then SaveProjectFile. The
// callers ignore the result; the message is for those that show it.
bool SaveProject(const std::string& FileName, po& P, bool KeepObserved, std::string* Message = nullptr);
