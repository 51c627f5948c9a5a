// helvora-cli track PROJECT --all: every plant of a tray in one pass, each
// stopping on its own rules, one line per plant, the exit codes, and every
// frame's samples of all plants stored in one transaction.
#include "clirun.h"
#include "ffmpegrun.h"
#include "projectfixture.h"

#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <csignal>
#include <vector>

using Starts = QList<QPair<int, int>>; // (plant, frame) pairs

namespace {

// Size in pixels of every synthetic frame; kH also turns picture rows, which count from the top,
// into the y the project stores.
constexpr int kW = 320;
constexpr int kH = 240;

// Tips of a tray: bright blobs on a noisy grey backdrop, each on a circle of
// its own around its pot.
struct Tray
{
    // Pot centres of plants 1 to 3, indexed 0 to 2; each tip circles its centre at `radius`
    // pixels, one turn every `period` frames.
    std::vector<cv::Point2d> centres{{70, 70}, {250, 70}, {160, 170}};
    double radius = 10;
    double period = 80;

    cv::Point2d tip(size_t plant, int frame) const
    {
        // The plant index is added as radians so the tips never move in step; plant 0 sits at (80,
        // 70) on frame 0 and, at angle pi/2, at (70, 80) on frame 20.
        const double a = 2 * M_PI * frame / period + plant;
        return centres[plant] + cv::Point2d(radius * std::cos(a), radius * std::sin(a));
    }
};

// Renders each frame as a grey picture with a blurred disc at every tip plus Gaussian noise, and
// passes the frames to ffmpegrun::grayClip as an H.264 clip at 25 frames per second; the result is
// whatever grayClip reports.
bool makeTray(const Tray &tray, int frames, const QString &file)
{
    // Fixed seed, so the clip is the same on every run; the lambda captures the one generator,
    // which advances from frame to frame, so each frame gets new noise.
    cv::RNG rng(7);
    const auto picture = [&](int t) {
        cv::Mat pic(kH, kW, CV_8U, cv::Scalar(110));
        for (size_t i = 0; i < tray.centres.size(); ++i) {
            const cv::Point2d c = tray.tip(i, t);
            // With shift 4, cv::ellipse reads centre and axes as fixed point with four fractional
            // bits, so scaling by 16 keeps sub-pixel tip positions; axes of 6 * 16 give a disc of
            // radius 6 pixels.
            cv::ellipse(pic, cv::Point(int(std::lround(c.x * 16)), int(std::lround(c.y * 16))),
                        cv::Size(6 * 16, 6 * 16), 0, 0, 360, cv::Scalar(200), cv::FILLED, cv::LINE_AA, 4);
        }
        cv::GaussianBlur(pic, pic, cv::Size(0, 0), 1.2);
        // Noise is added in 16-bit signed pixels so negative offsets survive; the final convertTo
        // saturates the sum back into 0..255.
        cv::Mat noise(kH, kW, CV_16S);
        rng.fill(noise, cv::RNG::NORMAL, 0, 3);
        cv::Mat sum;
        pic.convertTo(sum, CV_16S);
        sum += noise;
        sum.convertTo(pic, CV_8U);
        // One byte per pixel, kW * kH bytes per frame, row after row.
        return QByteArray(reinterpret_cast<const char *>(pic.data), qsizetype(pic.total()));
    };
    return ffmpegrun::grayClip(
        file, kW, kH, 25, frames, picture,
        {"-c:v", "libx264", "-preset", "veryfast", "-crf", "16", "-pix_fmt", "yuv420p"});
}

// Seconds since the epoch of the start time that project() writes as begints, plus 60 seconds per
// frame to match its stepts of one minute.
qint64 dateOf(int frame)
{
    return QDateTime::fromString(QStringLiteral("2024-05-01 12:00:00"), QStringLiteral("yyyy-MM-dd HH:mm:ss"))
               .toSecsSinceEpoch() +
           60 * frame;
}

} // namespace

class TestTrackAll : public QObject
{
    Q_OBJECT

private:
    // Holds both clips and every project file for the whole test case.
    QTemporaryDir m_dir;
    Tray m_tray;
    // 40-frame clip used by the data-driven test.
    QString m_video;
    // 1500-frame clip, long enough for a run to be killed part-way.
    QString m_long;

