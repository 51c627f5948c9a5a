// The periods in the Cycles tab on a project of generated paths with known
// truth: "Propose cycles" with its review, Accept as one step of Undo
// (asking before replacing stored cycles) and Discard; the periodogram view
// and its saved picture against helvora-cli render --periodogram; the
// plants' summary and its export against helvora-cli summary.
#include "clirun.h"
#include "cycles/cyclestab.h"
#include "cycles/periodogramplot.h"
#include "cycles/samplesplot.h"
#include "cycles/xyplot.h"
#include "dialogdriver.h"
#include "export/summarydialog.h"
#include "projectfixture.h"
#include "promptscript.h"
#include "session/projectsession.h"
#include "store/projectdbhelper.h"
#include "store/projectstore.h"
#include "trajectories.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <memory>

namespace {

// Start of the recording in Unix seconds. Each sample's time is this plus its minute offset,
// rounded to whole seconds.
constexpr qint64 kBase = 1714557600; // 2024-05-01 10:00 UTC
// Periodograms with 100 red-noise series take a while on a loaded machine.
constexpr int kWait = 180000;

// Plant 1 "Turning": an ellipse turning every 118 min for 24 h, no cycles;
// 2 "Walker": a random walk of the same spread, no period; 3 "Reversing":
// an ellipse that turns back after 12 h, with cycles marked every 59 frames.
bool writeTurningWalkerReversing(const QString &path)
{
    trajectories::Ellipse turning;
    trajectories::Ellipse walking;
    walking.seed = 3;
    trajectories::Ellipse reversing;
    reversing.reverseAt = 720;
    reversing.seed = 2;
    // Plant ids are their positions in this list plus one, so Turning is 1, Walker 2 and Reversing
    // 3, the ids the tests pass to storedCycleFrames and the command-line tool.
    const QList<QPair<QString, trajectories::Path>> plants{
        {QStringLiteral("Turning"), trajectories::ellipse(turning)},
        {QStringLiteral("Walker"), trajectories::randomWalk(walking)},
        {QStringLiteral("Reversing"), trajectories::ellipse(reversing)},
    };
    QList<projectfixture::Plant> rows;
    QList<projectfixture::Sample> samples;
    for (qsizetype p = 0; p < plants.size(); ++p) {
        rows.append({p + 1, plants[p].first, 0, 0});
        const trajectories::Path &path = plants[p].second;
        // Each frame becomes one sample, and std::lround of minutes × 60 turns an offset of 1.5
        // min into 90 s after kBase.
        for (qsizetype i = 0; i < path.frames.size(); ++i)
            samples.append({p + 1, path.frames[i], path.x[i], path.y[i],
                            kBase + qint64(std::lround(path.minutes[i] * 60))});
    }
    QList<projectfixture::Cycle> cycles;
    // Frames 0, 59, …, 708 give the 13 stored cycles of plant 3 that the replace test counts.
    for (int f = 0; f < 720; f += 59)
        cycles.append({3, f});
    return projectfixture::writeProject(path, rows, samples, cycles);
}

// QSqlQuery without a database uses Qt's default connection. A failed query yields an empty list,
// just as a plant without cycles does.
QList<int> storedCycleFrames(int plant)
{
    QList<int> frames;
    QSqlQuery q;
    q.prepare(QStringLiteral("select frame from cycles where plantid=? order by frame"));
    q.addBindValue(plant);
    q.exec();
    while (q.next())
        frames.append(q.value(0).toInt());
    return frames;
}

// The cycles helvora-cli find-cycles proposes, as "start,end,direction".
QStringList cliProposals(const QString &project, int plant)
{
    // On a non-zero exit the single returned line carries the error text, so a comparison with the
    // shown proposals fails with the reason in view.
    const CliRun r =
        runCli({QStringLiteral("find-cycles"), project, QStringLiteral("--plant"), QString::number(plant)});
    if (r.exitCode != 0)
        return {QStringLiteral("find-cycles failed: ") + QString::fromLocal8Bit(r.err)};
    QStringList lines = QString::fromLatin1(r.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    lines.removeFirst(); // the header
    return lines;
}

// Formats the tab's proposals in the same "start,end,direction" form as the tool's output, so the
// two lists compare line by line.
QStringList shownProposals(const CyclesTab &tab)
{
    QStringList lines;
    for (const proposals::Cycle &c : tab.proposedCycles())
        lines.append(
            QStringLiteral("%1,%2,%3").arg(c.startFrame).arg(c.endFrame).arg(directionText(c.direction)));
    return lines;
}

// The first comma-separated field of each line, the start frame. Accepting a proposal is checked
// to store exactly these starts as cycle frames.
QList<int> startsOf(const QStringList &proposals)
{
    QList<int> starts;
    for (const QString &line : proposals)
        starts.append(line.section(QLatin1Char(','), 0, 0).toInt());
    return starts;
}

} // namespace

class TestPeriodsTab : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void proposalsAreShownApartAndAcceptedAsOneStep();
    void acceptingOverStoredCyclesAsksFirst_data();
    void acceptingOverStoredCyclesAsksFirst();
    void discardingDropsTheProposals();
    void aPlantWithoutAPeriodIsToldWhy();
    void choosingAnotherPlantDropsTheProposals();
    void periodogramPictureIsTheCliPicture_data();
    void periodogramPictureIsTheCliPicture();
    void periodogramFollowsTheSamples();
    void summaryExportIsTheCliSummary_data();
    void summaryExportIsTheCliSummary();

private:
    void selectPlant(int row);
    QPushButton *button(const char *name) const
    {
        return tab->findChild<QPushButton *>(QString::fromLatin1(name));
    }
    // Presses "Propose cycles" and waits for the proposals (or the message
    // that there are none).
    void propose(PromptScript &prompts);

