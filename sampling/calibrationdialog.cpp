/*
 * A dialog that finds a camera lens from pictures of a checkerboard and stores it in the project.
 * The user picks a source and a board, and startSearch hands a request to the CalibrationRun
 * worker. The worker's progress and finished signals update the bar, the list of views used and
 * the result text. save and removeStored write or clear the lens through
 * correction::storeCalibration. projectChanged and showStored keep the stored-lens text in step
 * with the project, and each change of state ends in updateButtons so the buttons match m_outcome,
 * m_stored and whether a search is running.
 */
#include "sampling/calibrationdialog.h"

#include "store/projectstore.h"
#include "ui/busywork.h"
#include "ui/prompt.h"
#include "ui_calibrationdialog.h"
#include "video/framesource.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QListWidgetItem>
#include <QLocale>
#include <QPixmap>
#include <QPushButton>

#include <cmath>

namespace {

// Above this RMS reprojection error (pixels) a calibration is doubtful.
constexpr double kGoodRms = 0.5;
// Below this share of the picture reached by the corners the edges are guesswork.
constexpr double kGoodCoverage = 0.5;

// Formats a number in the default QLocale with a fixed number of decimals: 0.4237 with 3 decimals
// gives "0.424" in an English locale or "0,424" in a German one.
QString pixels(double value, int decimals)
{
    return QLocale().toString(value, 'f', decimals);
}

} // namespace

// The run is a child of the dialog, so it is deleted with it.
CalibrationDialog::CalibrationDialog(QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::CalibrationDialog>()),
      m_run(new calibration::CalibrationRun(this))
{
    ui->setupUi(this);
    // "every 1 frame", "every 5 frames": the word after the number agrees with it.
    const auto frameWord = [this](int n) {
        ui->boardStep->setSuffix(tr(" frames", "after a count of frames", n));
    };
    connect(ui->boardStep, qOverload<int>(&QSpinBox::valueChanged), this, frameWord);
    // Called once here so the suffix fits the value the form starts with, before any change
    // signal.
    frameWord(ui->boardStep->value());
    connect(ui->btnBoardFolder, &QAbstractButton::clicked, this, &CalibrationDialog::chooseFolder);
    connect(ui->btnBoardVideo, &QAbstractButton::clicked, this, &CalibrationDialog::chooseVideo);
    connect(ui->btnFindBoard, &QAbstractButton::clicked, this, &CalibrationDialog::startSearch);
    connect(ui->btnStopSearch, &QAbstractButton::clicked, this, &CalibrationDialog::stopSearch);
    connect(ui->btnSaveLens, &QAbstractButton::clicked, this, &CalibrationDialog::save);
    connect(ui->btnRemoveLens, &QAbstractButton::clicked, this, &CalibrationDialog::removeStored);
    connect(m_run, &calibration::CalibrationRun::progress, this, &CalibrationDialog::runProgress);
    connect(m_run, &calibration::CalibrationRun::finished, this, &CalibrationDialog::runFinished);
    ui->searchProgress->setValue(0);
    // With no store yet, this shows the no-calibration text and leaves Save and Remove disabled.
    showStored();
}

CalibrationDialog::~CalibrationDialog() = default;

void CalibrationDialog::setProject(ProjectStore *store, const correction::Setup &setup,
                                   Orientation orientation)
{
    m_orientation = orientation;
    // Connections are remade only when the store itself changes; disconnecting every signal of the
    // old store from this dialog stops a closed project from refreshing it.
    if (m_store != store) {
        if (m_store)
            disconnect(m_store, nullptr, this, nullptr);
        m_store = store;
        if (m_store)
            connect(m_store, &ProjectStore::changed, this, &CalibrationDialog::projectChanged);
    }
    // Setup and orientation are taken on every call, and the stored lens is read again.
    m_setup = setup;
    showStored();
}

bool CalibrationDialog::isSearching() const
{
    return m_run->isRunning();
}

void CalibrationDialog::setSource(const QString &path)
{
    // An empty path, as from a cancelled prompt, keeps the source chosen before.
    if (path.isEmpty())
        return;
    ui->boardSource->setText(QDir::toNativeSeparators(path));
    // The label shows native separators, while the path as given is kept in the "source" property
    // that startSearch reads.
    ui->boardSource->setProperty("source", path);
}

