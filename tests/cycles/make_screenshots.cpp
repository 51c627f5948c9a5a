// Renders the README's pictures of the main window: the Samples tab with the
// trail of the last samples and the Cycles tab fitted to the data. Run under
// a display on a project; scripts/screenshots.sh runs it on a fresh demo.
#include "app/helvora.h"
#include "settle.h"
#include "ui/videoplayer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QItemSelectionModel>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#include <cstdio>

namespace {

bool save(QWidget *window, const QString &path)
{
    QTest::qWait(300);
    const QImage picture = window->grab().toImage();
    if (picture.isNull() || !picture.save(path)) {
        std::fprintf(stderr, "make_screenshots: cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_screenshots PROJECT.db OUTDIR\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[2]));
    Helvora w;
    w.resize(1280, 820);
    w.show();
    if (!QTest::qWaitForWindowExposed(&w, 60000))
        return 1;
    w.openProject(QString::fromLocal8Bit(argv[1]));
    auto *movie = w.findChild<VideoPlayer *>(QStringLiteral("movieWidget"));
    auto *tabs = w.findChild<QTabWidget *>(QStringLiteral("tabsWidget"));
    if (!movie || !tabs || !movie->isLoaded())
        return 1;

    // The Samples tab: the panel open, point edit, a frame some way into
    // the samples so that the trail shows.
    if (auto *panel = w.findChild<QAbstractButton *>(QStringLiteral("cbSamplesPanel"));
        panel && !panel->isChecked())
        panel->click();
    if (auto *pointEdit = w.findChild<QRadioButton *>(QStringLiteral("rbPointEdit")))
        pointEdit->click();
    QTest::qWait(300);
    settle(movie);
    movie->clearDecoration();
    movie->seek(std::min(60, movie->lastFrameIndex()));
    settle(movie);
    if (!save(&w, out.filePath(QStringLiteral("samples-tab.png"))))
        return 1;

    // The Cycles tab: the plant, its second cycle selected and its ellipse fitted.
    tabs->setCurrentIndex(1);
    QWidget *cycles = tabs->currentWidget();
    QTest::qWait(200);
    if (auto *plants = cycles->findChild<QTableView *>(QStringLiteral("plantsTable"));
        plants && plants->model())
        plants->setCurrentIndex(plants->model()->index(0, 1));
    for (const char *name : {"cbShowX", "cbShowY", "cbFitEllipse"})
        if (auto *box = cycles->findChild<QCheckBox *>(QLatin1String(name)); box && !box->isChecked())
            box->click();
    if (auto *table = cycles->findChild<QTableView *>(QStringLiteral("cyclesTable"));
        table && table->model() && table->model()->rowCount() > 1)
        table->setCurrentIndex(table->model()->index(1, 2));
    if (!save(&w, out.filePath(QStringLiteral("cycles-tab.png"))))
        return 1;
    return 0;
}
