/*
 * Lets the user pick which cycle columns to write and passes the plant, the selected frame pairs
 * and those choices to the shared cycles writer. The base dialog handles the file choice, the
 * writing and the progress. The writer fills the list of cycles that had no samples, and once the
 * file is in place the dialog warns about them.
 */
#include "export/cyclesexportdialog.h"
#include "ui/prompt.h"
#include "ui_cyclesexportdialog.h"

CyclesExportDialog::CyclesExportDialog(int plantId, const QList<QPair<int, int>> &cycles, QWidget *parent)
    : ExportDialog(parent), ui(std::make_unique<Ui::CyclesExportDialog>()), plantId(plantId), cycles(cycles)
{
    ui->setupUi(this);
    ui->infoLabel->setText(tr("Cycles selected to be exported: %1").arg(cycles.size()));
    // Hands the shared widgets to the base dialog once the form exists; it wires their signals and
    // hides the progress bar.
    useControls({ui->groupingWidget, ui->filePath, ui->btFileSelect, ui->btExport, ui->btCancel, ui->cbFTCSV,
                 ui->cbFTExcel, ui->csvParams, ui->rbSepComma, ui->rbSepSemicolon, ui->cbAddHeaders,
                 ui->progressBar, ui->buttonBox});
}

CyclesExportDialog::~CyclesExportDialog() = default;

bool CyclesExportDialog::write(QIODevice &out, const ExportLayout &layout, const QLocale &locale,
                               const ProgressFn &progress, QString *error)
{
    // The aggregate is filled by position, so the checkbox order must follow the column order,
    // from number to direction. The boxes are read at each export, so a retry uses them as they
    // are then.
    const CycleColumns columns{ui->cbNumber->isChecked(),   ui->cbStart->isChecked(),
                               ui->cbEnd->isChecked(),      ui->cbMiddle->isChecked(),
                               ui->cbPeriod->isChecked(),   ui->cbLength->isChecked(),
                               ui->cbVelocity->isChecked(), ui->cbRatio->isChecked(),
                               ui->cbRotation->isChecked(), ui->cbHelicity->isChecked()};
    // The writer clears withoutSamples first, so it holds only this file's cycles, numbered from 1
    // in selection order.
    return exportwriter::writeCycles(out, layout, columns, plantId, cycles, locale, progress, error,
                                     &withoutSamples);
}

void CyclesExportDialog::written()
{
    if (withoutSamples.isEmpty())
        return;
    QStringList numbers;
    for (int n : std::as_const(withoutSamples))
        numbers.append(QString::number(n));
    // The %n form picks singular or plural from the count; the numbers follow in file order, e.g.
    // "3, 7".
    Prompt::warning(this, tr("Cycles without samples"),
                    tr("%n cycle(s) of the file had no samples (they were deleted) and were written with "
                       "empty cells: %1.",
                       nullptr, int(withoutSamples.size()))
                        .arg(numbers.join(QStringLiteral(", "))));
}
