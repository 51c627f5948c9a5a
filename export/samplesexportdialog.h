#pragma once

#include "export/exportdialog.h"

#include <memory>

namespace Ui {
class SamplesExportDialog;
}

// Writes the samples of one plant within a range of frames (both ends
// included) to a CSV file or to an HTML table that spreadsheet programs open
// (".xls"). The main window runs it modally for the samples selected in the
// Cycles tab; the dialog reads the samples itself.
class SamplesExportDialog : public ExportDialog
{
    Q_OBJECT

public:
    SamplesExportDialog(int plantId, int firstFrame, int lastFrame, QWidget *parent = nullptr);
    ~SamplesExportDialog() override;

private:
    bool write(QIODevice &out, const ExportLayout &layout, const QLocale &locale, const ProgressFn &progress,
               QString *error) override;

    std::unique_ptr<Ui::SamplesExportDialog> ui;
    int plantId;
    int firstFrame;
    int lastFrame;
};
