// The demo project: see session/demoproject.h.

#include "session/demoproject.h"

#include "fileio/filecheck.h"
#include "fileio/safefile.h"
#include "session/correction.h"
#include "session/projectsession.h"
#include "store/projectdbhelper.h"
#include "store/projectstore.h"
#include "video/videorecorder.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QPainterPath>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <cmath>
#include <random>

namespace {

const QString kProjectName = QLatin1String(demoproject::kProjectName);
const QString kVideoName = QLatin1String(demoproject::kVideoName);

// Size of every frame in pixels; the painter flips y with kHeight, and the correction setup takes
// both as the video's size.
constexpr int kWidth = 320;
constexpr int kHeight = 240;
// Frames per ellipse; cycle k starts at frame k * kFramesPerCycle, which is also the frame written
// to table cycles.
constexpr int kFramesPerCycle = 100;
constexpr double kPi = 3.141592653589793;

// Where every cycle starts and ends, in image coordinates (y upwards).
constexpr double kStartX = 160;
// At t = 0 every ellipse passes exactly through this point, because its centre lies one semi-major
// axis back from it along the major axis.
constexpr double kStartY = 180;
// The plant's origin: the base of the stem.
constexpr double kOriginX = 160;
// Stored as the plant's xorigin and yorigin; samples are written relative to it, and the stem is
// painted from here.
constexpr double kOriginY = 30;

struct DemoEllipse
{
    double semiMajor;
    double semiMinor;
    double angleDegrees;   // major axis from +x towards +y
    bool counterClockwise; // as seen with y upwards
};

// Each entry is one cycle; their count sets the number of frames, of cycle rows and
// Written::cycles.
const DemoEllipse kEllipses[] = {
    {40, 20, 30, true},
    {36, 24, -20, false},
    {44, 16, 75, true},
};

// The tip position of `frame`, noise excluded: each cycle leaves the common
// start point along its own ellipse and comes back to it after one period.
QPointF tipPosition(int frame)
{
    const int cycles = int(std::size(kEllipses));
    // Frames past the last full cycle stay on the last ellipse, so the closing frame (300 with
    // three cycles) has t = 2π and lands back on the start point.
    int k = std::min(frame / kFramesPerCycle, cycles - 1);
    const DemoEllipse &e = kEllipses[k];
    // Frame 150 gives k = 1 and t = π: the point opposite the start on the second ellipse, 2 * 36
    // = 72 pixels from the start along its major axis.
    const double t = 2 * kPi * double(frame - k * kFramesPerCycle) / kFramesPerCycle;
    const double th = e.angleDegrees * kPi / 180;
    const double ct = std::cos(th), st = std::sin(th);
    const double cx = kStartX - e.semiMajor * ct;
    const double cy = kStartY - e.semiMajor * st;
    const double u = e.semiMajor * std::cos(t);
    // A negative minor component reverses the sense of travel; (u, v) is then rotated by th about
    // the centre.
    const double v = (e.counterClockwise ? 1 : -1) * e.semiMinor * std::sin(t);
    return {cx + u * ct - v * st, cy + u * st + v * ct};
}

void paintFrame(QImage &image, QPointF tip, int frame)
{
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, kHeight);
    sky.setColorAt(0, QColor(214, 230, 244));
    sky.setColorAt(1, QColor(238, 240, 232));
    p.fillRect(image.rect(), sky);
    // Soil band from six pixels below the stem base down past the bottom edge.
    p.fillRect(QRectF(0, kHeight - kOriginY + 6, kWidth, kOriginY), QColor(110, 84, 60));

