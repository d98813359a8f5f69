#include "KeptSettings.h"

// In the registry, under HKEY_CURRENT_USER\Software\ORGANIZATION\APPLICATION: no file that
// anything else could stand in for.
KeptSettings::KeptSettings() : _settings(std::make_unique<QSettings>()) {}

KeptSettings::~KeptSettings() = default;
