#include "samplestab.h"

#include "busywork.h"
#include "keysearch.h"
#include "perspectivecorr.h"
#include "projectdbhelper.h"
#include "projectschema.h"
#include "projectstore.h"
#include "prompt.h"
#include "storetablemodel.h"
#include "timestamppopup.h"
#include "timestamps.h"
#include "ui_samplestab.h"
#include "videoplayer.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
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
    connect(movie, &VideoPlayer::frameChanged, perspectiveCorr, &PerspectiveCorr::currentFrameChanged);
    connect(ui->frameNumber, &QSpinBox::valueChanged, movie, &VideoPlayer::seek);
    connect(ui->frameNumber, &QSpinBox::valueChanged, perspectiveCorr, &PerspectiveCorr::currentFrameChanged);
    connect(movie, &VideoPlayer::framesCountChanged, this, &SamplesTab::setMaximumFramesCount);
    connect(movie, &VideoPlayer::framesCountChanged, perspectiveCorr, &PerspectiveCorr::maxFrameChanged);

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
        }
    }
}

SamplesTab::~SamplesTab()
{
    // Pending samples are written while the window is torn down.
    closeProject();
}

bool SamplesTab::openProject(const QString &videoPath)
{
    // The main window closes first; a second open must not leave the panel
    // holding models deleted under it.
    if (samplesModel || plantsModel || zoomsModel)
        closeProject();
    projectOpen = false;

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
    Q_EMIT changeModels(samplesModel.get(), plantsModel.get());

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
    const QString name =
        Prompt::openFileName(this, tr("Select a file"), QStringLiteral("."), Prompt::videoFilter());
    // The player says why a file does not open.
    if (name.isEmpty() || ui->movieWidget->changeVideo(name))
        return false;
    ProjectDBHelper *db = ProjectDBHelper::instance();
    if (db->setSetting(QStringLiteral("videoPath"), name))
        Prompt::critical(this, tr("Database error"), db->lastError());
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
    if (projectOpen)
        Q_EMIT changeModels(nullptr, nullptr);
    perspectiveCorr->setZoomsModel(nullptr);
    samplesModel.reset();
    plantsModel.reset();
    zoomsModel.reset();
    projectOpen = false;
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
        placeBelow(timestampPopup, ui->btnSetTimeStamp);
        return;
    }
    ui->btnSetTimeStamp->setChecked(false);
    if (!timestampPopup->differsFromSettings())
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
    if (ui->rbOriginEdit->isChecked())
        decorateOriginOfPlant();
    else
        ui->movieWidget->clearDecoration();
}

void SamplesTab::videoWidgetClicked(float x, float y)
{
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
    if (store()->addSample(plantId, frame, x, y, timestampPopup->frameDate(frame), &id))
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

void SamplesTab::highlightSample(float x, float y, int frame)
{
    if (!ui->rbPointEdit->isChecked())
        return;
    if (frame < 0) {
        ui->movieWidget->clearDecoration();
        return;
    }
    ui->movieWidget->decoratePoint(x + originX, y + originY, Qt::red);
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