    // Painter y runs downwards.
    const QPointF base(kOriginX, kHeight - kOriginY);
    // Only y is flipped into painter coordinates; x is the same in both.
    const QPointF top(tip.x(), kHeight - tip.y());
    QPainterPath stem(base);
    // Vertical control points make the stem leave the base upright and reach the tip from below.
    stem.cubicTo(QPointF(base.x(), base.y() - 60), QPointF(top.x(), top.y() + 50), top);
    p.setPen(QPen(QColor(60, 130, 50), 5, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(stem);
    // A pair of leaves half way up.
    const QPointF mid = stem.pointAtPercent(0.45);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(80, 160, 70));
    p.drawEllipse(QRectF(mid.x() - 26, mid.y() - 6, 24, 10));
    p.drawEllipse(QRectF(mid.x() + 2, mid.y() - 10, 24, 10));
    // The shoot tip.
    p.setBrush(QColor(190, 220, 90));
    p.drawEllipse(top, 5, 5);

    p.setPen(QColor(60, 60, 60));
    p.setFont(QFont(QStringLiteral("Sans"), 8));
    p.drawText(QRectF(4, 2, kWidth - 8, 14), Qt::AlignLeft, QStringLiteral("frame %1").arg(frame));
}

// Only what an earlier run wrote may be in the folder, temporaries of an
// interrupted run ("demo.db.XXXXXX") included.
bool folderIsFree(const QDir &dir, QString &foreign)
{
    // Hidden and system entries count too, so no unexpected entry is overwritten or left beside
    // the demo.
    const QStringList entries =
        dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    const auto temporaryOf = [](const QString &entry, const QString &name) {
        // A temporary is the name, a dot and six more characters: for demo.db that makes 14
        // characters, such as demo.db.abc123.
        return entry.size() == name.size() + 7 && entry.startsWith(name + QLatin1Char('.'));
    };
    for (const QString &e : entries) {
        if (e != kProjectName && e != kVideoName && !temporaryOf(e, kProjectName) &&
            !temporaryOf(e, kVideoName)) {
            foreign = e;
            return false;
        }
    }
    return true;
}

// Writes the project into the file at path (the temporary beside the target);
// videoPath names the video the project refers to.
bool writeProject(const QString &path, const QString &videoPath, const QList<QPointF> &tips, QString &error)
{
    ProjectDBHelper *helper = ProjectDBHelper::instance();
    // open returns true on failure, as does each helper call in the chain below.
    if (helper->open(path, true)) {
        error = QStringLiteral("cannot create the database");
        return false;
    }
    const QDateTime first(QDate(2024, 5, 6), QTime(8, 0, 0));
    const int stepSeconds = 300;
    // The chain stops at the first call that fails; camHeight is stored as text and must agree
    // with setup.cameraHeight further down.
    if (helper->createTables() || helper->setSetting(QStringLiteral("videoPath"), videoPath) ||
        helper->setSetting(QStringLiteral("begints"),
                           first.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))) ||
        helper->setSetting(QStringLiteral("stepts"), QStringLiteral("00:05:00")) ||
        helper->setSetting(QStringLiteral("camHeight"), QStringLiteral("1000")) ||
        ProjectSession::recordNewOrientation()) {
        error = QStringLiteral("cannot write the demo project: %1").arg(helper->lastError());
        helper->close();
        return false;
    }

    QSqlDatabase db = QSqlDatabase::database();
    // All rows go into one transaction, so they are committed or rolled back together.
    db.transaction();
    QSqlQuery q(db);
    bool ok = q.exec(
        QStringLiteral("insert into plants (id, name, xorigin, yorigin) values (NULL, 'Plant 1', %1, %2)")
            .arg(kOriginX)
            .arg(kOriginY));
    // The id the database gave the plant links every sample row and cycle row below.
    const qint64 plantId = q.lastInsertId().toLongLong();
    ok = ok && q.prepare(QStringLiteral("insert into samples (id, x, y, frame, date, plantid, xc, yc) "
                                        "values (NULL, ?, ?, ?, ?, ?, NULL, NULL)"));
    // Each step runs only while ok holds, so the first failing insert ends this loop and skips the
    // rest of the chain.
    for (int f = 0; ok && f < tips.size(); ++f) {
        // Tips are stored relative to the plant's origin as floats, with y upwards.
        q.addBindValue(float(tips[f].x() - kOriginX));
        q.addBindValue(float(tips[f].y() - kOriginY));
        q.addBindValue(f);
        // Frame f is dated f * 300 seconds after the first frame, matching the five-minute step
        // stored in stepts.
        q.addBindValue(first.toSecsSinceEpoch() + qint64(f) * stepSeconds);
        q.addBindValue(plantId);
        ok = q.exec();
    }
    ok = ok && q.prepare(QStringLiteral("insert into cycles (id, plantid, frame) values (NULL, ?, ?)"));
    for (int k = 0; ok && k < int(std::size(kEllipses)); ++k) {
        q.addBindValue(plantId);
        q.addBindValue(k * kFramesPerCycle);
        ok = q.exec();
    }
    // A single zoom row from frame 0, with a real width of 200 and plant heights of 0, gives
    // correctAllSamples one period.
    ok = ok && q.exec(QStringLiteral("insert into zooms (id, startframe, width, starth, endh) "
                                     "values (NULL, 0, 200, 0, 0)"));
    ok = ok && db.commit();
    // The driver's reason (a full disk, say) for the one line.
    QString reason = q.lastError().isValid() ? q.lastError().text() : db.lastError().text();
    if (!ok)
        db.rollback();
    q.finish();
    if (ok) {
        correction::Setup setup;
        setup.videoWidth = kWidth;
        setup.videoHeight = kHeight;
        setup.lastFrame = int(tips.size()) - 1;
        setup.cameraHeight = 1000;
        // Runs only once the rows are committed; correctAllSamples returns true on failure, hence
        // the negation.
        ok = !correction::correctAllSamples(*helper->store(), correction::readZoomRows(db), setup);
        if (!ok)
            reason = QStringLiteral("the perspective correction failed");
    }
    // Drops this function's handle to the connection before the helper closes it.
    db = QSqlDatabase();
    helper->close();
    if (!ok)
        error = reason.trimmed().isEmpty() ? QStringLiteral("the database could not be written") : reason;
    return ok;
}

} // namespace

