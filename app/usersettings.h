#pragma once

#include <QString>

class QSettings;

// The user's own settings: recently opened projects, window geometry,
// language, the memory for decoded frames ("videoCacheMiB") and where each
// project was left. They live where the desktop keeps them
// (~/.config/Helvora/Helvora.conf on Linux, below $XDG_CONFIG_HOME when set).
namespace usersettings {

inline constexpr char kOrganization[] = "Helvora";
inline constexpr char kApplication[] = "Helvora";

// Carries the known keys of a settings.ini that earlier versions kept in the
// working folder over into `to`: the recent list (with its limit) and
// videoCacheMiB. It happens once; the file is left alone and later runs
// ignore it. Keys `to` holds already win.
void importWorkingFolderIni(QSettings &to, const QString &iniPath = QStringLiteral("settings.ini"));

} // namespace usersettings
