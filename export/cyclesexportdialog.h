#pragma once

#include "export/exportdialog.h"

#include <QList>
#include <QPair>

#include <memory>

namespace Ui {
class CyclesExportDialog;
}

// Writes the parameters of a set of movement cycles of one plant to a CSV
// file or to an HTML table that spreadsheet programs open (".xls"). The main
// window runs it modally with the plant and the cycles selected in the Cycles
// tab as (first frame, last frame) pairs; the dialog reads the samples itself.
class CyclesExportDialog : public ExportDialog
{
    Q_OBJECT

public:
    CyclesExportDialog(int plantId, const QList<QPair<int, int>> &cycles, QWidget *parent = nullptr);
    ~CyclesExportDialog() override;

private:
    bool write(QIODevice &out, const ExportLayout &layout, const QLocale &locale, const ProgressFn &progress,
               QString *error) override;
    // Tells which cycles had no samples, when some had none.
    void written() override;

    std::unique_ptr<Ui::CyclesExportDialog> ui;
    int plantId;
    QList<QPair<int, int>> cycles;
    QList<int> withoutSamples; // numbers in the file written last
};