namespace demoproject {

QString write(const QString &dirPath, Written *written)
{
    QDir dir(dirPath);
    if (QFileInfo::exists(dirPath) && !QFileInfo(dirPath).isDir())
        return QStringLiteral("%1 is not a folder").arg(dirPath);
    QString foreign;
    if (dir.exists() && !folderIsFree(dir, foreign))
        return QStringLiteral("%1 holds other files (%2); choose an empty folder").arg(dirPath, foreign);
    if (!dir.exists() && !QDir().mkpath(dirPath))
        return QStringLiteral("cannot create the folder %1").arg(dirPath);
    const QString project = dir.filePath(kProjectName);
    const QString videoPath = dir.filePath(kVideoName);
    QString error;
    for (const QString &output : {project, videoPath}) {
        // An earlier demo's project is replaced.
        if (fileio::checkOutputPath(output, {}, &error, output == project))
            return error;
    }

    // A fixed seed makes every run write the same noisy tips, so the demo comes out the same each
    // time.
    std::mt19937 random(7);
    // Noise of at most a quarter pixel in each direction.
    std::uniform_real_distribution<double> noise(-0.25, 0.25);
    // One frame beyond the full cycles lets the last cycle close: 3 * 100 + 1 = 301 frames,
    // numbered 0 to 300.
    const int frames = int(std::size(kEllipses)) * kFramesPerCycle + 1;
    QList<QPointF> tips;
    for (int f = 0; f < frames; ++f) {
        const QPointF p = tipPosition(f);
        tips << QPointF(p.x() + noise(random), p.y() + noise(random));
    }

    {
        // The video is written and finished inside this block, before the project that refers to
        // it.
        VideoRecorder video(videoPath, kWidth, kHeight, 25, 800000);
        // Painting stops as soon as the recorder reports a failure; finish() then returns it.
        for (int f = 0; f < frames && !video.failed(); ++f) {
            paintFrame(video, tips[f], f);
            video.addFrame();
        }
        // Failures of the file name it; those of the encoder do not.
        if (video.finish())
            return video.errorString().contains(videoPath)
                       ? video.errorString()
                       : QStringLiteral("cannot write %1: %2").arg(videoPath, video.errorString());
    }

    // The project is built aside and only then put in place of an older one.
    fileio::TempPath partial(project);
    // create returns true on failure, with the reason in error.
    if (partial.create(&error))
        return error;
    // The project refers to the video by its absolute path.
    if (!writeProject(partial.path(), QFileInfo(videoPath).absoluteFilePath(), tips, error))
        return QStringLiteral("cannot write %1: %2").arg(project, error);
    // Only a complete project replaces the target; a failed commit returns its own error as it is.
    if (partial.commit(&error))
        return error;
    if (written) {
        written->projectPath = project;
        written->frames = frames;
        written->plants = 1;
        written->cycles = int(std::size(kEllipses));
    }
    return {};
}

} // namespace demoproject
