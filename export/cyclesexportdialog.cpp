#include "cyclesexportdialog.h"
#include "ui_cyclesexportdialog.h"

#include "exportwriter.h"
#include "projectdbhelper.h"
#include "prompt.h"

#include <QFile>
#include <QLocale>

CyclesExportDialog::CyclesExportDialog(int plantId, const QList<QPair<int, int>> &cycles, QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::CyclesExportDialog>()), plantId(plantId), cycles(cycles)
{
    ui->setupUi(this);
    ui->infoLabel->setText(tr("Cycles selected to be exported: %1").arg(cycles.size()));

    connect(ui->btCancel, &QPushButton::clicked, this, &CyclesExportDialog::reject);
    connect(ui->btFileSelect, &QPushButton::clicked, this, &CyclesExportDialog::selectOutputFile);
    connect(ui->cbFTCSV, &QRadioButton::toggled, ui->csvParams, &QWidget::setVisible);
    connect(ui->cbFTCSV, &QRadioButton::toggled, this, &CyclesExportDialog::correctFilename);
    connect(ui->btExport, &QPushButton::clicked, this, &CyclesExportDialog::doExport);
    connect(this, &CyclesExportDialog::progress, ui->progressBar, &QProgressBar::setValue);
    ui->progressBar->hide();
}

CyclesExportDialog::~CyclesExportDialog() = default;

void CyclesExportDialog::selectOutputFile()
{
    ProjectDBHelper *db = ProjectDBHelper::instance();
    const QString path =
        Prompt::saveFileName(this, tr("Select output file"), db->getSetting(QStringLiteral("lastPath")),
                             QStringLiteral("CSV (*.csv);;Excel (*.xls)"));
    if (path.isEmpty())
        return;
    ui->btExport->setEnabled(true);
    ui->filePath->setText(path);
    if (path.endsWith(QLatin1String(".csv")))
        ui->cbFTCSV->setChecked(true);
    else if (path.endsWith(QLatin1String(".xls")))
        ui->cbFTExcel->setChecked(true);
    else
        correctFilename();
    db->setSetting(QStringLiteral("lastPath"), ui->filePath->text());
}

void CyclesExportDialog::correctFilename()
{
    const QString name = exportwriter::correctedFileName(
        ui->filePath->text(), ui->cbFTCSV->isChecked() ? ExportFileType::Csv : ExportFileType::Excel);
    // Until a file was chosen the field keeps its "(no file)" placeholder.
    if (ui->btExport->isEnabled())
        ui->filePath->setText(name);
}

void CyclesExportDialog::doExport()
{
    const QLocale locale = QLocale::system();
    QFile file(ui->filePath->text());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        Prompt::critical(this, tr("Export error"), tr("Could not open file for writing"));
        return;
    }
    ui->groupingWidget->setEnabled(false);
    ui->progressBar->setValue(0);
    ui->progressBar->show();
    update();

    ExportLayout layout;
    layout.type = ui->cbFTExcel->isChecked() ? ExportFileType::Excel : ExportFileType::Csv;
    layout.separator = ui->rbSepComma->isChecked()       ? QStringLiteral(",")
                       : ui->rbSepSemicolon->isChecked() ? QStringLiteral(";")
                                                         : QStringLiteral("\t");
    layout.headers = ui->cbAddHeaders->isChecked();
    const CycleColumns columns{ui->cbNumber->isChecked(),   ui->cbStart->isChecked(),
                               ui->cbEnd->isChecked(),      ui->cbMiddle->isChecked(),
                               ui->cbPeriod->isChecked(),   ui->cbLength->isChecked(),
                               ui->cbVelocity->isChecked(), ui->cbRatio->isChecked(),
                               ui->cbRotation->isChecked(), ui->cbHelicity->isChecked()};
    exportwriter::writeCycles(file, layout, columns, plantId, cycles, locale,
                              [this](int percent) { Q_EMIT progress(percent); });
    file.close();
    accept();
}
