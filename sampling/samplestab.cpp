/*
 * Plays the project's video and turns clicks on it into samples or plant origins, stored through
 * the session's ProjectStore. It also drives the time stamp pop-up, the camera height editor, the
 * lens calibration dialog and tracking runs. The constructor wires the player, the frame box and
 * the tool bars, and setSession must come before openProject because the store, tracking and frame
 * dating all come from the session. openProject builds the samples, plants and zooms models that
 * it and the samples panel share, and closeProject releases them. Samples are stored relative to
 * the current plant's origin (originX, originY), so every click, highlight and trail adds or
 * subtracts that origin.
 */
#include "sampling/samplestab.h"

#include "sampling/calibrationdialog.h"
#include "sampling/framedating.h"
#include "sampling/perspectivecorr.h"
#include "sampling/timestamppopup.h"
#include "session/projectsession.h"
#include "session/timestamps.h"
#include "session/trackingcontroller.h"
#include "store/keysearch.h"
#include "store/projectdbhelper.h"
#include "store/projectschema.h"
#include "store/projectstore.h"
#include "store/storetablemodel.h"
#include "tracking/tiptracker.h"
#include "ui/busywork.h"
#include "ui/flowlayout.h"
#include "ui/prompt.h"
#include "ui/videoplayer.h"
#include "ui_samplestab.h"
#include "video/imagesequence.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QSqlError>
#include <QSqlRecord>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>
#include <iterator>

namespace {

// Reads each index's edit-role value as a 64-bit id, in list order. Duplicate indexes give
// duplicate ids, an index whose value is not a number gives 0, and an empty list gives an empty
// list.
QList<qint64> idsOf(const QModelIndexList &list)
{
    QList<qint64> ids;
    ids.reserve(list.size());
    for (const QModelIndex &index : list)
        ids.append(index.data(Qt::EditRole).toLongLong());
    return ids;
}

} // namespace

// Dereferences session without a check, so it may only run after setSession; isTracking and
// endTracking test session first for that reason.
ProjectStore *SamplesTab::store() const
{
    return session->store();
}

TrackingController *SamplesTab::tracking() const
{
    return session->tracking();
}

// Only wiring that needs no project happens here; frame dating and the store and tracking signals
// wait for setSession.
SamplesTab::SamplesTab(QWidget *parent) : QWidget(parent), ui(std::make_unique<Ui::SamplesTab>())
{
    ui->setupUi(this);
    // The bars above and below the video go on in a second row on a narrow
    // window, rather than widening it past the screen.
    flowBar(ui->upperBar, QStringLiteral("upperBarFlow"),
            {{ui->btnSetTimeStamp, ui->btnPerspectiveCorr, ui->btnLensCalibration},
             {ui->label, ui->framesPerClick},
             {ui->dbSync},
             {ui->rbNoTool, ui->rbPointEdit, ui->rbOriginEdit},
             {ui->labelTrail, ui->trailLength, ui->cbUndistorted}});
    // flowBar deleted this layout, so the generated pointer is cleared and no later code can reach
    // it.
    ui->upperBar = nullptr;
    flowBar(ui->lowerBar, QStringLiteral("lowerBarFlow"),
            {{ui->tbZeroFrame, ui->tbRewind, ui->tbPrevFrame, ui->frameNumber, ui->tbPlay, ui->tbNextFrame,
              ui->tbFastForward, ui->tbLastFrame, ui->playSpeed},
             {ui->tbTrack, ui->tbTrackAll},
             {ui->cbSamplesPanel}});
    ui->lowerBar = nullptr;

    // Hidden until its button is toggled on; the toggled connection below shows it.
    timestampPopup = new TimestampPopup(this);
    timestampPopup->hide();
    timestampPopup->setOpener(ui->btnSetTimeStamp);
    perspectiveCorr = new PerspectiveCorr(this);
    perspectiveCorr->hide();
    lensCalibration = new CalibrationDialog(this);
    lensCalibration->setObjectName(QStringLiteral("lensCalibration"));
    connect(lensCalibration, &CalibrationDialog::statusMessage, this, &SamplesTab::statusMessage);
    connect(ui->btnLensCalibration, &QAbstractButton::clicked, this, &SamplesTab::openLensCalibration);

    VideoPlayer *movie = ui->movieWidget;

    // Shown while the open project has no video.
    missingVideoBar = new QWidget(this);
    missingVideoBar->setObjectName(QStringLiteral("missingVideoBar"));
    auto *barLayout = new QHBoxLayout(missingVideoBar);
    missingVideoLabel = new QLabel(missingVideoBar);
    missingVideoLabel->setObjectName(QStringLiteral("missingVideoLabel"));
    missingVideoLabel->setWordWrap(true);
    auto *chooseButton = new QPushButton(tr("Choose video..."), missingVideoBar);
    chooseButton->setObjectName(QStringLiteral("btnChooseVideo"));
    barLayout->addWidget(missingVideoLabel, 1);
    barLayout->addWidget(chooseButton);
    missingVideoBar->hide();
    // Goes just above the player. indexOf gives -1 when the player is not directly in this layout,
    // and max turns that into 0, the top.
    ui->verticalLayout->insertWidget(std::max(ui->verticalLayout->indexOf(movie), 0), missingVideoBar);
    connect(chooseButton, &QPushButton::clicked, this, &SamplesTab::chooseMissingVideo);

    // Shown while the project measures pictures that players turn as the
    // file stores them.
    orientationNote = new QLabel(this);
    orientationNote->setObjectName(QStringLiteral("orientationNote"));
    orientationNote->setWordWrap(true);
    orientationNote->hide();
    // The bar above now sits at the player's old index, so this note lands between the bar and the
    // player: the order is bar, note, video.
    ui->verticalLayout->insertWidget(std::max(ui->verticalLayout->indexOf(movie), 0), orientationNote);
    connect(movie, &VideoPlayer::videoIndexed, this, &SamplesTab::showOrientation);

    // Each tool radio redraws the trail and either the origin mark or no mark.
    for (QAbstractButton *tool :
         {static_cast<QAbstractButton *>(ui->rbPointEdit), static_cast<QAbstractButton *>(ui->rbOriginEdit),
          static_cast<QAbstractButton *>(ui->rbNoTool)})
        connect(tool, &QAbstractButton::clicked, this, qOverload<>(&SamplesTab::updateWidgets));
    connect(ui->dbSync, &QAbstractButton::released, this, &SamplesTab::submitSampleModel);

    connect(timestampPopup, &TimestampPopup::visibilityChanged, this,
            &SamplesTab::timestampPopupVisibilityChanged);
    // The button shows or hides the pop-up, and the pop-up's visibilityChanged unchecks the button
    // when it hides, so the two stay in step whichever closes first.
    connect(ui->btnSetTimeStamp, &QAbstractButton::toggled, timestampPopup, &QWidget::setVisible);
    connect(perspectiveCorr, &PerspectiveCorr::visibilityChanged, this,
            &SamplesTab::perspectiveCorrVisibilityChanged);
    connect(ui->btnPerspectiveCorr, &QAbstractButton::toggled, perspectiveCorr, &QWidget::setVisible);
    // Bulk corrections show in the samples at once.
    connect(perspectiveCorr, &PerspectiveCorr::syncDb, this, &SamplesTab::submitSampleModel,
            Qt::DirectConnection);

    // The frame box shows the frame whose picture is shown; setting it does
    // not ask for that frame again (a newer one may be on its way). What is
    // typed into it stays: the frame is asked for on Enter, when the box
    // loses the focus or when typing pauses, and the frames that arrive
    // meanwhile do not write over it.
    ui->frameNumber->setKeyboardTracking(false);
    // Single shot and restarted on each edit, so it fires kTypingPauseMs after the last key and
    // not once per key.
    frameTyping = new QTimer(this);
    frameTyping->setObjectName(QStringLiteral("frameTypingTimer"));
    frameTyping->setSingleShot(true);
    frameTyping->setInterval(kTypingPauseMs);
    // If the spin box has no line edit child, only editingFinished takes typed frames.
    if (auto *edit = ui->frameNumber->findChild<QLineEdit *>()) {
        connect(edit, &QLineEdit::textEdited, this, [this] {
            frameTyped = true;
            frameTyping->start();
        });
    }
    connect(frameTyping, &QTimer::timeout, this, &SamplesTab::takeTypedFrame);
    connect(ui->frameNumber, &QAbstractSpinBox::editingFinished, this, &SamplesTab::takeTypedFrame);
    // While a typed frame waits, arriving frames leave the box alone. The blocker keeps setValue
    // from emitting valueChanged, which would seek back to a frame already shown.
    connect(movie, &VideoPlayer::frameChanged, this, [this](int frame) {
        if (frameTyped)
            return;
        const QSignalBlocker blocker(ui->frameNumber);
        ui->frameNumber->setValue(frame);
    });
    connect(movie, &VideoPlayer::frameChanged, this, &SamplesTab::decorateOriginOfPlant);
    connect(movie, &VideoPlayer::frameChanged, this, &SamplesTab::updateTrail);
    connect(ui->trailLength, &QSpinBox::valueChanged, this, &SamplesTab::updateTrail);
    connect(movie, &VideoPlayer::frameChanged, perspectiveCorr, &PerspectiveCorr::currentFrameChanged);
    // With keyboard tracking off, typing alone does not emit this; the step arrows, interpretText
    // and unblocked setValue calls do.
    connect(ui->frameNumber, &QSpinBox::valueChanged, movie, &VideoPlayer::seek);
    connect(ui->frameNumber, &QSpinBox::valueChanged, perspectiveCorr, &PerspectiveCorr::currentFrameChanged);
    connect(movie, &VideoPlayer::framesCountChanged, this, &SamplesTab::setMaximumFramesCount);
    connect(movie, &VideoPlayer::framesCountChanged, perspectiveCorr, &PerspectiveCorr::maxFrameChanged);
    // Percent is shown while indexing; the frame count goes in the plural form once done.
    connect(movie, &VideoPlayer::indexProgress, this, [this](int frames, int percent, bool done) {
        Q_EMIT statusMessage(done ? tr("Video indexed: %n frames", nullptr, frames)
                                  : tr("Indexing video: %1%").arg(percent));
    });
    // The lens controls are refreshed first, since a failed video can no longer be undistorted.
    connect(movie, &VideoPlayer::videoFailed, this, [this] {
        updateLensControls();
        offerOtherVideo();
    });
    // Clicks on the undistorted picture still give raw positions (the
    // player maps them back through the lens).
    connect(ui->cbUndistorted, &QCheckBox::toggled, movie, &VideoPlayer::setUndistorted);
    connect(movie, &VideoPlayer::undistortedChanged, this, &SamplesTab::updateLensControls);

    connect(ui->tbZeroFrame, &QAbstractButton::released, movie, &VideoPlayer::zeroFrame);
    connect(ui->tbRewind, &QAbstractButton::released, movie, qOverload<>(&VideoPlayer::rewind));
    connect(ui->tbPrevFrame, &QAbstractButton::released, movie, &VideoPlayer::prevFrame);
    connect(ui->tbNextFrame, &QAbstractButton::released, movie, qOverload<>(&VideoPlayer::nextFrame));
    connect(ui->tbFastForward, &QAbstractButton::released, movie, qOverload<>(&VideoPlayer::fastforward));
    connect(ui->tbLastFrame, &QAbstractButton::released, movie, &VideoPlayer::lastFrame);
    connect(movie, &VideoPlayer::pointClicked, this, &SamplesTab::videoWidgetClicked);
    // A jump to a frame that does not decode stays where it was: so does
    // the spin box.
    connect(movie, &VideoPlayer::frameUndecodable, this, [this, movie] {
        if (frameTyped)
            return;
        const QSignalBlocker blocker(ui->frameNumber);
        ui->frameNumber->setValue(std::max(movie->currentFrame(), 0));
    });
    connect(ui->tbPlay, &QAbstractButton::clicked, movie, &VideoPlayer::togglePlay);
    connect(movie, &VideoPlayer::playingChanged, ui->tbPlay, &QAbstractButton::setChecked);
    // The combo's index chooses the speed factor: index 2 gives normal speed, index 5 eight times.
    // Index -1 (an empty combo) and indexes past the table change nothing.
    connect(ui->playSpeed, &QComboBox::currentIndexChanged, movie, [this, movie](int index) {
        static constexpr double speeds[] = {0.25, 0.5, 1, 2, 4, 8};
        if (index >= 0 && index < int(std::size(speeds)))
            movie->setPlaySpeed(speeds[index]);
    });
    // Once a speed is chosen, the video's keys (Space, Home, the arrows) are
    // the video's again, not the speed box's.
    connect(ui->playSpeed, &QComboBox::activated, movie, [movie] { movie->setFocus(); });
    connect(ui->tbTrack, &QAbstractButton::clicked, this, &SamplesTab::toggleTracking);
    connect(ui->tbTrackAll, &QAbstractButton::clicked, this, &SamplesTab::toggleTrackingAll);
    // Sets the first texts, tips and shortcuts (T and Shift+T) of the two track buttons.
    showTrackButtons();
}

