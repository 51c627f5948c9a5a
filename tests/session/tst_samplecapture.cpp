// The session's sample capture without a window: what a picture position
// means in each of its forms, clicks stored, held back for the time stamps
// or refused with the reason, and a new plant with its tip as one step.
#include "session/projectsession.h"
#include "session/samplecapture.h"
#include "store/projectdbhelper.h"
#include "store/projectstore.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Converts a local date-time text to epoch seconds, giving the value expected in a sample's date
// column.
qint64 seconds(const char *localText)
{
    return QDateTime::fromString(QString::fromLatin1(localText), QStringLiteral("yyyy-MM-dd HH:mm:ss"))
        .toSecsSinceEpoch();
}

// Rows of a query on the open project, cells joined by '|'.
QStringList rows(const QString &sql)
{
    QStringList out;
    QSqlQuery q(ProjectDBHelper::instance()->store()->database());
    // A failed query yields the single row "error", so the comparison fails visibly instead of
    // matching an empty list.
    if (!q.exec(sql))
        return {QStringLiteral("error")};
    while (q.next()) {
        QStringList cells;
        for (int i = 0; i < q.record().count(); ++i)
            cells.append(q.value(i).toString());
        out.append(cells.join(QLatin1Char('|')));
    }
    return out;
}

} // namespace

