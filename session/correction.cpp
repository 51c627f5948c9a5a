/*
 * Computes corrected sample positions (xc, yc) that undo zoom changes and the plant's growth
 * towards the camera, then writes them to the samples table. Zoom rows, read from a model or the
 * zooms table, are checked and turned into frame periods by Corrector::create. Each sample, first
 * undistorted through the lens calibration when there is one, is then mapped by the period that
 * holds its frame. The bool functions return true on failure, put the reason in error when it is
 * non-null, and zero their count out-parameters first.
 */
#include "session/correction.h"

#include "calibration/lensmodel.h"
#include "store/projectdbhelper.h"
#include "store/projectschema.h"
#include "store/projectstore.h"

#include <QAbstractItemModel>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlTableModel>
#include <QVariant>

#include <algorithm>
#include <cmath>
#include <vector>

namespace correction {

namespace {

// Below this a width or camera height counts as not entered.
constexpr double kMinLength = 0.01;

// A sample as the correction reads it: its position relative to the
// plant's origin and the origin, in video pixels with y upwards.
struct SampleRow
{
    qint64 id = 0;
    double x = 0;
    double y = 0;
    int frame = 0;
    // xo and yo are the plant's origin in absolute pixels, and x + xo is the sample's absolute
    // position.
    double xo = 0;
    double yo = 0;
};

// Lets callers write "return failed(...)" to set the reason and report failure in one step.
bool failed(QString *error, const QString &reason)
{
    if (error)
        *error = reason;
    return true;
}

// Every sample with a frame, or only those that hold a corrected position.
bool readSamples(const QSqlDatabase &db, bool correctedOnly, QList<SampleRow> *rows, QString *error)
{
    QSqlQuery select(db);
    select.setForwardOnly(true);
    QString sql = QStringLiteral("select samples.id, samples.x, samples.y, samples.frame, plants.xorigin, "
                                 "plants.yorigin from samples,plants where samples.plantid=plants.id");
    if (correctedOnly)
        sql += QStringLiteral(" and (samples.xc is not null or samples.yc is not null)");
    if (!select.exec(sql))
        return failed(
            error, QStringLiteral("reading the samples failed: %1").arg(select.lastError().databaseText()));
    while (select.next()) {
        // A sample with a null frame cannot be placed in a period, so it is skipped.
        if (select.isNull(3))
            continue;
        rows->append({select.value(0).toLongLong(), select.value(1).toDouble(), select.value(2).toDouble(),
                      select.value(3).toInt(), select.value(4).toDouble(), select.value(5).toDouble()});
    }
    // next() returning false does not distinguish the end of the rows from a failure, so the error
    // is checked here.
    if (select.lastError().isValid())
        return failed(
            error, QStringLiteral("reading the samples failed: %1").arg(select.lastError().databaseText()));
    return false;
}

// The positions and origins as an ideal lens would have shown them.
void undistortSamples(const LensCalibration &calibration, QList<SampleRow> &rows)
{
    // Each row adds two points, its absolute position at 2i and its origin at 2i + 1, and all
    // points are undistorted in one call.
    std::vector<cv::Point2d> points;
    points.reserve(std::size_t(rows.size()) * 2);
    for (const SampleRow &r : std::as_const(rows)) {
        points.emplace_back(r.x + r.xo, r.y + r.yo);
        points.emplace_back(r.xo, r.yo);
    }
    calibration::LensModel(calibration).undistortView(points);
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const cv::Point2d &at = points[std::size_t(2 * i)];
        const cv::Point2d &origin = points[std::size_t(2 * i + 1)];
        SampleRow &r = rows[i];
        // The origin moves under undistortion too, so x and y are recomputed relative to the
        // undistorted origin.
        r.x = at.x - origin.x;
        r.y = at.y - origin.y;
        r.xo = origin.x;
        r.yo = origin.y;
    }
}

// xc and yc of the rows that fall in a period, two values per id.
void correctRows(const Corrector &corrector, const QList<SampleRow> &rows, QList<qint64> *ids,
                 QList<QVariant> *values)
{
    for (const SampleRow &r : rows) {
        const int period = corrector.periodFor(r.frame);
        // A row outside every period is skipped, so ids gets one entry per corrected row and
        // values gets two.
        if (period < 0)
            continue;
        const Corrected c = corrector.correct(period, r.x, r.y, r.frame, r.xo, r.yo);
        ids->append(r.id);
        values->append(c.xc);
        values->append(c.yc);
    }
}

} // namespace

