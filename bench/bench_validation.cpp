// Checking a project when it is opened: validateProject over 100,000 samples,
// with the faulty row (if any) at the end, where every row must be read; then
// SQLite's integrity check on its own (pragma integrity_check, which
// ProjectDBHelper::open runs before the validation) and the whole open.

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
    if (!q.exec(QStringLiteral("update samples set frame=%1 where id=%2").arg(n - 1).arg(n)))
        return 1;

    // The check of damaged pages and indexes runs before the validation on
    // every open; it reads every page of the file.
    std::vector<double> integrity;
    for (int run = 0; run < 20; ++run) {
        QString damage;
        integrity.push_back(bench::timeIt([&] { checkIntegrity(conn, &damage); }) * 1e3);
        if (!damage.isEmpty()) {
            std::fprintf(stderr, "integrity check: %s\n", qPrintable(damage));
            return 1;
        }
    }
    const double leastIntegrity = *std::min_element(integrity.begin(), integrity.end());
    std::printf("integrity check 100k samples: %.2f ms (median %.2f ms)\n", leastIntegrity,
                bench::percentile(integrity, 0.5));

    // The whole open as the window and helvora-cli make it: integrity check,
    // validation and the connection's settings.
    const QString path = db->databasePath();
    q = QSqlQuery();
    conn = QSqlDatabase();
    std::vector<double> opens;
    for (int run = 0; run < 10; ++run) {
        db->close();
        bool refused = false;
        opens.push_back(bench::timeIt([&] { refused = db->open(path, false); }) * 1e3);
        if (refused) {
            std::fprintf(stderr, "open: %s\n", qPrintable(db->errorString()));
            return 1;
        }
    }
    const double leastOpen = *std::min_element(opens.begin(), opens.end());
    std::printf("open 100k samples (integrity check and validation): %.2f ms (median %.2f ms)\n", leastOpen,
                bench::percentile(opens, 0.5));
    return 0;
}