    // Recreated for each test function by init and released by cleanup.
    std::unique_ptr<QTemporaryDir> dir;
    QString project;
    std::unique_ptr<ProjectSession> session;
    std::unique_ptr<CyclesTab> tab;
    // Owned by session, and only valid from init until cleanup resets session.
    ProjectStore *store = nullptr;
};

void TestPeriodsTab::initTestCase()
{
    // Stops the whole run at once when the environment variable is empty, before any project is
    // written.
    QVERIFY(!qEnvironmentVariableIsEmpty("HELVORA_CLI"));
}

void TestPeriodsTab::init()
{
    // Each test function gets a fresh project file, so stored cycles, removed samples and undo
    // history never carry over from one test to the next.
    dir = std::make_unique<QTemporaryDir>();
    project = dir->filePath(QStringLiteral("periods.db"));
    QVERIFY(writeTurningWalkerReversing(project));
    session = std::make_unique<ProjectSession>();
    // open reports success by returning false, as openProject does below.
    QVERIFY2(!session->open(project, ProjectSession::Use::Window), qPrintable(session->errorString()));
    store = session->store();
    tab = std::make_unique<CyclesTab>();
    tab->resize(1300, 900);
    tab->setSession(session.get());
    QVERIFY(!tab->openProject());
    // The tab must be shown and exposed because some tests grab the plots' framebuffers.
    tab->show();
    QVERIFY(QTest::qWaitForWindowExposed(tab.get(), 60000));
    // Row 0 is Turning, the plant that most tests propose cycles for.
    selectPlant(0);
}

void TestPeriodsTab::cleanup()
{
    // Released in reverse order of creation: the tab before the session it was given, and the
    // session before the directory that holds its database.
    tab.reset();
    session.reset();
    dir.reset();
}

