/*
 * Passes each named option between a caller's variable and one section of the settings file, in
 * the direction fixed by saving_.
 */
#include "core/settings_keys.h"

#include "core/settings.h"

void SettingsKeys::Int(std::string_view Key, int& Value) {
  // When loading, Value doubles as the default, so the caller must set it beforehand.
  if (saving_)
    ini_.WriteInteger(section_, Key, Value);
  else
    Value = ini_.ReadInteger(section_, Key, Value);
}

void SettingsKeys::Bool(std::string_view Key, bool& Value) {
  if (saving_)
    ini_.WriteBool(section_, Key, Value);
  else
    Value = ini_.ReadBool(section_, Key, Value);
}

void ExchangeSettings(const std::string& Section, bool Saving, const std::function<void(SettingsKeys&)>& Keys) {
  IniFile ini(SettingsFile());
  if (!ini.Load()) return;
  SettingsKeys keys(ini, Section, Saving);
  Keys(keys);
  if (Saving) ini.UpdateFile();
}