// Builds the frame dating helper on this session and routes the store's change sets to both this
// tab and that helper.
void SamplesTab::setSession(ProjectSession *projectSession)
{
    session = projectSession;
    frameDating = new FrameDating(session, timestampPopup, this, this);
    connect(frameDating, &FrameDating::statusMessage, this, &SamplesTab::statusMessage);
    connect(ui->movieWidget, &VideoPlayer::photosRead, frameDating, &FrameDating::photosRead);
    connect(store(), &ProjectStore::changed, this, &SamplesTab::projectChanged);
    connect(store(), &ProjectStore::changed, frameDating, &FrameDating::projectChanged);
    connect(tracking(), &TrackingController::progress, this, &SamplesTab::trackProgress);
    connect(tracking(), &TrackingController::finished, this, &SamplesTab::trackFinished);
}

// Changes that arrive while no project is open are dropped; each block of the set is handled by
// the table it touched.
void SamplesTab::projectChanged(const ChangeSet &changes)
{
    if (!projectOpen)
        return;
    for (const RowChanges &block : changes) {
        if (block.table == Table::Settings) {
            // An undo of the time stamps or the camera height: the editors
            // show what the file holds (new samples take it from the session).
            if (!timestampPopup->isVisible())
                timestampPopup->loadSettings();
            perspectiveCorr->showStoredCameraHeight(
                ProjectDBHelper::instance()->getSetting(QStringLiteral("camHeight")));
        } else if (block.table == Table::Plants) {
            decorateOriginOfPlant();
            readOrigin();
            updateTrail();
        } else if (block.table == Table::Calibration) {
            readLens();
        }
    }
}

// Without this disconnect the pop-up hiding during destruction would reach
// timestampPopupVisibilityChanged and could store values or ask questions.
SamplesTab::~SamplesTab()
{
    // The pop-up is hidden as it goes: nothing is stored from it then.
    disconnect(timestampPopup, nullptr, this, nullptr);
    closeProject();
}

// False before setSession, when there is no session to ask.
bool SamplesTab::isTracking() const
{
    return session && tracking()->isRunning();
}

