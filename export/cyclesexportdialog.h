#pragma once

#include <QDialog>
#include <QList>
#include <QPair>

#include <memory>

namespace Ui {
class CyclesExportDialog;
}

// Writes the parameters of a set of movement cycles of one plant to a CSV
// file or to an HTML table that spreadsheet programs open (".xls"). The
// Cycles tab runs it modally with the plant and the selected cycles as
// (first frame, last frame) pairs; the dialog reads the samples itself.
class CyclesExportDialog : public QDialog
{
    Q_OBJECT

public:
    CyclesExportDialog(int plantId, const QList<QPair<int, int>> &cycles, QWidget *parent = nullptr);
    ~CyclesExportDialog() override;

Q_SIGNALS:
    void progress(int val);

private Q_SLOTS:
    void selectOutputFile();
    void correctFilename();
    void doExport();

private:
    std::unique_ptr<Ui::CyclesExportDialog> ui;
    int plantId;
    QList<QPair<int, int>> cycles;
};
