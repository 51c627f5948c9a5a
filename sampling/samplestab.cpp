#include "sampling/samplestab.h"

#include "sampling/framedating.h"
#include "sampling/perspectivecorr.h"
#include "sampling/timestamppopup.h"
#include "session/timestamps.h"
#include "store/keysearch.h"
#include "store/projectdbhelper.h"
#include "store/projectschema.h"
#include "store/projectstore.h"
#include "store/storetablemodel.h"
#include "tracking/planttrack.h"
#include "tracking/trackrun.h"
#include "ui/busywork.h"
#include "ui/prompt.h"
#include "ui/videoplayer.h"
#include "ui_samplestab.h"
#include "video/imagesequence.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QSqlError>
#include <QSqlRecord>

#include <algorithm>
#include <climits>
#include <iterator>

namespace {

QList<qint64> idsOf(const QModelIndexList &list)
{
    QList<qint64> ids;
    ids.reserve(list.size());
    for (const QModelIndex &index : list)
        ids.append(index.data(Qt::EditRole).toLongLong());
    return ids;
}

ProjectStore *store()
{
    return ProjectDBHelper::instance()->store();
}

} // namespace

SamplesTab::SamplesTab(QWidget *parent) : QWidget(parent), ui(std::make_unique<Ui::SamplesTab>())
{
    ui->setupUi(this);

    timestampPopup = new TimestampPopup(this);
    timestampPopup->hide();
    frameDating = new FrameDating(timestampPopup, this, this);
    connect(frameDating, &FrameDating::statusMessage, this, &SamplesTab::statusMessage);
    perspectiveCorr = new PerspectiveCorr(this);
    perspectiveCorr->hide();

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
    ui->verticalLayout->insertWidget(std::max(ui->verticalLayout->indexOf(movie), 0), missingVideoBar);
    connect(chooseButton, &QPushButton::clicked, this, &SamplesTab::chooseMissingVideo);

    for (QAbstractButton *tool :
         {static_cast<QAbstractButton *>(ui->rbPointEdit), static_cast<QAbstractButton *>(ui->rbOriginEdit),
          static_cast<QAbstractButton *>(ui->rbNoTool)})
        connect(tool, &QAbstractButton::clicked, this, qOverload<>(&SamplesTab::updateWidgets));
    connect(ui->dbSync, &QAbstractButton::released, this, &SamplesTab::submitSampleModel);

    connect(timestampPopup, &TimestampPopup::visibilityChanged, this,
            &SamplesTab::timestampPpVisibilityChanged);
    connect(ui->btnSetTimeStamp, &QAbstractButton::toggled, timestampPopup, &QWidget::setVisible);
    connect(perspectiveCorr, &PerspectiveCorr::visibilityChanged, this,
            &SamplesTab::perspectiveCorrVisibilityChanged);
    connect(ui->btnPerspectiveCorr, &QAbstractButton::toggled, perspectiveCorr, &QWidget::setVisible);
    // Bulk corrections show in the samples at once.
    connect(perspectiveCorr, &PerspectiveCorr::syncDb, this, &SamplesTab::submitSampleModel,
            Qt::DirectConnection);

    // The spin box shows the frame whose picture is shown; setting it does
    // not ask for that frame again (a newer one may be on its way).
    connect(movie, &VideoPlayer::frameChanged, this, [this](int frame) {
        const QSignalBlocker blocker(ui->frameNumber);
        ui->frameNumber->setValue(frame);
    });
    connect(movie, &VideoPlayer::frameChanged, this, &SamplesTab::decorateOriginOfPlant);
    connect(movie, &VideoPlayer::frameChanged, this, &SamplesTab::updateTrail);
    connect(ui->trailLength, &QSpinBox::valueChanged, this, &SamplesTab::updateTrail);
    connect(movie, &VideoPlayer::frameChanged, perspectiveCorr, &PerspectiveCorr::currentFrameChanged);
    connect(ui->frameNumber, &QSpinBox::valueChanged, movie, &VideoPlayer::seek);
    connect(ui->frameNumber, &QSpinBox::valueChanged, perspectiveCorr, &PerspectiveCorr::currentFrameChanged);
    connect(movie, &VideoPlayer::framesCountChanged, this, &SamplesTab::setMaximumFramesCount);
    connect(movie, &VideoPlayer::framesCountChanged, perspectiveCorr, &PerspectiveCorr::maxFrameChanged);
    connect(movie, &VideoPlayer::indexProgress, this, [this](int frames, int percent, bool done) {
        Q_EMIT statusMessage(done ? tr("Video indexed: %n frames", nullptr, frames)
                                  : tr("Indexing video: %1%").arg(percent));
    });
    connect(movie, &VideoPlayer::videoFailed, this, [this] { offerOtherVideo(); });
    connect(movie, &VideoPlayer::photosRead, frameDating, &FrameDating::photosRead);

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
        const QSignalBlocker blocker(ui->frameNumber);
        ui->frameNumber->setValue(std::max(movie->currentFrame(), 0));
    });
    connect(ui->tbPlay, &QAbstractButton::clicked, movie, &VideoPlayer::togglePlay);
    connect(movie, &VideoPlayer::playingChanged, ui->tbPlay, &QAbstractButton::setChecked);
    connect(ui->playSpeed, &QComboBox::currentIndexChanged, movie, [this, movie](int index) {
        static constexpr double speeds[] = {0.25, 0.5, 1, 2, 4, 8};
        if (index >= 0 && index < int(std::size(speeds)))
            movie->setPlaySpeed(speeds[index]);
    });
    connect(store(), &ProjectStore::changed, this, &SamplesTab::projectChanged);
    connect(store(), &ProjectStore::changed, frameDating, &FrameDating::projectChanged);

    trackRun = new TrackRun(this);
    connect(trackRun, &TrackRun::found, this, &SamplesTab::trackFound);
    connect(trackRun, &TrackRun::finished, this, &SamplesTab::trackFinished);
    ui->tbTrack->setShortcut(QKeySequence(Qt::Key_T));
    connect(ui->tbTrack, &QAbstractButton::clicked, this, &SamplesTab::toggleTracking);
}