// The video did not open (at once, or later when none of its frames decodes):
// another file may be chosen for the project. Returns true when the project
// stays without a video.
bool SamplesTab::askForOtherVideo()
{
    // The player's failure text may be empty; the message then names the project's video path
    // instead. Yes is the default, and the result is true only when Yes is pressed.
    const QString why = ui->movieWidget->failureText();
    return Prompt::question(nullptr, tr("Video error"),
                            tr("The project's video cannot be opened.\n%1\nDo you want to choose another "
                               "file?")
                                .arg(why.isEmpty() ? QDir::toNativeSeparators(videoPath) : why),
                            QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) == QMessageBox::Yes;
}

// Yes leads to chooseMissingVideo, which updates the bar itself; No shows the bar with the path
// that failed.
void SamplesTab::offerOtherVideo()
{
    // The project is open already: only the video is missing.
    if (askForOtherVideo()) {
        chooseMissingVideo();
        return;
    }
    showMissingVideo(videoPath);
}

bool SamplesTab::openProject(const QString &videoPath)
{
    // The main window closes first; a second open must not leave the panel
    // holding models deleted under it.
    if (samplesModel || plantsModel || zoomsModel)
        closeProject();
    projectOpen = false;
    // The parameter shadows the member, so this-> is needed.
    this->videoPath = videoPath;

    // Pictures in the project's orientation, whichever video it takes.
    session->setUpFrames(&ui->movieWidget->server());
    orientationNote->hide();
    // Without its video the project still opens: the bar over the video
    // says so and offers to choose the file.
    // One message says why and asks (the player's own is not shown).
    bool haveVideo = !ui->movieWidget->changeVideo(videoPath, true);
    // If the answer is No or the chosen file does not open either, haveVideo stays false and the
    // bar names the first path.
    if (!haveVideo && askForOtherVideo())
        haveVideo = chooseVideo();
    // The bar reads isLoaded itself; the path is only for its text.
    showMissingVideo(haveVideo ? QString() : videoPath);

    ui->movieWidget->setFocus();

    // The rows stay in frame order whichever view shows them.
    samplesModel = session->newSamplesModel();
    // Filtered on 0 until a plant is chosen; plantSelectionChanged below filters it on the first
    // plant when there is one.
    samplesModel->setPlant(0);
    samplesModel->select();
    // The trail follows every change of the model: inserts, removals, edits and resets.
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(samplesModel.get(), signal, this, &SamplesTab::updateTrail);
    connect(samplesModel.get(), &QAbstractItemModel::dataChanged, this, &SamplesTab::updateTrail);
    connect(samplesModel.get(), &QAbstractItemModel::modelReset, this, &SamplesTab::updateTrail);

    plantsModel = session->newTableModel(Table::Plants);
    plantsModel->select();
    plantsModel->setHeaderData(PlantCol::Name, Qt::Horizontal, tr("Name"));
    plantsModel->setHeaderData(PlantCol::XOrigin, Qt::Horizontal, tr("X origin"));
    plantsModel->setHeaderData(PlantCol::YOrigin, Qt::Horizontal, tr("Y origin"));

    // Cleared so a plant and origin from the project before do not carry over; with no plants they
    // stay this way and clicks report that no plant is selected.
    currentPlant = -1;
    originX = originY = 0;
    if (plantsModel->rowCount() > 0)
        plantSelectionChanged(plantsModel->index(0, PlantCol::Id));

    // Done before projectOpen turns true, so projectChanged cannot reload the pop-up halfway
    // through the opening.
    timestampPopup->loadSettings();

    // Set only once the samples and plants models exist; projectChanged, updateTrail, readLens and
    // chooseMissingVideo all test it.
    projectOpen = true;
    frameDating->setProjectOpen(true);
    // The panel gets the models only after the first plant's samples are selected.
    Q_EMIT changeModels(samplesModel.get(), plantsModel.get());
    updateTrail();

    zoomsModel = session->newTableModel(Table::Zooms);
    const QStringList zoomHeaders{tr("Id"), tr("Start frame"), tr("Real width"), tr("Plant start height"),
                                  tr("Plant end height")};
    // Headers go by column position, 0 to 4, in the order of the list above.
    for (int c = 0; c < zoomHeaders.size(); ++c)
        zoomsModel->setHeaderData(c, Qt::Horizontal, zoomHeaders.at(c));
    zoomsModel->setSort(ZoomCol::StartFrame, Qt::AscendingOrder);
    zoomsModel->select();
    perspectiveCorr->setZoomsModel(zoomsModel.get());
    perspectiveCorr->setVideoSize(ui->movieWidget->videoWidth(), ui->movieWidget->videoHeight());
    // Read after projectOpen turned true, since readLens reads the database only while a project
    // is open.
    readLens();
    // The only return, reached whether or not the video opened.
    return false;
}

void SamplesTab::readLens()
{
    std::optional<LensCalibration> lens;
    QString error;
    // read returns true on failure; the lens is then shown as missing rather than half read. With
    // no project open nothing is read and the player's lens is cleared.
    if (projectOpen && lenscalibration::read(store()->database(), &lens, &error)) {
        Prompt::critical(this, tr("Lens calibration"),
                         tr("The project's lens calibration cannot be read: %1").arg(error));
        lens.reset();
    }
    ui->movieWidget->setLens(lens);
    updateLensControls();
}

void SamplesTab::updateLensControls()
{
    VideoPlayer *movie = ui->movieWidget;
    {
        // The blocker keeps toggled from calling setUndistorted again with the state just read
        // from the player.
        const QSignalBlocker blocker(ui->cbUndistorted);
        ui->cbUndistorted->setChecked(movie->isUndistorted());
    }
    ui->cbUndistorted->setEnabled(movie->canUndistort());
    const std::optional<LensCalibration> &lens = movie->lens();
    // Three tips: the lens applies; a lens exists but its picture size differs from the loaded
    // video's; or there is no lens (or no video).
    if (movie->canUndistort())
        ui->cbUndistorted->setToolTip(tr("Show the video as an ideal lens would have shown it, through the "
                                         "project's lens calibration. Clicks store the same positions either "
                                         "way."));
    else if (lens && movie->isLoaded())
        ui->cbUndistorted->setToolTip(tr("The lens calibration is for pictures of %1 x %2 pixels, but the "
                                         "video is %3 x %4.")
                                          .arg(lens->width)
                                          .arg(lens->height)
                                          .arg(movie->videoWidth())
                                          .arg(movie->videoHeight()));
    else
        ui->cbUndistorted->setToolTip(
            tr("The project has no lens calibration: \"Lens calibration...\" measures the lens."));
    // Calibration needs an open project, a loaded video and no tracking run.
    ui->btnLensCalibration->setEnabled(projectOpen && movie->isLoaded() && !isTracking());
}

void SamplesTab::openLensCalibration()
{
    VideoPlayer *movie = ui->movieWidget;
    if (!projectOpen || !movie->isLoaded())
        return;
    // The setup carries the video's size and last frame index, and the camera height read below.
    correction::Setup setup(movie->videoWidth(), movie->videoHeight(), movie->lastFrameIndex());
    // A stored height that is not a number is told when samples are to be
    // corrected again through the lens.
    correction::storedCameraHeight(&setup.cameraHeight, &setup.cameraFault);
    lensCalibration->setProject(store(), setup, session->orientation());
    lensCalibration->open();
}

bool SamplesTab::chooseVideo()
{
    // A photo stands for its folder.
    const QString name = frameSourcePath(
        Prompt::openFileName(this, tr("Select a file"), QStringLiteral("."), Prompt::videoFilter()));
    orientationNote->hide();
    if (name.isEmpty())
        return false;
    // True means the file did not open: the player keeps what it had, and neither videoPath nor
    // the setting change.
    if (ui->movieWidget->changeVideo(name, true)) {
        Prompt::critical(this, tr("Video error"), ui->movieWidget->failureText());
        return false;
    }
    videoPath = name;
    ProjectDBHelper *db = ProjectDBHelper::instance();
    // A failed write is shown, but the result stays true since the player already shows the new
    // file.
    if (db->setSetting(QStringLiteral("videoPath"), name))
        Prompt::critical(this, tr("Database error"), db->lastError());
    frameDating->sourceChosen(name);
    return true;
}

