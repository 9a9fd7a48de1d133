#pragma once
// The desktop's text editor for File > "Edit data" and where the user manual
// lies. The data file's own type opens this program, so the editor is looked
// up for plain text instead: the application the desktop has set for
// "text/plain" (the freedesktop mimeapps.list files and desktop entries),
// else a known graphical editor, else $VISUAL or $EDITOR.

#include <QString>
#include <QStringList>
#include <optional>

// The program and arguments that open File in a text editor (no shell);
// nothing when no editor is found.
std::optional<QStringList> TextEditorCommand(const QString& File);
// The desktop's application for plain text alone (nothing when none is set,
// it cannot be found or it runs in a terminal).
std::optional<QStringList> DesktopTextEditorCommand(const QString& File);

// The program and arguments that show File in a web browser (no shell): the
// desktop's application for HTML, else a known browser, else $BROWSER;
// nothing when there is none. A terminal browser is not offered: started
// without a terminal it shows nothing.
std::optional<QStringList> BrowserCommand(const QString& File);

// The user manual: beside the program (a run from the build folder), under
// ../share/qorvtem1d (installed), or in qorvtem1d/ of a data folder of the
// desktop. Empty when there is none.
QString ManualPath(const QString& ProgramDir);
