#pragma once

#include "export/exportwriter.h"

#include <QCommandLineParser>
#include <QStringList>

#include <functional>

class QIODevice;

// What export-cycles and export-samples share: the project, plant, output,
// file type, separator, header and column options, and writing the file
// through a temporary that only replaces the target when complete.
class ExportCommand
{
public:
    // columnNames are the dialog's column names, listed in --help.
    ExportCommand(const QString &name, const QStringList &columnNames);

    // The command adds its own options before begin().
    QCommandLineParser parser;

    // Parses the arguments and checks the options every export needs.
    // Returns -1 to go on, otherwise the exit code to return at once.
    int begin(const QStringList &args, const QString &description);

    // Builds the layout and the column choice, opens the project, refuses an
    // output that is the project, its video or not a regular file, and finds
    // the plant. Returns -1 to go on, otherwise the exit code.
    int prepare(const QStringList &headerNames, bool *columns, int columnCount);

    // Writes the output file with writer, which returns true when it failed
    // (with the reason in its error). Returns the exit code; the target is
    // only replaced when everything was written.
    int write(const std::function<bool(QIODevice &, QString *error)> &writer);

    ExportLayout layout;
    int plantId = 0;

private:
    QString m_name;
    QCommandLineOption m_plant;
    QCommandLineOption m_output;
    QCommandLineOption m_type;
    QCommandLineOption m_sep;
    QCommandLineOption m_noHeaders;
    QCommandLineOption m_columns;
    QStringList m_columnNames;
};
