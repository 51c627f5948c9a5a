#pragma once

#include <QCoreApplication>
#include <QDateTime>
#include <QString>
#include <QTime>

// Puts a new, empty project at a chosen path without harming a file that is
// already there until the new project is complete and has opened.
//
// write() makes the project under a temporary name beside the target (the
// tables, "videoPath", the time stamps and the orientation new projects
// measure in), reads back what it wrote, then moves an old file
// at the target aside under another temporary name and the new file in its
// place. keep() drops the old file once the new project opened; rollback()
// removes the new file and puts the old one back, and destruction before
// keep() does the same. No file is written at the target itself, so a
// failure at any step leaves the target as it was and nothing new behind.
//
// The project is made through ProjectDBHelper: a project open before write()
// is closed, and write() leaves the new file closed.
class NewProjectFile
{
    Q_DECLARE_TR_FUNCTIONS(NewProjectFile)

public:
    // The project dates its frames by firstFrame + frame * step ("begints",
    // "stepts") unless every photo of a folder carries a capture time.
    NewProjectFile(const QString &target, const QString &videoPath, const QDateTime &firstFrame,
                   const QTime &step);
    ~NewProjectFile();
    NewProjectFile(const NewProjectFile &) = delete;
    NewProjectFile &operator=(const NewProjectFile &) = delete;

    // Tries whether new files can be made in the target's folder (one is made
    // and removed). Returns true when they cannot, with the reason in *error.
    static bool checkFolder(const QString &target, QString *error);

    // Returns true on failure, with the reason in *error.
    bool write(QString *error);
    // The new project stays. Returns true when the old file could not be
    // removed from beside it (the reason in *error); the new project stays then too.
    bool keep(QString *error);
    // Undoes write(): closes the project connection if it holds the target,
    // removes the new file and puts the old one back. Returns true when the
    // old file could not be put back (it then keeps its temporary name, given
    // in *error).
    bool rollback(QString *error);

private:
    QString m_target;
    QString m_video;
    QDateTime m_first;
    QTime m_step;
    QString m_aside;       // the old file while the new one is on trial
    bool m_placed = false; // the new file is at the target
};