void SamplesTab::chooseMissingVideo()
{
    // Only acts while a project is open and a file was opened.
    if (!projectOpen || !chooseVideo())
        return;
    showMissingVideo(QString());
    // The new file may have another size, which the camera height editor and the lens check both
    // use.
    perspectiveCorr->setVideoSize(ui->movieWidget->videoWidth(), ui->movieWidget->videoHeight());
    updateLensControls();
    ui->movieWidget->setFocus();
}

// The parameter shadows the member; it only supplies the text, as visibility depends on isLoaded
// alone.
void SamplesTab::showMissingVideo(const QString &videoPath)
{
    const bool missing = !ui->movieWidget->isLoaded();
    missingVideoLabel->setText(
        missing ? tr("The video of this project could not be opened: %1")
                      .arg(videoPath.isEmpty() ? tr("(none)") : QDir::toNativeSeparators(videoPath))
                : QString());
    missingVideoBar->setVisible(missing);
}

void SamplesTab::showOrientation(const VideoInfo &info)
{
    QString text;
    // EXIF orientation 1 is the unturned picture, so only values above 1 are noted. With
    // rotationApplied set, or no turn at all, the text stays empty and the note hides.
    if (!info.rotationApplied && info.images && info.orientation > 1)
        text = tr("This project measures the photos as their files store them, though their camera asks "
                  "for them to be turned or mirrored (EXIF orientation %1). The project was made before "
                  "Helvora turned photos as cameras ask, so its samples keep their meaning.")
                   .arg(info.orientation);
    else if (!info.rotationApplied && info.rotation != 0)
        text = tr("This project measures the video as the file stores it, though players turn its "
                  "pictures %1 degrees clockwise. The project was made before Helvora turned videos as "
                  "players show them, so its samples keep their meaning.")
                   .arg(info.rotation);
    orientationNote->setText(text);
    orientationNote->setVisible(!text.isEmpty());
}

void SamplesTab::endTracking()
{
    // Does nothing before setSession or when no run is going.
    if (!session || !tracking()->isRunning())
        return;
    // What the run stored stays, as one undo step.
    tracking()->cancel();
    // The flags are cleared here, so trackFinished, if it arrives for this run, returns at once
    // and shows nothing.
    trackingRun = false;
    trackingAll = false;
    lockEdits(false);
    showTrackButtons();
}

void SamplesTab::showTrackButtons()
{
    // For example during an all-plants run, tbTrack reads "Track", unchecked and disabled, while
    // tbTrackAll reads "Stop", checked and enabled.
    const bool running = isTracking();
    // The button that started the run stops it; the other waits.
    const auto show = [running](QAbstractButton *button, bool started, const QString &text,
                                const QString &tip, const QKeySequence &key) {
        button->setText(started ? tr("Stop") : text);
        button->setToolTip(
            started ? tr("Stop the tracking run (%1)").arg(key.toString(QKeySequence::NativeText)) : tip);
        // A new text takes the button's shortcut away.
        button->setShortcut(key);
        button->setChecked(started);
        button->setEnabled(!running || started);
    };
    show(ui->tbTrack, running && !trackingAll, tr("Track"),
         tr("Track the tip of the selected plant from its sample on this frame (T); again to stop"),
         QKeySequence(Qt::Key_T));
    show(ui->tbTrackAll, running && trackingAll, tr("Track all plants"),
         tr("Track every plant that has a sample on this frame, in one pass (Shift+T); again to stop"),
         QKeySequence(Qt::SHIFT | Qt::Key_T));
}

void SamplesTab::closeProject()
{
    // A run still going ends here.
    endTracking();
    trackingRun = false;
    pendingClick = {};
    stoppedPlants.clear();
    if (trackStops)
        trackStops->hide();
    // The panel drops the models before they are released below.
    if (projectOpen)
        Q_EMIT changeModels(nullptr, nullptr);
    if (frameDating)
        frameDating->setProjectOpen(false);
    perspectiveCorr->setZoomsModel(nullptr);
    samplesModel.reset();
    plantsModel.reset();
    zoomsModel.reset();
    projectOpen = false;
    orientationNote->hide();
    ui->movieWidget->setTrail({});
    lensCalibration->stopSearch();
    lensCalibration->hide();
    // The dialog is left with no store, so it cannot write into the closed project.
    lensCalibration->setProject(nullptr, {});
    ui->movieWidget->setLens(std::nullopt);
    updateLensControls();
}

void SamplesTab::takeTypedFrame()
{
    // The timer and editingFinished both lead here; the flag makes the second of them do nothing.
    frameTyping->stop();
    if (!frameTyped)
        return;
    frameTyped = false;
    // Asks for the frame typed (valueChanged seeks) when the box's value
    // changes; the video may have moved on while the box was being edited.
    ui->frameNumber->interpretText();
    const int frame = ui->frameNumber->value();
    // Covers a typed value equal to the box's old one, which emits no valueChanged: for example
    // the box shows 120, frame 130 is on its way, and 120 is typed again, so the seek back to 120
    // happens here.
    if (ui->movieWidget->isLoaded() && frame != ui->movieWidget->targetFrame())
        ui->movieWidget->seek(frame);
}

void SamplesTab::setMaximumFramesCount(int count)
{
    ui->frameNumber->setMaximum(count);
}

void SamplesTab::flowBar(QBoxLayout *bar, const QString &name, QList<QList<QWidget *>> groups)
{
    auto *holder = new QWidget(this);
    holder->setObjectName(name);
    for (const QList<QWidget *> &group : groups)
        for (QWidget *widget : group)
            bar->removeWidget(widget);
    // A widget of the bar in no group goes on at the end, on its own.
    QList<QWidget *> others;
    // Items without a widget, such as spacers, are skipped and deleted with the bar.
    for (int i = 0; i < bar->count(); ++i)
        if (QWidget *widget = bar->itemAt(i)->widget())
            others.append(widget);
    for (QWidget *widget : others) {
        bar->removeWidget(widget);
        groups.append({widget});
    }
    FlowLayout::ofGroups(holder, groups);
    // The holder takes the bar's place in the vertical layout, at the same index.
    const int at = ui->verticalLayout->indexOf(bar);
    ui->verticalLayout->removeItem(bar);
    delete bar; // and the spacers left in it
    ui->verticalLayout->insertWidget(at, holder);
}

void SamplesTab::placeBelow(QWidget *popup, QWidget *button)
{
    // The pop-up is a child of the tab, so the button's bottom-left corner is mapped into the
    // tab's coordinates; raise keeps it above the video.
    popup->move(button->mapTo(this, QPoint(0, button->height())));
    popup->raise();
}

