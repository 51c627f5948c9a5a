#include "sampling/perspectivecorr.h"

#include "store/projectdbhelper.h"
#include "store/projectschema.h"
#include "store/projectstore.h"
#include "store/storetablemodel.h"
#include "ui/busywork.h"
#include "ui/prompt.h"
#include "ui_perspectivecorr.h"

#include <QApplication>
#include <QCursor>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QSqlRecord>
#include <QSqlTableModel>
#include <QStyle>
#include <QTableView>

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
    // A height entered replaces a stored text that is not a number, and is
    // stored at once: typed digits count once Enter is pressed or the field
    // is left, every step of the arrows counts.
    ui->camHeight->setKeyboardTracking(false);
    connect(ui->camHeight, &QSpinBox::valueChanged, this, [this] {
        if (m_showingStored)
            return;
        m_cameraText.clear();
        m_cameraFault.clear();
        storeCameraHeight();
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
    ui->zoomsTable->setColumnHidden(ZoomCol::Id, true);
    // Every header whole, in any language; the heights at least 120 px.
    QHeaderView *header = ui->zoomsTable->horizontalHeader();
    const int padding = 2 * style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header) + 8;
    for (int c = ZoomCol::StartFrame; c < model->columnCount(); ++c) {
        const int text =
            header->fontMetrics().horizontalAdvance(model->headerData(c, Qt::Horizontal).toString());
        const int least =
            c == ZoomCol::StartHeight || c == ZoomCol::EndHeight ? 120 : header->defaultSectionSize();
        ui->zoomsTable->setColumnWidth(c, std::max(least, text + padding));
    }
    fitToContents();
}

void PerspectiveCorr::fitToContents()
{
    // As wide as the table's columns (within the parent), as high as its
    // rows of controls need.
    QTableView *table = ui->zoomsTable;
    int columns = table->verticalHeader()->sizeHint().width() + 2 * table->frameWidth() +
                  table->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, table);
    for (int c = 0; table->model() && c < table->model()->columnCount(); ++c)
        if (!table->isColumnHidden(c))
            columns += table->columnWidth(c);
    const QMargins margins = layout()->contentsMargins();
    int w = std::max({width(), columns + margins.left() + margins.right(), layout()->minimumSize().width()});
    if (parentWidget())
        w = std::min(w, std::max(parentWidget()->width(), layout()->minimumSize().width()));
    resize(w, std::max(height(), layout()->minimumSize().height()));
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
    m_showingStored = true;
    setCameraHeight(int(std::lround(std::clamp(height, 0.0, double(ui->camHeight->maximum())))));
    m_showingStored = false;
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

void PerspectiveCorr::storeCameraHeight()
{
    ProjectStore *store = ProjectDBHelper::instance()->store();
    if (!store->database().isOpen() || storedHeightUnread())
        return;
    const QString height = QString::number(cameraHeight());
    if (ProjectDBHelper::instance()->getSetting(QStringLiteral("camHeight")) == height)
        return;
    store->setSettings(tr("set camera height"), {{QStringLiteral("camHeight"), height}});
}

void PerspectiveCorr::storeEdits()
{
    // A zoom cell being edited is written through its delegate, as leaving
    // it would.
    if (QWidget *editor = openEditor()) {
        QAbstractItemDelegate *delegate = ui->zoomsTable->itemDelegate();
        Q_EMIT delegate->commitData(editor);
        // The stored edit reads the table again, which closes its editors.
        if (openEditor() == editor)
            Q_EMIT delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
    // Digits typed but not yet taken (no Enter, the field not left).
    ui->camHeight->interpretText();
    storeCameraHeight();
}

QWidget *PerspectiveCorr::openEditor() const
{
    QTableView *table = ui->zoomsTable;
    for (QWidget *w = QApplication::focusWidget(); w; w = w->parentWidget())
        if (w->parentWidget() == table->viewport()) {
            const QModelIndex at = table->indexAt(w->geometry().center());
            return at.isValid() && table->indexWidget(at) == w ? w : nullptr;
        }
    return table->indexWidget(table->currentIndex());
}

bool PerspectiveCorr::holds(QObject *object) const
{
    // Pop-ups of the pop-up (a cell's editor, a menu) are its descendants
    // all the same.
    for (auto *w = qobject_cast<QWidget *>(object); w; w = w->parentWidget())
        if (w == this)
            return true;
    return false;
}

void PerspectiveCorr::setVisible(bool visible)
{
    // Shown by a button's toggled signal: that button is the opener.
    if (visible && !m_opener)
        if (auto *button = qobject_cast<QAbstractButton *>(sender()))
            m_opener = button;
    QFrame::setVisible(visible);
}

void PerspectiveCorr::showEvent(QShowEvent *event)
{
    fitToContents();
    QFrame::showEvent(event);
    qApp->installEventFilter(this);
    emit visibilityChanged(true);
}

void PerspectiveCorr::hideEvent(QHideEvent *event)
{
    QFrame::hideEvent(event);
    qApp->removeEventFilter(this);
    storeEdits();
    emit visibilityChanged(false);
}

void PerspectiveCorr::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        hide();
        return;
    }
    QFrame::keyPressEvent(event);
}

bool PerspectiveCorr::eventFilter(QObject *watched, QEvent *event)
{
    if (!isVisible() || !watched->isWidgetType())
        return QFrame::eventFilter(watched, event);
    if (event->type() == QEvent::MouseButtonPress) {
        // A press no child takes goes on to the parents: where it is
        // decides, not who gets it.
        const auto at = [event](const QWidget *w) {
            return w && w->isVisible() &&
                   w->rect().contains(
                       w->mapFromGlobal(static_cast<QMouseEvent *>(event)->globalPosition().toPoint()));
        };
        const auto *receiver = static_cast<QWidget *>(watched);
        if (holds(watched) || (receiver->window() == window() && (at(this) || at(m_opener))))
            return QFrame::eventFilter(watched, event);
        for (auto *w = receiver; w; w = w->parentWidget())
            if (w == m_opener)
                return QFrame::eventFilter(watched, event);
        // A menu or a question shown by the pop-up is not outside it.
        if (QApplication::activePopupWidget() || QApplication::activeModalWidget())
            return QFrame::eventFilter(watched, event);
        hide();
    } else if (event->type() == QEvent::KeyPress &&
               static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape && holds(watched)) {
        // A cell editor takes its own Escape (the edit is dropped) first.
        if (openEditor() || QApplication::activePopupWidget())
            return QFrame::eventFilter(watched, event);
        hide();
        return true;
    }
    return QFrame::eventFilter(watched, event);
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
    // The correction uses only what the project holds.
    storeEdits();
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
