// helvora-cli periods, find-cycles, summary and render --periodogram, run as
// a separate program on a project of generated paths with known truth.
#include "clirun.h"
#include "projectfixture.h"
#include "trajectories.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <optional>

namespace {

constexpr qint64 kBase = 1714557600; // 2024-05-01 10:00 UTC

using Cells = QStringList;

// Lines split into cells; a quoted cell keeps its separators.
QList<Cells> csv(const QByteArray &bytes, QChar separator = QLatin1Char(','))
{
    // Empty lines are skipped, so a trailing line feed adds no row.
    QList<Cells> rows;
    for (const QString &line : QString::fromLatin1(bytes).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // Each line starts with one empty cell, and a separator outside quotes opens the next one.
        // A line with k unquoted separators therefore yields k+1 cells.
        Cells cells{QString()};
        bool quoted = false;
        for (const QChar c : line) {
            // The quote only toggles the state and is still appended. Cells therefore keep their
            // quotes: `4,"Reversing, both ways",13` gives the cells 4, "Reversing, both ways" with
            // its quotes, and 13. This is why the cycle export's "fit failed" is compared quoted.
            if (c == QLatin1Char('"'))
                quoted = !quoted;
            if (c == separator && !quoted)
                cells.append(QString());
            else
                cells.last().append(c);
        }
        rows.append(cells);
    }
    return rows;
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    // An unreadable or missing file reads as empty. The refusal checks compare the project's bytes
    // before and after a run this way.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

double number(const QString &cell)
{
    bool ok = false;
    const double v = cell.toDouble(&ok);
    // Empty or text cells become NaN, so any later <= or > check on them fails rather than passing
    // on a zero.
    return ok ? v : std::nan("");
}

bool near(double a, double b)
{
    // Relative tolerance of 1e-5 of the larger magnitude, plus 1e-9 so that two zeros compare
    // equal. NaN on either side never compares near.
    return std::abs(a - b) <= 1e-5 * std::max(std::abs(a), std::abs(b)) + 1e-9;
}

// The axial mean of angles in degrees, computed here from the export's cells.
double axialMean(const QList<double> &degrees)
{
    // Angles are doubled so that an axis and its opposite direction, d and d+180, add the same
    // vector. The result is halved back into (-90, 90]. For example, 89 and -89 double to 178 and
    // -178, whose mean direction is 180, giving 90; a plain average would give 0.
    double c = 0, s = 0;
    for (double d : degrees) {
        c += std::cos(2 * d * trajectories::kPi / 180);
        s += std::sin(2 * d * trajectories::kPi / 180);
    }
    return std::atan2(s, c) / 2 * 180 / trajectories::kPi;
}

} // namespace

// All slots share the one project that initTestCase writes, and QtTest runs them in the order
// declared. refusalsAreOneLine therefore sees plant 4 without cycles. findCyclesPrintsAndStores
// stores plant 4's cycles, and summaryHasTheCyclesExportNumbers restores them with --replace
// before comparing.
class TestPeriodsCli : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void everyCommandHasHelp_data();
    void everyCommandHasHelp();
    void refusalsAreOneLine_data();
    void refusalsAreOneLine();
    void periodsOfEveryPlant();
    void findCyclesPrintsAndStores();
    void findCyclesOnTheDemo();
    void aClockResetTo1970EndsAtOnce();
    void summaryHasTheCyclesExportNumbers();
    void summaryFollowsTheExportOptions();
    void rendersThePeriodogram();

private:
    QString path(const QString &name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
    QString m_project;
    // Kept so that findCyclesPrintsAndStores can compare the proposed cycles with the first and
    // last frames of this path.
    trajectories::Path m_reversing;
};

void TestPeriodsCli::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(!qEnvironmentVariableIsEmpty("HELVORA_CLI"));
    m_project = path(QStringLiteral("periods.db"));
    trajectories::Ellipse turning;
    trajectories::Ellipse reversing;
    reversing.reverseAt = 720;
    // Different seeds keep the generated paths from being identical. Few reuses the default
    // ellipse, but only its first four samples are written.
    reversing.seed = 2;
    trajectories::Ellipse walking;
    walking.seed = 3;
    m_reversing = trajectories::ellipse(reversing);
    // The list order fixes the plant ids 1 to 4 (Turning, Walker, Few, Reversing). The refusal
    // messages and summary rows below name plants by these ids.
    const QList<QPair<QString, trajectories::Path>> plants{
        {QStringLiteral("Turning"), trajectories::ellipse(turning)},
        {QStringLiteral("Walker"), trajectories::randomWalk(walking)},
        {QStringLiteral("Few"), trajectories::ellipse(turning)},
        {QStringLiteral("Reversing, both ways"), m_reversing},
    };
    QList<projectfixture::Plant> rows;
    QList<projectfixture::Sample> samples;
    for (qsizetype p = 0; p < plants.size(); ++p) {
        rows.append({p + 1, plants[p].first, 0, 0});
        const trajectories::Path &path = plants[p].second;
        // Cuts Few to four samples, too few for a periodogram. The refusals and empty result rows
        // expect exactly "4 samples".
        const qsizetype count = plants[p].first == QLatin1String("Few") ? 4 : path.frames.size();
        for (qsizetype i = 0; i < count; ++i)
            samples.append({p + 1, path.frames[i], path.x[i], path.y[i],
                            kBase + qint64(std::lround(path.minutes[i] * 60))});
    }
    // Plant 1's cycles marked by hand, one every 59 frames.
    QList<projectfixture::Cycle> cycles;
    // Frames 0, 59, ..., 708 give 13 cycles. This is the 13 that the "already has 13 cycles"
    // refusal and the summary's "1,Turning,13," expect.
    for (int f = 0; f < 720; f += 59)
        cycles.append({1, f});
    QVERIFY(projectfixture::writeRawProject(
        m_project, projectfixture::Layout::WithTracked, rows, samples,
        {{"populated", "true"}, {"begints", "2024-05-01 12:00:00"}, {"stepts", "00:02:00"}}, cycles));
}

