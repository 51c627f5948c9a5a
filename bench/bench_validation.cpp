// Checking a project when it is opened: validateProject over 100,000 samples,
// with the faulty row (if any) at the end, where every row must be read.

#include "store/projectdbhelper.h"
#include "store/projectvalidation.h"
#include "timing.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    ProjectDBHelper *db = ProjectDBHelper::instance();
    if (!dir.isValid() || db->open(dir.filePath(QStringLiteral("bench.db")), true))
        return 1;
    db->createTables();
    const int n = 100000;
    QSqlDatabase conn = QSqlDatabase::database();
    conn.transaction();
    QSqlQuery q;
    q.prepare(QStringLiteral("insert into samples (id, x, y, frame, date, plantid, xc, yc) "
                             "values (NULL, ?, ?, ?, ?, 1, ?, NULL)"));
    for (int i = 0; i < n; ++i) {
        q.addBindValue(double(i % 640));
        q.addBindValue(double(i % 480));
        q.addBindValue(i);
        q.addBindValue(1711836000LL + 60LL * i);
        q.addBindValue(i % 2 ? QVariant(0.5 * i) : QVariant(QMetaType::fromType<double>()));
        q.exec();
    }
    conn.commit();

    // The machine's other work shows in the median; the minimum is the cost.
    std::printf("%-22s %8s %10s\n", "project", "min ms", "median ms");
    for (const char *state : {"valid", "last sample faulty"}) {
        if (QLatin1String(state) != QLatin1String("valid"))
            q.exec(QStringLiteral("update samples set frame='x' where id=%1").arg(n));
        std::vector<double> times;
        QString error;
        for (int run = 0; run < 50; ++run)
            times.push_back(bench::timeIt([&] { validateProject(conn, &error); }) * 1e3);
        const double least = *std::min_element(times.begin(), times.end());
        std::printf("%-22s %8.2f %10.2f  %s\n", state, least, bench::percentile(times, 0.5),
                    qPrintable(error));
    }
    return 0;
}
