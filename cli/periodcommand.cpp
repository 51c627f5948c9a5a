#include "cli/periodcommand.h"

#include "cli/clicommand.h"

#include <cmath>

namespace periodcli {

PeriodOptions::PeriodOptions()
    : m_min(QStringLiteral("min-period"),
            QStringLiteral("Shortest period looked for, in minutes (default 20)."), QStringLiteral("MIN"),
            QStringLiteral("20")),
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
    if (!okMin || !(minPeriod > 0) || !std::isfinite(minPeriod)) {
        cli::fail(
            QStringLiteral("--min-period must be a number of minutes above 0: %1").arg(parser.value(m_min)));
        return true;
    }
    if (!okMax || !(maxPeriod > minPeriod) || !std::isfinite(maxPeriod)) {
        cli::fail(QStringLiteral("--max-period must be a number of minutes above --min-period: %1")
                      .arg(parser.value(m_max)));
        return true;
    }
    if (maxPeriod / minPeriod > 1e5) {
        cli::fail(QStringLiteral("--max-period is more than 100000 times --min-period: %1")
                      .arg(parser.value(m_max)));
        return true;
    }
    if (!okTrend || trend < 0 || trend > 3) {
        cli::fail(QStringLiteral("--trend must be 0, 1, 2 or 3: %1").arg(parser.value(m_trend)));
        return true;
    }
    options.minPeriod = minPeriod;
    options.maxPeriod = maxPeriod;
    options.trendDegree = trend;
    return false;
}

QString seriesName(bool y)
{
    return y ? QStringLiteral("y") : QStringLiteral("x");
}

QString note(int plantId, bool y, const periods::Result &result)
{
    if (!result.ok())
        return QStringLiteral("plant %1 %2: no periodogram: %3")
            .arg(plantId)
            .arg(seriesName(y), periods::statusText(result));
    if (result.cyclesRecorded() < periods::trustedCycles())
        return QStringLiteral("plant %1 %2: the recording spans %3 periods of %4 min, fewer than %5: "
                              "do not trust the period")
            .arg(plantId)
            .arg(seriesName(y), QString::number(result.cyclesRecorded(), 'f', 1), number(result.peakPeriod))
            .arg(periods::trustedCycles());
    return QString();
}

QString number(double value)
{
    return QString::number(value, 'g', 6);
}

} // namespace periodcli