void SamplesTab::projectChanged(const ChangeSet &changes)
{
    if (!projectOpen)
        return;
    for (const RowChanges &block : changes) {
        if (block.table == Table::Settings) {
            // An undo of the time stamps or the camera height: the editors
            // show, and new samples use, what the file holds.
            timestampPopup->loadSettings();
            perspectiveCorr->setCameraHeight(
                ProjectDBHelper::instance()->getSetting(QStringLiteral("camHeight")).toInt());
        } else if (block.table == Table::Plants) {
            decorateOriginOfPlant();
            readOrigin();
            updateTrail();
        }
    }
}

SamplesTab::~SamplesTab()
{
    // Pending samples are written while the window is torn down.
    closeProject();
}

bool SamplesTab::isTracking() const
{
    return trackRun->isRunning();
}

// The video did not open (at once, or later when none of its frames decodes):
// another file may be chosen for the project. Returns true when the project
// stays without a video.
void SamplesTab::offerOtherVideo()
{
    // The project is open already: only the video is missing.
    if (Prompt::question(nullptr, tr("Video error"),
                         tr("Opening of this video file failed. Do you want to change video file?"),
                         QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) == QMessageBox::Yes) {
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
    this->videoPath = videoPath;

    // Without its video the project still opens: the bar over the video
    // says so and offers to choose the file.
    bool haveVideo = !ui->movieWidget->changeVideo(videoPath);
    if (!haveVideo &&
        Prompt::question(nullptr, tr("Video error"),
                         tr("Opening of this video file failed. Do you want to change video file?"),
                         QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) == QMessageBox::Yes)
        haveVideo = chooseVideo();
    showMissingVideo(haveVideo ? QString() : videoPath);

    ui->movieWidget->setFocus();
    const QSqlDatabase db = QSqlDatabase::database();

    // The rows stay in frame order whichever view shows them.
    samplesModel = std::make_unique<SamplesModel>(nullptr, db);
    samplesModel->setStore(store());
    samplesModel->setPlant(0);
    samplesModel->select();
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(samplesModel.get(), signal, this, &SamplesTab::updateTrail);
    connect(samplesModel.get(), &QAbstractItemModel::dataChanged, this, &SamplesTab::updateTrail);
    connect(samplesModel.get(), &QAbstractItemModel::modelReset, this, &SamplesTab::updateTrail);

    plantsModel = std::make_unique<StoreTableModel>(nullptr, store(), Table::Plants);
    plantsModel->select();
    plantsModel->setHeaderData(PlantCol::Name, Qt::Horizontal, tr("Name"));
    plantsModel->setHeaderData(PlantCol::XOrigin, Qt::Horizontal, tr("X origin"));
    plantsModel->setHeaderData(PlantCol::YOrigin, Qt::Horizontal, tr("Y origin"));

    currentPlant = -1;
    originX = originY = 0;
    if (plantsModel->rowCount() > 0)
        plantSelectionChanged(plantsModel->index(0, PlantCol::Id));

    timestampPopup->loadSettings();

    projectOpen = true;
    frameDating->setProjectOpen(true);
    Q_EMIT changeModels(samplesModel.get(), plantsModel.get());
    updateTrail();

    zoomsModel = std::make_unique<StoreTableModel>(nullptr, store(), Table::Zooms);
    const QStringList zoomHeaders{tr("Id"), tr("Start frame"), tr("Real width"), tr("Plant start height"),
                                  tr("Plant end height")};
    for (int c = 0; c < zoomHeaders.size(); ++c)
        zoomsModel->setHeaderData(c, Qt::Horizontal, zoomHeaders.at(c));
    zoomsModel->setSort(ZoomCol::StartFrame, Qt::AscendingOrder);
    zoomsModel->select();
    perspectiveCorr->setZoomsModel(zoomsModel.get());
    perspectiveCorr->setVideoSize(ui->movieWidget->videoWidth(), ui->movieWidget->videoHeight());
    return false;
}

bool SamplesTab::chooseVideo()
{
    // A photo stands for its folder.
    const QString name = frameSourcePath(
        Prompt::openFileName(this, tr("Select a file"), QStringLiteral("."), Prompt::videoFilter()));
    // The player says why a file does not open.
    if (name.isEmpty() || ui->movieWidget->changeVideo(name))
        return false;
    videoPath = name;
    ProjectDBHelper *db = ProjectDBHelper::instance();
    if (db->setSetting(QStringLiteral("videoPath"), name))
        Prompt::critical(this, tr("Database error"), db->lastError());
    frameDating->sourceChosen(name);
    return true;
}

void SamplesTab::chooseMissingVideo()
{
    if (!projectOpen || !chooseVideo())
        return;
    showMissingVideo(QString());
    perspectiveCorr->setVideoSize(ui->movieWidget->videoWidth(), ui->movieWidget->videoHeight());
    ui->movieWidget->setFocus();
}

void SamplesTab::showMissingVideo(const QString &videoPath)
{
    const bool missing = !ui->movieWidget->isLoaded();
    missingVideoLabel->setText(
        missing ? tr("The video of this project could not be opened: %1")
                      .arg(videoPath.isEmpty() ? tr("(none)") : QDir::toNativeSeparators(videoPath))
                : QString());
    missingVideoBar->setVisible(missing);
}

void SamplesTab::closeProject()
{
    // A run still going ends here: what it stored stays, as one undo step.
    if (trackRun->isRunning()) {
        trackRun->stop();
        delete trackRun;
        trackRun = new TrackRun(this);
        connect(trackRun, &TrackRun::found, this, &SamplesTab::trackFound);
        connect(trackRun, &TrackRun::finished, this, &SamplesTab::trackFinished);
        store()->endGroup();
        lockEdits(false);
        tracking = {};
    }
    if (projectOpen)
        Q_EMIT changeModels(nullptr, nullptr);
    frameDating->setProjectOpen(false);
    perspectiveCorr->setZoomsModel(nullptr);
    samplesModel.reset();
    plantsModel.reset();
    zoomsModel.reset();
    projectOpen = false;
    ui->movieWidget->setTrail({});
}

void SamplesTab::setMaximumFramesCount(int count)
{
    ui->frameNumber->setMaximum(count);
}

void SamplesTab::placeBelow(QWidget *popup, QWidget *button)
{
    popup->move(button->mapTo(this, QPoint(0, button->height())));
    popup->raise();
}

void SamplesTab::timestampPpVisibilityChanged(bool visibility)
{
    if (visibility) {
        timestampPopup->loadSettings();
        frameDating->preparePopup();
        placeBelow(timestampPopup, ui->btnSetTimeStamp);
        return;
    }
    ui->btnSetTimeStamp->setChecked(false);
    if (frameDating->popupClosed() || !timestampPopup->differsFromSettings())
        return;
    // New time stamps make the stored dates stale: offer to date every
    // sample again, in the same undo step as the new values.
    const qint64 samples = timestamps::sampleCount(store()->database());
    if (samples <= 0 ||
        Prompt::question(this, tr("Re-date samples"),
                         tr("The time stamps changed. Give the %n samples of this project the dates of "
                            "their frames by the new time stamps?",
                            nullptr, int(std::min<qint64>(samples, INT_MAX))),
                         QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) != QMessageBox::Yes) {
        timestampPopup->storeSettings();
        return;
    }
    store()->beginGroup(tr("set time stamps and re-date samples"));
    timestampPopup->storeSettings();
    QString error;
    // A write the store refused is shown by the window already.
    if (timestamps::redateSamples(*store(), -1, timestampPopup->firstFrame(), timestampPopup->frameStep(),
                                  nullptr, &error) &&
        error != store()->errorString())
        Prompt::critical(this, tr("Database error"), error);
    store()->endGroup();
}

void SamplesTab::perspectiveCorrVisibilityChanged(bool visibility)
{
    ProjectDBHelper *db = ProjectDBHelper::instance();
    if (visibility) {
        placeBelow(perspectiveCorr, ui->btnPerspectiveCorr);
        perspectiveCorr->setCameraHeight(db->getSetting(QStringLiteral("camHeight")).toInt());
        return;
    }
    ui->btnPerspectiveCorr->setChecked(false);
    store()->setSettings(tr("set camera height"),
                         {{QStringLiteral("camHeight"), QString::number(perspectiveCorr->cameraHeight())}});
}

void SamplesTab::updateWidgets(bool)
{
    updateWidgets();
}

void SamplesTab::updateWidgets()
{
    updateTrail();
    if (ui->rbOriginEdit->isChecked())
        decorateOriginOfPlant();
    else
        ui->movieWidget->clearDecoration();
}

void SamplesTab::videoWidgetClicked(float x, float y)
{
    if (trackRun->isRunning()) {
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
        sampleAdd(x - originX, y - originY, currentPlant, movie->currentFrame());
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

void SamplesTab::sampleAdd(float x, float y, int plantId, int frame)
{
    if (!samplesModel)
        return;
    qint64 id = 0;
    if (store()->addSample(plantId, frame, x, y, frameDating->dateOf(frame), &id))
        return;
    const int row = samplesModel->rowOfId(id);
    if (row < 0)
        return;
    if (row == samplesModel->rowCount() - 1)
        Q_EMIT scrollSamplesTableBottom();
    else
        Q_EMIT scrollSamplesTableTo(samplesModel->index(row, SampleCol::Frame));
}

void SamplesTab::plantAdd()
{
    if (!projectOpen || !plantsModel)
        return;
    qint64 id = 0;
    if (store()->addPlant(tr("Plant %1").arg(plantsModel->rowCount() + 1), &id))
        return;
    // The next origin or point click goes to the new plant.
    selectPlant(int(id));
}

void SamplesTab::selectPlant(int plantId)
{
    if (!plantsModel)
        return;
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
    QRadioButton *tool = state.tool == Tool::Point    ? ui->rbPointEdit
                         : state.tool == Tool::Origin ? ui->rbOriginEdit
                                                      : ui->rbNoTool;
    tool->setChecked(true);
    selectPlant(state.plantId);
    updateWidgets();
    if (state.frame >= 0 && ui->movieWidget->isLoaded())
        ui->movieWidget->seek(state.frame);
}

bool SamplesTab::readOrigin()
{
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
    currentPlant = plantsModel->index(mi.row(), PlantCol::Id).data(Qt::EditRole).toInt();
    readOrigin();
    Q_EMIT plantSelected(mi.row());
    submitSampleModel();
    ui->movieWidget->clearDecoration();
    if (ui->rbOriginEdit->isChecked()) {
        decorateOriginOfPlant();
    } else if (ui->rbPointEdit->isChecked()) {
        const int rows = samplesModel ? samplesModel->rowCount() : 0;
        if (rows > 0)
            ui->movieWidget->seek(samplesModel->index(rows - 1, SampleCol::Frame).data(Qt::EditRole).toInt());
        else
            ui->movieWidget->zeroFrame();
    }
}

void SamplesTab::decorateOriginOfPlant()
{
    if (currentPlant == -1 || !ui->rbOriginEdit->isChecked())
        return;
    readOrigin();
    ui->movieWidget->decoratePoint(originX, originY, Qt::yellow);
    ui->movieWidget->update();
}

void SamplesTab::updateTrail()
{
    VideoPlayer *movie = ui->movieWidget;
    // The samples model is shared with the Cycles tab, which may show
    // another plant in it.
    if (!projectOpen || !samplesModel || currentPlant == -1 || samplesModel->plant() != currentPlant) {
        movie->setTrail({});
        return;
    }
    movie->setTrail(trailAt(*samplesModel, SampleCol::Frame, SampleCol::X, SampleCol::Y,
                            movie->currentFrame(), ui->trailLength->value(), QPointF(originX, originY)));
}

void SamplesTab::highlightSample(float x, float y, int frame)
{
    if (!ui->rbPointEdit->isChecked())
        return;
    if (frame < 0) {
        ui->movieWidget->clearDecoration();
        return;
    }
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
    if (!samplesModel)
        return;
    ProjectDBHelper *db = ProjectDBHelper::instance();
    if (db->checkpoint())
        Prompt::critical(this, tr("Database error"), db->lastError());
    samplesModel->setPlant(currentPlant);
    if (!samplesModel->select())
        Prompt::critical(this, tr("Database error"), samplesModel->lastError().text());
    ui->movieWidget->clearDecoration();
}

void SamplesTab::removeSelectedSamples(QModelIndexList list)
{
    const QList<qint64> ids = idsOf(list);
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
    if (!frameDating->fixTimestamps(idsOf(list)))
        timestamps::fixTimestamps(*store(), idsOf(list), timestampPopup->firstFrame(),
                                  timestampPopup->frameStep());
}

void SamplesTab::removeSelectedPlants(QModelIndexList list)
{
    if (store()->removePlants(idsOf(list)))
        return;
    currentPlant = -1;
    submitSampleModel();
}

void SamplesTab::toggleTracking()
{
    if (trackRun->isRunning())
        stopTracking();
    else
        startTracking();
    ui->tbTrack->setChecked(trackRun->isRunning());
}

void SamplesTab::stopTracking()
{
    if (trackRun->isRunning()) {
        trackRun->stop();
        Q_EMIT trackingMessage(tr("Stopping the tracking..."));
    }
}

void SamplesTab::startTracking()
{
    VideoPlayer *movie = ui->movieWidget;
    if (!projectOpen || !samplesModel || !movie->isLoaded())
        return;
    if (currentPlant == -1 || !readOrigin()) {
        Q_EMIT statusMessage(tr("Select a plant to track."));
        return;
    }
    movie->pause();
    if (!movie->isSettled()) {
        Q_EMIT statusMessage(
            tr("Frame %1 is still being decoded: track once it shows.").arg(movie->targetFrame()));
        return;
    }
    // The run starts from the plant's sample on the frame shown, or from the
    // one just clicked, which the click left behind by "frames per click".
    const int shown = movie->currentFrame();
    const int perClick = ui->framesPerClick->value();
    int from = -1;
    for (int row = samplesModel->rowCount() - 1; row >= 0; --row) {
        const int frame = samplesModel->index(row, SampleCol::Frame).data(Qt::EditRole).toInt();
        if (frame <= shown) {
            if (frame == shown || shown - frame <= perClick)
                from = frame;
            break;
        }
    }
    if (from < 0) {
        Q_EMIT statusMessage(
            tr("Tracking starts from a sample: click the tip on frame %1 first.").arg(shown));
        return;
    }
    TrackRequest request;
    request.step = perClick;
    QString error;
    if (planttrack::prepare(store()->database(), currentPlant, from, -1, movie->lastFrameIndex(),
                            movie->videoHeight(), &request, &error)) {
        Q_EMIT statusMessage(tr("Nothing to track from frame %1 (%2).").arg(from).arg(error));
        return;
    }
    tracking = {};
    tracking.plant = currentPlant;
    tracking.from = request.from;
    tracking.to = request.to;
    if (trackRun->start(videoPath, request))
        return;
    store()->beginGroup(tr("track samples"));
    lockEdits(true);
    Q_EMIT trackingMessage(tr("Tracking from frame %1...").arg(request.from));
}

void SamplesTab::trackFound(const TrackPoint &point)
{
    // The first position is the sample the run started from.
    if (point.frame != tracking.from && !tracking.storeFailed) {
        VideoPlayer *movie = ui->movieWidget;
        if (planttrack::store(*store(), tracking.plant, point, movie->videoHeight(),
                              frameDating->dateOf(point.frame))) {
            // The window shows the store's message.
            tracking.storeFailed = true;
            trackRun->stop();
        } else {
            ++tracking.stored;
            tracking.lastStored = point.frame;
            movie->seek(point.frame);
            Q_EMIT scrollSamplesTableBottom();
            Q_EMIT trackingMessage(tr("Tracking: frame %1 of %2, %n samples stored. T or Stop ends it.",
                                      nullptr, tracking.stored)
                                       .arg(point.frame)
                                       .arg(tracking.to));
        }
    }
    trackRun->taken();
}

void SamplesTab::trackFinished(const TrackOutcome &outcome, const QString &error)
{
    store()->endGroup(tracking.stored > 0 ? tr("track %n samples", nullptr, tracking.stored) : QString());
    lockEdits(false);
    ui->tbTrack->setChecked(false);
    const Tracking run = tracking;
    tracking = {};
    if (!error.isEmpty()) {
        Q_EMIT trackingMessage(QString());
        Prompt::critical(this, tr("Tracking failed"), error);
        return;
    }
    if (run.storeFailed) {
        Q_EMIT trackingMessage(tr("Tracking stopped: a sample could not be stored."));
        return;
    }
    VideoPlayer *movie = ui->movieWidget;
    const QString stored = tr("%n samples stored", nullptr, run.stored);
    switch (outcome.end) {
    case TrackOutcome::End::Reached: {
        const int next = planttrack::nextSampleFrame(store()->database(), run.plant, run.to);
        if (run.to >= movie->lastFrameIndex())
            Q_EMIT trackingMessage(tr("Tracking reached the last frame: %1.").arg(stored));
        else if (next == run.to + 1)
            Q_EMIT trackingMessage(tr("Tracking reached frame %1, before the plant's sample on frame %2: %3.")
                                       .arg(run.to)
                                       .arg(next)
                                       .arg(stored));
        else
            Q_EMIT trackingMessage(tr("Tracking reached frame %1: %2.").arg(run.to).arg(stored));
        break;
    }
    case TrackOutcome::End::Stopped: {
        QString why;
        switch (outcome.status) {
        case TrackStatus::LowMatch:
            why = tr("nothing looks enough like the tip");
            break;
        case TrackStatus::Ambiguous:
            why = tr("another place looks as much like the tip");
            break;
        case TrackStatus::LeftPicture:
            why = tr("the tip left the picture");
            break;
        case TrackStatus::NotDecoded:
            why = tr("the frame could not be decoded");
            break;
        case TrackStatus::Blank:
            why = tr("the picture is blank");
            break;
        case TrackStatus::Ok:
            break;
        }
        // The frame where it stopped is shown: a click there corrects the
        // tip, and Track goes on from it.
        movie->seek(outcome.frame);
        Q_EMIT trackingMessage(
            tr("Tracking stopped at frame %1: %2 (%3). Click the tip there and press T to go on.")
                .arg(outcome.frame)
                .arg(why, stored));
        break;
    }
    case TrackOutcome::End::Cancelled:
        Q_EMIT trackingMessage(tr("Tracking stopped after frame %1: %2.")
                                   .arg(run.lastStored < 0 ? run.from : run.lastStored)
                                   .arg(stored));
        break;
    }
}

void SamplesTab::lockEdits(bool locked)
{
    for (QWidget *w :
         std::initializer_list<QWidget *>{ui->rbPointEdit, ui->rbOriginEdit, ui->rbNoTool, ui->framesPerClick,
                                          ui->btnSetTimeStamp, ui->btnPerspectiveCorr, ui->dbSync})
        w->setEnabled(!locked);
    Q_EMIT trackingChanged(locked);
}
