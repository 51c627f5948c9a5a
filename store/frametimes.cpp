/*
 * Reads a project's frame-time rows into two parallel lists indexed by frame. It compares a stored
 * file list with the folder's current one to find added, removed and renamed photos and runs of
 * frames that moved. It also finds where capture times stop rising. read fills the lists that
 * compare and firstOutOfTimeOrder take, and compare's result renders itself through
 * FolderChanges::describe.
 */
#include "store/frametimes.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <vector>

namespace frametimes {

bool read(const QSqlDatabase &db, QStringList *files, QList<QVariant> *times, QString *error)
{
    // Both lists are emptied first, so a missing table or a failure before the row loop leaves
    // them empty.
    files->clear();
    times->clear();
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(
            QStringLiteral("select count(*) from sqlite_master where type='table' and name='frametimes'")) ||
        !query.next()) {
        if (error)
            *error = query.lastError().text();
        return true;
    }
    // A project without the table is not an error: false with empty lists.
    if (query.value(0).toInt() == 0)
        return false;
    if (!query.exec(QStringLiteral("select count(*), max(frame) from frametimes")) || !query.next()) {
        if (error)
            *error = query.lastError().text();
        return true;
    }
    const qint64 rows = query.value(0).toLongLong();
    const qint64 last = query.value(1).toLongLong();
    // Frames are numbered from 0 as the photos come; a gap is a frame
    // without a photo's row, but not one far past the rows there are.
    if (rows > 0 && last >= 2 * rows + 1024) {
        if (error)
            *error = QStringLiteral("Table \"frametimes\" numbers a frame %1 but holds %2 rows")
                         .arg(last)
                         .arg(rows);
        return true;
    }
    if (!query.exec(QStringLiteral("select frame, file, time from frametimes order by frame"))) {
        if (error)
            *error = query.lastError().text();
        return true;
    }
    while (query.next()) {
        const qint64 frame = query.value(0).toLongLong();
        // Each row at its frame, whatever rows are missing before it.
        if (frame < files->size())
            continue;
        // Example: after frames 0 and 1, a row for frame 4 first appends empty names and null
        // times for frames 2 and 3.
        while (files->size() < frame) {
            files->append(QString());
            times->append(QVariant());
        }
        files->append(query.value(1).toString());
        times->append(query.value(2).isNull() ? QVariant() : QVariant(query.value(2).toLongLong()));
    }
    // next() also stops on an error; the lists then hold only the rows read so far.
    if (query.lastError().isValid()) {
        if (error)
            *error = query.lastError().text();
        return true;
    }
    return false;
}

QStringList FolderChanges::describe() const
{
    QStringList lines;
    for (const FileChange &c : files) {
        switch (c.kind) {
        case FileChange::Added:
            lines << QStringLiteral("%1 added (now frame %2)").arg(c.file).arg(c.newFrame);
            break;
        case FileChange::Removed:
            lines << QStringLiteral("%1 removed (was frame %2)").arg(c.file).arg(c.oldFrame);
            break;
        case FileChange::Renamed:
            lines << QStringLiteral("%1 renamed to %2 (frame %3, now %4)")
                         .arg(c.file, c.newName)
                         .arg(c.oldFrame)
                         .arg(c.newFrame);
            break;
        }
    }
    for (const FrameShift &s : shifts) {
        if (s.oldFirst == s.oldLast)
            lines << QStringLiteral("frame %1 is now %2").arg(s.oldFirst).arg(s.oldFirst + s.delta);
        else
            lines << QStringLiteral("frames %1-%2 are now %3-%4")
                         .arg(s.oldFirst)
                         .arg(s.oldLast)
                         .arg(s.oldFirst + s.delta)
                         .arg(s.oldLast + s.delta);
    }
    return lines;
}