void CalibrationDialog::chooseFolder()
{
    setSource(Prompt::existingDirectory(this, tr("Choose the folder of photos of the board"), QString()));
}

void CalibrationDialog::chooseVideo()
{
    // A photo stands for its folder.
    setSource(frameSourcePath(
        Prompt::openFileName(this, tr("Choose the video of the board"), QString(), Prompt::videoFilter())));
}

void CalibrationDialog::startSearch()
{
    if (isSearching())
        return;
    const QString source = ui->boardSource->property("source").toString();
    if (source.isEmpty()) {
        Prompt::warning(this, tr("No pictures chosen"),
                        tr("Choose a folder of photos or a video of the checkerboard first."));
        return;
    }
    calibration::RunRequest request;
    request.source = source;
    request.board.columns = ui->boardColumns->value();
    request.board.rows = ui->boardRows->value();
    request.board.squareMm = ui->squareMm->value();
    // Kept so that refusalText names the board that was searched, even if the spin boxes change
    // afterwards.
    m_board = request.board;
    request.range.from = ui->boardFrom->value();
    request.range.to = ui->boardTo->value();
    request.range.step = ui->boardStep->value();
    // The pictures are checked against the project's video size.
    request.expected = cv::Size(m_setup.videoWidth, m_setup.videoHeight);
    request.orientation = m_orientation;
    request.thumbnailWidth = ui->viewsList->iconSize().width();
    // Clearing the last outcome means Save can never store a lens from an earlier search while
    // this one runs or if it fails.
    m_outcome.reset();
    ui->viewsList->clear();
    ui->lensResult->clear();
    // A range of 0..0 makes the bar an endless busy indicator until the first progress report.
    ui->searchProgress->setRange(0, 0);
    ui->searchStatus->setText(tr("Opening %1...").arg(QDir::toNativeSeparators(source)));
    m_run->start(request);
    updateButtons();
}

void CalibrationDialog::stopSearch()
{
    if (!isSearching())
        return;
    // This only asks the worker to stop; runFinished later reports the outcome, with the error
    // "stopped".
    m_run->stop();
    ui->searchStatus->setText(tr("Stopping..."));
}

void CalibrationDialog::runProgress(int done, int total, bool drawing)
{
    // Progress that arrives after the run has ended is ignored, so it cannot overwrite the final
    // status.
    if (!isSearching())
        return;
    // A total of 0 would give the range 0..0, which shows as busy, so it becomes 0..1.
    ui->searchProgress->setRange(0, std::max(total, 1));
    ui->searchProgress->setValue(done);
    ui->searchStatus->setText(drawing ? tr("Drawing the views used: %1 of %2").arg(done).arg(total)
                                      : tr("Looking for the board: frame %1 of %2").arg(done).arg(total));
}

