#pragma once
// Keyboard mnemonics ("&" letters, Alt+letter) for every menu and dialog
// button, given automatically: the captions stay as written, and a pass
// before each menu or window shows puts the "&" in front of a letter that no
// other item of the same menu or window uses yet, preferring the first
// letters of words. Items that already carry an "&" keep theirs.

#include <QChar>
#include <QString>

class QApplication;
class QMenu;
class QMenuBar;
class QWidget;

// The (lower-case) letter after the text's mnemonic "&"; a null QChar when it
// has none ("&&" is a plain ampersand).
QChar MnemonicOf(const QString& text);
// The text as shown: mnemonic "&" removed, "&&" as one "&".
QString WithoutMnemonic(const QString& text);
// The text with a mnemonic on a letter or digit not in Used (lower case),
// which then gets it; the text unchanged when it has one already (its letter
// is added to Used) or when every letter is taken. Only the part before a
// tab counts (after it a menu shows the shortcut).
QString WithMnemonic(const QString& text, QString& used);

// Gives the actions of the menu or menu bar that lack one a unique mnemonic.
void AssignMenuMnemonics(QWidget* menu);
// The same for the push buttons of a window and its tool buttons that show
// a caption of their own, keeping clear of the letters its menu bar, labels,
// check boxes and other buttons already use. The letters of a window and its
// menu bar end up unique: a control whose letter was taken before it gives
// it up for another. Dock windows count with their main window.
void AssignButtonMnemonics(QWidget* window);

// Application-wide: every menu as it shows, every menu bar as it shows or
// gains a menu, and the buttons of every window as it shows.
void InstallMnemonics(QApplication& app);
// Ends what InstallMnemonics started (captions given a letter keep it), so
// that what runs next in the same application sees the captions as written.
void RemoveMnemonics();
