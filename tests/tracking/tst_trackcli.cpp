#include "tipscene.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <vector>

// helvora-cli track, run as a separate process: the CSV it writes, the line
// it prints and its exit codes.
class TestTrackCli : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    std::vector<tipscene::Truth> m_moving; // truth of moving.mkv
    std::vector<tipscene::Truth> m_leaving;

    struct Run
    {
        int exitCode = -1;
        QByteArray out;
        QByteArray err;
    };

    static Run cli(const QStringList &args)
    {
        QProcess p;
        p.start(qEnvironmentVariable("HELVORA_CLI"), QStringList{"track"} + args);
        Run r;
        if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit)
            return r;
        r.exitCode = p.exitCode();
        r.out = p.readAllStandardOutput();
        r.err = p.readAllStandardError();
        return r;
    }

    static QString at(const cv::Point2d &p)
    {
        return QStringLiteral("%1,%2").arg(p.x, 0, 'f', 3).arg(p.y, 0, 'f', 3);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(!qEnvironmentVariableIsEmpty("HELVORA_CLI"));
        QVERIFY(m_dir.isValid());
        tipscene::Scene s;
        s.frames = 40;
        s.period = 60;
        QString error;
        QVERIFY2(tipscene::make(s, m_dir.filePath("moving.mkv"), &error), qPrintable(error));
        m_moving = tipscene::truth(s);
        s.cx = 250;
        s.ax = 4;
        s.ay = 3;
        s.vx = 3;
        QVERIFY2(tipscene::make(s, m_dir.filePath("leaving.mkv"), &error), qPrintable(error));
        m_leaving = tipscene::truth(s);
    }

    void writesCsv_data()
    {
        QTest::addColumn<bool>("leaving");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to"); // -1: not given
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("said");
        QTest::newRow("to the last frame") << false << 5 << -1 << 1 << 0 << "reached frame 39";
        QTest::newRow("every third frame up to 20") << false << 2 << 20 << 3 << 0 << "reached frame 20";
        QTest::newRow("tip leaves the picture") << true << 0 << -1 << 1 << 3 << "the tip left the picture";
    }

    void writesCsv()
    {
        QFETCH(bool, leaving);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(int, step);
        QFETCH(int, exitCode);
        QFETCH(QString, said);
        const std::vector<tipscene::Truth> &truth = leaving ? m_leaving : m_moving;
        const QString out = m_dir.filePath("out.csv");
        QFile::remove(out);
        QStringList args{m_dir.filePath(leaving ? "leaving.mkv" : "moving.mkv"),
                         "--at",
                         at(truth[size_t(from)].tip),
                         "--from",
                         QString::number(from),
                         "--step",
                         QString::number(step),
                         "-o",
                         out};
        if (to >= 0)
            args << "--to" << QString::number(to);
        const Run r = cli(args);
        QCOMPARE(r.exitCode, exitCode);
        QVERIFY2(r.err.isEmpty(), r.err.constData());
        QCOMPARE(r.out.count('\n'), 1);
        QVERIFY2(QString::fromUtf8(r.out).contains(said), r.out.constData());

        QFile f(out);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = f.readAll().split('\n');
        QCOMPARE(lines.first(), QByteArray("frame,x,y,confidence"));
        QVERIFY(lines.last().isEmpty()); // ends with a line feed
        const int rows = int(lines.size()) - 2;
        if (exitCode == 0)
            QCOMPARE(rows, ((to < 0 ? int(truth.size()) - 1 : to) - from) / step + 1);
        else
            QVERIFY(rows >= 2);
        const QRegularExpression row(
            QStringLiteral("^(\\d+),(-?\\d+\\.\\d{3}),(-?\\d+\\.\\d{3}),([01]\\.\\d{3})$"));
        for (int i = 0; i < rows; ++i) {
            const QRegularExpressionMatch m = row.match(QString::fromLatin1(lines[i + 1]));
            QVERIFY2(m.hasMatch(), lines[i + 1].constData());
            const int frame = m.captured(1).toInt();
            QCOMPARE(frame, from + i * step);
            const cv::Point2d p(m.captured(2).toDouble(), m.captured(3).toDouble());
            QVERIFY2(cv::norm(p - truth[size_t(frame)].tip) <= 1.5, lines[i + 1].constData());
            if (i == 0)
                QCOMPARE(m.captured(4), QStringLiteral("1.000"));
        }
        if (exitCode == 3) {
            // The line names the frame after the last row.
            const int last = QString::fromLatin1(lines[rows]).section(',', 0, 0).toInt();
            QVERIFY2(
                QString::fromUtf8(r.out).startsWith(QStringLiteral("stopped at frame %1:").arg(last + step)),
                r.out.constData());
        }
    }

    void refuses_data()
    {
        QTest::addColumn<QStringList>("args"); // VIDEO and OUT are filled in
        QTest::addColumn<QString>("culprit");
        QTest::newRow("no position") << QStringList{"--from", "0"} << "--at";
        QTest::newRow("position not X,Y") << QStringList{"--at", "12;30", "--from", "0"} << "12;30";
        QTest::newRow("first frame out of range") << QStringList{"--at", "160,110", "--from", "40"} << "40";
        QTest::newRow("last frame before the first")
            << QStringList{"--at", "160,110", "--from", "5", "--to", "3"} << "3";
        QTest::newRow("step of 0") << QStringList{"--at", "160,110", "--from", "0", "--step", "0"}
                                   << "--step";
        QTest::newRow("position at the edge") << QStringList{"--at", "1,110", "--from", "0"} << "edge";
        QTest::newRow("output is the video")
            << QStringList{"--at", "160,110", "--from", "0", "OUT=VIDEO"} << "moving.mkv";
        QTest::newRow("no such video")
            << QStringList{"--at", "160,110", "--from", "0", "VIDEO=missing.mkv"} << "missing.mkv";
    }

    void refuses()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, culprit);
        QString video = m_dir.filePath("moving.mkv");
        QString out = m_dir.filePath("refused.csv");
        if (args.last() == "OUT=VIDEO") {
            args.removeLast();
            out = video;
        } else if (args.last().startsWith("VIDEO=")) {
            video = m_dir.filePath(args.takeLast().mid(6));
        }
        const qint64 videoSize = QFileInfo(video).size();
        const Run r = cli(QStringList{video} + args + QStringList{"-o", out});
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.startsWith("helvora-cli: ") && r.err.count('\n') == 1, r.err.constData());
        QVERIFY2(QString::fromUtf8(r.err).contains(culprit), r.err.constData());
        QVERIFY(r.out.isEmpty());
        if (out != video)
            QVERIFY(!QFile::exists(out));
        else
            QCOMPARE(QFileInfo(video).size(), videoSize);
    }
};

QTEST_GUILESS_MAIN(TestTrackCli)
#include "tst_trackcli.moc"