class TestSampleCapture : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Created once in initTestCase and reused; openProject closes it before swapping in a new
    // file.
    ProjectSession *m_session = nullptr;

    // A project with plant 1 (origin 100.5, 9.5), open in the session.
    void openProject(bool dated)
    {
        const QString path = m_dir.filePath(QStringLiteral("capture.db"));
        // The session is closed and the file removed first, so each test starts from a new project
        // file.
        m_session->close();
        QFile::remove(path);
        ProjectDBHelper *db = ProjectDBHelper::instance();
        QVERIFY(!db->open(path, true));
        QVERIFY(!db->createTables());
        // When dated, the first frame is 10:00:00 and the step is 5 minutes, so frame n is dated
        // 10:00 + 5n minutes.
        if (dated) {
            QVERIFY(!db->setSetting(QStringLiteral("begints"), QStringLiteral("2024-05-01 10:00:00")));
            QVERIFY(!db->setSetting(QStringLiteral("stepts"), QStringLiteral("00:05:00")));
        }
        QSqlQuery q(db->store()->database());
        QVERIFY(q.exec(
            QStringLiteral("insert into plants (id, name, xorigin, yorigin) values (1, 'A', 100.5, 9.5)")));
        // The helper's connection is closed before the session opens the same file.
        db->close();
        QVERIFY(!m_session->open(path, ProjectSession::Use::Edit));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_session = new ProjectSession(this);
    }

    void cleanupTestCase() { m_session->close(); }

    // The forms of one place: pixel (37, 21) of a 160x120 picture.
    void pointForms()
    {
        // Pixel centres sit half a pixel in, and y counts up from the bottom: x = 37 + 0.5 = 37.5,
        // and y = 120 − 21 − 0.5 = 98.5.
        const ImagePoint image = picturepoint::fromPixel({37, 21}, 120);
        QCOMPARE(image.x, 37.5);
        QCOMPARE(image.y, 98.5);
        const PixelPoint back = picturepoint::toPixel(image, 120);
        QCOMPARE(back.col, 37.0);
        QCOMPARE(back.row, 21.0);
        // A sample point is the image point minus the plant origin: 37.5 − 100.5 = −63, and 98.5 −
        // 9.5 = 89.
        const SamplePoint sample = picturepoint::toSample(image, {100.5, 9.5});
        QCOMPARE(sample.x, -63.0);
        QCOMPARE(sample.y, 89.0);
        const ImagePoint again = picturepoint::fromSample(sample, {100.5, 9.5});
        QCOMPARE(again.x, image.x);
        QCOMPARE(again.y, image.y);
        // The picture's border is on it; half a pixel beyond the outer
        // pixels' centres is the border.
        const QSize size(160, 120);
        // Pixel (−0.5, −0.5) maps to image (0, 120) and pixel (159.5, 119.5) maps to (160, 0),
        // both exactly on the border. Pixel column −0.6 gives x = −0.1, and pixel row 119.6 gives
        // y = −0.1, both outside.
        QVERIFY(picturepoint::inside(picturepoint::fromPixel({-0.5, -0.5}, 120), size));
        QVERIFY(picturepoint::inside(picturepoint::fromPixel({159.5, 119.5}, 120), size));
        QVERIFY(!picturepoint::inside(picturepoint::fromPixel({-0.6, 10}, 120), size));
        QVERIFY(!picturepoint::inside(picturepoint::fromPixel({10, 119.6}, 120), size));
    }

    // A click stores the tip relative to the origin, dated by the rule, and
    // says which frame to show next; a second click on the frame moves it.
    void click()
    {
        openProject(true);
        SampleCapture capture(m_session);
        // 12 frames, so valid frames run from 0 to 11.
        capture.setPicture(QSize(160, 120), 12);
        capture.setFramesPerClick(3);
        SampleCapture::Result r = capture.clickPixel(1, 4, {37, 21});
        QVERIFY2(r.stored(), qPrintable(r.message));
        // The next frame is the clicked frame plus the frames per click: 4 + 3 = 7.
        QCOMPARE(r.nextFrame, 7);
        QVERIFY(!r.noOrigin);
        // The date is 10:00 + 4 × 5 min = 10:20.
        QCOMPARE(rows(QStringLiteral("select frame, x, y, date, tracked from samples")),
                 QStringList{QStringLiteral("4|-63|89|%1|0").arg(seconds("2024-05-01 10:20:00"))});
        // A second click on the same plant and frame updates the existing row rather than adding
        // one, so x becomes 38.5 − 100.5 = −62.
        r = capture.clickPixel(1, 4, {38, 21});
        QVERIFY(r.stored());
        QCOMPARE(rows(QStringLiteral("select frame, x, y from samples")), QStringList{"4|-62|89"});
        // Frame 7, the next frame offered after the click at 4, traces back to 4; frame 8 does
        // not, so it gives −1.
        QCOMPARE(capture.trackStart(1, 7), 4);
        QCOMPARE(capture.trackStart(1, 8), -1);
    }

    void refused_data()
    {
        QTest::addColumn<qint64>("plant");
        QTest::addColumn<int>("frame");
        QTest::addColumn<double>("col");
        QTest::addColumn<double>("row");
        QTest::addColumn<QString>("message");
        QTest::newRow("no such plant")
            << qint64(9) << 0 << 10.0 << 10.0 << "there is no plant 9 in the project";
        QTest::newRow("left of the picture")
            << qint64(1) << 0 << -1.0 << 10.0
            << "column -1, row 10 lies outside the picture, which has columns 0 to 159 and rows 0 to 119";
        QTest::newRow("below the picture")
            << qint64(1) << 0 << 10.0 << 120.0
            << "column 10, row 120 lies outside the picture, which has columns 0 to 159 and rows 0 to 119";
        // Frame 12 equals the frame count, one past the last frame, which is 11.
        QTest::newRow("past the end")
            << qint64(1) << 12 << 10.0 << 10.0 << "frame 12 is past the end: the video has frames 0 to 11";
    }

    void refused()
    {
        QFETCH(qint64, plant);
        QFETCH(int, frame);
        QFETCH(double, col);
        QFETCH(double, row);
        QFETCH(QString, message);
        openProject(true);
        SampleCapture capture(m_session);
        capture.setPicture(QSize(160, 120), 12);
        const SampleCapture::Result r = capture.clickPixel(plant, frame, {col, row});
        QCOMPARE(r.kind, SampleCapture::Result::Kind::Refused);
        QCOMPARE(r.message, message);
        // A refused click is not held back either.
        QVERIFY(!capture.hasPending());
        QCOMPARE(rows(QStringLiteral("select count(*) from samples")), QStringList{"0"});
    }

    // Without time stamps the click waits; the newest one wins, and it is
    // stored once they are set, relative to the origin as it is then.
    void heldBack()
    {
        openProject(false);
        SampleCapture capture(m_session);
        capture.setPicture(QSize(160, 120), 12);
        SampleCapture::Result r = capture.clickPixel(1, 2, {10, 10});
        QCOMPARE(r.kind, SampleCapture::Result::Kind::NeedsDates);
        // This click replaces the held click for frame 2; only the newest one is kept.
        r = capture.clickPixel(1, 5, {37, 21});
        QCOMPARE(r.kind, SampleCapture::Result::Kind::NeedsDates);
        QVERIFY(r.message.contains(QLatin1String("frame 5 is stored")));
        QCOMPARE(capture.pendingFrame(), 5);
        QCOMPARE(rows(QStringLiteral("select count(*) from samples")), QStringList{"0"});

        // Still no time stamps: refused, and no longer held.
        std::optional<SampleCapture::Result> taken = capture.takePending();
        QVERIFY(taken);
        QCOMPARE(taken->kind, SampleCapture::Result::Kind::Refused);
        QVERIFY(!capture.hasPending());
        QVERIFY(!capture.takePending());

        QCOMPARE(capture.clickPixel(1, 5, {37, 21}).kind, SampleCapture::Result::Kind::NeedsDates);
        // The origin moves to pixel (0, 119), which is image point (0.5, 0.5). The held tip (37.5,
        // 98.5) is then stored as (37, 98), dated 10:00 + 5 × 5 min = 10:25.
        QVERIFY(capture.setOrigin(1, picturepoint::fromPixel({0, 119}, 120)).stored());
        // setSettings signals success with a false value.
        QVERIFY(!m_session->store()->setSettings(
            QStringLiteral("set time stamps"),
            {{QStringLiteral("begints"), QStringLiteral("2024-05-01 10:00:00")},
             {QStringLiteral("stepts"), QStringLiteral("00:05:00")}}));
        taken = capture.takePending();
        QVERIFY(taken);
        QVERIFY2(taken->stored(), qPrintable(taken->message));
        QCOMPARE(rows(QStringLiteral("select frame, x, y, date from samples")),
                 QStringList{QStringLiteral("5|37|98|%1").arg(seconds("2024-05-01 10:25:00"))});
    }

    // A new plant with its origin and tip is one step: one undo takes back
    // all of it; a refused one writes nothing.
    void addPlant()
    {
        openProject(true);
        SampleCapture capture(m_session);
        capture.setPicture(QSize(160, 120), 12);
        ProjectStore *store = m_session->store();
        store->clearHistory();
        qint64 id = -1;
        // The origin at pixel (10, 110) becomes (10.5, 9.5), and the tip at pixel (12, 20) becomes
        // (12.5, 99.5), stored relative to the origin as (2, 90). The id is 2 because plant 1
        // already exists.
        SampleCapture::Result r =
            capture.addPlant(QStringLiteral("B"), picturepoint::fromPixel({10, 110}, 120), 3,
                             picturepoint::fromPixel({12, 20}, 120), &id);
        QVERIFY2(r.stored(), qPrintable(r.message));
        QCOMPARE(id, qint64(2));
        QCOMPARE(rows(QStringLiteral("select name, xorigin, yorigin from plants where id=2")),
                 QStringList{"B|10.5|9.5"});
        QCOMPARE(rows(QStringLiteral("select plantid, frame, x, y from samples")), QStringList{"2|3|2|90"});
        // The plant, its origin and its tip make up one history entry, so one undo removes all of
        // it and one redo restores it.
        QCOMPARE(store->undoText(), QStringLiteral("add plant B"));
        QVERIFY(!store->undo());
        QVERIFY(!store->canUndo());
        QCOMPARE(rows(QStringLiteral("select count(*) from plants")), QStringList{"1"});
        QCOMPARE(rows(QStringLiteral("select count(*) from samples")), QStringList{"0"});
        QVERIFY(!store->redo());
        QCOMPARE(rows(QStringLiteral("select count(*) from samples")), QStringList{"1"});

        r = capture.addPlant(QStringLiteral("B"), {5, 5}, -1, {}, &id);
        QCOMPARE(r.message, QStringLiteral("the name B is taken by plant 2"));
        r = capture.addPlant(QStringLiteral("C"), {5, 5}, 12, {5, 5}, &id);
        QCOMPARE(r.message,
                 QStringLiteral("the tip: frame 12 is past the end: the video has frames 0 to 11"));
        r = capture.addPlant(QStringLiteral("C"), {161, 5}, -1, {}, &id);
        // Image point (161, 5) is pixel column 161 − 0.5 = 160.5 and pixel row 120 − 5 − 0.5 =
        // 114.5, which lies past column 159.
        QVERIFY(r.message.startsWith(QLatin1String("the origin: column 160.5, row 114.5 lies outside")));
        QCOMPARE(rows(QStringLiteral("select count(*) from plants")), QStringList{"2"});
        // The refused calls left no plant and no history entry behind, so the last step is still
        // the first add.
        QCOMPARE(store->undoText(), QStringLiteral("add plant B"));
    }
};

QTEST_GUILESS_MAIN(TestSampleCapture)
#include "tst_samplecapture.moc"