    // Plants 1-3 on the tray's tips (origin 0,0), and when `empty` plant 4
    // "Empty" with no sample; `samples` lists (plant, frame) pairs at the
    // true tip.
    QString project(const QString &name, const QString &video, const QList<QPair<int, int>> &samples,
                    bool empty = false)
    {
        QList<projectfixture::Plant> plants;
        for (int p = 1; p <= 3; ++p)
            plants.append({p, QStringLiteral("Seedling %1").arg(p), 0, 0});
        if (empty)
            plants.append({4, QStringLiteral("Empty"), 0, 0});
        QList<projectfixture::Sample> rows;
        for (const auto &[plant, frame] : samples) {
            // Plant ids start at 1 while Tray indexes from 0.
            const cv::Point2d tip = m_tray.tip(size_t(plant - 1), frame);
            // Shifted by half a pixel, with y counted from the bottom; tracked() undoes both
            // exactly, so a tip at (80, 70) is stored as (80.5, 169.5).
            rows.append({plant, frame, tip.x + 0.5, kH - tip.y - 0.5, dateOf(frame)});
        }
        const QString path = m_dir.filePath(name);
        // An empty path comes back if the project cannot be written.
        if (!projectfixture::writeRawProject(path, projectfixture::Layout::WithTracked, plants, rows,
                                             {{"populated", "true"},
                                              {"begints", "2024-05-01 12:00:00"},
                                              {"stepts", "00:01:00"},
                                              {"videoPath", video}}))
            return QString();
        return path;
    }

