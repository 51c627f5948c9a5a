#pragma once

#include <QElapsedTimer>
#include <QString>

namespace cli {

// A progress line on standard error for a long command ("track: frame 120 of
// 480, 35.2 frames/s, 0:10 left"), drawn over itself, only when standard
// error is a terminal: in a log or a pipe nothing extra is printed, so logs
// stay clean. The variable HELVORA_PROGRESS set to "always" or "never"
// overrides the terminal test. The line is drawn at most ten times a
// second and cleared when done() is called or the object goes.
class Progress
{
public:
    // `label` names the work ("track"), `unit` what is counted ("frame").
    Progress(const QString &label, qint64 total, const QString &unit = QStringLiteral("frame"));
    ~Progress();
    Progress(const Progress &) = delete;
    Progress &operator=(const Progress &) = delete;

    // `done` of the total are done now; the total may change (a video whose
    // end is found while it is read).
    void update(qint64 done);
    void setTotal(qint64 total) { m_total = total; }
    // Clears the line.
    void done();

    // Clears a line drawn by any Progress, before a command prints a line of
    // its own (cli::out, note and fail do).
    static void clearLine();

    // Whether a line is drawn at all.
    static bool shown();
    // The line for `done` of `total` after `seconds`, without the terminal's
    // control characters: "label: frame 120 of 480, 35.2 frames/s, 0:10 left".
    static QString line(const QString &label, const QString &unit, qint64 done, qint64 total, double seconds);

private:
    QString m_label;
    QString m_unit;
    qint64 m_total;
    bool m_shown;
    bool m_drawn = false;
    QElapsedTimer m_clock;
    qint64 m_lastDraw = -1;
};

} // namespace cli