void SamplesTab::timestampPopupVisibilityChanged(bool visibility)
{
    // Shown: the editors reload the stored values, the frame dating helper prepares the pop-up,
    // and it is placed under its button.
    if (visibility) {
        timestampPopup->loadSettings();
        frameDating->preparePopup();
        placeBelow(timestampPopup, ui->btnSetTimeStamp);
        return;
    }
    // Unchecking an already hidden pop-up emits no further change.
    ui->btnSetTimeStamp->setChecked(false);
    // Escape, a click outside or nothing changed: nothing is asked or stored.
    if (frameDating->popupClosed() || !timestampPopup->takeValues() ||
        !timestampPopup->differsFromSettings()) {
        takePendingClick();
        return;
    }
    // New time stamps make the stored dates stale: offer to date every
    // sample again, in the same undo step as the new values.
    const qint64 samples = timestamps::sampleCount(store()->database());
    // A count past INT_MAX is clamped for the plural form. With no samples, or any answer but Yes,
    // only the time stamps are stored.
    if (samples <= 0 ||
        Prompt::question(this, tr("Re-date samples"),
                         tr("The time stamps changed. Give the %n samples of this project the dates of "
                            "their frames by the new time stamps?",
                            nullptr, int(std::min<qint64>(samples, INT_MAX))),
                         QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) != QMessageBox::Yes) {
        timestampPopup->storeSettings();
        takePendingClick();
        return;
    }
    // The group makes the stored values and the new dates one undo step.
    store()->beginGroup(tr("set time stamps and re-date samples"));
    timestampPopup->storeSettings();
    QString error;
    // A write the store refused is shown by the window already.
    if (timestamps::redateSamples(*store(), -1, timestampPopup->firstFrame(), timestampPopup->frameStep(),
                                  nullptr, &error) &&
        error != store()->errorString())
        Prompt::critical(this, tr("Database error"), error);
    store()->endGroup();
    // Every exit ends with the waiting click, which may now get a date.
    takePendingClick();
}

void SamplesTab::askForTimeStamps(const QString &why)
{
    Q_EMIT statusMessage(why);
    // Checking the button opens the pop-up through its toggled connection.
    ui->btnSetTimeStamp->setChecked(true);
}

void SamplesTab::takePendingClick()
{
    // Copied and cleared before use, so a click is never stored twice, and sampleAdd may leave a
    // new one.
    const PendingClick click = pendingClick;
    pendingClick = {};
    if (!click.set || !projectOpen)
        return;
    // The pop-up closed without time stamps: the click is dropped with a message and not kept.
    if (!session->hasDateRule()) {
        Q_EMIT statusMessage(
            tr("The sample on frame %1 was not stored: the project has no time stamps.").arg(click.frame));
        return;
    }
    sampleAdd(click.x, click.y, int(click.plant), click.frame);
}

void SamplesTab::perspectiveCorrVisibilityChanged(bool visibility)
{
    ProjectDBHelper *db = ProjectDBHelper::instance();
    if (visibility) {
        placeBelow(perspectiveCorr, ui->btnPerspectiveCorr);
        perspectiveCorr->showStoredCameraHeight(db->getSetting(QStringLiteral("camHeight")));
        return;
    }
    ui->btnPerspectiveCorr->setChecked(false);
    // A stored text that is not a number stays until a height is entered.
    if (perspectiveCorr->storedHeightUnread())
        return;
    // Stored through the store, as a named undo step.
    store()->setSettings(tr("set camera height"),
                         {{QStringLiteral("camHeight"), QString::number(perspectiveCorr->cameraHeight())}});
}

void SamplesTab::updateWidgets(bool)
{
    // Lets the buttons' clicked(bool) reach the version without a parameter.
    updateWidgets();
}

void SamplesTab::updateWidgets()
{
    updateTrail();
    // Outside origin editing the origin mark is cleared.
    if (ui->rbOriginEdit->isChecked())
        decorateOriginOfPlant();
    else
        ui->movieWidget->clearDecoration();
}

void SamplesTab::videoWidgetClicked(float x, float y)
{
    // Refusals come in order: tracking running, no project, no tool, no plant, frame not yet
    // shown.
    if (isTracking()) {
        Q_EMIT statusMessage(tr("Tracking is running: stop it (T) before editing."));
        return;
    }
    if (!samplesModel)
        return;
    if (ui->rbNoTool->isChecked()) {
        Q_EMIT statusMessage(tr("No tool is chosen: choose \"point edit\" to click samples or \"setup "
                                "origin\" to place the plant's origin."));
        return;
    }
    // An undo may have moved the origin or taken the plant away.
    if (currentPlant != -1 && !readOrigin())
        currentPlant = -1;
    if (currentPlant == -1) {
        Q_EMIT statusMessage(tr("No plant is selected: add a plant or select one in the samples panel."));
        return;
    }
    VideoPlayer *movie = ui->movieWidget;
    // A click stops playing. It belongs to the picture shown: while a newer
    // frame is on its way it could land on the wrong one.
    movie->pause();
    // After the pause, a frame still on its way means the picture under the click is not the one
    // being decoded.
    if (!movie->isSettled()) {
        Q_EMIT statusMessage(
            tr("Frame %1 is still being decoded: the click was not stored.").arg(movie->targetFrame()));
        return;
    }

    if (ui->rbPointEdit->isChecked()) {
        // A sample keeps its place in the picture when the origin is set
        // later, so it is stored; the note says what is still missing.
        if (originX == 0 && originY == 0)
            Q_EMIT statusMessage(tr("This plant has no origin yet: choose \"setup origin\" and click the "
                                    "base of the plant."));
        movie->clearDecoration();
        // Stored relative to the origin: a click at (250, 400) with the origin at (200, 500)
        // stores (50, -100). When nothing is stored, the video does not move on.
        if (!sampleAdd(x - originX, y - originY, currentPlant, movie->currentFrame()))
            return;
        // Only the frame "frames per click" on is asked for.
        for (int i = 1; i < ui->framesPerClick->value(); ++i)
            movie->nextFrame(false);
        movie->nextFrame(true);
        return;
    }

    if (ui->rbOriginEdit->isChecked()) {
        // The origin and the samples relative to it move in one step.
        store()->moveOrigin(currentPlant, x, y);
        decorateOriginOfPlant();
    }
}

bool SamplesTab::sampleAdd(float x, float y, int plantId, int frame)
{
    if (!samplesModel)
        return false;
    qint64 date = 0;
    // dateOf returns true when the frame has no date. With a date rule this frame lies outside
    // what it can date and the click is refused; without one the click waits for the time stamps.
    if (session->dateOf(frame, &date)) {
        if (session->hasDateRule()) {
            Q_EMIT statusMessage(
                tr("Frame %1 has no date the project can hold (it lies past the last photo "
                   "the project recorded, or outside the years 1 to 9999): the sample was not "
                   "stored.")
                    .arg(frame));
            return false;
        }
        // Nothing dates the frame yet: the click waits for the time stamps.
        pendingClick = {true, plantId, frame, x, y};
        askForTimeStamps(
            tr("This project has no time stamps yet: set the first frame's date and time and the "
               "time between frames, press Ok, and the sample on frame %1 is stored.")
                .arg(frame));
        return false;
    }
    qint64 id = 0;
    // addSample returns true on failure; the store reports the error.
    if (store()->addSample(plantId, frame, x, y, date, &id))
        return false;
    const int row = samplesModel->rowOfId(id);
    // The new sample is stored but not in this model's rows, so there is nowhere to scroll.
    if (row < 0)
        return true;
    // The last row scrolls to the bottom; any other row scrolls to its frame cell.
    if (row == samplesModel->rowCount() - 1)
        Q_EMIT scrollSamplesTableBottom();
    else
        Q_EMIT scrollSamplesTableTo(samplesModel->index(row, SampleCol::Frame));
    return true;
}

void SamplesTab::plantAdd()
{
    if (!projectOpen || !plantsModel)
        return;
    qint64 id = 0;
    // Named after the count: with 3 plants the new one is "Plant 4". addPlant returns true on
    // failure.
    if (store()->addPlant(tr("Plant %1").arg(plantsModel->rowCount() + 1), &id))
        return;
    // The next origin or point click goes to the new plant.
    selectPlant(int(id));
}

void SamplesTab::selectPlant(int plantId)
{
    if (!plantsModel)
        return;
    // A linear search on the id column; an id no row holds, such as -1, leaves the selection as it
    // was.
    for (int row = 0; row < plantsModel->rowCount(); ++row) {
        if (plantsModel->index(row, PlantCol::Id).data(Qt::EditRole).toInt() == plantId) {
            plantSelectionChanged(plantsModel->index(row, PlantCol::Id));
            return;
        }
    }
}

