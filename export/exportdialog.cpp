#include "exportdialog.h"

#include "projectdbhelper.h"
#include "prompt.h"

#include <QAbstractButton>
#include <QFile>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>

ExportDialog::ExportDialog(QWidget *parent) : QDialog(parent) {}

ExportDialog::~ExportDialog() = default;

void ExportDialog::useControls(const Controls &controls)
{
    form = controls;
    connect(form.cancel, &QAbstractButton::clicked, this, &ExportDialog::reject);
    connect(form.selectFile, &QAbstractButton::clicked, this, &ExportDialog::selectOutputFile);
    connect(form.csv, &QAbstractButton::toggled, form.csvParams, &QWidget::setVisible);
    connect(form.csv, &QAbstractButton::toggled, this, &ExportDialog::correctFilename);
    connect(form.exportButton, &QAbstractButton::clicked, this, &ExportDialog::doExport);
    connect(this, &ExportDialog::progress, form.progressBar, &QProgressBar::setValue);
    form.progressBar->hide();
}

void ExportDialog::selectOutputFile()
{
    ProjectDBHelper *db = ProjectDBHelper::instance();
    const QString path =
        Prompt::saveFileName(this, tr("Select output file"), db->getSetting(QStringLiteral("lastPath")),
                             QStringLiteral("CSV (*.csv);;Excel (*.xls)"));
    if (path.isEmpty())
        return;
    form.exportButton->setEnabled(true);
    form.filePath->setText(path);
    if (path.endsWith(QLatin1String(".csv")))
        form.csv->setChecked(true);
    else if (path.endsWith(QLatin1String(".xls")))
        form.excel->setChecked(true);
    else
        correctFilename();
    db->setSetting(QStringLiteral("lastPath"), form.filePath->text());
}

void ExportDialog::correctFilename()
{
    const QString name = exportwriter::correctedFileName(
        form.filePath->text(), form.csv->isChecked() ? ExportFileType::Csv : ExportFileType::Excel);
    // Until a file was chosen the field keeps its "(no file)" placeholder.
    if (form.exportButton->isEnabled())
        form.filePath->setText(name);
}

void ExportDialog::doExport()
{
    const QLocale locale = QLocale::system();
    QFile file(form.filePath->text());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        Prompt::critical(this, tr("Export error"), tr("Could not open file for writing"));
        return;
    }
    form.groupingWidget->setEnabled(false);
    form.progressBar->setValue(0);
    form.progressBar->show();
    update();

    ExportLayout layout;
    layout.type = form.excel->isChecked() ? ExportFileType::Excel : ExportFileType::Csv;
    layout.separator = form.comma->isChecked()       ? QStringLiteral(",")
                       : form.semicolon->isChecked() ? QStringLiteral(";")
                                                     : QStringLiteral("\t");
    layout.headers = form.headers->isChecked();
    write(file, layout, locale, [this](int percent) { Q_EMIT progress(percent); });
    file.close();
    accept();
}
