/*
 * Reads the period-search options into periods::Options, refusing each bad value with its own
 * message, and turns a periods::Result into note lines for one plant's x or y series. read returns
 * true once a failure has been printed, and it fills options only after every value has passed.
 * notes prefixes each line with the plant and series and formats its numbers through number, which
 * prints six significant digits.
 */
#include "cli/periodcommand.h"

#include "cli/clicommand.h"

#include <cmath>

namespace periodcli {

PeriodOptions::PeriodOptions()
    : m_min(QStringLiteral("min-period"),
            QStringLiteral("Shortest period looked for, in minutes (default 20, raised to twice the "
                           "typical step between samples; given, it is kept, with a note)."),
            QStringLiteral("MIN"), QStringLiteral("20")),
      m_max(QStringLiteral("max-period"),
            QStringLiteral("Longest period looked for, in minutes (default 720)."), QStringLiteral("MIN"),
            QStringLiteral("720")),
      m_trend(QStringLiteral("trend"),
              QStringLiteral("Degree of the growth trend removed first: 0 only the mean, 1 a straight line "
                             "(default), 2 a parabola, up to 3."),
              QStringLiteral("DEGREE"), QStringLiteral("1"))
{
}

bool PeriodOptions::read(const QCommandLineParser &parser, periods::Options &options) const
{
    bool okMin = false, okMax = false, okTrend = false;
    const double minPeriod = parser.value(m_min).toDouble(&okMin);
    const double maxPeriod = parser.value(m_max).toDouble(&okMax);
    const int trend = parser.value(m_trend).toInt(&okTrend);
    // Written as !(minPeriod > 0) so that a not-a-number value fails too; isfinite also turns away
    // infinity.
    if (!okMin || !(minPeriod > 0) || !std::isfinite(minPeriod)) {
        cli::fail(
            QStringLiteral("--min-period must be a number of minutes above 0: %1").arg(parser.value(m_min)));
        return true;
    }
    // The same test shape makes --max-period strictly greater than --min-period, so equal values
    // are refused.
    if (!okMax || !(maxPeriod > minPeriod) || !std::isfinite(maxPeriod)) {
        cli::fail(QStringLiteral("--max-period must be a number of minutes above --min-period: %1")
                      .arg(parser.value(m_max)));
        return true;
    }
    // The ratio is capped at 100000: with --min-period 0.01, --max-period can be at most 1000, so
    // 1500 is refused.
    if (maxPeriod / minPeriod > 1e5) {
        cli::fail(QStringLiteral("--max-period is more than 100000 times --min-period: %1")
                      .arg(parser.value(m_max)));
        return true;
    }
    // toInt rejects a fraction such as 1.5, and only degrees 0 to 3 pass.
    if (!okTrend || trend < 0 || trend > 3) {
        cli::fail(QStringLiteral("--trend must be 0, 1, 2 or 3: %1").arg(parser.value(m_trend)));
        return true;
    }
    options.minPeriod = minPeriod;
    options.maxPeriod = maxPeriod;
    // A shortest period given is looked from, even below twice the step
    // between samples (with a note); the default is raised to it.
    options.keepMinPeriod = parser.isSet(m_min);
    options.trendDegree = trend;
    return false;
}

QString seriesName(bool y)
{
    // true names the y series and false the x series.
    return y ? QStringLiteral("y") : QStringLiteral("x");
}

QStringList notes(int plantId, bool y, const periods::Result &result)
{
    const QString head = QStringLiteral("plant %1 %2: ").arg(plantId).arg(seriesName(y));
    // A result that is not ok gives a single line with its status and none of the other notes.
    if (!result.ok())
        return {head + QStringLiteral("no periodogram: ") + periods::statusText(result)};
    QStringList lines;
    // The notes are independent, so one result can add several lines, each starting with a prefix
    // such as "plant 3 y: ".
    if (result.minRaised)
        lines.append(head + QStringLiteral("samples every %1 min show no period shorter than twice that: "
                                           "looked from %2 min, not %3 (give --min-period to look below)")
                                .arg(number(result.step), number(result.minPeriod),
                                     number(periods::Options{}.minPeriod)));
    if (result.belowTwiceStep)
        lines.append(head + QStringLiteral("samples every %1 min show no period shorter than %2 min: a peak "
                                           "below it may be the sampling's alias")
                                .arg(number(result.step), number(2 * result.step)));
    if (result.rising)
        lines.append(head + QStringLiteral("the power rises towards the longest period looked for (%1 min): "
                                           "a longer rhythm may be present (look with --max-period %2)")
                                .arg(number(result.maxPeriod), number(std::round(result.maxPeriod * 4))));
    // The cycle count is shown with one decimal, for example 2.5, and the note appears whenever it
    // falls below periods::trustedCycles().
    if (result.cyclesRecorded() < periods::trustedCycles())
        lines.append(head +
                     QStringLiteral("the recording spans %1 periods of %2 min, fewer than %3: "
                                    "do not trust the period")
                         .arg(QString::number(result.cyclesRecorded(), 'f', 1), number(result.peakPeriod))
                         .arg(periods::trustedCycles()));
    return lines;
}

QString number(double value)
{
    // Six significant digits with no trailing zeros: 20 prints "20", 1/3 prints "0.333333" and
    // 1234567 prints "1.23457e+06".
    return QString::number(value, 'g', 6);
}

} // namespace periodcli
