/*
 * Draws a self-overwriting progress line on standard error and erases it again. Each Progress
 * tracks whether it drew a line itself, while the file-level lineDrawn flag tracks whether any
 * line is on the terminal. update() throttles and draws the line, done() clears it only if this
 * object drew it, and the static clearLine() erases whatever line is there. The text comes from
 * line(), which can be called without drawing.
 */
#include "cli/progress.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>

namespace cli {

namespace {

// A progress line is on the terminal now.
bool lineDrawn = false;

// "0:42", "12:05", "3:02:10".
QString duration(double seconds)
{
    // Seconds are rounded to whole seconds first. For example, 3729.6 becomes 3730, which gives h
    // 1, m 2 and tail "10", so "1:02:10"; 42 gives "0:42".
    const qint64 s = qint64(std::llround(seconds));
    const qint64 h = s / 3600;
    const qint64 m = (s / 60) % 60;
    const QString tail = QStringLiteral("%1").arg(s % 60, 2, 10, QLatin1Char('0'));
    if (h > 0)
        return QStringLiteral("%1:%2:%3").arg(h).arg(m, 2, 10, QLatin1Char('0')).arg(tail);
    return QStringLiteral("%1:%2").arg(m).arg(tail);
}

} // namespace

Progress::Progress(const QString &label, qint64 total, const QString &unit)
    : m_label(label), m_unit(unit), m_total(total), m_shown(shown())
{
    m_clock.start();
}

Progress::~Progress()
{
    done();
}

bool Progress::shown()
{
    // The environment variable is checked before the terminal test, so it can also force the line
    // into a pipe.
    const QByteArray force = qgetenv("HELVORA_PROGRESS");
    if (force == "always")
        return true;
    if (force == "never")
        return false;
    return ::isatty(STDERR_FILENO) == 1;
}

QString Progress::line(const QString &label, const QString &unit, qint64 done, qint64 total, double seconds)
{
    QString text = QStringLiteral("%1: %2 %3").arg(label, unit).arg(done);
    if (total > 0)
        text += QStringLiteral(" of %1").arg(total);
    // The rate needs time gone and work done, and the time left also needs a known total not yet
    // passed. With total 0 only the count and rate are written.
    if (seconds > 0 && done > 0) {
        const double rate = double(done) / seconds;
        // The rate has two decimals below 10 per second, one above: 3.456 gives "3.46", 35.24
        // gives "35.2".
        text += QStringLiteral(", %1 %2s/s").arg(rate, 0, 'f', rate < 10 ? 2 : 1).arg(unit);
        if (total > 0 && done <= total)
            text += QStringLiteral(", %1 left").arg(duration(double(total - done) / rate));
    }
    return text;
}

void Progress::update(qint64 done)
{
    if (!m_shown)
        return;
    const qint64 now = m_clock.elapsed();
    // Ten lines a second at most, and always the last one.
    if (m_lastDraw >= 0 && now - m_lastDraw < 100 && done < m_total)
        return;
    // Updates are dropped while less than 100 ms has passed since the last draw, unless done has
    // reached the total. The first call always draws, because m_lastDraw starts at -1.
    m_lastDraw = now;
    const QByteArray text = line(m_label, m_unit, done, m_total, double(now) / 1000.0).toUtf8();
    // Carriage return, the line, and the rest of the old one erased.
    std::fprintf(stderr, "\r%s\033[K", text.constData());
    std::fflush(stderr);
    m_drawn = true;
    lineDrawn = true;
}

void Progress::done()
{
    if (!m_drawn)
        return;
    // Only this object's own line is cleared, so a Progress that never drew leaves another's line
    // alone.
    m_drawn = false;
    clearLine();
}

void Progress::clearLine()
{
    if (!lineDrawn)
        return;
    lineDrawn = false;
    std::fprintf(stderr, "\r\033[K");
    std::fflush(stderr);
}

} // namespace cli