int SamplesTab::selectedPlant() const
{
    return currentPlant;
}

SamplesTab::ViewState SamplesTab::viewState() const
{
    ViewState state;
    // targetFrame keeps a frame still on its way; -1 means the project had no video.
    state.frame = ui->movieWidget->isLoaded() ? std::max(ui->movieWidget->targetFrame(), 0) : -1;
    state.framesPerClick = ui->framesPerClick->value();
    state.plantId = currentPlant;
    state.tool = ui->rbPointEdit->isChecked()    ? Tool::Point
                 : ui->rbOriginEdit->isChecked() ? Tool::Origin
                                                 : Tool::None;
    return state;
}

void SamplesTab::restoreViewState(const ViewState &state)
{
    ui->framesPerClick->setValue(state.framesPerClick);
    // The tool is set before the plant, since plantSelectionChanged acts on the checked tool.
    QRadioButton *tool = state.tool == Tool::Point    ? ui->rbPointEdit
                         : state.tool == Tool::Origin ? ui->rbOriginEdit
                                                      : ui->rbNoTool;
    tool->setChecked(true);
    selectPlant(state.plantId);
    updateWidgets();
    // Seeking last wins over the seek to the plant's last sample that selectPlant may have asked
    // for in point editing.
    if (state.frame >= 0 && ui->movieWidget->isLoaded())
        ui->movieWidget->seek(state.frame);
}

bool SamplesTab::readOrigin()
{
    // Zeroed first, so a plant that is not found leaves the origin at (0, 0) and the result false.
    originX = originY = 0;
    if (!plantsModel)
        return false;
    for (int row = 0; row < plantsModel->rowCount(); ++row) {
        if (plantsModel->index(row, PlantCol::Id).data(Qt::EditRole).toInt() == currentPlant) {
            originX = plantsModel->index(row, PlantCol::XOrigin).data(Qt::EditRole).toFloat();
            originY = plantsModel->index(row, PlantCol::YOrigin).data(Qt::EditRole).toFloat();
            return true;
        }
    }
    return false;
}

void SamplesTab::plantSelectionChanged(QModelIndex mi)
{
    if (!plantsModel || !mi.isValid())
        return;
    // The id comes from the id column of the index's row, whichever column was clicked.
    currentPlant = plantsModel->index(mi.row(), PlantCol::Id).data(Qt::EditRole).toInt();
    readOrigin();
    Q_EMIT plantSelected(mi.row());
    showPlantSamples();
    if (ui->rbOriginEdit->isChecked()) {
        decorateOriginOfPlant();
    } else if (ui->rbPointEdit->isChecked()) {
        const int rows = samplesModel ? samplesModel->rowCount() : 0;
        // In point editing the video goes to the plant's last sample; the rows are in frame order,
        // so the last row has the highest frame. A plant without samples goes to frame 0.
        if (rows > 0)
            ui->movieWidget->seek(samplesModel->index(rows - 1, SampleCol::Frame).data(Qt::EditRole).toInt());
        else
            ui->movieWidget->zeroFrame();
    }
}

void SamplesTab::decorateOriginOfPlant()
{
    // Only while editing origins and with a plant selected.
    if (currentPlant == -1 || !ui->rbOriginEdit->isChecked())
        return;
    // Reread each time, since an undo may have moved the origin.
    readOrigin();
    ui->movieWidget->decoratePoint(originX, originY, Qt::yellow);
    ui->movieWidget->update();
}

void SamplesTab::updateTrail()
{
    VideoPlayer *movie = ui->movieWidget;
    if (!projectOpen || !samplesModel || currentPlant == -1) {
        movie->setTrail({});
        return;
    }
    // Samples are relative, so the origin goes with them for trailAt to place them in the picture.
    movie->setTrail(trailAt(*samplesModel, SampleCol::Frame, SampleCol::X, SampleCol::Y,
                            movie->currentFrame(), ui->trailLength->value(), QPointF(originX, originY)));
}

void SamplesTab::highlightSample(float x, float y, int frame)
{
    // Only marks samples in point editing; a negative frame means no sample and clears the mark.
    if (!ui->rbPointEdit->isChecked())
        return;
    if (frame < 0) {
        ui->movieWidget->clearDecoration();
        return;
    }
    // The origin is added back to place the relative sample in the picture.
    ui->movieWidget->decoratePoint(x + originX, y + originY, Qt::red);
    // The panel selects the row of each frame shown; asking for that frame
    // again would take the video back from a newer frame on its way (a
    // tracking run or a held key moves on faster than pictures arrive).
    if (frame != ui->movieWidget->currentFrame())
        ui->movieWidget->seek(frame);
}

void SamplesTab::submitSampleModel()
{
    // Every edit is in the file already; this copies the log into the
    // project file and shows the current plant's samples as the file holds
    // them.
    if (!samplesModel) {
        Q_EMIT statusMessage(tr("No project is open: there is nothing to synchronize."));
        return;
    }
    ProjectDBHelper *db = ProjectDBHelper::instance();
    // checkpoint returns true on failure; the samples are then not reloaded.
    if (db->checkpoint()) {
        Prompt::critical(this, tr("Database error"), db->lastError());
        return;
    }
    showPlantSamples();
    Q_EMIT statusMessage(tr("Every edit is now in the project file %1 itself: it can be copied.")
                             .arg(QDir::toNativeSeparators(db->databasePath())));
}

void SamplesTab::showPlantSamples()
{
    if (!samplesModel)
        return;
    // A currentPlant of -1 filters on that value too.
    samplesModel->setPlant(currentPlant);
    // select returns false on failure, and the model's last error is shown.
    if (!samplesModel->select())
        Prompt::critical(this, tr("Database error"), samplesModel->lastError().text());
    ui->movieWidget->clearDecoration();
}

void SamplesTab::removeSelectedSamples(QModelIndexList list)
{
    const QList<qint64> ids = idsOf(list);
    // Removals up to CompactAbove go through without a busy dialog.
    if (ids.size() <= ProjectStore::CompactAbove) {
        store()->removeSamples(ids);
        return;
    }
    // A large removal compacts the file afterwards: one statement, no Stop.
    BusyWork busy(this,
                  tr("Removing %n samples and compacting the project file...", nullptr, int(ids.size())), 0,
                  BusyWork::Stop::NotPossible);
    store()->removeSamples(ids);
}

void SamplesTab::fixTimestampForSelectedSamples(QModelIndexList list)
{
    // When frame dating's fixTimestamps returns true, nothing more is done here.
    if (frameDating->fixTimestamps(idsOf(list)))
        return;
    // The stored time stamps, never what the pop-up's editors hold.
    if (!session->hasDateRule()) {
        askForTimeStamps(
            tr("This project has no time stamps yet: set them, then fix the time stamps again."));
        return;
    }
    const ProjectDBHelper *db = ProjectDBHelper::instance();
    // The ids are read again from the same list; the stored settings are parsed here.
    timestamps::fixTimestamps(*store(), idsOf(list),
                              timestamps::parseFirstFrame(db->getSetting(QStringLiteral("begints"))),
                              timestamps::parseStep(db->getSetting(QStringLiteral("stepts"))));
}

void SamplesTab::removeSelectedPlants(QModelIndexList list)
{
    // removePlants returns true on failure and leaves the selection as it was.
    if (store()->removePlants(idsOf(list)))
        return;
    // After a removal no plant is selected, so the next click asks for one.
    currentPlant = -1;
    showPlantSamples();
}

void SamplesTab::toggleTracking()
{
    // One button starts and stops; the buttons are redrawn either way.
    if (isTracking())
        stopTracking();
    else
        startTracking(false);
    showTrackButtons();
}

