/*
 * Runs the export dialogs' shared steps: choosing the output file and its type, then writing
 * through a temporary file that replaces the target only on success. A subclass hands over its
 * widgets with useControls() and writes its records in write(). doExport() checks the target
 * against the project and its video, opens the temporary, calls write() under a modal busy
 * progress, and then commits or cancels. The export button's enabled state doubles as the sign
 * that a file was chosen.
 */
#include "export/exportdialog.h"

#include "fileio/filecheck.h"
#include "fileio/outputname.h"
#include "fileio/safefile.h"
#include "store/projectdbhelper.h"
#include "ui/busywork.h"
#include "ui/prompt.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QDir>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>

ExportDialog::ExportDialog(QWidget *parent) : QDialog(parent) {}

ExportDialog::~ExportDialog() = default;

void ExportDialog::useControls(const Controls &controls)
{
    // The button box is optional; without one, the export and cancel buttons stay where the form
    // placed them.
    form = controls;
    if (form.buttons) {
        form.buttons->addButton(form.exportButton, QDialogButtonBox::AcceptRole);
        form.buttons->addButton(form.cancel, QDialogButtonBox::RejectRole);
    }
    connect(form.cancel, &QAbstractButton::clicked, this, &ExportDialog::reject);
    connect(form.selectFile, &QAbstractButton::clicked, this, &ExportDialog::selectOutputFile);
    // Checking CSV shows its parameters and rewrites the extension; checking Excel unchecks CSV,
    // whose toggled(false) hides them and rewrites the name again.
    connect(form.csv, &QAbstractButton::toggled, form.csvParams, &QWidget::setVisible);
    connect(form.csv, &QAbstractButton::toggled, this, &ExportDialog::correctFilename);
    connect(form.exportButton, &QAbstractButton::clicked, this, &ExportDialog::doExport);
    connect(this, &ExportDialog::progress, form.progressBar, &QProgressBar::setValue);
    // Shown only while a file is written.
    form.progressBar->hide();
}

void ExportDialog::selectOutputFile()
{
    ProjectDBHelper *db = ProjectDBHelper::instance();
    // The file chosen before, or the project's name with the type's
    // extension: never the project file itself.
    const QString offered =
        form.exportButton->isEnabled()
            ? form.filePath->text()
            : fileio::defaultOutputName(db->databasePath(), form.csv->isChecked() ? QStringLiteral("csv")
                                                                                  : QStringLiteral("xls"));
    const QString path =
        Prompt::saveFileName(this, tr("Select output file"), offered, tr("CSV (*.csv);;Excel (*.xls)"));
    if (path.isEmpty())
        return;
    // From here on the field holds a real path, which correctFilename and the next selection rely
    // on.
    form.exportButton->setEnabled(true);
    form.filePath->setText(path);
    // Setting an already checked button emits no toggled. So the extension is corrected here
    // directly only for names with neither extension: "data.txt" with CSV checked becomes
    // "data.csv".
    if (path.endsWith(QLatin1String(".csv")))
        form.csv->setChecked(true);
    else if (path.endsWith(QLatin1String(".xls")))
        form.excel->setChecked(true);
    else
        correctFilename();
    // The path is kept as a project setting; setSetting returns true when storing it fails.
    if (db->setSetting(QStringLiteral("lastPath"), form.filePath->text()))
        Prompt::critical(this, tr("Database error"), db->lastError());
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
    const QString target = form.filePath->text();
    ProjectDBHelper *db = ProjectDBHelper::instance();
    // The project file and its video are the inputs the target may not overwrite.
    QStringList inputs{db->databasePath()};
    const QString video = db->getSetting(QStringLiteral("videoPath"));
    if (!video.isEmpty())
        inputs.append(video);
    QString error;
    if (fileio::checkOutputPath(target, inputs, &error)) {
        exportFailed(error);
        return;
    }
    fileio::SafeFile file(target);
    if (file.begin(&error)) {
        exportFailed(error);
        return;
    }
    // The form is disabled and the bar reset before the first progress signal arrives.
    form.groupingWidget->setEnabled(false);
    form.progressBar->setValue(0);
    form.progressBar->show();
    update();

    ExportLayout layout;
    layout.type = form.excel->isChecked() ? ExportFileType::Excel : ExportFileType::Csv;
    // Tab when neither comma nor semicolon is checked.
    layout.separator = form.comma->isChecked()       ? QStringLiteral(",")
                       : form.semicolon->isChecked() ? QStringLiteral(";")
                                                     : QStringLiteral("\t");
    layout.headers = form.headers->isChecked();
    bool failed = false;
    bool stopped = false;
    {
        // The project stays open until the file is written; Stop leaves the
        // target as it was.
        BusyWork busy(this, tr("Writing %1").arg(QDir::toNativeSeparators(target)), 100,
                      BusyWork::Stop::Allowed);
        // The writer calls this at its progress steps. It moves the dialog's bar and the busy
        // progress, and returns true once Stop was pressed.
        const ProgressFn report = [this, &busy](int percent) {
            Q_EMIT progress(percent);
            busy.setValue(percent);
            return busy.stopRequested();
        };
        failed = write(file, layout, locale, report, &error);
        // A failure while Stop is pending counts as a stop, not as an error, so no message is
        // shown for it.
        stopped = failed && busy.stopRequested();
    }
    // The busy progress has gone out of scope here, before any message or re-enabled form.
    if (failed) {
        // Discards the temporary, so the target stays as it was.
        file.cancel();
        if (!stopped) {
            exportFailed(error);
            return;
        }
        // After a stop the form is given back and the dialog stays open for another try.
        form.groupingWidget->setEnabled(true);
        form.progressBar->hide();
        return;
    }
    // commit puts the file in place; only after that are written() called and the dialog accepted.
    if (file.commit(&error)) {
        exportFailed(error);
        return;
    }
    written();
    accept();
}

void ExportDialog::exportFailed(const QString &error)
{
    form.groupingWidget->setEnabled(true);
    form.progressBar->hide();
    Prompt::critical(this, tr("Export error"), error);
}
