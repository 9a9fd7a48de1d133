#pragma once

#include <string>

// INI files this process must not write any more. After "Clear settings" the
// settings file belongs to the restarted program: nothing on the way out
// (window layout, recent files, chart settings) may bring the old settings
// back. IniFile::UpdateFile refuses such a file and says so.
void RefuseIniWrites(const std::string& fileName);
bool IniWritesRefused(const std::string& fileName);
// Lifts every refusal (a test that cleared the settings ends with this).
void AllowIniWrites();
