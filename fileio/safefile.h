#pragma once

#include <QIODevice>
#include <QSaveFile>
#include <QString>

// A file that is written completely or not at all, on top of QSaveFile. The
// bytes go to a temporary file beside the target (same folder, so the final
// rename stays on one file system); commit() syncs and renames it over the
// target, so an existing file survives any failure and a reader never sees
// half a file. Every write is checked: the first failure (a full disk, the file size
// limit, an error of the writer on top) is kept, later writes fail too, and
// commit() then removes the temporary and reports that first failure.
//
// The object is itself the device writers write to (image writers, SVG
// generators, export writers, FFmpeg's I/O callbacks); it writes unbuffered
// to the temporary's descriptor and is random access, so containers may seek
// back.
namespace fileio {

class SafeFile : public QIODevice
{
public:
    explicit SafeFile(const QString &path, QObject *parent = nullptr);
    // Drops the temporary unless commit() succeeded.
    ~SafeFile() override;

    QString path() const { return m_path; }

    // Creates the temporary and opens the device for writing; a target that
    // exists but is not a regular file is refused. Returns true on failure
    // with the reason in *error ("cannot write PATH: reason").
    bool begin(QString *error = nullptr);
    // Marks the file as failed for a reason found by the writer on top (an
    // encoder's error, say); commit() then reports it. Keeps the first reason.
    // Returns true.
    bool fail(const QString &reason);
    bool failed() const { return m_failed; }
    // Writes everything, flushes, syncs and renames. Returns true on failure
    // with the reason in *error; the target is untouched then.
    bool commit(QString *error = nullptr);
    // Drops the temporary; the target is untouched.
    void cancel();

    // The first failure, "cannot write PATH: reason"; empty while none.
    QString failure() const { return m_failure; }

    bool isSequential() const override { return false; }
    bool seek(qint64 pos) override;
    qint64 size() const override;

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 size) override;

private:
    bool failWith(const QString &reason, QString *error);

    QString m_path;
    QSaveFile m_file;
    bool m_failed = false;
    bool m_done = false;
    QString m_failure;
};

// Writes bytes to path through a SafeFile. Returns true on failure with the
// reason in *error.
bool writeFile(const QString &path, const QByteArray &bytes, QString *error);

// A temporary name beside a target, for writers that need a file name of
// their own (SQLite): create() makes an empty file there, the writer fills it
// by name, commit() renames it over the target. Removed unless committed.
class TempPath
{
public:
    explicit TempPath(const QString &target);
    ~TempPath();
    TempPath(const TempPath &) = delete;
    TempPath &operator=(const TempPath &) = delete;

    // Returns true on failure with the reason in *error.
    bool create(QString *error);
    QString path() const { return m_temp; }
    // Syncs the file and renames it over the target. Returns true on failure
    // with the reason in *error; the temporary is removed then.
    bool commit(QString *error);
    void remove();

private:
    QString m_target;
    QString m_temp;
};

} // namespace fileio