std::optional<Corrector> Corrector::create(const QList<ZoomRow> &zooms, const Setup &setup)
{
    if (zooms.isEmpty() || setup.videoWidth == 0)
        return std::nullopt;
    const double firstWidth = zooms.first().width;
    if (std::abs(firstWidth) < kMinLength || std::abs(setup.cameraHeight) < kMinLength)
        return std::nullopt;

    Corrector c;
    c.m_setup = setup;
    c.m_firstWidth = firstWidth;
    // Pixels to the first width's real units. For example, width 0.5 and 1920 pixels give about
    // 0.00026 per pixel.
    c.m_scale = firstWidth / setup.videoWidth;
    for (qsizetype i = 0; i < zooms.size(); ++i) {
        const ZoomRow &z = zooms.at(i);
        // A period ends at the next zoom's start frame, and the last one at lastFrame. With zooms
        // at 0 and 100 and lastFrame 500, the periods are 0-100 and 100-500, and frame 100 falls
        // in the second.
        const int end = i + 1 < zooms.size() ? zooms.at(i + 1).startFrame : setup.lastFrame;
        // A zoom change followed at once by another one never holds.
        if (z.startFrame == end)
            continue;
        // Skipped rows make indices into m_periods differ from indices into zooms.
        c.m_periods.append({z.startFrame, end, z.width, z.startHeight, z.endHeight});
    }
    return c;
}

int Corrector::periodFor(int frame) const
{
    // Periods are applied in order and a later one overwrites an earlier one,
    // so the last period that holds the frame decides.
    for (qsizetype i = m_periods.size() - 1; i >= 0; --i) {
        const Period &p = m_periods.at(i);
        if (frame >= p.startFrame && frame <= p.endFrame)
            return int(i);
    }
    // -1 for a frame before the first start or after lastFrame.
    return -1;
}

Corrected Corrector::correct(int period, double x, double y, int frame, double xo, double yo) const
{
    const Period &p = m_periods.at(period);
    const double C = m_setup.cameraHeight;
    // Distance from the camera to the shoot tip: the camera height minus the
    // plant height, interpolated linearly over the period.
    const double h =
        double(frame - p.startFrame) / double(p.endFrame - p.startFrame) * (p.startHeight - p.endHeight) + C -
        p.startHeight;
    // Zoom ratio to the first setting times distance ratio to the camera height.
    const double k = p.width / (m_firstWidth * C) * h;
    const double s = m_scale;
    const int w = m_setup.videoWidth;
    const int v = m_setup.videoHeight;
    const double X = x + xo;
    const double Y = y + yo;
    // The picture is scaled about its centre; the origin itself is not scaled.
    Corrected r;
    // w / 2 is integer division, so for an odd width the centre is rounded down, while 0.5 * s * w
    // is not.
    r.xc = s * k * (X - double(w / 2)) + 0.5 * s * w - s * xo;
    r.yc = s * k * (Y - double(v / 2)) + 0.5 * s * v - s * yo;
    return r;
}

std::optional<Corrected> Corrector::correct(double x, double y, int frame, double xo, double yo) const
{
    // A frame in no period gives nullopt instead of an index that is out of range.
    const int p = periodFor(frame);
    if (p < 0)
        return std::nullopt;
    return correct(p, x, y, frame, xo, yo);
}

