// The periods of the Cycles tab: the periodogram view, "Propose cycles"
// with its review, Accept and Discard, and saving the periodogram picture.

#include "cycles/cyclestab.h"
#include "ui_cyclestab.h"

#include "cycles/periodogramplot.h"
#include "cycles/periodwork.h"
#include "fileio/filecheck.h"
#include "fileio/outputname.h"
#include "fileio/safefile.h"
#include "session/plantperiods.h"
#include "session/projectsession.h"
#include "store/projectdbhelper.h"
#include "ui/prompt.h"

#include <QFileInfo>
#include <QLocale>
#include <QTimer>

// The view counts as shown only while its check box is on and the tab itself is visible, so a
// periodogram hidden behind another tab never starts the worker.
bool CyclesTab::periodogramShown() const
{
    return ui->cbShowPeriodogram->isChecked() && isVisible();
}

void CyclesTab::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The samples may have changed while another tab was shown.
    refreshPeriods();
}

void CyclesTab::samplesChanged()
{
    // The flag is set even when a refresh is already queued, so that queued refresh still sees the
    // latest change.
    periodsDirty = true;
    if (refreshQueued)
        return;
    // A bulk edit changes many rows: one refresh for all of them.
    refreshQueued = true;
    // With a zero delay the refresh runs once control returns to the event loop, after the whole
    // burst: fifty rows changed in one edit set the flag fifty times but queue one refresh.
    QTimer::singleShot(0, this, [this] {
        refreshQueued = false;
        refreshPeriods();
    });
}

void CyclesTab::refreshPeriods()
{
    // Without a plant the view shows a prompt, and periodsDirty stays as it was, so the periods
    // are found once a plant is chosen.
    if (!samplesModel || currentPlantId < 0) {
        ui->periodogramPlot->showMessage(tr("Choose a plant to see its periodogram."));
        return;
    }
    // Nothing starts when the periods are current, or when neither the view nor a waiting proposal
    // needs them; the flag then stays set for a later showEvent or proposal.
    if (!periodsDirty || !(periodogramShown() || proposalWanted))
        return;
    proposals::Track track;
    PositionUnit unit = PositionUnit::Pixels;
    QString error;
    // A true return is a failure: the waiting proposal is abandoned and its button is enabled
    // again so the user can retry, while periodsDirty stays true.
    if (plantperiods::readTrack(currentPlantId, track, unit, &error)) {
        proposalWanted = false;
        ui->btnProposeCycles->setEnabled(true);
        ui->proposalLabel->clear();
        Prompt::critical(this, tr("Database error"), error);
        return;
    }
    // Cleared before the worker starts, so later calls make no second run until the samples change
    // again.
    periodsDirty = false;
    // Periodograms already drawn stay on screen while new ones are found; only an empty view shows
    // the waiting text.
    if (!ui->periodogramPlot->hasPeriodograms())
        ui->periodogramPlot->showMessage(tr("Finding the periods..."));
    // The options of helvora-cli's defaults: the same numbers.
    periodWork->start(currentPlantId, track, periods::Options());
}

// The serial is not used here; results for a plant that is no longer current are dropped.
void CyclesTab::periodsFound(int, int plantId, const proposals::Found &found)
{
    if (plantId != currentPlantId)
        return;
    ui->periodogramPlot->setPeriodograms(found.x, found.y);
    // While the worker is still busy the proposal waits; a later result that arrives with the
    // worker idle builds it.
    if (proposalWanted && !periodWork->busy()) {
        proposalWanted = false;
        ui->btnProposeCycles->setEnabled(true);
        showProposal(found);
    }
    // Emitted for every result of the current plant, whether or not a proposal was made from it.
    Q_EMIT periodsReady(plantId);
}

void CyclesTab::proposeCycles()
{
    if (!samplesModel || currentPlantId < 0) {
        Prompt::warning(this, tr("Propose cycles"), tr("Choose a plant first."));
        return;
    }
    clearProposal();
    proposalWanted = true;
    // Forcing the flag makes refreshPeriods start a run even when the periods on screen are
    // current.
    periodsDirty = true; // always from the samples as they are now
    ui->btnProposeCycles->setEnabled(false);
    ui->proposalLabel->setText(tr("Finding the plant's period and its cycles..."));
    refreshPeriods();
}

