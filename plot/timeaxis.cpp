#include "plot/timeaxis.h"

#include "plot/axisticker.h"

#include <QDateTime>
#include <QTimeZone>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kDay = 86400;
constexpr double kWeek = 7 * kDay;
constexpr double kThreeHours = 3 * 3600;
// Ticks beyond this count are not made, whatever the range asks for.
constexpr int kMaxTimeTicks = 10000;
constexpr double kSteps[] = {1,   2,    5,    10,   15,    30,    60,    120,  300,      600,
                             900, 1800, 3600, 7200, 10800, 21600, 43200, kDay, 2 * kDay, kWeek};

QString dateText(const QDateTime &t, bool withYear)
{
    return t.date().toString(withYear ? QStringLiteral("d MMM yyyy") : QStringLiteral("d MMM"));
}

} // namespace

QVector<TimeTick> timeTicks(double from, double to, double minStep)
{
    QVector<TimeTick> ticks;
    if (!(to >= from) || !std::isfinite(from) || !std::isfinite(to))
        return ticks;
    double step = kSteps[std::size(kSteps) - 1];
    for (double s : kSteps) {
        if (s >= minStep) {
            step = s;
            break;
        }
    }
    if (minStep > step) // beyond a week: whole numbers of weeks, as clean numbers
        step = AxisTicker(1).step(minStep / kWeek) * kWeek;
    const bool days = step >= kDay;
    const QString timeFormat = step < 60 ? QStringLiteral("HH:mm:ss") : QStringLiteral("HH:mm");

    // Steps within a day are counted from local midnight, so ticks fall on
    // whole hours and minutes of the clock; days from the first midnight.
    const QDateTime start = QDateTime::fromSecsSinceEpoch(qint64(std::floor(from)));
    const QDateTime midnight = start.date().startOfDay();
    QVector<double> at;
    if (days) {
        const int stepDays = int(step / kDay);
        for (QDate d = midnight.date(); ticks.size() < kMaxTimeTicks; d = d.addDays(stepDays)) {
            const double t = double(d.startOfDay().toSecsSinceEpoch());
            if (t > to)
                break;
            if (t >= from)
                at.append(t);
        }
    } else {
        // The offset from UTC can change within the range (summer time):
        // each tick is placed by the clock time of its own day.
        const double base = double(midnight.toSecsSinceEpoch());
        const double offset = double(midnight.offsetFromUtc());
        double t = base + std::floor((from - base) / step) * step;
        for (; at.size() < kMaxTimeTicks; t += step) {
            const QDateTime local = QDateTime::fromSecsSinceEpoch(qint64(t));
            const double shifted = t - (double(local.offsetFromUtc()) - offset);
            if (shifted > to)
                break;
            // An hour the clocks repeat shows once.
            if (shifted >= from && (at.isEmpty() || shifted > at.constLast()))
                at.append(shifted);
        }
    }
    QDate previous;
    for (double t : at) {
        const QDateTime local = QDateTime::fromSecsSinceEpoch(qint64(t));
        TimeTick tick;
        tick.secs = t;
        if (!days)
            tick.time = local.toString(timeFormat);
        if (days || !previous.isValid() || local.date() != previous)
            tick.date = dateText(local, !previous.isValid());
        previous = local.date();
        ticks.append(tick);
    }
    return ticks;
}

int timeSubdivisions(double step)
{
    return step >= kThreeHours && std::fmod(step, kThreeHours) == 0 ? 3 : 4;
}