void TestPeriodsCli::everyCommandHasHelp_data()
{
    QTest::addColumn<QString>("command");
    for (const char *c : {"periods", "find-cycles", "summary", "render"})
        QTest::newRow(c) << QString::fromLatin1(c);
}

void TestPeriodsCli::everyCommandHasHelp()
{
    QFETCH(QString, command);
    const CliRun r = runCli({command, QStringLiteral("--help")});
    QCOMPARE(r.exitCode, 0);
    // Help goes to stdout and starts with the usage line for that command. stderr stays empty.
    QVERIFY(r.out.startsWith("Usage: helvora-cli " + command.toLatin1()));
    QCOMPARE(r.err, QByteArray());
}

void TestPeriodsCli::refusalsAreOneLine_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("says");
    // Data functions run after initTestCase, so m_project is already set here.
    const QString p = m_project;
    const QString out = path(QStringLiteral("refused.csv"));
    QTest::newRow("periods without an output") << QStringList{"periods", p} << "-o OUT.csv is required";
    QTest::newRow("periods over a shortest period that is not a number")
        << QStringList{"periods", p, "-o", out, "--min-period", "soon"} << "--min-period";
    // With no --min-period, a longest period of 10 ends before the searched range starts.
    QTest::newRow("periods with a range that ends before it starts")
        << QStringList{"periods", p, "-o", out, "--max-period", "10"} << "--max-period";
    QTest::newRow("periods with a trend of degree 7")
        << QStringList{"periods", p, "-o", out, "--trend", "7"} << "--trend";
    QTest::newRow("periods of a plant with four samples")
        << QStringList{"periods", p, "--plant", "Few", "-o", out} << "plant 3 x: no periodogram: 4 samples";
    QTest::newRow("periods with the spectrum into the table")
        << QStringList{"periods", p, "-o", out, "--spectrum", out} << "--spectrum names the same file as -o";
    // Writing the table over the project is refused. The byte comparison in refusalsAreOneLine
    // then proves the project was left untouched.
    QTest::newRow("periods written over the project") << QStringList{"periods", p, "-o", p} << "periods.db";
    QTest::newRow("periods of a project that is not there")
        << QStringList{"periods", path("missing.db"), "-o", out} << "missing.db";
    QTest::newRow("find-cycles without a plant") << QStringList{"find-cycles", p} << "--plant is required";
    QTest::newRow("find-cycles replacing without storing")
        << QStringList{"find-cycles", p, "--plant", "1", "--replace"} << "--replace goes with --store";
    QTest::newRow("find-cycles of a random walk")
        << QStringList{"find-cycles", p, "--plant", "Walker"} << "plant 2 shows no period";
    QTest::newRow("find-cycles of a plant with four samples")
        << QStringList{"find-cycles", p, "--plant", "3", "--store"} << "plant 3 shows no period";
    // Plant 1 still holds the 13 hand-marked cycles, so --store without --replace must refuse.
    QTest::newRow("find-cycles storing over a plant's cycles")
        << QStringList{"find-cycles", p, "--plant", "1", "--store"} << "plant 1 already has 13 cycles";
    QTest::newRow("find-cycles of an unknown plant")
        << QStringList{"find-cycles", p, "--plant", "Oak"} << "no plant with id or name \"Oak\"";
    QTest::newRow("summary without an output") << QStringList{"summary", p} << "-o FILE is required";
    QTest::newRow("summary with an unknown separator")
        << QStringList{"summary", p, "-o", out, "--sep", "colon"} << "unknown separator \"colon\"";
    QTest::newRow("summary into a file of no known type")
        << QStringList{"summary", p, "-o", path("s.txt")} << "cannot tell the file type";
    QTest::newRow("render of a periodogram with a cycle")
        << QStringList{"render", p, "--plant", "1", "--periodogram", "--cycle", "1", "-o", path("p.svg")}
        << "leave out --cycle and --fit";
    QTest::newRow("render of the periodogram of four samples")
        << QStringList{"render", p, "--plant", "3", "--periodogram", "-o", path("p.svg")}
        << "plant 3 x: no periodogram";
}