    // One tracked sample read back, its position turned back into picture coordinates.
    struct Stored
    {
        int plant;
        int frame;
        cv::Point2d tip;
        qint64 date;
    };
    // Reads through a connection of its own named check, only rows marked tracked, ordered by
    // frame and then plant; aKilledRunKeepsWholeFrames relies on that order to take rows three at
    // a time.
    static std::vector<Stored> tracked(const QString &path)
    {
        std::vector<Stored> out;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
            db.setDatabaseName(path);
            db.open();
            QSqlQuery q(db);
            q.exec(
                QStringLiteral("select plantid, frame, x, y, date from samples where tracked order by frame, "
                               "plantid"));
            while (q.next())
                out.push_back({q.value(0).toInt(),
                               q.value(1).toInt(),
                               {q.value(2).toDouble() - 0.5, kH - q.value(3).toDouble() - 0.5},
                               q.value(4).toLongLong()});
        }
        // db and q are destroyed when the braces close, which Qt requires before a connection is
        // removed.
        QSqlDatabase::removeDatabase(QStringLiteral("check"));
        return out;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The CLI under test is located through HELVORA_CLI.
        QVERIFY(!qEnvironmentVariableIsEmpty("HELVORA_CLI"));
        QVERIFY(m_dir.isValid());
        m_video = m_dir.filePath(QStringLiteral("tray.mkv"));
        QVERIFY(makeTray(m_tray, 40, m_video));
        m_long = m_dir.filePath(QStringLiteral("long.mkv"));
        QVERIFY(makeTray(m_tray, 1500, m_long));
    }

    void tracksEveryPlantInOnePass_data()
    {
        QTest::addColumn<Starts>("samples");
        QTest::addColumn<bool>("empty");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QStringList>("lines");
        using S = Starts;
        // Plants 1 and 2 start on frame 0 and store frames 1 to 39, 39 samples; plant 3 starts on
        // 5 and stores 6 to 39, 34 samples; the sampleless plant 4 gets its own line and the run
        // exits with 3.
        QTest::newRow("every plant from its last sample; the empty one is told")
            << S{{1, 0}, {2, 0}, {3, 5}} << true << QStringList{} << 3
            << QStringList{"1 Seedling 1: reached frame 39; 39 samples stored",
                           "2 Seedling 2: reached frame 39; 39 samples stored",
                           "3 Seedling 3: reached frame 39; 34 samples stored",
                           "4 Empty: plant 4 has no sample to start from"};
        // Plant 2 has a sample on frame 12, so it stops at 11 with samples on 1 to 11.
        QTest::newRow("from frame 0 to 20; a plant stops before its next sample")
            << S{{1, 0}, {2, 0}, {2, 12}, {3, 0}} << false << QStringList{"--from", "0", "--to", "20"} << 0
            << QStringList{"1 Seedling 1: reached frame 20; 20 samples stored",
                           "2 Seedling 2: reached frame 11; 11 samples stored",
                           "3 Seedling 3: reached frame 20; 20 samples stored"};
        // Frames 2, 4, 6, 8 and 10: five samples per plant.
        QTest::newRow("every other frame")
            << S{{1, 0}, {2, 0}, {3, 0}} << false << QStringList{"--to", "10", "--step", "2"} << 0
            << QStringList{"1 Seedling 1: reached frame 10; 5 samples stored",
                           "2 Seedling 2: reached frame 10; 5 samples stored",
                           "3 Seedling 3: reached frame 10; 5 samples stored"};
        // No plant starts on frame 3: exit code 1, a line per plant, and nothing stored.
        QTest::newRow("no plant has a sample on --from")
            << S{{1, 0}, {2, 0}} << false << QStringList{"--from", "3"} << 1
            << QStringList{"1 Seedling 1: plant 1 has no sample on frame 3",
                           "2 Seedling 2: plant 2 has no sample on frame 3",
                           "3 Seedling 3: plant 3 has no sample on frame 3"};
    }

    // Compares stdout line by line; exit code 1 must come with a single stderr line prefixed
    // helvora-cli: and no tracked row, any other run with every stored sample within one pixel of
    // its true tip and dated by its frame.
    void tracksEveryPlantInOnePass()
    {
        QFETCH(Starts, samples);
        QFETCH(bool, empty);
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QStringList, lines);
        const QString path = project(QStringLiteral("tray.db"), m_video, samples, empty);
        const CliRun r = runCli(QStringList{"track", path, "--all"} + args);
        QCOMPARE(r.exitCode, exitCode);
        const QStringList printed = QString::fromUtf8(r.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(printed, lines);
        if (exitCode == 1) {
            QVERIFY2(r.err.startsWith("helvora-cli: ") && r.err.count('\n') == 1, r.err.constData());
            QVERIFY(tracked(path).empty());
            return;
        }
        for (const Stored &s : tracked(path)) {
            const size_t tip = size_t(s.plant - 1);
            QVERIFY2(cv::norm(s.tip - m_tray.tip(tip, s.frame)) <= 1.0,
                     qPrintable(QStringLiteral("plant %1 frame %2").arg(s.plant).arg(s.frame)));
            QCOMPARE(s.date, dateOf(s.frame));
        }
    }

    // Runs over the long clip, kills it once 90 tracked rows, 30 frames of three plants, are in
    // the file, then checks that the file holds whole frames only.
    void aKilledRunKeepsWholeFrames()
    {
        const QString path = project(QStringLiteral("killed.db"), m_long, {{1, 0}, {2, 0}, {3, 0}});
        QProcess cli;
        QVERIFY(startCli(cli, {"track", path, "--all"}));
        // Killed once a good part of the run is in the file.
        QVERIFY(QTest::qWaitFor(
            [&] { return tracked(path).size() >= 90 || cli.state() == QProcess::NotRunning; }, 120000));
        // A run that ended on its own cannot show what a kill leaves.
        QVERIFY2(cli.state() == QProcess::Running, "the run ended before it could be killed");
        ::kill(pid_t(cli.processId()), SIGKILL);
        QVERIFY(cli.waitForFinished(60000));

        // The project opens as sound, and every frame holds the samples of
        // all three plants or of none.
        const CliRun plants = runCli({"plants", path});
        QCOMPARE(plants.exitCode, 0);
        const std::vector<Stored> rows = tracked(path);
        QVERIFY(rows.size() >= 90);
        QCOMPARE(rows.size() % 3, size_t(0));
        for (size_t i = 0; i < rows.size(); i += 3) {
            QCOMPARE(rows[i + 1].frame, rows[i].frame);
            QCOMPARE(rows[i + 2].frame, rows[i].frame);
            // Every plant starts on frame 0, so groups hold frames 1, 2, 3 in turn; the group at i
            // = 6 holds frame 3.
            QCOMPARE(rows[i].frame, int(i / 3) + 1);
        }
        // The killed run left its lock behind; the next program that writes
        // takes it over and leaves none.
        QVERIFY(QFile::exists(path + QStringLiteral(".lock")));
        // redate writes, so it must take over the stale lock and remove it.
        const CliRun after = runCli({"redate", path});
        QVERIFY2(after.exitCode == 0, after.err.constData());
        QVERIFY(!QFile::exists(path + QStringLiteral(".lock")));
    }
};

QTEST_GUILESS_MAIN(TestTrackAll)
#include "tst_trackall.moc"
