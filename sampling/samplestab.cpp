#include "samplestab.h"

#include "keysearch.h"
#include "perspectivecorr.h"
#include "projectdbhelper.h"
#include "projectschema.h"
#include "prompt.h"
#include "sampleedits.h"
#include "timestamppopup.h"
#include "timestamps.h"
#include "ui_samplestab.h"
#include "videoplayer.h"

#include <QFile>
#include <QSignalBlocker>
#include <QSqlError>
#include <QSqlRecord>

namespace {

QList<qint64> idsOf(const QModelIndexList &list)
{
    QList<qint64> ids;
    ids.reserve(list.size());
    for (const QModelIndex &index : list)
        ids.append(index.data(Qt::EditRole).toLongLong());
    return ids;
}

void fetchAll(QSqlTableModel *model)
{
    while (model->canFetchMore())
        model->fetchMore();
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
    // Bulk corrections need the pending samples written first and the model
    // reloaded afterwards, before the frame goes on.
    connect(perspectiveCorr, &PerspectiveCorr::syncDb, this, &SamplesTab::submitSampleModel,
            Qt::DirectConnection);

    connect(movie, &VideoPlayer::frameChanged, ui->frameNumber, &QSpinBox::setValue);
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

    if (ui->movieWidget->changeVideo(videoPath)) {
        const auto answer =
            Prompt::question(nullptr, tr("Video error"),
                             tr("Opening of this video file failed. Do you want to change video file?"),
                             QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
        if (answer != QMessageBox::Yes)
            return true;
        const QString name =
            Prompt::openFileName(this, tr("Select a file"), QStringLiteral("."), tr("Video (*.avi)"));
        QFile file(name);
        if (!name.isEmpty() && file.open(QIODevice::ReadOnly)) {
            file.close();
            ProjectDBHelper::instance()->setSetting(QStringLiteral("videoPath"), name);
            return openProject(name);
        }
        Prompt::critical(this, tr("Error"), tr("No file selected or it could not be read."));
        return true;
    }

    ui->movieWidget->setFocus();
    const QSqlDatabase db = QSqlDatabase::database();

    samplesModel = std::make_unique<SamplesModel>(nullptr, db);
    samplesModel->setEditStrategy(QSqlTableModel::OnManualSubmit);
    samplesModel->setTable(QStringLiteral("samples"));
    // Clicks are placed by a search over frames, so the rows stay in frame
    // order whichever view shows them.
    samplesModel->setSort(SampleCol::Frame, Qt::AscendingOrder);
    samplesModel->setFilter(QStringLiteral("plantid=0"));
    samplesModel->select();

    plantsModel = std::make_unique<QSqlTableModel>(nullptr, db);
    plantsModel->setEditStrategy(QSqlTableModel::OnFieldChange);
    plantsModel->setTable(QStringLiteral("plants"));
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
    fetchAll(samplesModel.get());
    Q_EMIT changeModels(samplesModel.get(), plantsModel.get());

    zoomsModel = std::make_unique<QSqlTableModel>(nullptr, db);
    zoomsModel->setEditStrategy(QSqlTableModel::OnFieldChange);
    zoomsModel->setTable(QStringLiteral("zooms"));
    zoomsModel->select();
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

void SamplesTab::closeProject()
{
    if (projectOpen) {
        submitSampleModel();
        Q_EMIT changeModels(nullptr, nullptr);
    }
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
    timestampPopup->storeSettings();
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
    db->setSetting(QStringLiteral("camHeight"), QString::number(perspectiveCorr->cameraHeight()));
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
    if (currentPlant == -1 || ui->rbNoTool->isChecked() || !samplesModel)
        return;
    VideoPlayer *movie = ui->movieWidget;

    if (ui->rbPointEdit->isChecked()) {
        movie->clearDecoration();
        sampleAdd(x - originX, y - originY, currentPlant, ui->frameNumber->value());
        // Only the last picture is converted and announced; the spin box
        // follows it without seeking back.
        const QSignalBlocker blocker(ui->frameNumber);
        for (int i = 1; i < ui->framesPerClick->value(); ++i)
            movie->nextFrame(false);
        movie->nextFrame(true);
        return;
    }

    if (ui->rbOriginEdit->isChecked()) {
        const float oldX = originX;
        const float oldY = originY;
        sampleedits::setPlantOrigin(samplesModel->database(), currentPlant, x, y);
        plantsModel->select();
        originX = x;
        originY = y;
        shiftSamples(x, y, oldX, oldY);
        decorateOriginOfPlant();
    }
}

void SamplesTab::sampleAdd(float x, float y, int plantId, int frame)
{
    if (!samplesModel)
        return;
    SamplesModel *model = samplesModel.get();
    const qint64 date = timestampPopup->frameDate(frame);

    int nearest = 0;
    const int found = findKeyRow(model, frame, SampleCol::Frame, &nearest, keyAsDouble);
    if (found >= 0) {
        model->setData(model->index(found, SampleCol::X), x);
        model->setData(model->index(found, SampleCol::Y), y);
        model->setDate(found, date);
        return;
    }

    // Every column starts NULL: the id comes from the database, the corrected
    // position from the correction.
    QSqlRecord record = model->record();
    record.setValue(SampleCol::X, x);
    record.setValue(SampleCol::Y, y);
    record.setValue(SampleCol::Frame, frame);
    record.setValue(SampleCol::PlantId, plantId);

    const int rows = model->rowCount();
    const int row = sampleedits::insertionRow(model, SampleCol::Frame, frame, nearest);
    if (!model->insertRecord(row, record))
        return;
    // The date goes in as seconds; the model's text setter is for people.
    model->setDate(row, date);
    if (row == rows)
        Q_EMIT scrollSamplesTableBottom();
    else
        Q_EMIT scrollSamplesTableTo(model->index(row, SampleCol::Frame));
}

void SamplesTab::plantAdd()
{
    if (!projectOpen || !plantsModel)
        return;
    QSqlRecord record = plantsModel->record();
    record.setValue(PlantCol::Name, tr("Plant %1").arg(plantsModel->rowCount() + 1));
    record.setValue(PlantCol::XOrigin, 0.0);
    record.setValue(PlantCol::YOrigin, 0.0);
    // The row is written at once, but the model only learns the id SQLite
    // gave it by reading the table again; a click on the row needs that id.
    if (plantsModel->insertRecord(-1, record))
        plantsModel->select();
}

void SamplesTab::readOrigin()
{
    const QPointF origin = sampleedits::plantOrigin(QSqlDatabase::database(), currentPlant);
    originX = float(origin.x());
    originY = float(origin.y());
}

void SamplesTab::plantSelectionChanged(QModelIndex mi)
{
    if (!plantsModel || !mi.isValid())
        return;
    currentPlant = plantsModel->index(mi.row(), PlantCol::Id).data(Qt::EditRole).toInt();
    readOrigin();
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

void SamplesTab::shiftSamples(float newX, float newY, float oldX, float oldY)
{
    submitSampleModel();
    if (!samplesModel)
        return;
    QList<qint64> ids;
    for (int row = 0; row < samplesModel->rowCount(); ++row)
        ids.append(samplesModel->index(row, SampleCol::Id).data(Qt::EditRole).toLongLong());
    sampleedits::shiftSamples(samplesModel->database(), ids, oldX - newX, oldY - newY);
    submitSampleModel();
}

void SamplesTab::submitSampleModel()
{
    if (!samplesModel)
        return;
    QSqlDatabase db = samplesModel->database();
    if (!db.isOpen())
        return;
    db.transaction();
    if (samplesModel->submitAll()) {
        db.commit();
    } else {
        Prompt::critical(this, tr("Database error"), samplesModel->lastError().text());
        db.rollback();
    }
    samplesModel->setFilter(QStringLiteral("plantid=%1 ").arg(currentPlant));
    samplesModel->select();
    fetchAll(samplesModel.get());
    ui->movieWidget->clearDecoration();
}

void SamplesTab::removeSelectedSamples(QModelIndexList list)
{
    // Ids are taken before the reload, which may move rows.
    const QList<qint64> ids = idsOf(list);
    submitSampleModel();
    if (!samplesModel)
        return;
    sampleedits::removeSamples(samplesModel->database(), ids);
    submitSampleModel();
}

void SamplesTab::fixTimestampForSelectedSamples(QModelIndexList list)
{
    const QList<qint64> ids = idsOf(list);
    submitSampleModel();
    if (!samplesModel)
        return;
    timestamps::fixTimestamps(samplesModel->database(), ids, timestampPopup->firstFrame(),
                              timestampPopup->frameStep());
    submitSampleModel();
}

void SamplesTab::removeSelectedPlants(QModelIndexList list)
{
    const QList<qint64> ids = idsOf(list);
    submitSampleModel();
    if (!plantsModel)
        return;
    sampleedits::removePlants(plantsModel->database(), ids);
    currentPlant = -1;
    submitSampleModel();
    plantsModel->select();
}