QList<ZoomRow> zoomRowsFromModel(const QAbstractItemModel &model)
{
    QList<ZoomRow> rows;
    const int n = model.rowCount();
    rows.reserve(n);
    for (int r = 0; r < n; ++r) {
        ZoomRow row;
        QStringList faults;
        // SQLite keeps text it cannot take for a number as text, which
        // toDouble() would read as 0.
        const auto cell = [&](int column, const char *what) {
            // EditRole gives the stored value rather than its display text.
            const QVariant v = model.data(model.index(r, column), Qt::EditRole);
            bool ok = true;
            // A null cell counts as valid and reads as 0.
            if (!v.isNull()) {
                const double value = v.toDouble(&ok);
                ok = ok && std::isfinite(value);
            }
            if (!ok)
                faults.append(
                    QStringLiteral("the %1 '%2' is not a number").arg(QLatin1String(what), v.toString()));
            // A faulty cell becomes 0, so the row is still filled, and its fault text reports the
            // problem.
            return ok ? v : QVariant(0);
        };
        const QVariant start = cell(ZoomCol::StartFrame, "start frame");
        row.startFrame = start.toInt();
        row.width = cell(ZoomCol::Width, "real width").toDouble();
        row.startHeight = cell(ZoomCol::StartHeight, "plant start height").toDouble();
        row.endHeight = cell(ZoomCol::EndHeight, "plant end height").toDouble();
        // The raw start-frame cell is quoted, so the message shows what was typed even when it is
        // not a number.
        if (!faults.isEmpty())
            row.fault = QStringLiteral("Zoom change at frame %1: %2")
                            .arg(model.data(model.index(r, ZoomCol::StartFrame), Qt::EditRole).toString(),
                                 faults.join(QStringLiteral(", ")));
        rows.append(row);
    }
    return rows;
}

QList<ZoomRow> readZoomRows(const QSqlDatabase &db)
{
    // The same model query as the zoom table of the program, so rows with
    // equal start frames come in the same order in both.
    QSqlTableModel model(nullptr, db);
    model.setTable(QStringLiteral("zooms"));
    model.setSort(ZoomCol::StartFrame, Qt::AscendingOrder);
    // A failed select gives no rows, which storeCalibration reports as a project without zoom
    // changes.
    if (!model.select())
        return {};
    // The model may load rows in batches, so all of them are fetched before they are read.
    while (model.canFetchMore())
        model.fetchMore();
    return zoomRowsFromModel(model);
}

bool parseCameraHeight(const QString &text, double *height, QString *error)
{
    *height = 0;
    // Blank text means not entered: height 0 and no error.
    if (text.trimmed().isEmpty())
        return false;
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return failed(error, QStringLiteral("camera height '%1' is not a number").arg(text));
    *height = value;
    return false;
}

bool storedCameraHeight(double *height, QString *error)
{
    return parseCameraHeight(ProjectDBHelper::instance()->getSetting(QStringLiteral("camHeight")), height,
                             error);
}

bool checkZoomRows(const QList<ZoomRow> &zooms, const Setup &setup, QString *error)
{
    for (const ZoomRow &z : zooms) {
        // A read fault of the row is reported before its range checks, and the first faulty row
        // ends the check.
        if (!z.fault.isEmpty())
            return failed(error, z.fault);
        QString fault;
        if (!(z.width > 0))
            fault = QStringLiteral("the real width %1 is not above 0").arg(z.width);
        else if (!(z.startHeight < setup.cameraHeight))
            fault = QStringLiteral("the plant start height %1 reaches the camera height %2")
                        .arg(z.startHeight)
                        .arg(setup.cameraHeight);
        else if (!(z.endHeight < setup.cameraHeight))
            fault = QStringLiteral("the plant end height %1 reaches the camera height %2")
                        .arg(z.endHeight)
                        .arg(setup.cameraHeight);
        if (fault.isEmpty())
            continue;
        if (error)
            *error = QStringLiteral("Zoom change at frame %1: %2").arg(z.startFrame).arg(fault);
        return true;
    }
    return false;
}

bool checkCalibration(const LensCalibration &calibration, const Setup &setup, QString *error)
{
    // The calibration must match the video's pixel size exactly.
    if (calibration.width == setup.videoWidth && calibration.height == setup.videoHeight)
        return false;
    return failed(error,
                  QStringLiteral("the lens calibration is for pictures of %1x%2 pixels, but the video is "
                                 "%3x%4")
                      .arg(calibration.width)
                      .arg(calibration.height)
                      .arg(setup.videoWidth)
                      .arg(setup.videoHeight));
}

