#pragma once

#include "export/exportdialog.h"

#include <QFutureWatcher>
#include <QVector>

#include <memory>

namespace Ui {
class SummaryDialog;
}

// The plants' summary: one row per plant summing up its stored cycles and
// giving the periods its periodograms claim, the numbers of helvora-cli
// summary, shown as a table and written as CSV or as a spreadsheet table
// through the export machinery (the same bytes as helvora-cli summary with
// the same choices). The cycles are read on opening; the periodograms are
// made off the window's thread, and the export waits for them. The main
// window runs it when the Cycles tab asks.
class SummaryDialog : public ExportDialog
{
    Q_OBJECT

public:
    explicit SummaryDialog(QWidget *parent = nullptr);
    ~SummaryDialog() override;

    // Whether the rows are complete (the periodograms made).
    bool isReady() const { return ready; }
    const QVector<SummaryRow> &rows() const { return summary; }

Q_SIGNALS:
    // The rows are complete and shown.
    void summaryReady();

private:
    bool write(QIODevice &out, const ExportLayout &layout, const QLocale &locale, const ProgressFn &progress,
               QString *error) override;
    void rowsFound();
    void fillTable();

    std::unique_ptr<Ui::SummaryDialog> ui;
    QFutureWatcher<QVector<SummaryRow>> watcher;
    QVector<SummaryRow> summary;
    bool ready = false;
};
