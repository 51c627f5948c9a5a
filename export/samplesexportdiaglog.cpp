/*
 * Lets the user pick an output file, a file type, CSV options and the sample columns, then writes
 * one plant's samples from firstFrame to lastFrame through exportwriter::writeSamples.
 * selectOutputFile stores the chosen path, enables Export and sets the type radio from the path's
 * extension. Toggling the CSV radio shows or hides the CSV options and rewrites the extension.
 * doExport opens the file, locks the controls, shows the progress bar, builds the layout and
 * columns from the widgets, writes, closes and accepts. The last folder used is kept in the
 * project setting "lastPath".
 */
#include "samplesexportdiaglog.h"
#include "ui_samplesexportdiaglog.h"

#include "exportwriter.h"
#include "projectdbhelper.h"
#include "prompt.h"

#include <QFile>
#include <QLocale>

SamplesExportDiaglog::SamplesExportDiaglog(int plantId, int firstFrame, int lastFrame, QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::samplesexportdiaglog>()), plantId(plantId),
      firstFrame(firstFrame), lastFrame(lastFrame)
{
    ui->setupUi(this);

    connect(ui->btnCancel, &QPushButton::clicked, this, &SamplesExportDiaglog::reject);
    connect(ui->btnSelectFile, &QPushButton::clicked, this, &SamplesExportDiaglog::selectOutputFile);
    // toggled fires on both check and uncheck, so switching to Excel also fires here with false:
    // that hides the CSV options and corrects the file name.
    connect(ui->rbCSV, &QRadioButton::toggled, ui->gCsvParams, &QWidget::setVisible);
    connect(ui->rbCSV, &QRadioButton::toggled, this, &SamplesExportDiaglog::correctFilename);
    connect(ui->btnExport, &QPushButton::clicked, this, &SamplesExportDiaglog::doExport);
    // The bar stays hidden until doExport shows it.
    connect(this, &SamplesExportDiaglog::progress, ui->progressBar, &QProgressBar::setValue);
    ui->progressBar->hide();
}

SamplesExportDiaglog::~SamplesExportDiaglog() = default;

void SamplesExportDiaglog::selectOutputFile()
{
    ProjectDBHelper *db = ProjectDBHelper::instance();
    const QString path =
        Prompt::saveFileName(this, tr("Select output file"), db->getSetting(QStringLiteral("lastPath")),
                             QStringLiteral("CSV (*.csv);;Excel (*.xls)"));
    if (path.isEmpty())
        return;
    ui->btnExport->setEnabled(true);
    ui->filePath->setText(path);
    // endsWith is case-sensitive, so "data.CSV" falls through to correctFilename, which gives the
    // path the extension of whichever radio is checked; "out.txt" with CSV checked becomes
    // "out.csv".
    if (path.endsWith(QLatin1String(".csv")))
        ui->rbCSV->setChecked(true);
    else if (path.endsWith(QLatin1String(".xls")))
        ui->rbExcel->setChecked(true);
    else
        correctFilename();
    // This stores the field's text after any correction, not the raw dialog result.
    db->setSetting(QStringLiteral("lastPath"), ui->filePath->text());
}

void SamplesExportDiaglog::correctFilename()
{
    // The extension follows the checked radio, not the one the user typed.
    const QString name = exportwriter::correctedFileName(
        ui->filePath->text(), ui->rbCSV->isChecked() ? ExportFileType::Csv : ExportFileType::Excel);
    // Until a file was chosen the field keeps its "(no file)" placeholder.
    if (ui->btnExport->isEnabled())
        ui->filePath->setText(name);
}

void SamplesExportDiaglog::doExport()
{
    const QLocale locale = QLocale::system();
    QFile file(ui->filePath->text());
    // Truncate keeps the tail of a longer, older file from staying behind a shorter export.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        Prompt::critical(this, tr("Export error"), tr("Could not open file for writing"));
        return;
    }
    // Disabled so the options cannot change while the write reads them.
    ui->groupingWidget->setEnabled(false);
    ui->progressBar->setValue(0);
    ui->progressBar->show();
    update();

    ExportLayout layout;
    layout.type = ui->rbExcel->isChecked() ? ExportFileType::Excel : ExportFileType::Csv;
    // When neither comma nor semicolon is checked, the separator is a tab.
    layout.separator = ui->rbComma->isChecked()       ? QStringLiteral(",")
                       : ui->rbSemicolon->isChecked() ? QStringLiteral(";")
                                                      : QStringLiteral("\t");
    layout.headers = ui->cbHeaders->isChecked();
    // The order must follow SampleColumn: number, raw X, raw Y, fixed X, fixed Y, frame number,
    // date.
    const SampleColumns columns{ui->cbNumber->isChecked(), ui->cbRawX->isChecked(),
                                ui->cbRawY->isChecked(),   ui->cbFixedX->isChecked(),
                                ui->cbFixedY->isChecked(), ui->cbFrameNo->isChecked(),
                                ui->cbDate->isChecked()};
    // Each percent the writer reports is re-emitted as progress, which moves the bar.
    exportwriter::writeSamples(file, layout, columns, plantId, firstFrame, lastFrame, locale,
                               [this](int percent) { Q_EMIT progress(percent); });
    file.close();
    accept();
}
