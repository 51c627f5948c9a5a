#include "videoclips.h"
#include "videosource.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

// Frame accuracy of the display-free decoder: whatever way frame n is
// reached, its picture is the one the ffmpeg tool decodes as the n-th.
class TestVideoSource : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        for (const clips::Clip &c : clips::all()) {
            QString error;
            QVERIFY2(clips::make(c, QDir(m_dir.path()), c.file == "mjpeg.avi" ? 60 : 160,
                                 c.file == "mjpeg.avi" ? 322 : 320, &error),
                     qPrintable(c.file + ": " + error));
        }
    }

    void everyWayToAFrameGivesTheSamePicture_data()
    {
        QTest::addColumn<QString>("file");
        for (const clips::Clip &c : clips::all())
            QTest::newRow(qPrintable(c.name)) << m_dir.filePath(c.file);
    }

    void everyWayToAFrameGivesTheSamePicture()
    {
        QFETCH(QString, file);
        const QList<QByteArray> expected = clips::oracle(file);
        QVERIFY(expected.size() > 50);

        VideoSource source;
        QCOMPARE(source.open(file), VideoSource::OpenResult::Ok);
        QCOMPARE(source.frameCount(), expected.size());
        QCOMPARE(source.currentFrame(), 0);
        QCOMPARE(source.pictureMd5(), expected[0]);

        // Stepping through the whole clip, the last pictures included.
        for (int n = 1; n < expected.size(); ++n) {
            QVERIFY2(!source.step(), qPrintable(QString("step to %1").arg(n)));
            QCOMPARE(source.currentFrame(), n);
            QVERIFY2(source.pictureMd5() == expected[n], qPrintable(QString("stepped to %1").arg(n)));
        }
        QVERIFY(source.step()); // nothing after the last frame
        QCOMPARE(source.currentFrame(), expected.size() - 1);

        // Every frame, in a shuffled order and then backwards.
        QList<int> order;
        for (int n = 0; n < expected.size(); ++n)
            order.append(n);
        QRandomGenerator random(20240611);
        std::shuffle(order.begin(), order.end(), random);
        QList<int> backwards = order;
        std::sort(backwards.begin(), backwards.end(), std::greater<int>());
        for (const QList<int> &visits : {order, backwards}) {
            for (int n : visits) {
                QVERIFY2(!source.seek(n), qPrintable(QString("seek %1").arg(n)));
                QCOMPARE(source.currentFrame(), n);
                QVERIFY2(source.pictureMd5() == expected[n], qPrintable(QString("seek to %1").arg(n)));
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestVideoSource)
#include "tst_videosource.moc"
