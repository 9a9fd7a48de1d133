#include "app/desktop_editor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QTextStream>

namespace {

// An XDG folder list: the user's own folder first, then the system ones.
QStringList XdgFolders(const char* homeVar, const QString& homeDefault, const char* dirsVar,
                       const QString& dirsDefault) {
  QStringList folders;
  QString home = qEnvironmentVariable(homeVar);
  folders << (home.isEmpty() ? QDir::homePath() + "/" + homeDefault : home);
  QString dirs = qEnvironmentVariable(dirsVar);
  for (const QString& d : (dirs.isEmpty() ? dirsDefault : dirs).split(':', Qt::SkipEmptyParts)) folders << d;
  return folders;
}

QStringList DataFolders() { return XdgFolders("XDG_DATA_HOME", ".local/share", "XDG_DATA_DIRS", "/usr/local/share:/usr/share"); }

// The keys of one group of a desktop-entry style file (later keys of the same
// name do not replace the first).
QMap<QString, QString> ReadGroup(const QString& path, const QString& group) {
  QMap<QString, QString> keys;
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return keys;
  QTextStream in(&f);
  bool inGroup = false;
  while (!in.atEnd()) {
    const QString line = in.readLine().trimmed();
    if (line.startsWith('[')) {
      inGroup = line == "[" + group + "]";
      continue;
    }
    const int eq = line.indexOf('=');
    if (!inGroup || eq <= 0 || line.startsWith('#')) continue;
    const QString key = line.left(eq).trimmed();
    if (!keys.contains(key)) keys.insert(key, line.mid(eq + 1).trimmed());
  }
  return keys;
}

// The desktop entries named for a MIME type, in the order the desktop asks.
QStringList DefaultApplications(const QString& mimeType) {
  QStringList lists;
  for (const QString& d :
       XdgFolders("XDG_CONFIG_HOME", ".config", "XDG_CONFIG_DIRS", "/etc/xdg"))
    lists << d + "/mimeapps.list";
  for (const QString& d : DataFolders()) lists << d + "/applications/mimeapps.list";
  for (const QString& d : DataFolders()) lists << d + "/applications/defaults.list";
  QStringList ids;
  for (const QString& list : lists)
    for (const QString& id : ReadGroup(list, "Default Applications").value(mimeType).split(';', Qt::SkipEmptyParts))
      if (!ids.contains(id.trimmed())) ids << id.trimmed();
  return ids;
}

// The Exec line of a desktop entry with its field codes filled in for File.
std::optional<QStringList> ExecCommand(const QString& exec, const QString& File) {
  QStringList parts = QProcess::splitCommand(exec);
  if (parts.isEmpty()) return std::nullopt;
  QStringList out;
  bool placed = false;
  for (const QString& p : parts) {
    if (p == "%f" || p == "%F" || p == "%u" || p == "%U") {
      out << File;
      placed = true;
      continue;
    }
    if (p.size() == 2 && p[0] == '%') continue;  // %i, %c, %k and the deprecated codes
    QString arg = p;
    arg.replace("%%", "%");
    out << arg;
  }
  if (!placed) out << File;
  const QString program = QStandardPaths::findExecutable(out.front());
  if (program.isEmpty() && !QFileInfo(out.front()).isExecutable()) return std::nullopt;
  if (!program.isEmpty()) out.front() = program;
  return out;
}

std::optional<QStringList> FromEnvironment(const char* var, const QString& File) {
  const QString value = qEnvironmentVariable(var).trimmed();
  if (value.isEmpty()) return std::nullopt;
  return ExecCommand(value, File);
}

// The command of the desktop's application for a MIME type, with File.
std::optional<QStringList> DesktopApplicationCommand(const QString& mimeType, const QString& File) {
  for (const QString& id : DefaultApplications(mimeType))
    for (const QString& d : DataFolders()) {
      const QString entry = d + "/applications/" + id;
      if (!QFileInfo::exists(entry)) continue;
      const auto keys = ReadGroup(entry, "Desktop Entry");
      // A terminal editor started without a terminal shows nothing.
      if (keys.value("Terminal").compare("true", Qt::CaseInsensitive) == 0) break;
      if (auto command = ExecCommand(keys.value("Exec"), File)) return command;
      break;
    }
  return std::nullopt;
}

}  // namespace

std::optional<QStringList> DesktopTextEditorCommand(const QString& File) {
  return DesktopApplicationCommand("text/plain", File);
}

std::optional<QStringList> BrowserCommand(const QString& File) {
  for (const char* type : {"text/html", "x-scheme-handler/http", "x-scheme-handler/https"})
    if (auto command = DesktopApplicationCommand(type, File)) return command;
  // Debian's alternative for the preferred browser first.
  for (const char* browser : {"x-www-browser", "firefox-esr", "firefox", "chromium", "google-chrome", "epiphany-browser",
                              "epiphany", "konqueror", "falkon", "qutebrowser", "midori"}) {
    const QString path = QStandardPaths::findExecutable(browser);
    if (!path.isEmpty()) return QStringList{path, File};
  }
  // $BROWSER may list several commands, separated by colons, each with %s
  // where the address goes (else it follows the command).
  for (QString each : qEnvironmentVariable("BROWSER").split(':', Qt::SkipEmptyParts))
    if (auto command = ExecCommand(each.replace("%s", "%f").trimmed(), File)) return command;
  return std::nullopt;
}

std::optional<QStringList> TextEditorCommand(const QString& File) {
  if (auto command = DesktopTextEditorCommand(File)) return command;
  for (const char* editor : {"gnome-text-editor", "gedit", "kate", "kwrite", "mousepad", "xed", "pluma",
                             "featherpad", "leafpad"}) {
    const QString path = QStandardPaths::findExecutable(editor);
    if (!path.isEmpty()) return QStringList{path, File};
  }
  if (auto command = FromEnvironment("VISUAL", File)) return command;
  return FromEnvironment("EDITOR", File);
}

QString ManualPath(const QString& ProgramDir) {
  QStringList candidates = {ProgramDir + "/manual.html", ProgramDir + "/../share/qorvtem1d/manual.html"};
  for (const QString& d : DataFolders()) candidates << d + "/qorvtem1d/manual.html";
  for (const QString& c : candidates)
    if (QFileInfo(c).isFile()) return QFileInfo(c).canonicalFilePath();
  return {};
}