void TestPeriodsCli::refusalsAreOneLine()
{
    QFETCH(QStringList, args);
    QFETCH(QString, says);
    const QByteArray before = readAll(m_project);
    const CliRun r = runCli(args);
    // Every refusal exits non-zero, prints exactly one line prefixed with the program name on
    // stderr, and prints nothing on stdout.
    QVERIFY2(r.exitCode > 0, r.err.constData());
    QVERIFY2(r.err.startsWith("helvora-cli: ") && r.err.count('\n') == 1 && r.err.endsWith('\n'),
             r.err.constData());
    QVERIFY2(r.err.contains(says.toUtf8()), r.err.constData());
    QCOMPARE(r.out, QByteArray());
    // Neither possible output was created, and the project is byte for byte what it was before the
    // run.
    QVERIFY(!QFile::exists(path(QStringLiteral("refused.csv"))));
    QVERIFY(!QFile::exists(path(QStringLiteral("p.svg"))));
    QCOMPARE(readAll(m_project), before);
}

void TestPeriodsCli::periodsOfEveryPlant()
{
    const QString out = path(QStringLiteral("periods.csv")), spectrum = path(QStringLiteral("spectrum.csv"));
    const CliRun r = runCli({"periods", m_project, "-o", out, "--spectrum", spectrum});
    QVERIFY2(r.exitCode == 0, r.err.constData());
    QCOMPARE(r.err, QByteArray());
    const QList<Cells> rows = csv(readAll(out));
    // A header plus one x and one y row for each of the four plants. Plant p's series s sits at
    // row 1+2p+s, so plant 1 is at rows 1 and 2 and plant 4 at rows 7 and 8.
    QCOMPARE(rows.size(), 9);
    QCOMPARE(rows[0].join(','), QStringLiteral("plant,series,period_min,power,false_alarm_probability"));
    const QStringList series{"x", "y"};
    for (int p = 0; p < 4; ++p)
        for (int s = 0; s < 2; ++s) {
            const Cells &row = rows[1 + 2 * p + s];
            QCOMPARE(row.size(), 5);
            QCOMPARE(row[0], QString::number(p + 1));
            QCOMPARE(row[1], series[s]);
        }
    // Within 1% for the plant turning one way; the reversal bends the
    // reversing plant's X a little.
    for (int row : {1, 2, 7, 8}) {
        // Plant 1 (rows 1 and 2) must find 118 minutes to within 1%. Plant 4 (rows 7 and 8) is
        // allowed 5%. Both need a false alarm probability of at most 0.01 and a power above 1.
        const double within = row < 3 ? 0.01 : 0.05;
        QVERIFY2(std::abs(number(rows[row][2]) - 118) <= within * 118, qPrintable(rows[row].join(',')));
        QVERIFY2(number(rows[row][4]) <= 0.01, qPrintable(rows[row].join(',')));
        QVERIFY(number(rows[row][3]) > 1);
    }
    // The random walk (rows 3 and 4) must not show a significant period.
    for (int row : {3, 4})
        QVERIFY2(number(rows[row][4]) > 0.05, qPrintable(rows[row].join(',')));
    // Plant 3 keeps its rows, with the period, power and probability cells left empty.
    QCOMPARE(rows[5].join(','), QStringLiteral("3,x,,,"));
    QCOMPARE(rows[6].join(','), QStringLiteral("3,y,,,"));
    // What not to trust is said on standard output.
    QVERIFY2(r.out.contains("plant 3 x: no periodogram: 4 samples"), r.out.constData());

    const QList<Cells> curves = csv(readAll(spectrum));
    QCOMPARE(curves.first().join(','), QStringLiteral("plant,series,period_min,power"));
    // Plant 3 has no curve. The other plants' curves give well over 400 lines.
    QVERIFY(curves.size() > 4 * 100);
    for (qsizetype i = 1; i < curves.size(); ++i) {
        QCOMPARE(curves[i].size(), 4);
        QVERIFY(curves[i][0] != QLatin1String("3"));
        const double period = number(curves[i][2]);
        // With no period options, every point of the spectrum lies between 20 and 720 minutes,
        // allowing for rounding.
        QVERIFY2(period >= 20 - 1e-6 && period <= 720 + 1e-6, qPrintable(curves[i].join(',')));
    }
}