void SamplesTab::toggleTrackingAll()
{
    if (isTracking())
        stopTracking();
    else
        startTracking(true);
    showTrackButtons();
}

void SamplesTab::stopTracking()
{
    if (isTracking()) {
        // Only asks the run to stop; trackFinished does the clean-up when the controller reports
        // the end.
        tracking()->stop();
        Q_EMIT trackingMessage(tr("Stopping the tracking..."));
    }
}

void SamplesTab::startTracking(bool allPlants)
{
    VideoPlayer *movie = ui->movieWidget;
    if (!projectOpen || !samplesModel) {
        Q_EMIT statusMessage(tr("Open a project first: tracking follows the tips of its plants."));
        return;
    }
    if (!movie->isLoaded()) {
        Q_EMIT statusMessage(
            tr("There is no video to track: choose the project's video with \"Choose video...\" first."));
        return;
    }
    // readOrigin also checks that the selected plant still exists.
    if (!allPlants && (currentPlant == -1 || !readOrigin())) {
        Q_EMIT statusMessage(tr("Select a plant to track."));
        return;
    }
    // A run starts from a shown picture, never from one still on its way.
    movie->pause();
    if (!movie->isSettled()) {
        Q_EMIT statusMessage(
            tr("Frame %1 is still being decoded: track once it shows.").arg(movie->targetFrame()));
        return;
    }
    if (!session->hasDateRule()) {
        askForTimeStamps(tr("Tracking dates every sample it stores: set the project's time stamps, press Ok, "
                            "then press T again."));
        return;
    }
    // The run starts from the plant's sample on the frame shown, or from the
    // one just clicked, which the click left behind by "frames per click".
    const int shown = movie->currentFrame();
    const int perClick = ui->framesPerClick->value();
    TrackingController::Request request;
    // For all plants the controller lists those with a start near the shown frame; otherwise only
    // the selected one.
    const QList<qint64> plants =
        allPlants ? tracking()->plantsWithStart(shown, perClick) : QList<qint64>{currentPlant};
    for (qint64 plant : plants) {
        const int start = tracking()->startFrame(plant, shown, perClick);
        // Plants without a usable start frame are left out of the request.
        if (start < 0)
            continue;
        request.plants.append(plant);
        request.from.append(start);
    }
    if (request.plants.isEmpty()) {
        Q_EMIT statusMessage(
            allPlants ? tr("Tracking starts from samples: no plant has a sample on frame %1.").arg(shown)
                      : tr("Tracking starts from a sample: click the tip on frame %1 first.").arg(shown));
        return;
    }
    // The message names the earliest start: starts 40, 35 and 52 give 35.
    const int from = *std::min_element(request.from.begin(), request.from.end());
    request.step = perClick;
    request.lastFrame = movie->lastFrameIndex();
    request.pictureHeight = movie->videoHeight();
    QString error;
    // start returns true on failure and fills in the error.
    if (tracking()->start(videoPath, request, &error)) {
        Q_EMIT statusMessage(tr("Nothing to track from frame %1 (%2).").arg(from).arg(error));
        return;
    }
    // Edits are locked only once the run has started.
    trackingRun = true;
    trackingAll = allPlants;
    lockEdits(true);
    Q_EMIT trackingMessage(
        allPlants ? tr("Tracking %n plants from frame %1...", nullptr, int(request.plants.size())).arg(from)
                  : tr("Tracking from frame %1...").arg(from));
}

void SamplesTab::trackProgress(int frame, int stored)
{
    // Ignored after endTracking cleared the flag.
    if (!trackingRun)
        return;
    // The highest end frame of all plants: ends 300 and 450 give "of 450".
    int to = -1;
    for (const TrackingController::PlantRun &plant : tracking()->plants())
        to = std::max(to, plant.to);
    // The video follows the run, and the panel scrolls to the newest sample.
    ui->movieWidget->seek(frame);
    Q_EMIT scrollSamplesTableBottom();
    Q_EMIT trackingMessage(
        (trackingAll
             ? tr("Tracking: frame %1 of %2, %n samples stored. Shift+T or Stop ends it.", nullptr, stored)
             : tr("Tracking: frame %1 of %2, %n samples stored. T or Stop ends it.", nullptr, stored))
            .arg(frame)
            .arg(to));
}

void SamplesTab::trackFinished(const QString &error)
{
    // A run ended by endTracking has been cleaned up already.
    if (!trackingRun)
        return;
    trackingRun = false;
    lockEdits(false);
    // Kept before the flag is cleared, to choose the message below.
    const bool all = trackingAll;
    trackingAll = false;
    showTrackButtons();
    // The run failed as a whole: the tracking line is cleared and the error shown.
    if (!error.isEmpty()) {
        Q_EMIT trackingMessage(QString());
        Prompt::critical(this, tr("Tracking failed"), error);
        return;
    }
    const QString storeError = tracking()->storeError();
    if (!storeError.isEmpty()) {
        // A write the store refused is shown by the window already.
        if (storeError != store()->errorString())
            Prompt::critical(this, tr("Tracking failed"), storeError);
        Q_EMIT trackingMessage(tr("Tracking stopped: a sample could not be stored."));
        return;
    }
    if (tracking()->plants().empty())
        return;
    // Plants that ended at their target or before their next sample count as on time; any other
    // end counts as early. With 5 plants of which 2 stopped, the message says 2 stopped early.
    if (all) {
        int early = 0;
        for (const TrackingController::PlantRun &plant : tracking()->plants())
            early += plant.end == TrackingController::PlantRun::End::Reached ||
                             plant.end == TrackingController::PlantRun::End::BeforeNext
                         ? 0
                         : 1;
        Q_EMIT trackingMessage(tr("Tracking of %1 plants ended: %n samples stored, %2 stopped early.",
                                  nullptr, tracking()->storedTotal())
                                   .arg(tracking()->plants().size())
                                   .arg(early));
        // Every plant's row as this run left it; none when all went on.
        showTrackStops();
        return;
    }
    const TrackingController::PlantRun &run = tracking()->plants().front();
    // A single run also updates the list of stopped plants, if it shows this plant.
    updateTrackStop(run);
    VideoPlayer *movie = ui->movieWidget;
    const QString stored = tr("%n samples stored", nullptr, run.stored);
    using End = TrackingController::PlantRun::End;
    switch (run.end) {
    case End::Reached:
    case End::BeforeNext:
        // Reaching the video's last frame is reported whichever of the two ends it was.
        if (run.to >= movie->lastFrameIndex())
            Q_EMIT trackingMessage(tr("Tracking reached the last frame: %1.").arg(stored));
        else if (run.end == End::BeforeNext)
            Q_EMIT trackingMessage(tr("Tracking reached frame %1, before the plant's sample on frame %2: %3.")
                                       .arg(run.to)
                                       .arg(run.next)
                                       .arg(stored));
        else
            Q_EMIT trackingMessage(tr("Tracking reached frame %1: %2.").arg(run.to).arg(stored));
        break;
    case End::Stopped:
        // The frame where it stopped is shown: a click there corrects the
        // tip, and Track goes on from it.
        movie->seek(run.frame);
        Q_EMIT trackingMessage(tr("Tracking stopped at frame %1: %2 (%3); %4.")
                                   .arg(run.frame)
                                   .arg(run.reason, stored, trackStopAdvice(run)));
        break;
    case End::Cancelled:
    case End::Running:
        Q_EMIT trackingMessage(tr("Tracking stopped after frame %1: %2.").arg(run.frame).arg(stored));
        break;
    // The run was refused before it tracked anything; the reason goes in a dialog.
    case End::Refused:
        Q_EMIT trackingMessage(QString());
        Prompt::critical(this, tr("Tracking failed"), run.reason);
        break;
    }
}

