// workflow/Snakefile run by snakemake on three generated recordings (a video
// of two plants, a folder of photos with capture times, one without): the
// summary's periods against the known ones, a second run that has nothing to
// do, and a changed row that redoes only what depends on it.
#include "ffmpegrun.h"
#include "photofolder.h"
#include "tipscene.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

namespace {

// True only when the file opened and every byte was written; Truncate makes each call replace the
// whole file, which is how writePlants rewrites plants.csv after an edit.
bool writeText(const QString &path, const QByteArray &text)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text) == text.size();
}

// A file that cannot be opened gives an empty array, so a missing summary turns into an empty list
// of lines and fails the check that follows.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A scene the tracker follows: a bright tip on a plain backdrop.
tipscene::Scene scene(int frames, double period)
{
    // Every recording uses the same geometry, so the single plant in each photo folder sits where
    // the tray's left plant does, and the origin (100, 200) serves both.
    tipscene::Scene s;
    s.width = 320;
    s.height = 240;
    s.frames = frames;
    s.period = period;
    s.backdrop = tipscene::Backdrop::Plain;
    s.cx = 100;
    s.cy = 110;
    s.ax = 24;
    s.ay = 16;
    return s;
}

// One line of plants.csv, plus the period in minutes that the summary must come close to.
struct Row
{
    QString recording;
    QString plant;
    cv::Point2d origin;
    cv::Point2d tip;
    QString genotype;
    double periodMin = 0; // the known period
};

// Rounds to the nearest whole pixel: 123.6 is written as "124". Moving a tip by one pixel
// therefore always changes the text written.
QString position(double v)
{
    return QString::number(std::lround(v));
}

} // namespace

