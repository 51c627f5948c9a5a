#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class samplesexportdiaglog;
}

// Writes the samples of one plant within a range of frames (both ends
// included) to a CSV file or to an HTML table that spreadsheet programs open
// (".xls"). The Cycles tab runs it modally; the dialog reads the samples
// itself.
class SamplesExportDiaglog : public QDialog
{
    Q_OBJECT

public:
    SamplesExportDiaglog(int plantId, int firstFrame, int lastFrame, QWidget *parent = nullptr);
    ~SamplesExportDiaglog() override;

Q_SIGNALS:
    void progress(int val);

private Q_SLOTS:
    void selectOutputFile();
    void correctFilename();
    void doExport();

private:
    std::unique_ptr<Ui::samplesexportdiaglog> ui;
    int plantId;
    int firstFrame;
    int lastFrame;
};
