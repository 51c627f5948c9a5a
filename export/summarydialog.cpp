/*
 * Shows and exports one summary row per plant. The constructor reads the plant list and each
 * plant's summary input on the GUI thread, then computes the rows on a worker with
 * QtConcurrent::run. When the watcher reports that the task has finished, rowsFound stores the
 * rows, sets ready, fills the table, enables the controls and emits summaryReady. write refuses
 * until ready is set, then writes the stored rows with the file's locale.
 */
#include "export/summarydialog.h"
#include "ui_summarydialog.h"

#include "export/exportdata.h"
#include "ui/prompt.h"

#include <QHeaderView>
#include <QLocale>
#include <QPushButton>
#include <QTableWidgetItem>
#include <QtConcurrent/QtConcurrentRun>

SummaryDialog::SummaryDialog(QWidget *parent)
    : ExportDialog(parent), ui(std::make_unique<Ui::SummaryDialog>())
{
    ui->setupUi(this);
    useControls({ui->groupingWidget, ui->filePath, ui->btFileSelect, ui->btExport, ui->btCancel, ui->cbFTCSV,
                 ui->cbFTExcel, ui->csvParams, ui->rbSepComma, ui->rbSepSemicolon, ui->cbAddHeaders,
                 ui->progressBar, ui->buttonBox});
    // fillTable puts cell c into column c, so this order must match the cells of
    // exportwriter::summaryCells.
    const QStringList headers{tr("Plant"),
                              tr("Name"),
                              tr("Cycles"),
                              tr("Mean period (min)"),
                              tr("SD of period (min)"),
                              tr("Mean length"),
                              tr("Mean rate (per min)"),
                              tr("Mean shape"),
                              tr("Mean angle (°)"),
                              tr("CCW"),
                              tr("CW"),
                              tr("Unit"),
                              tr("Period of X (min)"),
                              tr("Period of Y (min)")};
    ui->summaryTable->setColumnCount(int(headers.size()));
    ui->summaryTable->setHorizontalHeaderLabels(headers);
    ui->summaryTable->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // The watcher is connected before setFuture so that even a task that ends at once still
    // reaches rowsFound.
    connect(&watcher, &QFutureWatcher<QVector<SummaryRow>>::finished, this, &SummaryDialog::rowsFound);

    // The cycles and the tracks are read here, where the project's
    // connection lives; the periodograms take the time.
    QVector<QPair<int, QString>> plants;
    QVector<SummaryInput> inputs;
    QString error;
    // The exportdata readers return true on failure. The loop stops at the first failing plant,
    // and its partly read input is appended but never used.
    bool failed = exportdata::readPlantList(plants, &error);
    for (qsizetype i = 0; !failed && i < plants.size(); ++i) {
        SummaryInput input;
        failed = exportdata::readSummaryInput(plants[i].first, plants[i].second, input, &error);
        inputs.append(input);
    }
    // On failure no task is started, so rowsFound never runs and write keeps reporting that the
    // periods are still being found.
    if (failed) {
        ui->infoLabel->setText(tr("The summary cannot be made: %1").arg(error));
        Prompt::critical(this, tr("Database error"), error);
        return;
    }
    ui->infoLabel->setText(tr("Finding the periods of %n plants...", nullptr, int(plants.size())));
    // The worker only uses its copy of inputs and touches no widget. It returns the rows in the
    // order of the plant list.
    watcher.setFuture(QtConcurrent::run([inputs] {
        const periods::Options options; // helvora-cli summary's defaults
        QVector<SummaryRow> rows;
        for (const SummaryInput &input : inputs)
            rows.append(exportdata::summaryRow(input, options));
        return rows;
    }));
}

// The task holds its own copy of what was read: closing the dialog while it
// runs leaves it to end on its own.
SummaryDialog::~SummaryDialog() = default;

void SummaryDialog::rowsFound()
{
    // The task has finished, so result() returns without waiting.
    summary = watcher.future().result();
    // ready is set before summaryReady is emitted, so a handler that exports at once gets the rows
    // instead of the refusal.
    ready = true;
    fillTable();
    ui->infoLabel->setText(
        tr("%n plants: their stored cycles summed up (as the cycles export computes them) and the periods "
           "their periodograms claim (false-alarm probability 0.05 or less). Empty cells: nothing to "
           "report.",
           nullptr, int(summary.size())));
    ui->groupingWidget->setEnabled(true);
    Q_EMIT summaryReady();
}

void SummaryDialog::fillTable()
{
    // The window's language's numbers (files take the system's).
    const QLocale locale;
    // The row count is set first, so setItem always addresses an existing row.
    ui->summaryTable->setRowCount(int(summary.size()));
    for (int r = 0; r < int(summary.size()); ++r) {
        const QStringList cells = exportwriter::summaryCells(summary[r], locale);
        for (int c = 0; c < int(cells.size()); ++c)
            ui->summaryTable->setItem(r, c, new QTableWidgetItem(cells[c]));
    }
}

// progress is ignored: the rows already exist, and writing them has no long steps to report.
bool SummaryDialog::write(QIODevice &out, const ExportLayout &layout, const QLocale &locale,
                          const ProgressFn &, QString *error)
{
    // Returning true means failure, following the writers' convention.
    if (!ready) {
        if (error)
            *error = tr("The periods are still being found.");
        return true;
    }
    exportwriter::writeSummary(out, layout, summary, locale);
    return false;
}