void CalibrationDialog::runFinished(const calibration::RunOutcome &outcome)
{
    ui->searchProgress->setRange(0, 1);
    ui->searchProgress->setValue(outcome.error.isEmpty() ? 1 : 0);
    const calibration::Result &result = outcome.result;
    const bool calibrated = outcome.error.isEmpty();
    // Only a successful outcome is kept; after a failure m_outcome stays empty from startSearch,
    // so Save stays disabled.
    if (calibrated)
        m_outcome = outcome;
    // A stop is told apart from other errors by the error text.
    if (outcome.error == QLatin1String("stopped")) {
        ui->searchStatus->setText(tr("Stopped: nothing was calibrated."));
    } else if (!calibrated) {
        // A refusal is explained from its kind; any other error is shown as the worker wrote it.
        const bool refused = result.refusal.kind != calibration::Refusal::Kind::None;
        ui->searchStatus->setText(
            tr("No calibration: %1").arg(refused ? refusalText(result.refusal) : outcome.error));
    } else {
        QString found = tr("The board was found in %1 of %2 frames: %3.")
                            .arg(result.foundFrames.size())
                            .arg(result.scanned)
                            .arg(calibration::frameList(result.foundFrames));
        if (result.undecodable > 0)
            found += QLatin1Char(' ') + tr("%n frames did not decode.", nullptr, result.undecodable);
        ui->searchStatus->setText(found);
        for (const calibration::UsedView &view : outcome.views) {
            auto *item = new QListWidgetItem(
                tr("Frame %1\nerror %2 px").arg(view.frame).arg(pixels(view.error, 3)), ui->viewsList);
            // The frame number is kept on the item under Qt::UserRole.
            item->setData(Qt::UserRole, view.frame);
            if (!view.thumbnail.isNull())
                item->setIcon(QIcon(QPixmap::fromImage(view.thumbnail)));
        }
        const LensCalibration &lens = result.lens;
        QString text =
            tr("RMS reprojection error: %1 px over %n views.", nullptr, lens.views).arg(pixels(lens.rms, 3)) +
            QLatin1Char(' ') +
            tr("The board's corners reach %1% of the picture.").arg(std::lround(result.coverage * 100));
        text +=
            QLatin1Char('\n') + tr("Camera matrix: fx %1, fy %2, cx %3, cy %4 px; distortion: k1 %5, k2 %6, "
                                   "p1 %7, p2 %8, k3 %9.")
                                    .arg(pixels(lens.fx, 2), pixels(lens.fy, 2), pixels(lens.cx, 2),
                                         pixels(lens.cy, 2), pixels(lens.k1, 5), pixels(lens.k2, 5),
                                         pixels(lens.p1, 5), pixels(lens.p2, 5), pixels(lens.k3, 5));
        // For example, an RMS of 0.62 px exceeds 0.5 and adds the advice to take the pictures
        // again.
        if (lens.rms > kGoodRms)
            text +=
                QLatin1Char('\n') + tr("The error is above 0.5 px: blurred pictures, a bent board, a wrong "
                                       "corner count or a board that moved? Taking the pictures again "
                                       "may give a better lens.");
        if (result.coverage < kGoodCoverage)
            text += QLatin1Char('\n') + tr("The board reached little of the picture: the lens is known only "
                                           "where the board was. Pictures with the board near the edges "
                                           "and corners give a better lens.");
        ui->lensResult->setText(text);
    }
    // The buttons are updated before the signal so that receivers see the dialog's final state.
    updateButtons();
    Q_EMIT searchFinished(calibrated);
}

QString CalibrationDialog::refusalText(const calibration::Refusal &refusal) const
{
    using Kind = calibration::Refusal::Kind;
    // Each kind of refusal gets its own sentence, filled from the refusal's numbers; Kind::None
    // gives an empty string.
    switch (refusal.kind) {
    case Kind::NoBoardInFirstPictures:
        return tr("no %1 board found in the first %2 pictures: count the inner corners (squares minus one "
                  "each way)")
            .arg(m_board.sizeText())
            .arg(refusal.pictures);
    case Kind::FlatViews:
        return tr("the board is nearly parallel to the sensor in every view (tilted %1 degrees at most; at "
                  "least %2 are needed): film it tilted by 20 to 45 degrees towards different sides")
            .arg(pixels(refusal.tilt, 1), pixels(calibration::kMinTilt, 1));
    case Kind::UnsupportedFocalLength:
        // A non-finite deviation means the focal length could not be bounded at all, so only fx is
        // quoted.
        if (!std::isfinite(refusal.fxDeviation))
            return tr("the views leave the focal length undetermined (fx %1 px): film more views with the "
                      "board "
                      "tilted by 20 to 45 degrees towards different sides")
                .arg(pixels(refusal.fx, 0));
        return tr("the views leave the focal length uncertain (fx %1 px, give or take %2): film more views "
                  "with the board tilted by 20 to 45 degrees towards different sides")
            .arg(pixels(refusal.fx, 0), pixels(refusal.fxDeviation, 0));
    case Kind::FoldingDistortion:
        return tr("the distortion found folds the picture back on itself %1% of the way from its centre to "
                  "a corner, as no lens does: film more views with the board near the picture's edges and "
                  "corners, tilted towards different sides")
            .arg(std::lround(100 * refusal.radius));
    case Kind::CentreOutside:
        return tr("the lens's centre (cx %1, cy %2 px) lies outside the picture of %3 x %4 pixels: film "
                  "more views with the board tilted towards different sides and near the picture's edges")
            .arg(pixels(refusal.cx, 1), pixels(refusal.cy, 1))
            .arg(m_setup.videoWidth)
            .arg(m_setup.videoHeight);
    case Kind::None:
        break;
    }
    return QString();
}

