/*
 * Places a new project using reserved temporary names and renames only. reserveName creates an
 * empty file with exclusive creation, so it never reuses a name that is already taken. SQLite
 * fills that file, and moveOver renames it over the target, replacing the placeholder or old file
 * there. write() stores in m_aside the name the old file was moved to, and sets m_placed once the
 * new file is at the target. keep() and rollback() act only on that state and reset it, and the
 * destructor calls rollback(), so a write() that keep() never confirmed is undone.
 */
#include "session/newprojectfile.h"

#include "session/projectsession.h"
#include "session/timestamps.h"

#include "store/projectdbhelper.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QStringList>

#include <filesystem>
#include <system_error>
#include <utility>

namespace {

QString shown(const QString &path)
{
    // Paths in messages use the platform's separators.
    return QDir::toNativeSeparators(path);
}

// Makes an empty file with a fresh name in folder and returns its path in
// *path. Returns true on failure.
bool reserveName(const QString &folder, const QString &kind, QString *path, QString *error)
{
    QString reason;
    // Sixteen tries with random base-36 suffixes; NewOnly fails when the name exists, and only the
    // last reason is reported.
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QString suffix = QString::number(QRandomGenerator::global()->generate(), 36);
        QFile file(QDir(folder).filePath(QStringLiteral(".helvora-%1-%2.db").arg(kind, suffix)));
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            file.close();
            *path = file.fileName();
            return false;
        }
        reason = file.errorString();
    }
    *error = NewProjectFile::tr("no file can be made in %1: %2").arg(shown(folder), reason);
    return true;
}

// Renames from to to, replacing a file at to. Returns true on failure.
bool moveOver(const QString &from, const QString &to, QString *error)
{
    std::error_code code;
    // rename replaces an existing file at `to`, and write() relies on this both for the
    // placeholder and for the old file.
    std::filesystem::rename(QFileInfo(from).filesystemFilePath(), QFileInfo(to).filesystemFilePath(), code);
    if (!code)
        return false;
    *error = QString::fromLocal8Bit(code.message());
    return true;
}

// Removes a project file with the files SQLite may keep beside it.
void removeProjectFile(const QString &path)
{
    QFile::remove(path);
    // SQLite may leave a rollback journal or WAL files beside the database; each one is removed
    // only when it is present.
    for (const char *companion : {"-journal", "-wal", "-shm"}) {
        const QString name = path + QLatin1String(companion);
        if (QFileInfo::exists(name))
            QFile::remove(name);
    }
}

bool samePath(const QString &a, const QString &b)
{
    // Compared as absolute paths, so a relative and an absolute spelling of one file match.
    return QFileInfo(a).absoluteFilePath() == QFileInfo(b).absoluteFilePath();
}

} // namespace

NewProjectFile::NewProjectFile(const QString &target, const QString &videoPath, const QDateTime &firstFrame,
                               const QTime &step)
    : m_target(target), m_video(videoPath), m_first(firstFrame), m_step(step)
{
}

NewProjectFile::~NewProjectFile()
{
    QString ignored;
    // Undoes a write() that keep() did not confirm; an error here has no caller to reach.
    rollback(&ignored);
}

bool NewProjectFile::checkFolder(const QString &target, QString *error)
{
    QString probe;
    if (reserveName(QFileInfo(target).absolutePath(), QStringLiteral("new"), &probe, error))
        return true;
    // The probe only tests that a file can be made, so it is removed at once.
    QFile::remove(probe);
    return false;
}