void TestPeriodsCli::findCyclesPrintsAndStores()
{
    const auto storedFrames = [&] {
        // A separately named connection, opened and removed on each call, reads plant 4's stored
        // cycle starts in frame order.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
        db.setDatabaseName(m_project);
        QList<int> frames;
        if (db.open()) {
            QSqlQuery q(QStringLiteral("select frame from cycles where plantid = 4 order by frame"), db);
            while (q.next())
                frames.append(q.value(0).toInt());
        }
        // The handle is dropped before removeDatabase so that Qt does not find the connection
        // still in use.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("check"));
        return frames;
    };
    const CliRun shown = runCli({"find-cycles", m_project, "--plant", "4"});
    QVERIFY2(shown.exitCode == 0, shown.err.constData());
    QCOMPARE(shown.err, QByteArray());
    const QList<Cells> rows = csv(shown.out);
    QCOMPARE(rows.first().join(','), QStringLiteral("start_frame,end_frame,direction"));
    QVERIFY(rows.size() > 10);
    // Printing without --store writes nothing to the project.
    QVERIFY(storedFrames().isEmpty());
    // Contiguous from the first sample to the last, counter-clockwise
    // before the turn, clockwise after it.
    QCOMPARE(rows[1][0].toInt(), m_reversing.frames.first());
    // The proposals cover the path from its first frame to its last.
    QCOMPARE(rows.last()[1].toInt(), m_reversing.frames.last());
    QList<int> starts;
    QString senses;
    for (qsizetype i = 1; i < rows.size(); ++i) {
        QCOMPARE(rows[i].size(), 3);
        // Each cycle ends on the frame where the next one starts.
        if (i + 1 < rows.size())
            QCOMPARE(rows[i][1], rows[i + 1][0]);
        starts.append(rows[i][0].toInt());
        // Each cycle becomes one letter: L for CCW, R for CW, ? for anything else.
        senses += rows[i][2] == QLatin1String("CCW") ? 'L' : rows[i][2] == QLatin1String("CW") ? 'R' : '?';
    }
    // Five or six CCW cycles, one undecided cycle at the turn, five or six CW cycles, and at most
    // one undecided cycle at the end.
    QVERIFY2(QRegularExpression(QStringLiteral("^L{5,6}\\?R{5,6}\\??$")).match(senses).hasMatch(),
             qPrintable(senses));

    const CliRun stored = runCli({"find-cycles", m_project, "--plant", "4", "--store"});
    QVERIFY2(stored.exitCode == 0, stored.err.constData());
    // --store prints the same table as the run that only shows it.
    QCOMPARE(stored.out, shown.out);
    QCOMPARE(storedFrames(), starts);

    // The same plant named by its name. It now has cycles, so storing is refused and the stored
    // frames stay as they were.
    const CliRun again = runCli({"find-cycles", m_project, "--plant", "Reversing, both ways", "--store"});
    QVERIFY(again.exitCode > 0);
    QVERIFY2(again.err.contains("already has"), again.err.constData());
    QCOMPARE(storedFrames(), starts);

    // Replacing stores the same starts, since the proposals do not change between runs.
    const CliRun replaced = runCli({"find-cycles", m_project, "--plant", "4", "--store", "--replace"});
    QVERIFY2(replaced.exitCode == 0, replaced.err.constData());
    QCOMPARE(storedFrames(), starts);
}

