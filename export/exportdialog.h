#pragma once

#include "export/exportwriter.h"

#include <QDialog>

class QAbstractButton;
class QDialogButtonBox;
class QIODevice;
class QLineEdit;
class QLocale;
class QProgressBar;

// What the cycles and the samples export dialogs share: the choice of the
// output file and of its type (the name's extension follows the type), the
// separator and headers of the layout, the progress bar, and the writing of
// the file with its error message. While the file is written a modal
// progress (BusyWork) holds the project; its Stop, seen at each progress
// step of the writer, discards the temporary and leaves the dialog open. The
// file is written through a temporary
// that replaces the target only when complete; a target that is not a
// regular file, or is the project or its video, is refused. A dialog sets up its form, hands the
// widgets over with useControls() and writes its records in write().
class ExportDialog : public QDialog
{
    Q_OBJECT

public:
    ~ExportDialog() override;

Q_SIGNALS:
    void progress(int val);

protected:
    // The widgets of the form the shared part drives; the form owns them.
    struct Controls
    {
        QWidget *groupingWidget = nullptr; // disabled while the file is written
        QLineEdit *filePath = nullptr;
        QAbstractButton *selectFile = nullptr;
        QAbstractButton *exportButton = nullptr;
        QAbstractButton *cancel = nullptr;
        QAbstractButton *csv = nullptr;
        QAbstractButton *excel = nullptr;
        QWidget *csvParams = nullptr; // shown for CSV only
        QAbstractButton *comma = nullptr;
        QAbstractButton *semicolon = nullptr; // neither of the two: tab
        QAbstractButton *headers = nullptr;
        QProgressBar *progressBar = nullptr;
        // Holds the export and cancel buttons in the platform's order.
        QDialogButtonBox *buttons = nullptr;
    };

    explicit ExportDialog(QWidget *parent);
    // Connects the form's widgets; called once, after the form is set up.
    void useControls(const Controls &controls);
    // Writes the records of the export to out, reporting progress in percent.
    // Returns true when the project could not be read, with the reason in
    // *error.
    virtual bool write(QIODevice &out, const ExportLayout &layout, const QLocale &locale,
                       const ProgressFn &progress, QString *error) = 0;
    // The file is written and in place; the dialog closes after this.
    virtual void written() {}

private Q_SLOTS:
    void selectOutputFile();
    void correctFilename();
    void doExport();

private:
    // Shows the failure and gives the form back for another try.
    void exportFailed(const QString &error);

    Controls form;
};
