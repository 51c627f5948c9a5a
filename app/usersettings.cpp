/*
 * Copies the known keys of an INI file into `to` once: a flag written after the copy makes later
 * calls return early, and keys `to` already holds are never overwritten.
 */
#include "app/usersettings.h"

#include <QFileInfo>
#include <QSettings>

namespace usersettings {

void importWorkingFolderIni(QSettings &to, const QString &iniPath)
{
    const QString doneKey = QStringLiteral("importedWorkingFolderIni");
    // A missing file leaves the flag unset, so a later call made when the file exists still
    // imports it.
    if (to.value(doneKey, false).toBool() || !QFileInfo(iniPath).isFile())
        return;
    const QSettings from(iniPath, QSettings::IniFormat);
    const QStringList keys = from.allKeys();
    // The recent list is an array: taken whole or not at all.
    const bool takeRecent = !to.childGroups().contains(QStringLiteral("lastOpen"));
    for (const QString &key : keys) {
        const bool recent = key.startsWith(QLatin1String("lastOpen/"));
        const bool known = recent || key == QLatin1String("videoCacheMiB");
        if (!known || (recent && !takeRecent) || (!recent && to.contains(key)))
            continue;
        to.setValue(key, from.value(key));
    }
    to.setValue(doneKey, true);
    to.sync();
}

} // namespace usersettings