// Makes the row current and selected through the selection model, so the tab reacts through its
// selection handling. Column 1 only serves to address the row.
void TestPeriodsTab::selectPlant(int row)
{
    auto *plants = tab->findChild<QTableView *>(QStringLiteral("plantsTable"));
    plants->selectionModel()->setCurrentIndex(
        plants->model()->index(row, 1), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void TestPeriodsTab::propose(PromptScript &prompts)
{
    // Counting the prompts already asked lets the last check tell a new "no period" message from
    // earlier ones.
    const qsizetype asked = prompts.requests.size();
    button("btnProposeCycles")->click();
    QVERIFY(!button("btnProposeCycles")->isEnabled()); // the window goes on meanwhile
    // The button is enabled again only when the proposal work has finished, which with 100
    // red-noise series can take up to kWait.
    QTRY_VERIFY_WITH_TIMEOUT(button("btnProposeCycles")->isEnabled(), kWait);
    QVERIFY(!tab->proposedCycles().isEmpty() || prompts.requests.size() > asked);
}

void TestPeriodsTab::proposalsAreShownApartAndAcceptedAsOneStep()
{
    PromptScript prompts;
    propose(prompts);
    QCOMPARE(prompts.requests.size(), 0);
    // The proposals of helvora-cli find-cycles, nothing stored yet.
    const QStringList expected = cliProposals(project, 1);
    QVERIFY(expected.size() >= 10); // 24 h at 118 min
    QCOMPARE(shownProposals(*tab), expected);
    QCOMPARE(storedCycleFrames(1), QList<int>());
    // Proposing writes nothing, so there is no step to undo yet.
    QVERIFY(!store->canUndo());

    // Drawn on the time series and the trajectory, apart from stored cycles.
    auto *xPlot = tab->findChild<SamplesPlot *>(QStringLiteral("xPlot"));
    auto *xyPlot = tab->findChild<XYPlot *>(QStringLiteral("xyPlot"));
    QCOMPARE(xPlot->view().proposedCycles().size(), expected.size());
    QCOMPARE(xyPlot->view().proposedCycles().size(), expected.size());
    QCOMPARE(xyPlot->view().proposedCycles().first().startFrame, startsOf(expected).first());
    // Showing the x series and grabbing both framebuffers forces a paint, so the lines and marks
    // below are read after one.
    tab->findChild<QCheckBox *>(QStringLiteral("cbShowX"))->setChecked(true);
    xPlot->grabFramebuffer();
    xyPlot->grabFramebuffer();
    // Every start and the last end.
    QCOMPARE(xPlot->view().proposalLines().size(), expected.size() + 1);
    QCOMPARE(xyPlot->view().proposalMarks().size(), expected.size() + 1);
    // n proposals give n starts plus the final end: n + 1 lines and marks.
    QVERIFY(button("btnAcceptProposal")->isEnabled());

    button("btnAcceptProposal")->click();
    QCOMPARE(prompts.requests.size(), 0); // no cycles to replace: nothing asked
    QCOMPARE(storedCycleFrames(1), startsOf(expected));
    QVERIFY(tab->proposedCycles().isEmpty());
    QVERIFY(xyPlot->view().proposedCycles().isEmpty());
    QVERIFY(!button("btnAcceptProposal")->isEnabled());
    const QAbstractItemModel *cycles = tab->findChild<QTableView *>(QStringLiteral("cyclesTable"))->model();
    QCOMPARE(cycles->rowCount(), expected.size());

    auto *label = tab->findChild<QLabel *>(QStringLiteral("proposalLabel"));
    QCOMPARE(label->text(), QStringLiteral("%1 cycles stored.").arg(expected.size()));

    // One step: one Undo takes them all back, one Redo brings them again.
    QVERIFY(store->undoText().startsWith(QStringLiteral("replace the cycles of Turning")));
    // undo returns false on success, and the cycles table empties along with the database.
    QVERIFY(!store->undo());
    QCOMPARE(storedCycleFrames(1), QList<int>());
    QCOMPARE(cycles->rowCount(), 0);
    // The label no longer tells of cycles that are gone.
    QVERIFY2(!label->text().contains(QStringLiteral("stored")), qPrintable(label->text()));
    QVERIFY(!store->canUndo());
    QVERIFY(!store->redo());
    QCOMPARE(storedCycleFrames(1), startsOf(expected));
}

void TestPeriodsTab::acceptingOverStoredCyclesAsksFirst_data()
{
    QTest::addColumn<bool>("yes");
    QTest::newRow("answered No: the stored cycles and the proposals stay") << false;
    QTest::newRow("answered Yes: replaced in one step") << true;
}

void TestPeriodsTab::acceptingOverStoredCyclesAsksFirst()
{
    QFETCH(bool, yes);
    selectPlant(2);
    const QList<int> before = storedCycleFrames(3);
    // The 13 frames stored for Reversing by writeTurningWalkerReversing.
    QCOMPARE(before.size(), 13);
    PromptScript prompts;
    propose(prompts);
    QCOMPARE(prompts.requests.size(), 0);
    const QStringList expected = cliProposals(project, 3);
    QCOMPARE(shownProposals(*tab), expected);

    // Only the Yes case scripts an answer. In the No case the stored cycles and proposals are
    // expected to stay.
    if (yes)
        prompts.answerButton(QMessageBox::Yes);
    button("btnAcceptProposal")->click();
    QCOMPARE(prompts.requests.size(), 1);
    const Prompt::Request &asked = prompts.requests.first();
    QCOMPARE(asked.kind, Prompt::Kind::Question);
    QCOMPARE(asked.title, QStringLiteral("Replace cycles"));
    // The question names both counts: the 13 cycles stored and the number proposed.
    QVERIFY2(asked.text.contains(QStringLiteral("13 cycles")), qPrintable(asked.text));
    QVERIFY2(asked.text.contains(QString::number(expected.size())), qPrintable(asked.text));
    // No is the default button, so pressing Enter keeps the stored cycles.
    QCOMPARE(asked.defaultButton, QMessageBox::No);
    if (!yes) {
        QCOMPARE(storedCycleFrames(3), before);
        QCOMPARE(shownProposals(*tab), expected);
        // Declining leaves no step in the undo history.
        QVERIFY(!store->canUndo());
        return;
    }
    QCOMPARE(storedCycleFrames(3), startsOf(expected));
    QVERIFY(tab->proposedCycles().isEmpty());
    // A single undo restores all 13 original frames.
    QVERIFY(!store->undo());
    QCOMPARE(storedCycleFrames(3), before);
    QVERIFY(!store->canUndo());
}

void TestPeriodsTab::discardingDropsTheProposals()
{
    PromptScript prompts;
    propose(prompts);
    QVERIFY(!tab->proposedCycles().isEmpty());
    QVERIFY(button("btnDiscardProposal")->isEnabled());
    button("btnDiscardProposal")->click();
    QVERIFY(tab->proposedCycles().isEmpty());
    QVERIFY(tab->findChild<XYPlot *>(QStringLiteral("xyPlot"))->view().proposedCycles().isEmpty());
    QVERIFY(tab->findChild<SamplesPlot *>(QStringLiteral("yPlot"))->view().proposedCycles().isEmpty());
    QVERIFY(!button("btnAcceptProposal")->isEnabled());
    // Discarding stores nothing and asks nothing.
    QCOMPARE(storedCycleFrames(1), QList<int>());
    QVERIFY(!store->canUndo());
    QCOMPARE(prompts.requests.size(), 0);
}

void TestPeriodsTab::aPlantWithoutAPeriodIsToldWhy()
{
    // Row 1 is Walker, the random walk, for which a warning takes the place of proposals.
    selectPlant(1);
    PromptScript prompts;
    propose(prompts);
    QVERIFY(tab->proposedCycles().isEmpty());
    QCOMPARE(prompts.requests.size(), 1);
    QCOMPARE(prompts.requests[0].kind, Prompt::Kind::Warning);
    QVERIFY2(prompts.requests[0].text.contains(QStringLiteral("shows no period")),
             qPrintable(prompts.requests[0].text));
    QVERIFY(!button("btnAcceptProposal")->isEnabled());
    QCOMPARE(storedCycleFrames(2), QList<int>());
}

void TestPeriodsTab::choosingAnotherPlantDropsTheProposals()
{
    PromptScript prompts;
    propose(prompts);
    QVERIFY(!tab->proposedCycles().isEmpty());
    selectPlant(2);
    QVERIFY(tab->proposedCycles().isEmpty());
    QVERIFY(tab->findChild<XYPlot *>(QStringLiteral("xyPlot"))->view().proposedCycles().isEmpty());
    QVERIFY(!button("btnAcceptProposal")->isEnabled());
    // A proposal asked for and then left for another plant is not shown.
    button("btnProposeCycles")->click();
    // The proposal is asked for Reversing, then the tab goes straight back to Turning. The button
    // is usable at once, and once periods arrive for plant 1 no proposals appear.
    selectPlant(0);
    QVERIFY(button("btnProposeCycles")->isEnabled());
    QSignalSpy ready(tab.get(), &CyclesTab::periodsReady);
    tab->findChild<QCheckBox *>(QStringLiteral("cbShowPeriodogram"))->setChecked(true);
    QVERIFY(ready.wait(kWait));
    // The last signal carries 1, Turning's id, so the periods shown belong to the plant now
    // chosen.
    QCOMPARE(ready.last().at(0).toInt(), 1);
    QVERIFY(tab->proposedCycles().isEmpty());
}

void TestPeriodsTab::periodogramPictureIsTheCliPicture_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::newRow("SVG") << "svg";
    QTest::newRow("PNG") << "png";
}

void TestPeriodsTab::periodogramPictureIsTheCliPicture()
{
    QFETCH(QString, suffix);
    auto *view = tab->findChild<PeriodogramPlot *>(QStringLiteral("periodogramPlot"));
    QVERIFY(!view->isVisible());
    QSignalSpy ready(tab.get(), &CyclesTab::periodsReady);
    tab->findChild<QCheckBox *>(QStringLiteral("cbShowPeriodogram"))->setChecked(true);
    QVERIFY(view->isVisible());
    QVERIFY(ready.wait(kWait));
    QVERIFY(view->hasPeriodograms());
    // The peak of both coordinates at the ellipse's period.
    for (const periods::Result *r : {&view->painter().x(), &view->painter().y()}) {
        QVERIFY(periods::claimsPeriod(*r));
        // Within 5% of 118 min, that is between about 112.1 and 123.9 min.
        QVERIFY2(std::abs(r->peakPeriod - 118) < 0.05 * 118, qPrintable(QString::number(r->peakPeriod)));
    }

    PromptScript prompts;
    const QString saved = dir->filePath(QStringLiteral("view.") + suffix);
    prompts.answerPath(saved);
    button("btnSavePeriodogram")->click();
    QCOMPARE(prompts.requests.size(), 1);
    QCOMPARE(prompts.requests[0].kind, Prompt::Kind::SaveFile);
    // Offered under the project's name, never as the project file.
    QCOMPARE(prompts.requests[0].text, dir->filePath(QStringLiteral("periods.svg")));

    // The tool renders at the view's own pixel size, so its picture can match the saved one byte
    // for byte.
    const QSize size = view->size();
    const QString rendered = dir->filePath(QStringLiteral("cli.") + suffix);
    const CliRun r = runCli({QStringLiteral("render"), project, QStringLiteral("--plant"),
                             QStringLiteral("1"), QStringLiteral("--periodogram"), QStringLiteral("--size"),
                             QStringLiteral("%1x%2").arg(size.width()).arg(size.height()),
                             QStringLiteral("-o"), rendered});
    QVERIFY2(r.exitCode == 0, r.err.constData());
    const QByteArray cli = dialogdriver::readAll(rendered);
    // More than 1000 bytes rules out both files being empty and therefore trivially equal.
    QVERIFY(cli.size() > 1000);
    QCOMPARE(dialogdriver::readAll(saved), cli);
}

void TestPeriodsTab::periodogramFollowsTheSamples()
{
    auto *view = tab->findChild<PeriodogramPlot *>(QStringLiteral("periodogramPlot"));
    QSignalSpy ready(tab.get(), &CyclesTab::periodsReady);
    tab->findChild<QCheckBox *>(QStringLiteral("cbShowPeriodogram"))->setChecked(true);
    QVERIFY(ready.wait(kWait));
    const int before = view->painter().x().samples;
    QVERIFY(before > 500);
    // Half the plant's samples removed, as one step.
    QList<qint64> ids;
    // Turning's samples from frame 360 on.
    QSqlQuery q(QStringLiteral("select id from samples where plantid=1 and frame >= 360"));
    while (q.next())
        ids.append(q.value(0).toLongLong());
    // removeSamples returns false on success.
    QVERIFY(!store->removeSamples(ids));
    // The periodogram is recomputed after the change, and its sample count drops by exactly the
    // number of ids removed.
    QTRY_COMPARE_WITH_TIMEOUT(view->painter().x().samples, before - int(ids.size()), kWait);
    QVERIFY(view->hasPeriodograms());
}

void TestPeriodsTab::summaryExportIsTheCliSummary_data()
{
    QTest::addColumn<QStringList>("choices"); // the dialog's buttons
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("options"); // helvora-cli summary's
    // Each row pairs the dialog's control names with tool options meant to give the same file. An
    // empty list keeps both sides' defaults: semicolons and headers.
    QTest::newRow("CSV, semicolons and headers") << QStringList{} << "s.csv" << QStringList{};
    QTest::newRow("CSV, commas, no headers") << QStringList{"rbSepComma", "-cbAddHeaders"} << "s.csv"
                                             << QStringList{"--sep", "comma", "--no-headers"};
    QTest::newRow("CSV, tabs") << QStringList{"rbSepTab"} << "s.csv" << QStringList{"--sep", "tab"};
    QTest::newRow("the spreadsheet table") << QStringList{"cbFTExcel"} << "s.xls" << QStringList{};
}

void TestPeriodsTab::summaryExportIsTheCliSummary()
{
    QFETCH(QStringList, choices);
    QFETCH(QString, file);
    QFETCH(QStringList, options);
    // Some stored cycles of plant 1 too.
    for (int f : {0, 59, 118, 177})
        QVERIFY(!store->addCycle(1, f));

    // "Summary" asks the window, which runs the dialog.
    QSignalSpy asked(tab.get(), &CyclesTab::summaryRequested);
    // The tab only emits a request, so the test builds the dialog itself as the window would.
    button("btnSummary")->click();
    QCOMPARE(asked.size(), 1);
    SummaryDialog dialog;
    QSignalSpy ready(&dialog, &SummaryDialog::summaryReady);
    // The grouping controls stay disabled until the summary has been computed.
    QVERIFY(!dialog.findChild<QWidget *>(QStringLiteral("groupingWidget"))->isEnabled());
    QVERIFY(ready.wait(kWait));
    QVERIFY(dialog.findChild<QWidget *>(QStringLiteral("groupingWidget"))->isEnabled());

    const QString cliFile = dir->filePath(QStringLiteral("cli-") + file);
    const CliRun r =
        runCli(QStringList{QStringLiteral("summary"), project, QStringLiteral("-o"), cliFile} + options);
    QVERIFY2(r.exitCode == 0, r.err.constData());
    const QByteArray expected = dialogdriver::readAll(cliFile);

    // The table shows the cells of the file.
    auto *table = dialog.findChild<QTableWidget *>(QStringLiteral("summaryTable"));
    // One row per plant, with 14 columns.
    QCOMPARE(table->rowCount(), 3);
    QCOMPARE(table->columnCount(), 14);
    // A comma-separated file without headers gives the cells the table is compared with, row by
    // row.
    const CliRun commas = runCli({QStringLiteral("summary"), project, QStringLiteral("-o"),
                                  dir->filePath(QStringLiteral("cells.csv")), QStringLiteral("--sep"),
                                  QStringLiteral("comma"), QStringLiteral("--no-headers")});
    QCOMPARE(commas.exitCode, 0);
    const QStringList lines =
        QString::fromLatin1(dialogdriver::readAll(dir->filePath(QStringLiteral("cells.csv"))))
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 3);
    for (int row = 0; row < 3; ++row) {
        QStringList cells;
        for (int c = 0; c < table->columnCount(); ++c)
            cells.append(table->item(row, c)->text());
        QCOMPARE(cells.join(QLatin1Char(',')), lines[row]);
    }
    // Column 2 of Turning's row reads 4, the number of cycles added above.
    QCOMPARE(table->item(0, 2)->text(), QStringLiteral("4"));

    PromptScript prompts;
    // Sets the controls, answers the file dialog with the target and exports. The written file
    // must equal the tool's output byte for byte.
    dialogdriver::set(dialog, choices);
    const QString target = dir->filePath(file);
    dialogdriver::chooseFile(dialog, prompts, QStringLiteral("btFileSelect"), target);
    dialogdriver::button(dialog, QStringLiteral("btExport"))->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialogdriver::readAll(target), expected);
}

QTEST_MAIN(TestPeriodsTab)

#include "tst_periodstab.moc"