// The demo draws three revolutions of 100 frames along three ellipses that
// share their starting point (counter-clockwise, clockwise, then
// counter-clockwise): the proposals are those three.
void TestPeriodsCli::findCyclesOnTheDemo()
{
    const QString dir = path(QStringLiteral("demo"));
    const CliRun demo = runCli({"demo", dir});
    QVERIFY2(demo.exitCode == 0, demo.err.constData());
    const CliRun r = runCli({"find-cycles", QDir(dir).filePath("demo.db"), "--plant", "1"});
    QVERIFY2(r.exitCode == 0, r.err.constData());
    const QList<Cells> rows = csv(r.out);
    // A header and three cycles.
    QVERIFY2(rows.size() == 4, r.out.constData());
    const int starts[] = {0, 100, 200};
    const char *senses[] = {"CCW", "CW", "CCW"};
    for (int k = 0; k < 3; ++k) {
        // Each start lies within five frames of a revolution's first frame, and the sense
        // alternates CCW, CW, CCW.
        QVERIFY2(std::abs(rows[k + 1][0].toInt() - starts[k]) <= 5, r.out.constData());
        QVERIFY2(rows[k + 1][2] == QLatin1String(senses[k]), r.out.constData());
    }
}

// One photo whose clock was reset to 1970: the dates span 54 years, far
// more than the samples resolve. Every command on periods ends at once: the
// plant is named with its dates, no period is made up, nothing crashes.
void TestPeriodsCli::aClockResetTo1970EndsAtOnce()
{
    const QString project = path(QStringLiteral("reset.db"));
    const trajectories::Path p = trajectories::ellipse(trajectories::Ellipse{});
    QList<projectfixture::Sample> samples;
    for (qsizetype i = 0; i < p.frames.size(); ++i)
        samples.append(
            {1, p.frames[i], p.x[i], p.y[i], i == 5 ? 0 : kBase + qint64(std::lround(p.minutes[i] * 60))});
    QVERIFY(projectfixture::writeRawProject(project, projectfixture::Layout::WithTracked,
                                            {{1, "Reset", 0, 0}}, samples, {{"populated", "true"}}, {}));
    CliOptions quick;
    // A run that hangs fails on finished, not by stalling the suite.
    quick.timeoutMs = 60000;
    const CliRun periods = runCli({"periods", project, "-o", path("reset.csv")}, quick);
    QVERIFY(periods.finished);
    // Over all plants, periods still succeeds. The problem is reported on stdout, and the table
    // holds only empty rows.
    QVERIFY2(periods.exitCode == 0, periods.err.constData());
    QVERIFY2(periods.outText().contains(QStringLiteral("plant 1 x: no periodogram: the dates span 19")),
             periods.out.constData());
    QCOMPARE(readAll(path("reset.csv")), QByteArray("plant,series,period_min,power,false_alarm_probability\n"
                                                    "1,x,,,\n1,y,,,\n"));
    for (const QStringList &args :
         {QStringList{"periods", project, "--plant", "1", "-o", path("reset1.csv")},
          QStringList{"find-cycles", project, "--plant", "1"},
          QStringList{"render", project, "--plant", "1", "--periodogram", "-o", path("reset.svg")}}) {
        const CliRun r = runCli(args, quick);
        QVERIFY(r.finished);
        // For a single plant, each command must stop with exit code 1 and a one-line message
        // naming the plant. The message carries the reset date or says the span is far more than
        // the samples resolve.
        QVERIFY2(r.exitCode == 1, qPrintable(args.first() + QLatin1Char(' ') + r.errText()));
        QVERIFY2(r.err.count('\n') == 1 && r.err.contains("plant 1"), r.err.constData());
        QVERIFY2(r.err.contains("1970-01-01") || r.err.contains("far more than"), r.err.constData());
    }
    const CliRun summary = runCli({"summary", project, "-o", path("reset-summary.csv")}, quick);
    QVERIFY(summary.finished);
    // summary may either succeed or refuse with 1. The slot only checks that it finishes and does
    // not exit with any other code.
    QVERIFY2(summary.exitCode == 0 || summary.exitCode == 1, summary.err.constData());
}

