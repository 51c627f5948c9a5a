#include "sampling/perspectivecorr.h"

#include "store/projectdbhelper.h"
#include "store/projectschema.h"
#include "store/projectstore.h"
#include "store/storetablemodel.h"
#include "ui/busywork.h"
#include "ui/prompt.h"
#include "ui_perspectivecorr.h"

#include <QCursor>
#include <QMenu>
#include <QSqlRecord>
#include <QSqlTableModel>

#include <algorithm>
#include <cmath>

PerspectiveCorr::PerspectiveCorr(QWidget *parent)
    : QFrame(parent), ui(std::make_unique<Ui::PerspectiveCorr>())
{
    ui->setupUi(this);
    connect(ui->btnAddZoom, &QAbstractButton::released, this, &PerspectiveCorr::addNewZoom);
    connect(ui->zoomsTable, &QWidget::customContextMenuRequested, this, &PerspectiveCorr::zoomsTableCtxMenu);
    connect(ui->btnCorrectAll, &QAbstractButton::released, this, &PerspectiveCorr::correctAll);
    connect(ui->btnClearAll, &QAbstractButton::released, this, &PerspectiveCorr::clearAll);
    // A height entered replaces a stored text that is not a number.
    connect(ui->camHeight, &QSpinBox::valueChanged, this, [this] {
        m_cameraText.clear();
        m_cameraFault.clear();
    });
}

PerspectiveCorr::~PerspectiveCorr() = default;

void PerspectiveCorr::setZoomsModel(StoreTableModel *model)
{
    zooms = model;
    ui->zoomsTable->setModel(model);
    if (!model)
        return;
    // The user fills a new row in; until then it is shown as incomplete.
    model->setRowCheck([](const QSqlRecord &row) {
        if (!(row.value(ZoomCol::Width).toDouble() > 0))
            return tr("Incomplete: set the real width");
        return QString();
    });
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
    m_cameraText.clear();
    m_cameraFault.clear();
}

void PerspectiveCorr::showStoredCameraHeight(const QString &stored)
{
    double height = 0;
    QString fault;
    const bool unread = correction::parseCameraHeight(stored, &height, &fault);
    setCameraHeight(int(std::lround(std::clamp(height, 0.0, double(ui->camHeight->maximum())))));
    if (unread) {
        m_cameraText = stored;
        m_cameraFault = fault;
    }
}

correction::Setup PerspectiveCorr::setup() const
{
    return {videoWidth, videoHeight, maxFrame, double(cameraHeight()), m_cameraFault};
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
    // The row starts incomplete: the user types the real width and heights.
    ProjectDBHelper::instance()->store()->addZoom(currentFrame, 0.0, 0.0, 0.0);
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

    QList<qint64> ids;
    for (const QModelIndex &index : selected)
        ids.append(zooms->index(index.row(), ZoomCol::Id).data(Qt::EditRole).toLongLong());
    ProjectDBHelper::instance()->store()->removeZooms(ids);
}

void PerspectiveCorr::correctAll()
{
    if (!zooms)
        return;
    while (zooms->canFetchMore())
        zooms->fetchMore();
    const QList<correction::ZoomRow> rows = correction::zoomRowsFromModel(*zooms);
    const correction::Setup current = setup();
    if (!current.cameraFault.isEmpty()) {
        Prompt::critical(this, tr("Error"),
                         tr("The camera height stored in the project, \"%1\", is not a number: enter the "
                            "camera height.")
                             .arg(m_cameraText));
        return;
    }
    // Without zoom rows, a video or a first width it stops silently; zoom rows
    // that cannot be used are named.
    if (!correction::Corrector::create(rows, current) && !correction::checkZoomRows(rows, current, nullptr))
        return;
    QString error;
    if (correction::checkZoomRows(rows, current, &error)) {
        Prompt::critical(this, tr("Error"), error);
        return;
    }
    ProjectStore *store = ProjectDBHelper::instance()->store();
    bool failed = false;
    {
        // One transaction: no Stop, but nothing may close the project meanwhile.
        BusyWork busy(this, tr("Correcting all samples..."), 0, BusyWork::Stop::NotPossible);
        failed = correction::correctAllSamples(*store, rows, current, nullptr, &error);
    }
    // A write the store refused is shown by the window already.
    if (failed && error != store->errorString())
        Prompt::critical(this, tr("Error"), error);
}

void PerspectiveCorr::clearAll()
{
    ProjectStore *store = ProjectDBHelper::instance()->store();
    if (!store->database().isOpen())
        return;
    BusyWork busy(this, tr("Clearing all corrections..."), 0, BusyWork::Stop::NotPossible);
    correction::clearAllCorrections(*store);
}