QString CyclesTab::proposalFailure(const proposals::Found &found) const
{
    using proposals::Failure;
    // With no basis, neither axis showed a period; each axis is then described by its false-alarm
    // probability when its result is ok, and otherwise by the plot's status text.
    if (found.basis == proposals::Found::Basis::None) {
        const auto why = [](const periods::Result &r) {
            if (r.ok())
                return CyclesTab::tr("false-alarm probability %1")
                    .arg(QLocale().toString(r.falseAlarm, 'g', 2));
            return PeriodogramPlot::statusText(r);
        };
        return tr("The plant shows no period (X: %1; Y: %2), so no cycles are proposed.")
            .arg(why(found.x), why(found.y));
    }
    // The failures without a message of their own (None, BadTrack, NoPeriod, NoTrend, NoMovement)
    // all fall through to the no-movement text at the end.
    switch (found.proposed.failure) {
    case Failure::None:
        break;
    case Failure::TooFewSamples:
        return tr("The plant has fewer than %1 samples.").arg(QLocale().toString(periods::minimumSamples()));
    case Failure::DatesOutOfOrder:
        return tr("A later frame of the plant is dated before an earlier one: set the time stamps and "
                  "re-date the samples.");
    case Failure::SameDates:
        return tr("Every sample of the plant has the same date: are the time stamps set?");
    case Failure::TooShort:
        return tr("The samples span less than one period.");
    case Failure::NoRevolution:
        return tr("The tip does not turn a whole revolution around its centre at the period of %1 min.")
            .arg(QLocale().toString(found.period(), 'f', 1));
    case Failure::BadTrack:
    case Failure::NoPeriod:
    case Failure::NoTrend:
    case Failure::NoMovement:
        break;
    }
    return tr("The tip does not move once the growth trend is removed.");
}

void CyclesTab::showProposal(const proposals::Found &found)
{
    // With no cycles, the reason goes both to the label and to a warning, and nothing is shown on
    // the plots.
    if (found.proposed.cycles.isEmpty()) {
        const QString why = proposalFailure(found);
        ui->proposalLabel->setText(why);
        Prompt::warning(this, tr("Propose cycles"), why);
        return;
    }
    proposal = found.proposed.cycles;
    // The time series name each cycle's direction too; the trajectory,
    // where the starts crowd, only its number.
    QVector<ProposedCycle> shown, numbered;
    // For three cycles, the second of them clockwise, the time plots read "1 CCW", "2 CW", "3 …"
    // and the X-Y plot reads "1", "2", "3".
    for (qsizetype i = 0; i < proposal.size(); ++i) {
        const proposals::Cycle &c = proposal[i];
        const QString sense = c.direction == RotationDirection::CCW  ? tr("CCW")
                              : c.direction == RotationDirection::CW ? tr("CW")
                                                                     : tr("?");
        shown.append({c.startFrame, c.endFrame, tr("%1 %2").arg(i + 1).arg(sense)});
        numbered.append({c.startFrame, c.endFrame, QString::number(i + 1)});
    }
    ui->xPlot->setProposedCycles(shown);
    ui->yPlot->setProposedCycles(shown);
    ui->xyPlot->setProposedCycles(numbered);
    ui->btnAcceptProposal->setEnabled(true);
    ui->btnDiscardProposal->setEnabled(true);
    // The label names the axis the period came from, with its peak period and false-alarm
    // probability; %n picks the plural from the cycle count.
    const periods::Result *basis = found.basisResult();
    ui->proposalLabel->setText(
        tr("%n cycles proposed (dashed), one per revolution at the period of %1: %2 min (false-alarm "
           "probability %3). Accept stores them as the plant's cycles.",
           nullptr, int(proposal.size()))
            .arg(found.basis == proposals::Found::Basis::X ? tr("X") : tr("Y"))
            .arg(QLocale().toString(basis->peakPeriod, 'f', 1))
            .arg(QLocale().toString(basis->falseAlarm, 'g', 2)));
}

