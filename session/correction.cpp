#include "session/correction.h"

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
    c.m_scale = firstWidth / setup.videoWidth;
    for (qsizetype i = 0; i < zooms.size(); ++i) {
        const ZoomRow &z = zooms.at(i);
        const int end = i + 1 < zooms.size() ? zooms.at(i + 1).startFrame : setup.lastFrame;
        // A zoom change followed at once by another one never holds.
        if (z.startFrame == end)
            continue;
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
    r.xc = s * k * (X - double(w / 2)) + 0.5 * s * w - s * xo;
    r.yc = s * k * (Y - double(v / 2)) + 0.5 * s * v - s * yo;
    return r;
}

std::optional<Corrected> Corrector::correct(double x, double y, int frame, double xo, double yo) const
{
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
        auto cell = [&](int column) { return model.data(model.index(r, column), Qt::EditRole); };
        rows.append({cell(ZoomCol::StartFrame).toInt(), cell(ZoomCol::Width).toDouble(),
                     cell(ZoomCol::StartHeight).toDouble(), cell(ZoomCol::EndHeight).toDouble()});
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
    if (!model.select())
        return {};
    while (model.canFetchMore())
        model.fetchMore();
    return zoomRowsFromModel(model);
}

int storedCameraHeight()
{
    return ProjectDBHelper::instance()->getSetting(QStringLiteral("camHeight")).toInt();
}

bool checkZoomRows(const QList<ZoomRow> &zooms, const Setup &setup, QString *error)
{
    for (const ZoomRow &z : zooms) {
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

bool correctAllSamples(ProjectStore &store, const QList<ZoomRow> &zooms, const Setup &setup, int *written,
                       QString *error)
{
    if (written)
        *written = 0;
    if (checkZoomRows(zooms, setup, error))
        return true;
    const auto failed = [error](const QString &reason) {
        if (error)
            *error = reason;
        return true;
    };
    const std::optional<Corrector> corrector = Corrector::create(zooms, setup);
    if (!corrector)
        return false;

    QList<qint64> ids;
    QList<QVariant> values;
    {
        QSqlQuery select(store.database());
        select.setForwardOnly(true);
        if (!select.exec(
                QStringLiteral("select samples.id, samples.x, samples.y, samples.frame, plants.xorigin, "
                               "plants.yorigin from samples,plants where samples.plantid=plants.id")))
            return failed(
                QStringLiteral("reading the samples failed: %1").arg(select.lastError().databaseText()));
        while (select.next()) {
            if (select.isNull(3))
                continue;
            const int frame = select.value(3).toInt();
            const int period = corrector->periodFor(frame);
            if (period < 0)
                continue;
            const Corrected c =
                corrector->correct(period, select.value(1).toDouble(), select.value(2).toDouble(), frame,
                                   select.value(4).toDouble(), select.value(5).toDouble());
            ids.append(select.value(0).toLongLong());
            values.append(c.xc);
            values.append(c.yc);
        }
        if (select.lastError().isValid())
            return failed(
                QStringLiteral("reading the samples failed: %1").arg(select.lastError().databaseText()));
    }
    if (store.updateSamples(QObject::tr("correct all samples"), {SampleCol::Xc, SampleCol::Yc}, ids, values))
        return failed(store.errorString());
    if (written)
        *written = int(ids.size());
    return false;
}

bool clearAllCorrections(ProjectStore &store, int *cleared, QString *error)
{
    if (cleared)
        *cleared = 0;
    QSqlQuery count(store.database());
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
