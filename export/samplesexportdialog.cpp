/*
 * Samples export on top of ExportDialog. The constructor hands the form's widgets to the base
 * through useControls, and write, the base's override hook, turns the column check boxes into
 * SampleColumns and passes everything to exportwriter::writeSamples.
 */
#include "export/samplesexportdialog.h"
#include "ui_samplesexportdialog.h"

SamplesExportDialog::SamplesExportDialog(int plantId, int firstFrame, int lastFrame, QWidget *parent)
    : ExportDialog(parent), ui(std::make_unique<Ui::SamplesExportDialog>()), plantId(plantId),
      firstFrame(firstFrame), lastFrame(lastFrame)
{
    ui->setupUi(this);
    // The list gives the base the file, type, separator, header and progress controls it works
    // with.
    useControls({ui->groupingWidget, ui->filePath, ui->btnSelectFile, ui->btnExport, ui->btnCancel, ui->rbCSV,
                 ui->rbExcel, ui->gCsvParams, ui->rbComma, ui->rbSemicolon, ui->cbHeaders, ui->progressBar,
                 ui->buttonBox});
}

SamplesExportDialog::~SamplesExportDialog() = default;

bool SamplesExportDialog::write(QIODevice &out, const ExportLayout &layout, const QLocale &locale,
                                const ProgressFn &progress, QString *error)
{
    // The order must follow SampleColumn, because writeSamples reads the array by those indices.
    const SampleColumns columns{ui->cbNumber->isChecked(), ui->cbRawX->isChecked(),
                                ui->cbRawY->isChecked(),   ui->cbFixedX->isChecked(),
                                ui->cbFixedY->isChecked(), ui->cbFrameNo->isChecked(),
                                ui->cbDate->isChecked()};
    return exportwriter::writeSamples(out, layout, columns, plantId, firstFrame, lastFrame, locale, progress,
                                      error);
}
