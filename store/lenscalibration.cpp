/*
 * Loads the first calibration row of a project into a LensCalibration, leaving none when the table
 * is absent or empty; read returns true only when a query fails.
 */
#include "store/lenscalibration.h"

#include "store/projectschema.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

namespace lenscalibration {

bool read(const QSqlDatabase &db, std::optional<LensCalibration> *calibration, QString *error)
{
    calibration->reset();
    const auto failed = [error](const QSqlQuery &query) {
        if (error)
            *error = query.lastError().text();
        return true;
    };
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(
            QStringLiteral("select count(*) from sqlite_master where type='table' and name='calibration'")) ||
        !query.next())
        return failed(query);
    if (query.value(0).toInt() == 0)
        return false;
    QStringList names;
    for (const ColumnDecl &c : CalibrationCol::kColumns)
        names.append(QLatin1String(c.name));
    // The column list comes from CalibrationCol::kColumns, so each CalibrationCol index used below
    // is that column's position in the result.
    if (!query.exec(QStringLiteral("select %1 from calibration order by id limit 1").arg(names.join(u','))))
        return failed(query);
    // No row is not an error unless the driver reports one; the optional then stays empty.
    if (!query.next())
        return query.lastError().isValid() ? failed(query) : false;
    const auto real = [&](int column) { return query.value(column).toDouble(); };
    LensCalibration c;
    c.fx = real(CalibrationCol::Fx);
    c.fy = real(CalibrationCol::Fy);
    c.cx = real(CalibrationCol::Cx);
    c.cy = real(CalibrationCol::Cy);
    c.k1 = real(CalibrationCol::K1);
    c.k2 = real(CalibrationCol::K2);
    c.p1 = real(CalibrationCol::P1);
    c.p2 = real(CalibrationCol::P2);
    c.k3 = real(CalibrationCol::K3);
    c.width = query.value(CalibrationCol::Width).toInt();
    c.height = query.value(CalibrationCol::Height).toInt();
    c.rms = real(CalibrationCol::Rms);
    c.views = query.value(CalibrationCol::Views).toInt();
    c.board = query.value(CalibrationCol::Board).toString();
    c.made = query.value(CalibrationCol::Made).toLongLong();
    *calibration = c;
    return false;
}

} // namespace lenscalibration