// The slots share one folder and the plants list, and they depend on running in declaration order.
// initTestCase writes the inputs, firstRun produces the results, secondRun expects them unchanged,
// and changedRows edits the rows.
class TestWorkflow : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    QString snakemake;
    // Holds tray left, tray right, timed p1 and untimed p1, in that order; changedRows relies on
    // index 3 being untimed p1.
    QList<Row> plants;

    QString path(const QString &name) const { return dir.filePath(name); }

    // Runs snakemake in the test's folder; its exit code and what it printed.
    int run(const QStringList &extra, QByteArray *output)
    {
        QProcess p;
        p.setWorkingDirectory(dir.path());
        // Both streams are captured together, so a failed check shows everything the run printed.
        p.setProcessChannelMode(QProcess::MergedChannels);
        // The Snakefile comes from the source tree, and the config file is given by its absolute
        // path. The extra arguments are appended after the fixed ones.
        p.start(snakemake, QStringList{"-s", QStringLiteral(HELVORA_SOURCE_DIR "/workflow/Snakefile"),
                                       "--configfile", path(QStringLiteral("study.yaml")), "--cores", "2"} +
                               extra);
        // A run may take up to 30 minutes. After that it is killed and reported as -1; a crash is
        // reported as -2, so neither can pass as exit code 0.
        if (!p.waitForFinished(1800000)) {
            p.kill();
            p.waitForFinished();
            return -1;
        }
        *output = p.readAll();
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
    }

    bool writePlants()
    {
        // Rebuilt from plants each time, so changing a Row and calling this again is what the
        // workflow sees. The frame column is always 0.
        QByteArray text = "recording,plant,origin_col,origin_row,tip_col,tip_row,frame,genotype\n";
        for (const Row &r : plants)
            text += QStringLiteral("%1,%2,%3,%4,%5,%6,0,%7\n")
                        .arg(r.recording, r.plant, position(r.origin.x), position(r.origin.y),
                             position(r.tip.x), position(r.tip.y), r.genotype)
                        .toUtf8();
        return writeText(path(QStringLiteral("plants.csv")), text);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        // Without snakemake on the PATH the whole test stops here.
        snakemake = QStandardPaths::findExecutable(QStringLiteral("snakemake"));
        QVERIFY2(!snakemake.isEmpty(), "snakemake is not installed: bash scripts/setup.sh installs it");

        // A video of two plants: 96 frames, 5 minutes apart; periods of 24
        // and 32 frames (120 and 160 minutes).
        tipscene::Scene tray = scene(96, 24);
        // Added to the tray scene as a second tip, with its own amplitude and a period of 32
        // frames.
        tipscene::Plant second;
        second.cx = 230;
        second.cy = 110;
        second.ax = 18;
        second.ay = 22;
        second.period = 32;
        tray.more.push_back(second);
        QString error;
        QVERIFY2(tipscene::make(tray, path(QStringLiteral("tray.mkv")), &error), qPrintable(error));
        // The truth for frame 0 supplies the tip positions written to plants.csv: tip for the left
        // plant and more[0] for the right.
        const std::vector<tipscene::Truth> trayTruth = tipscene::truth(tray);
        // Expected period in minutes is frames times spacing: 24 × 5 = 120, and 32 × 5 = 160.
        plants.append({"tray", "left", {100, 200}, trayTruth[0].tip, "Col-0", 120});
        plants.append({"tray", "right", {230, 200}, trayTruth[0].more[0], "pif4", 160});

        // Photos with capture times 10 minutes apart, a period of 15 photos
        // (150 minutes); photos without, dated 4 minutes apart, a period of
        // 25 photos (100 minutes).
        const struct
        {
            const char *name;
            int frames;
            double period;
            int minutes;
            bool timed;
        } folders[] = {{"timed", 60, 15, 10, true}, {"untimed", 75, 25, 4, false}};
        for (const auto &f : folders) {
            const tipscene::Scene s = scene(f.frames, f.period);
            const QString clip = path(QStringLiteral("%1.mkv").arg(QLatin1String(f.name)));
            QVERIFY2(tipscene::make(s, clip, &error), qPrintable(error));
            const QString folder = path(QLatin1String(f.name));
            QVERIFY(QDir().mkpath(folder));
            // ffmpeg numbers the images from 1 as img001.jpg, img002.jpg and so on; the name built
            // below with i + 1 padded to three digits matches that.
            QVERIFY2(
                ffmpegrun::run(
                    {"-i", clip, "-q:v", "2", QDir(folder).filePath(QStringLiteral("img%03d.jpg"))}, &error),
                qPrintable(error));
            // The clip is deleted, so the folder of photos is the only source for this recording.
            QVERIFY(QFile::remove(clip));
            // Runs only for the timed folder. Photo i is taken i × minutes after 08:00, so
            // img003.jpg (i = 2) is stamped 08:20.
            for (int i = 0; f.timed && i < f.frames; ++i) {
                const QDateTime at =
                    QDateTime(QDate(2024, 5, 1), QTime(8, 0)).addSecs(qint64(i) * f.minutes * 60);
                QVERIFY(photos::setExif(
                    QDir(folder).filePath(QStringLiteral("img%1.jpg").arg(i + 1, 3, 10, QLatin1Char('0'))),
                    {{QStringLiteral("Exif.Photo.DateTimeOriginal"),
                      at.toString(QStringLiteral("yyyy:MM:dd HH:mm:ss"))}}));
            }
            // The expected period is photos times spacing: 15 × 10 = 150 for timed, and 25 × 4 =
            // 100 for untimed.
            plants.append({QLatin1String(f.name),
                           "p1",
                           {100, 200},
                           tipscene::truth(s)[0].tip,
                           "Col-0",
                           f.period * f.minutes});
        }

        // The timed row leaves start and step empty, so its times must come from the photos'
        // capture times. The untimed row supplies them instead.
        QVERIFY(writeText(path(QStringLiteral("recordings.csv")),
                          "recording,source,start,step\n"
                          "tray,tray.mkv,2024-05-01 08:00:00,00:05:00\n"
                          "timed,timed,,\n"
                          "untimed,untimed,2024-05-01 08:00:00,00:04:00\n"));
        QVERIFY(writePlants());
        // helvora_cli is taken from the HELVORA_CLI environment variable; if that variable is
        // unset, the value is left empty.
        QVERIFY(writeText(path(QStringLiteral("study.yaml")),
                          QStringLiteral("recordings: recordings.csv\nplants: plants.csv\nresults: results\n"
                                         "helvora_cli: %1\n")
                              .arg(qEnvironmentVariable("HELVORA_CLI"))
                              .toUtf8()));
    }

    void firstRun()
    {
        QByteArray output;
        const int code = run({}, &output);
        QVERIFY2(code == 0, output.constData());
        for (const Row &r : plants)
            QVERIFY2(QFile::exists(path(QStringLiteral("results/projects/%1.db").arg(r.recording))),
                     qPrintable(r.recording));
        QVERIFY(QFile::exists(path(QStringLiteral("results/periods/tray.csv"))));
        QVERIFY(QFile::exists(path(QStringLiteral("results/logs/tray/plant-left.log"))));

        const QStringList lines = QString::fromUtf8(readAll(path(QStringLiteral("results/summary.csv"))))
                                      .split('\n', Qt::SkipEmptyParts);
        QVERIFY(!lines.isEmpty());
        qInfo("%s", qPrintable(lines.join(QLatin1Char('\n'))));
        const QStringList header = lines[0].split(',');
        QCOMPARE(header.value(0), QStringLiteral("recording"));
        QCOMPARE(header.last(), QStringLiteral("genotype"));
        // A result above 0 means the column exists and is not the first one, which holds the
        // recording.
        const qsizetype x = header.indexOf(QStringLiteral("periodogram_x_min"));
        const qsizetype y = header.indexOf(QStringLiteral("periodogram_y_min"));
        const qsizetype cycles = header.indexOf(QStringLiteral("cycles"));
        QVERIFY(x > 0 && y > 0 && cycles > 0);
        // One row per plant, plus the header.
        QCOMPARE(lines.size(), plants.size() + 1);
        for (const Row &r : plants) {
            const QString key = r.recording + QLatin1Char(',');
            QStringList cells;
            // A row matches on its recording prefix and on the plant in its third cell. If several
            // lines match, the last one wins.
            for (const QString &line : lines)
                if (line.startsWith(key) && line.split(',').value(2) == r.plant)
                    cells = line.split(',');
            QVERIFY2(!cells.isEmpty(), qPrintable(key + r.plant));
            QCOMPARE(cells.last(), r.genotype);
            // The proposed cycles are stored: one per revolution, a few.
            QVERIFY2(cells.value(cycles).toInt() >= 2, qPrintable(lines.join('\n')));
            // Within 10% of the known period: the tracker follows the tips
            // to the pixel, the periodogram finds the period on its samples.
            for (qsizetype column : {x, y}) {
                bool ok = false;
                const double found = cells.value(column).toDouble(&ok);
                QVERIFY2(ok, qPrintable(QStringLiteral("%1 %2 %3: '%4'")
                                            .arg(r.recording, r.plant, header[column], cells.value(column))));
                // The allowed error is 10% of the known period: for 120 minutes, anything from 108
                // to 132 passes.
                QVERIFY2(std::abs(found - r.periodMin) <= 0.1 * r.periodMin,
                         qPrintable(QStringLiteral("%1 %2 %3: %4, not %5")
                                        .arg(r.recording, r.plant, header[column])
                                        .arg(found)
                                        .arg(r.periodMin)));
            }
        }
    }

    // Nothing changed: nothing to do, nothing written.
    void secondRun()
    {
        // Taken before the run, so a rewrite of the summary is caught even if its content stays
        // the same.
        const QDateTime before = QFileInfo(path(QStringLiteral("results/summary.csv"))).lastModified();
        QByteArray output;
        QCOMPARE(run({}, &output), 0);
        QVERIFY2(output.contains("Nothing to be done"), output.constData());
        QCOMPARE(QFileInfo(path(QStringLiteral("results/summary.csv"))).lastModified(), before);
    }

    // A changed group cell redoes only the summary; a changed plants row its
    // recording and the summary.
    void changedRows()
    {
        QByteArray output;
        // Reads snakemake's job table, where a line starts with the rule name followed by its job
        // count. A rule that is not listed counts as 0.
        const auto count = [&](const char *rule) {
            const QRegularExpression line(QStringLiteral("^%1\\s+(\\d+)").arg(QLatin1String(rule)),
                                          QRegularExpression::MultilineOption);
            const QRegularExpressionMatch m = line.match(QString::fromUtf8(output));
            return m.hasMatch() ? m.captured(1).toInt() : 0;
        };
        // Changes only the genotype cell of untimed p1, which no per-recording step reads.
        plants[3].genotype = QStringLiteral("pif4");
        QVERIFY(writePlants());
        // With --dry-run nothing is run, so the results from firstRun remain as they were for the
        // next check.
        QCOMPARE(run({"--dry-run", "--quiet"}, &output), 0);
        QVERIFY2(count("project") == 0 && count("periods") == 0 && count("summary") == 1, output.constData());
        // Shifting the tip one pixel changes tip_col by exactly 1, which is an input to that
        // recording's project.
        plants[3].tip += cv::Point2d(1, 0);
        QVERIFY(writePlants());
        QCOMPARE(run({"--dry-run", "--quiet"}, &output), 0);
        QVERIFY2(count("project") == 1 && count("periods") == 1 && count("summary") == 1, output.constData());
    }
};

// Runs the slots under a non-GUI application object, so the test needs no display.
QTEST_GUILESS_MAIN(TestWorkflow)
#include "tst_workflow.moc"