void CalibrationDialog::save()
{
    // Nothing is stored without an open project and a successful search, or while a search is
    // running.
    if (!m_store || !m_outcome || isSearching())
        return;
    const LensCalibration lens = m_outcome->result.lens;
    QString error;
    int recorrected = 0;
    bool failed = false;
    {
        // One transaction: no Stop, but nothing may close the project meanwhile.
        BusyWork busy(this, tr("Storing the lens calibration..."), 0, BusyWork::Stop::NotPossible);
        // A true result means the write failed; recorrected receives how many corrected samples
        // were corrected again.
        failed = correction::storeCalibration(*m_store, lens, m_setup, &recorrected, &error);
    }
    if (failed) {
        // A write the store refused is shown by the window already.
        if (error != m_store->errorString())
            Prompt::critical(this, tr("Lens calibration not stored"), error);
        return;
    }
    // %n takes the plural form from recorrected.
    Q_EMIT statusMessage(tr("Lens calibration stored; %n corrected samples were corrected again through it.",
                            nullptr, recorrected));
}

void CalibrationDialog::removeStored()
{
    // Removing needs a lens in the project, as read by showStored.
    if (!m_store || !m_stored || isSearching())
        return;
    QString error;
    int recorrected = 0;
    bool failed = false;
    {
        BusyWork busy(this, tr("Removing the lens calibration..."), 0, BusyWork::Stop::NotPossible);
        // Passing no lens removes the project's calibration and corrects samples again as through
        // an ideal lens.
        failed = correction::storeCalibration(*m_store, std::nullopt, m_setup, &recorrected, &error);
    }
    if (failed) {
        if (error != m_store->errorString())
            Prompt::critical(this, tr("Lens calibration not removed"), error);
        return;
    }
    Q_EMIT statusMessage(tr("Lens calibration removed; %n corrected samples were corrected again as "
                            "through an ideal lens.",
                            nullptr, recorrected));
}

void CalibrationDialog::reject()
{
    // It does nothing when no search is running.
    stopSearch();
    QDialog::reject();
}

void CalibrationDialog::projectChanged(const ChangeSet &changes)
{
    // Only a change to the Calibration table refreshes the text, and only once per change set.
    for (const RowChanges &block : changes) {
        if (block.table == Table::Calibration) {
            showStored();
            return;
        }
    }
}

void CalibrationDialog::showStored()
{
    // Reset first, so that after a failed read or a closed database no stored lens remains and
    // Remove is disabled.
    m_stored.reset();
    QString error;
    // A true return from read is treated as a read failure; it is shown with its error text.
    if (m_store && m_store->database().isOpen() &&
        lenscalibration::read(m_store->database(), &m_stored, &error))
        ui->storedLens->setText(tr("The project's lens calibration cannot be read: %1").arg(error));
    else if (!m_stored)
        ui->storedLens->setText(
            tr("This project has no lens calibration: positions are corrected as through an ideal lens."));
    else
        ui->storedLens->setText(
            tr("The project's lens calibration: %n views of the board %1 (inner corners, square in mm), RMS "
               "reprojection error %2 px, for pictures of %3 x %4 pixels, made %5.",
               nullptr, m_stored->views)
                .arg(m_stored->board, pixels(m_stored->rms, 3))
                .arg(m_stored->width)
                .arg(m_stored->height)
                .arg(
                    QLocale().toString(QDateTime::fromSecsSinceEpoch(m_stored->made), QLocale::ShortFormat)));
    updateButtons();
}

void CalibrationDialog::updateButtons()
{
    // While searching, the source group, Find, Save and Remove are off and only Stop is on.
    const bool searching = isSearching();
    ui->groupSource->setEnabled(!searching);
    ui->btnFindBoard->setEnabled(!searching);
    ui->btnStopSearch->setEnabled(searching);
    // Save needs an open project and a successful outcome; Remove needs an open project and a
    // stored lens.
    ui->btnSaveLens->setEnabled(!searching && m_store && m_outcome.has_value());
    ui->btnRemoveLens->setEnabled(!searching && m_store && m_stored.has_value());
}