void TestPeriodsCli::summaryHasTheCyclesExportNumbers()
{
    // Plant 4's cycles are those find-cycles stores.
    const CliRun store = runCli({"find-cycles", m_project, "--plant", "4", "--store", "--replace"});
    QVERIFY2(store.exitCode == 0, store.err.constData());
    const QString summaryFile = path(QStringLiteral("summary.csv"));
    const CliRun s = runCli({"summary", m_project, "-o", summaryFile, "--sep", "comma"});
    QVERIFY2(s.exitCode == 0, s.err.constData());
    const QList<Cells> summary = csv(readAll(summaryFile));
    // A header plus one row per plant. Rows are in id order, so summary[plant] is that plant's
    // row.
    QCOMPARE(summary.size(), 5);
    for (const int plant : {1, 4}) {
        const QString exportFile = path(QStringLiteral("cycles%1.csv").arg(plant));
        const CliRun e = runCli({"export-cycles", m_project, "--plant", QString::number(plant), "-o",
                                 exportFile, "--sep", "comma"});
        QVERIFY2(e.exitCode == 0, e.err.constData());
        const QList<Cells> cycles = csv(readAll(exportFile));
        const Cells &row = summary[plant];
        QCOMPARE(row.size(), 14);
        QCOMPARE(row[0], QString::number(plant));
        // The cycle count is the export's rows minus its header.
        QCOMPARE(row[2].toInt(), cycles.size() - 1);
        QVector<double> periods, lengths, rates, shapes;
        QList<double> angles;
        int ccw = 0, cw = 0;
        for (qsizetype i = 1; i < cycles.size(); ++i) {
            const Cells &c = cycles[i];
            const auto date = [](const QString &text) {
                return QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss")).toSecsSinceEpoch();
            };
            // A cycle's period is its end time minus its start time in minutes. For example,
            // 10:00:00 to 11:58:00 gives 118.
            periods.append(double(date(c[2]) - date(c[1])) / 60);
            lengths.append(number(c[5]));
            // Cycles with an empty rate cell are left out of the mean.
            if (!c[6].isEmpty())
                rates.append(number(c[6]));
            // The csv reader keeps quotes, so a failed fit is matched with its quotes. Failed fits
            // are left out of both the shape and the angle means.
            if (c[7] != QLatin1String("\"fit failed\"")) {
                shapes.append(number(c[7]));
                angles.append(number(c[8]));
            }
            ccw += c[9] == QLatin1String("CCW");
            cw += c[9] == QLatin1String("CW");
        }
        const auto mean = [](const QVector<double> &v) {
            double sum = 0;
            for (double d : v)
                sum += d;
            return sum / double(v.size());
        };
        const double periodMean = mean(periods);
        double squares = 0;
        for (double p : periods)
            squares += (p - periodMean) * (p - periodMean);
        const QString all = row.join(',');
        QVERIFY2(near(number(row[3]), periodMean), qPrintable(all));
        // Sample standard deviation, dividing by n-1.
        QVERIFY2(near(number(row[4]), std::sqrt(squares / double(periods.size() - 1))), qPrintable(all));
        QVERIFY2(near(number(row[5]), mean(lengths)), qPrintable(all));
        QVERIFY2(near(number(row[6]), mean(rates)), qPrintable(all));
        QVERIFY2(near(number(row[7]), mean(shapes)), qPrintable(all));
        // The angle is compared with the axial mean rather than a plain average, within 0.001
        // degrees.
        QVERIFY2(std::abs(number(row[8]) - axialMean(angles)) < 1e-3, qPrintable(all));
        QCOMPARE(row[9].toInt(), ccw);
        QCOMPARE(row[10].toInt(), cw);
        // The export's length header carries the unit, and the summary repeats it as px.
        QVERIFY(cycles[0][5].contains(QLatin1String("(px)")));
        QCOMPARE(row[11], QStringLiteral("px"));
        // The last two columns are the periodogram periods of x and y. Each must lie within 5% of
        // 118 minutes.
        QVERIFY2(std::abs(number(row[12]) - 118) <= 0.05 * 118 &&
                     std::abs(number(row[13]) - 118) <= 0.05 * 118,
                 qPrintable(all));
    }
    // The reversing plant's stored cycles include at least five of each sense.
    QVERIFY(summary[4][9].toInt() >= 5 && summary[4][10].toInt() >= 5);
    // The walker has neither cycles nor periods; the plant of four samples no periodogram.
    QCOMPARE(summary[2].join(','), QStringLiteral("2,Walker,0,,,,,,,0,0,,,"));
    QCOMPARE(summary[3].join(','), QStringLiteral("3,Few,0,,,,,,,0,0,,,"));
}

