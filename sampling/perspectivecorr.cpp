#include "perspectivecorr.h"

#include "projectschema.h"
#include "prompt.h"
#include "ui_perspectivecorr.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMenu>
#include <QSqlRecord>
#include <QSqlTableModel>

#include <algorithm>

namespace {

// Keeps the wait cursor up for the length of a bulk operation.
struct WaitCursor
{
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

} // namespace

PerspectiveCorr::PerspectiveCorr(QWidget *parent)
    : QFrame(parent), ui(std::make_unique<Ui::PerspectiveCorr>())
{
    ui->setupUi(this);
    connect(ui->btnAddZoom, &QAbstractButton::released, this, &PerspectiveCorr::addNewZoom);
    connect(ui->zoomsTable, &QWidget::customContextMenuRequested, this, &PerspectiveCorr::zoomsTableCtxMenu);
    connect(ui->btnCorrectAll, &QAbstractButton::released, this, &PerspectiveCorr::correctAll);
    connect(ui->btnClearAll, &QAbstractButton::released, this, &PerspectiveCorr::clearAll);
}

PerspectiveCorr::~PerspectiveCorr() = default;

void PerspectiveCorr::setZoomsModel(QSqlTableModel *model)
{
    zooms = model;
    ui->zoomsTable->setModel(model);
    if (!model)
        return;
    ui->zoomsTable->setColumnWidth(ZoomCol::StartHeight, 120);
    ui->zoomsTable->setColumnWidth(ZoomCol::EndHeight, 120);
    ui->zoomsTable->setColumnHidden(ZoomCol::Id, true);
}

void PerspectiveCorr::setVideoSize(int width, int height)
{
    videoWidth = width;
    videoHeight = height;
}

int PerspectiveCorr::cameraHeight() const
{
    return ui->camHeight->value();
}

void PerspectiveCorr::setCameraHeight(int millimetres)
{
    ui->camHeight->setValue(millimetres);
}

correction::Setup PerspectiveCorr::setup() const
{
    return {videoWidth, videoHeight, maxFrame, double(cameraHeight())};
}

void PerspectiveCorr::currentFrameChanged(int frame)
{
    currentFrame = frame;
}

void PerspectiveCorr::maxFrameChanged(int frame)
{
    maxFrame = frame;
}

void PerspectiveCorr::showEvent(QShowEvent *event)
{
    QFrame::showEvent(event);
    emit visibilityChanged(true);
}

void PerspectiveCorr::hideEvent(QHideEvent *event)
{
    QFrame::hideEvent(event);
    emit visibilityChanged(false);
}

void PerspectiveCorr::addNewZoom()
{
    if (!zooms)
        return;
    QSqlRecord record = zooms->record();
    record.setNull(QStringLiteral("id"));
    record.setValue(QStringLiteral("startframe"), currentFrame);
    record.setValue(QStringLiteral("width"), 0.0);
    record.setValue(QStringLiteral("starth"), 0.0);
    record.setValue(QStringLiteral("endh"), 0.0);
    zooms->insertRecord(-1, record);
}

void PerspectiveCorr::zoomsTableCtxMenu(QPoint)
{
    QItemSelectionModel *selection = ui->zoomsTable->selectionModel();
    if (!zooms || !selection)
        return;
    const QModelIndexList selected = selection->selectedRows();
    if (selected.isEmpty())
        return;

    QMenu menu(this);
    QAction *remove = menu.addAction(tr("Remove selected"));
    if (menu.exec(QCursor::pos()) != remove)
        return;
    if (Prompt::question(this, tr("Confirm deletion"),
                         tr("Are you sure you want to delete selected zoom changes?"),
                         QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
        return;
    if (!zooms)
        return;

    // A model that writes every change at once deletes one row per call.
    QList<int> rows;
    for (const QModelIndex &index : selected)
        rows.append(index.row());
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    for (int row : rows)
        zooms->removeRow(row);
    // Deleted rows stay as blank lines until the model reads the table again.
    zooms->select();
}

void PerspectiveCorr::correctAll()
{
    if (!zooms)
        return;
    emit syncDb();
    if (!zooms)
        return;
    while (zooms->canFetchMore())
        zooms->fetchMore();
    const QList<correction::ZoomRow> rows = correction::zoomRowsFromModel(*zooms);
    const correction::Setup current = setup();
    // Without zoom rows, a video or a first width it stops silently; zoom rows
    // that cannot be used are named.
    if (!correction::Corrector::create(rows, current) && !correction::checkZoomRows(rows, current, nullptr))
        return;
    QString error;
    bool failed = false;
    {
        WaitCursor wait;
        failed = correction::correctAllSamples(zooms->database(), rows, current, nullptr, &error);
    }
    if (failed)
        Prompt::critical(this, tr("Error"), error);
    emit syncDb();
}

void PerspectiveCorr::clearAll()
{
    emit syncDb();
    const QSqlDatabase db =
        zooms ? zooms->database()
              : QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection), false);
    if (db.isOpen()) {
        WaitCursor wait;
        correction::clearAllCorrections(db);
    }
    emit syncDb();
}