QString SamplesTab::trackStopAdvice(const TrackingController::PlantRun &run) const
{
    using End = TrackingController::PlantRun::End;
    // A run cancelled by the user can go on from where it stopped.
    if (run.end == End::Cancelled)
        return tr("press T there to go on");
    // Nothing to click on where the picture is blank or missing.
    if (run.reason.contains(describe(TrackStatus::Blank)) ||
        run.reason.contains(describe(TrackStatus::NotDecoded)))
        return tr("no picture here: click the tip on a later frame, then press T");
    return tr("click the tip there, then press T");
}

void SamplesTab::showTrackStops()
{
    using End = TrackingController::PlantRun::End;
    // Rebuilt from this run alone: plants that reached their end are left out.
    stoppedPlants.clear();
    for (const TrackingController::PlantRun &plant : tracking()->plants()) {
        if (plant.end != End::Reached && plant.end != End::BeforeNext)
            stoppedPlants.append(plant);
    }
    fillTrackStops();
}

void SamplesTab::updateTrackStop(const TrackingController::PlantRun &run)
{
    using End = TrackingController::PlantRun::End;
    const auto row =
        std::find_if(stoppedPlants.begin(), stoppedPlants.end(),
                     [&run](const TrackingController::PlantRun &p) { return p.plant == run.plant; });
    // Only touches a shown list that already holds this plant.
    if (!trackStops || trackStops->isHidden() || row == stoppedPlants.end())
        return;
    // A plant that now reached its end leaves the list; any other end replaces its row.
    if (run.end == End::Reached || run.end == End::BeforeNext)
        stoppedPlants.erase(row);
    else
        *row = run;
    fillTrackStops();
}

void SamplesTab::fillTrackStops()
{
    // Built once, on first use, and reused afterwards.
    if (!trackStops) {
        // Beside the video, never over it.
        trackStops = new QFrame(this);
        trackStops->setObjectName(QStringLiteral("trackStops"));
        trackStops->setFrameShape(QFrame::StyledPanel);
        // At least 340 pixels or 50 average characters, whichever is wider.
        const int width = std::max(340, fontMetrics().averageCharWidth() * 50);
        trackStops->setFixedWidth(width);
        auto *layout = new QVBoxLayout(trackStops);
        auto *top = new QHBoxLayout;
        auto *title = new QLabel(tr("Plants that stopped"), trackStops);
        QFont bold = title->font();
        bold.setBold(true);
        title->setFont(bold);
        top->addWidget(title, 1);
        auto *close = new QToolButton(trackStops);
        close->setObjectName(QStringLiteral("btnCloseTrackStops"));
        close->setText(QStringLiteral("\u00d7"));
        close->setToolTip(tr("Close the list"));
        close->setAutoRaise(true);
        top->addWidget(close);
        layout->addLayout(top);
        auto *note = new QLabel(tr("A click on a plant shows the frame where it stopped, with the plant "
                                   "selected."),
                                trackStops);
        note->setWordWrap(true);
        layout->addWidget(note);
        trackStopsTable = new QTableWidget(0, 3, trackStops);
        trackStopsTable->setObjectName(QStringLiteral("trackStopsTable"));
        trackStopsTable->setHorizontalHeaderLabels({tr("Plant"), tr("Frame"), tr("Reason")});
        trackStopsTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
        trackStopsTable->setSelectionBehavior(QAbstractItemView::SelectRows);
        trackStopsTable->setWordWrap(true);
        trackStopsTable->verticalHeader()->hide();
        trackStopsTable->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        trackStopsTable->horizontalHeader()->setStretchLastSection(true);
        trackStopsTable->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        layout->addWidget(trackStopsTable);
        layout->addStretch(1);
        ui->horizontalLayout->addWidget(trackStops);
        connect(close, &QToolButton::clicked, trackStops, &QWidget::hide);
        // A click selects the plant, shows its stopped frame and switches to point editing so the
        // tip can be clicked there; the seek comes after selectPlant, so it wins over the seek
        // that selectPlant may ask for.
        connect(trackStopsTable, &QTableWidget::cellClicked, this, [this](int row, int) {
            const QTableWidgetItem *item = trackStopsTable->item(row, 0);
            if (!item)
                return;
            // The plant id is kept in the user role of the first column.
            selectPlant(item->data(Qt::UserRole).toInt());
            const int frame = trackStopsTable->item(row, 1)->data(Qt::UserRole).toInt();
            if (frame >= 0)
                ui->movieWidget->seek(frame);
            ui->rbPointEdit->setChecked(true);
            updateWidgets();
        });
    }
    using End = TrackingController::PlantRun::End;
    trackStopsTable->setRowCount(0);
    for (const TrackingController::PlantRun &plant : std::as_const(stoppedPlants)) {
        const int row = trackStopsTable->rowCount();
        trackStopsTable->insertRow(row);
        auto *name = new QTableWidgetItem(plant.name);
        name->setData(Qt::UserRole, plant.plant);
        // A refused run never tracked, so its start frame is listed instead.
        const int frame = plant.end == End::Refused ? plant.from : plant.frame;
        auto *at = new QTableWidgetItem(frame >= 0 ? QString::number(frame) : QString());
        at->setData(Qt::UserRole, frame);
        const QString why = plant.end == End::Cancelled ? tr("stopped by the user") : plant.reason;
        auto *reason = new QTableWidgetItem(why + QLatin1Char('\n') + trackStopAdvice(plant));
        trackStopsTable->setItem(row, 0, name);
        trackStopsTable->setItem(row, 1, at);
        trackStopsTable->setItem(row, 2, reason);
    }
    // With no plants left the list hides, after its rows were cleared above.
    if (stoppedPlants.isEmpty()) {
        trackStops->hide();
        return;
    }
    // The reasons wrap in the width left by the plant and the frame; the
    // table is as high as its rows, as far as the tab allows.
    const int inner = trackStops->width() - trackStops->layout()->contentsMargins().left() -
                      trackStops->layout()->contentsMargins().right();
    trackStopsTable->setFixedWidth(inner);
    trackStopsTable->resizeColumnToContents(0);
    trackStopsTable->resizeColumnToContents(1);
    const int viewport = inner - 2 * trackStopsTable->frameWidth();
    trackStopsTable->setColumnWidth(
        2, std::max(80, viewport - trackStopsTable->columnWidth(0) - trackStopsTable->columnWidth(1)));
    trackStopsTable->resizeRowsToContents();
    int rows = 0;
    for (int r = 0; r < trackStopsTable->rowCount(); ++r)
        rows += trackStopsTable->rowHeight(r);
    const int chrome =
        trackStopsTable->horizontalHeader()->sizeHint().height() + 2 * trackStopsTable->frameWidth();
    // Capped at the tab's height less 140, at least 120: a tab 600 high gives at most 460. Before
    // the tab has a height there is no cap.
    const int room = height() > 0 ? std::max(120, height() - 140) : rows + chrome;
    trackStopsTable->setFixedHeight(std::min(rows + chrome, room));
    trackStops->show();
}

void SamplesTab::lockEdits(bool locked)
{
    // Tools, time stamps, camera height and sync are all off while a run goes.
    for (QWidget *w :
         std::initializer_list<QWidget *>{ui->rbPointEdit, ui->rbOriginEdit, ui->rbNoTool, ui->framesPerClick,
                                          ui->btnSetTimeStamp, ui->btnPerspectiveCorr, ui->dbSync})
        w->setEnabled(!locked);
    // The lens button also needs an open project and a loaded video.
    ui->btnLensCalibration->setEnabled(!locked && projectOpen && ui->movieWidget->isLoaded());
    // Tells the window that edits are locked or unlocked.
    Q_EMIT trackingChanged(locked);
}