bool correctAllSamples(ProjectStore &store, const QList<ZoomRow> &zooms, const Setup &setup, int *written,
                       QString *error)
{
    if (written)
        *written = 0;
    if (!setup.cameraFault.isEmpty())
        return failed(error, setup.cameraFault);
    if (checkZoomRows(zooms, setup, error))
        return true;
    std::optional<LensCalibration> lens;
    QString reason;
    // read() returns true on failure. An empty lens means no calibration, and positions are used
    // as recorded.
    if (lenscalibration::read(store.database(), &lens, &reason))
        return failed(error, QStringLiteral("reading the lens calibration failed: %1").arg(reason));
    if (lens && checkCalibration(*lens, setup, error))
        return true;
    const std::optional<Corrector> corrector = Corrector::create(zooms, setup);
    // No corrector is not a failure: nothing is written and written stays 0. This happens with no
    // zooms, or with a first width or camera height below 0.01.
    if (!corrector)
        return false;

    QList<SampleRow> rows;
    if (readSamples(store.database(), false, &rows, error))
        return true;
    if (lens)
        undistortSamples(*lens, rows);
    QList<qint64> ids;
    QList<QVariant> values;
    correctRows(*corrector, rows, &ids, &values);
    // ids and values come in the order correctRows fills them: one id, then its xc and yc.
    if (store.updateSamples(QObject::tr("correct all samples"), {SampleCol::Xc, SampleCol::Yc}, ids, values))
        return failed(error, store.errorString());
    if (written)
        *written = int(ids.size());
    return false;
}

// Samples already corrected are recomputed through the new calibration, or through none when it is
// empty. The calibration and the new xc and yc are then written in one store call.
bool storeCalibration(ProjectStore &store, const std::optional<LensCalibration> &calibration,
                      const Setup &setup, int *recorrected, QString *error)
{
    if (recorrected)
        *recorrected = 0;
    if (calibration && checkCalibration(*calibration, setup, error))
        return true;
    QList<SampleRow> rows;
    if (readSamples(store.database(), true, &rows, error))
        return true;
    QList<qint64> ids;
    QList<QVariant> values;
    // Without corrected samples no zoom checks are done, and the calibration is stored with empty
    // lists.
    if (!rows.isEmpty()) {
        const QList<ZoomRow> zooms = readZoomRows(store.database());
        QString reason;
        std::optional<Corrector> corrector;
        // The reason is the camera fault, else the first zoom fault, else why create failed.
        if (!setup.cameraFault.isEmpty()) {
            reason = setup.cameraFault;
        } else if (!checkZoomRows(zooms, setup, &reason)) {
            corrector = Corrector::create(zooms, setup);
            if (!corrector)
                reason = zooms.isEmpty() ? QStringLiteral("the project has no zoom changes")
                                         : QStringLiteral("the first zoom change has no real width, or the "
                                                          "camera height is 0");
        }
        // Any reason fails the whole call before the store is written.
        if (!corrector)
            return failed(error, QStringLiteral("%1 corrected samples cannot be corrected again through the "
                                                "new lens: %2")
                                     .arg(rows.size())
                                     .arg(reason));
        if (calibration)
            undistortSamples(*calibration, rows);
        // Rows outside every period are skipped, so recorrected can be less than rows.size().
        correctRows(*corrector, rows, &ids, &values);
    }
    if (calibration ? store.setCalibration(*calibration, ids, values) : store.clearCalibration(ids, values))
        return failed(error, store.errorString());
    if (recorrected)
        *recorrected = int(ids.size());
    return false;
}

bool clearAllCorrections(ProjectStore &store, int *cleared, QString *error)
{
    if (cleared)
        *cleared = 0;
    QSqlQuery count(store.database());
    // Counted before clearing, because the count is what cleared reports afterwards.
    if (!count.exec(QStringLiteral("select count(*) from samples where xc is not null or yc is not null")) ||
        !count.next()) {
        if (error)
            *error = QStringLiteral("reading the samples failed: %1").arg(count.lastError().databaseText());
        return true;
    }
    const int n = count.value(0).toInt();
    count.finish();
    if (store.clearCorrections()) {
        if (error)
            *error = store.errorString();
        return true;
    }
    if (cleared)
        *cleared = n;
    return false;
}

} // namespace correction
