#pragma once

#include "export/exportdata.h"
#include "geometry/periodogram.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>
#include <QString>
#include <QStringList>

// What the commands on periods share (periods, find-cycles, summary and
// render --periodogram): the options of the periodogram and the notes on a
// plant's periods.
namespace periodcli {

class PeriodOptions
{
public:
    PeriodOptions();

    QList<QCommandLineOption> options() const { return {m_min, m_max, m_trend}; }

    // The periodogram's options from the parsed command line; on a value
    // that cannot be used reports it as one line and returns true.
    bool read(const QCommandLineParser &parser, periods::Options &options) const;

private:
    QCommandLineOption m_min;
    QCommandLineOption m_max;
    QCommandLineOption m_trend;
};

// "x" or "y".
QString seriesName(bool y);

// Lines on what to make of a periodogram, none when it needs none: why
// there is no periodogram; that the shortest period looked for was raised
// to twice the step between samples, or lies below it as asked for; that
// the power rises towards the longest period looked for; that the
// recording spans fewer than three of its peak's periods.
QStringList notes(int plantId, bool y, const periods::Result &result);

// A number as helvora-cli writes it in its own CSV files: '.' decimals, six
// significant digits.
QString number(double value);

} // namespace periodcli