FolderChanges compare(const QStringList &stored, const QList<QVariant> &storedTimes, const QStringList &now,
                      const QList<QVariant> &nowTimes)
{
    // A name listed twice keeps its last frame here.
    QHash<QString, int> nowIndex;
    for (int i = 0; i < now.size(); ++i)
        nowIndex.insert(now.at(i), i);
    QHash<QString, int> storedIndex;
    for (int i = 0; i < stored.size(); ++i)
        storedIndex.insert(stored.at(i), i);

    // Only files kept under the same name get a frame here; the shifts below are built from it.
    std::vector<int> newFrameOf(size_t(stored.size()), -1); // -1: removed
    QList<int> removed;
    QList<int> added;
    for (int i = 0; i < stored.size(); ++i) {
        const auto it = nowIndex.constFind(stored.at(i));
        if (it == nowIndex.constEnd())
            removed.append(i);
        else
            newFrameOf[size_t(i)] = *it;
    }
    for (int j = 0; j < now.size(); ++j) {
        if (!storedIndex.contains(now.at(j)))
            added.append(j);
    }

    FolderChanges result;
    const auto timeOf = [](const QList<QVariant> &times, int i) {
        return i < times.size() ? times.at(i) : QVariant();
    };
    // Walks both lists in ascending frame order and joins each removed file with the first added
    // file sameFile accepts, taking both out so each file joins at most one rename.
    const auto pair = [&](auto sameFile) {
        for (auto r = removed.begin(); r != removed.end();) {
            auto a = std::find_if(added.begin(), added.end(), [&](int j) { return sameFile(*r, j); });
            if (a == added.end()) {
                ++r;
                continue;
            }
            result.files.append({FileChange::Renamed, stored.at(*r), now.at(*a), *r, *a});
            added.erase(a);
            r = removed.erase(r);
        }
    };
    // Equal capture times pair first; a missing time, or an index past the times list, never
    // matches, so empty lists skip this pass.
    pair([&](int r, int j) {
        const QVariant a = timeOf(storedTimes, r);
        const QVariant b = timeOf(nowTimes, j);
        return !a.isNull() && !b.isNull() && a.toLongLong() == b.toLongLong();
    });
    // Leftovers pair when the frame numbers agree: stored frame 4 gone and a new file at frame 4
    // become a rename.
    pair([](int r, int j) { return r == j; });
    for (int r : std::as_const(removed))
        result.files.append({FileChange::Removed, stored.at(r), QString(), r, -1});
    for (int j : std::as_const(added))
        result.files.append({FileChange::Added, now.at(j), QString(), -1, j});
    std::sort(result.files.begin(), result.files.end(), [](const FileChange &a, const FileChange &b) {
        const int fa = a.oldFrame >= 0 ? a.oldFrame : a.newFrame;
        const int fb = b.oldFrame >= 0 ? b.oldFrame : b.newFrame;
        return fa < fb;
    });

    // Consecutive stored frames moving by the same delta merge. Example: removing frame 6 of 100
    // moves 7..99 by -1, giving one shift {7, 99, -1}. Renamed and removed files hold -1, are
    // skipped and end a run.
    for (int i = 0; i < stored.size(); ++i) {
        const int to = newFrameOf[size_t(i)];
        if (to < 0 || to == i)
            continue;
        const int delta = to - i;
        if (!result.shifts.isEmpty() && result.shifts.last().oldLast == i - 1 &&
            result.shifts.last().delta == delta)
            result.shifts.last().oldLast = i;
        else
            result.shifts.append({i, i, delta});
    }
    return result;
}

int firstOutOfTimeOrder(const QList<QVariant> &times)
{
    bool any = false;
    qint64 latest = 0;
    for (int i = 0; i < times.size(); ++i) {
        if (times.at(i).isNull())
            continue;
        const qint64 t = times.at(i).toLongLong();
        // Example: times [5, null, 9, 7] return 3, since 7 is below the 9 seen before.
        if (any && t < latest)
            return i;
        latest = any ? std::max(latest, t) : t;
        any = true;
    }
    return -1;
}

} // namespace frametimes