void CyclesTab::clearProposal()
{
    // Also drops the "cycles stored" flag; the label text itself is left to the callers.
    storedMessageShown = false;
    proposal.clear();
    ui->xPlot->setProposedCycles({});
    ui->yPlot->setProposedCycles({});
    ui->xyPlot->setProposedCycles({});
    ui->btnAcceptProposal->setEnabled(false);
    ui->btnDiscardProposal->setEnabled(false);
}

void CyclesTab::acceptProposal()
{
    if (proposal.isEmpty() || currentPlantId < 0)
        return;
    int stored = 0;
    QString error;
    // The stored cycles are counted first so the user can be asked before they are replaced; a
    // failed read stops here.
    if (plantperiods::cycleCount(currentPlantId, stored, &error)) {
        Prompt::critical(this, tr("Database error"), error);
        return;
    }
    if (stored > 0) {
        const auto answer = Prompt::question(
            this, tr("Replace cycles"),
            tr("The plant has %n cycles. Replace them by the %1 proposed cycles? (One step of Undo takes "
               "back both.)",
               nullptr, stored)
                .arg(proposal.size()),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        // No is the default answer, and anything but Yes leaves the proposal waiting.
        if (answer != QMessageBox::Yes)
            return;
    }
    // A refusal reaches the user through the store's failed(), which the
    // window shows; the proposals stay for another try.
    if (plantperiods::storeCycles(session->store(), currentPlantId, proposal, &error))
        return;
    // The count is taken before clearProposal empties the list.
    const int count = int(proposal.size());
    clearProposal();
    ui->proposalLabel->setText(tr("%n cycles stored.", nullptr, count));
    // Set after clearProposal, because clearProposal resets it.
    storedMessageShown = true;
}

void CyclesTab::discardProposal()
{
    clearProposal();
    ui->proposalLabel->clear();
}

void CyclesTab::savePeriodogram()
{
    if (!ui->periodogramPlot->hasPeriodograms())
        return;
    ProjectDBHelper *project = ProjectDBHelper::instance();
    // Offered under the project's name, in its folder.
    QString name =
        Prompt::saveFileName(this, tr("Save periodogram"),
                             fileio::defaultOutputName(project->databasePath(), QStringLiteral("svg")),
                             tr("Vector image (*.svg);;PNG image (*.png)"));
    if (name.isEmpty())
        return;
    const QString suffix = QFileInfo(name).suffix().toLower();
    // A name ending in .png is written as PNG; any other suffix gets ".svg" appended, so
    // "plot.pdf" becomes "plot.pdf.svg", written as SVG.
    const bool png = suffix == QLatin1String("png");
    if (!png && suffix != QLatin1String("svg"))
        name += QStringLiteral(".svg");
    // Never written over: the project and its video.
    QStringList inputs{project->databasePath()};
    if (const QString video = project->getSetting(QStringLiteral("videoPath")); !video.isEmpty())
        inputs.append(video);
    QString error;
    // A true return refuses the name, for instance when it is the project database or its video;
    // nothing is encoded then.
    if (fileio::checkOutputPath(name, inputs, &error)) {
        Prompt::critical(this, tr("Export error"), error);
        return;
    }
    // The picture as shown, at the view's size.
    const PeriodogramPainter &painter = ui->periodogramPlot->painter();
    // The widget's current size, so the saved picture follows the size of the window.
    const QSize size = ui->periodogramPlot->size();
    const QByteArray bytes = png ? painter.png(size) : painter.svg(size);
    // Empty bytes mean the encoding failed, and no file is written.
    if (bytes.isEmpty()) {
        Prompt::critical(this, tr("Export error"), tr("The picture cannot be encoded."));
        return;
    }
    if (fileio::writeFile(name, bytes, &error))
        Prompt::critical(this, tr("Export error"), error);
}