void TestPeriodsCli::summaryFollowsTheExportOptions()
{
    const QString semicolons = path(QStringLiteral("s1.csv"));
    QCOMPARE(runCli({"summary", m_project, "-o", semicolons}).exitCode, 0);
    const QByteArray text = readAll(semicolons);
    QVERIFY(
        text.startsWith("plant;name;cycles;period_mean_min;period_sd_min;length_mean;rate_mean;shape_mean;"
                        "angle_mean_deg;ccw;cw;unit;periodogram_x_min;periodogram_y_min\n"));
    QVERIFY(text.contains("\n4;Reversing, both ways;"));
    // A name that holds the separator is quoted.
    const QString commas = path(QStringLiteral("s2.csv"));
    QCOMPARE(runCli({"summary", m_project, "-o", commas, "--sep", "comma", "--no-headers"}).exitCode, 0);
    const QByteArray noHeaders = readAll(commas);
    QVERIFY(noHeaders.startsWith("1,Turning,13,"));
    // With commas, the name that holds a comma is written quoted.
    QVERIFY(noHeaders.contains("\n4,\"Reversing, both ways\","));
    const QString table = path(QStringLiteral("s.xls"));
    QCOMPARE(runCli({"summary", m_project, "-o", table}).exitCode, 0);
    const QByteArray xls = readAll(table);
    // An .xls name yields one HTML table on a single line.
    QVERIFY(xls.startsWith("<table><tr><td>plant</td><td>name</td>"));
    QVERIFY(xls.endsWith("</tr></table>"));
    QVERIFY(!xls.contains('\n'));
}

void TestPeriodsCli::rendersThePeriodogram()
{
    const QString svg = path(QStringLiteral("periodogram.svg")),
                  png = path(QStringLiteral("periodogram.png"));
    const CliRun a = runCli({"render", m_project, "--plant", "1", "--periodogram", "-o", svg});
    QVERIFY2(a.exitCode == 0, a.err.constData());
    const QByteArray picture = readAll(svg);
    QVERIFY(picture.contains("<svg"));
    QVERIFY(picture.contains("FAP"));
    QVERIFY(picture.contains("false alarm 0.05"));
    const CliRun b =
        runCli({"render", m_project, "--plant", "Turning", "--periodogram", "--size", "640x480", "-o", png});
    QVERIFY2(b.exitCode == 0, b.err.constData());
    const QImage image(png);
    QCOMPARE(image.size(), QSize(640, 480));
    // Something is drawn in the power curve's blue.
    bool blue = false;
    for (int y = 0; y < image.height() && !blue; ++y)
        for (int x = 0; x < image.width() && !blue; ++x) {
            const QColor c = image.pixelColor(x, y);
            // Looks for any pixel that is mostly blue, as the power curve is drawn. Scanning stops
            // at the first one found.
            blue = c.blue() > 120 && c.red() < 80 && c.green() < 120;
        }
    QVERIFY(blue);
}

QTEST_GUILESS_MAIN(TestPeriodsCli)
#include "tst_periodscli.moc"