bool NewProjectFile::write(QString *error)
{
    const QFileInfo target(m_target);
    const QString folder = target.absolutePath();
    QString temp;
    if (reserveName(folder, QStringLiteral("new"), &temp, error))
        return true;
    const bool replacing = target.exists();
    // The new file takes the old file's permissions, since it will take its place.
    if (replacing)
        QFile::setPermissions(temp, target.permissions());

    ProjectDBHelper *db = ProjectDBHelper::instance();
    // Each failure before placing closes the connection and removes the temporary with its
    // companions, so nothing new is left behind.
    const auto discard = [&](const QString &reason) {
        db->close();
        removeProjectFile(temp);
        *error = reason;
        return true;
    };
    if (db->open(temp, true))
        return discard(tr("a new project file could not be opened in %1").arg(shown(folder)));
    const QString first = m_first.toString(timestamps::DateTimeFormat);
    const QString step = m_step.toString(timestamps::StepFormat);
    // New projects measure the pictures as players show them.
    if (db->createTables() || db->setSetting(QStringLiteral("videoPath"), m_video) ||
        db->setSetting(QStringLiteral("begints"), first) || db->setSetting(QStringLiteral("stepts"), step) ||
        ProjectSession::recordNewOrientation())
        return discard(
            tr("the new project could not be written in %1: %2").arg(shown(folder), db->lastError()));
    // Read back what was written as well.
    const QStringList tables = QSqlDatabase::database().tables();
    // Each setting and table is read back through the same connection, and a mismatch is refused
    // like a write error.
    bool complete = db->getSetting(QStringLiteral("populated")) == QLatin1String("true") &&
                    db->getSetting(QStringLiteral("videoPath")) == m_video &&
                    db->getSetting(QStringLiteral("begints")) == first &&
                    db->getSetting(QStringLiteral("stepts")) == step &&
                    db->getSetting(ProjectSession::orientationKey()) ==
                        ProjectSession::orientationValue(Orientation::Shown);
    for (const char *table : {"samples", "plants", "cycles", "settings", "zooms"})
        complete = complete && tables.contains(QLatin1String(table));
    if (!complete)
        return discard(tr("the new project could not be written in %1").arg(shown(folder)));
    db->close();

    QString reason;
    if (replacing) {
        // The old file is renamed onto a freshly reserved placeholder; if either step fails, the
        // placeholder is removed and the target still holds the old file.
        if (reserveName(folder, QStringLiteral("old"), &m_aside, &reason) ||
            moveOver(m_target, m_aside, &reason)) {
            if (!m_aside.isEmpty())
                QFile::remove(m_aside);
            m_aside.clear();
            return discard(tr("the old file could not be moved aside: %1").arg(reason));
        }
    }
    if (moveOver(temp, m_target, &reason)) {
        QString message = tr("the new project could not be moved to its place: %1").arg(reason);
        // m_aside is taken and cleared so a later rollback() cannot move it again; the old file is
        // renamed back, and only when that fails does the message give its temporary name.
        const QString aside = std::exchange(m_aside, QString());
        if (!aside.isEmpty() && moveOver(aside, m_target, &reason))
            message += QLatin1Char('\n') + tr("The old file is kept as %1: %2").arg(shown(aside), reason);
        return discard(message);
    }
    // From here on the destructor undoes this write unless keep() runs first.
    m_placed = true;
    return false;
}

bool NewProjectFile::keep(QString *error)
{
    if (!m_placed)
        return false;
    // Reset before removing, so a failed removal still leaves the new project in place and the
    // destructor does nothing.
    m_placed = false;
    const QString aside = std::exchange(m_aside, QString());
    if (aside.isEmpty() || QFile::remove(aside))
        return false;
    *error = tr("the old file could not be removed from %1").arg(shown(aside));
    return true;
}

bool NewProjectFile::rollback(QString *error)
{
    if (!m_placed)
        return false;
    m_placed = false;
    ProjectDBHelper *db = ProjectDBHelper::instance();
    // The open connection is closed first when it holds the target, so the file can be removed.
    if (samePath(db->databasePath(), m_target))
        db->close();
    removeProjectFile(m_target);
    const QString aside = std::exchange(m_aside, QString());
    QString reason;
    // Without an old file there is nothing to put back, which counts as success.
    if (aside.isEmpty() || !moveOver(aside, m_target, &reason))
        return false;
    *error = tr("the old file is kept as %1: %2").arg(shown(aside), reason);
    return true;
}
