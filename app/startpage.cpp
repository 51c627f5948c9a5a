/*
 * Builds the start page shown while no project is open: a centred column with the title, buttons
 * for the demo, a new project and opening a project, and the list of recently opened projects. The
 * buttons and the list only emit signals, and the window that holds the page acts on them.
 * setRecent fills the list from paths and marks entries whose file is gone; setBusy turns every
 * way in off and shows a note while work runs. Choosing an entry emits one of two signals,
 * depending on whether its file was missing when the list was filled.
 */
#include "app/startpage.h"

#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPalette>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Item data roles: the entry's full path, and whether its file was missing when setRecent ran.
constexpr int PathRole = Qt::UserRole;
constexpr int MissingRole = Qt::UserRole + 1;

QLabel *heading(const QString &text, double scale, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QFont font = label->font();
    // Scales the label's own size; a scale of 2.0 turns a 9 pt font into 18 pt.
    font.setPointSizeF(font.pointSizeF() * scale);
    font.setBold(true);
    label->setFont(font);
    return label;
}

QLabel *note(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

} // namespace

StartPage::StartPage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("startPage"));

    // The ways in stand in a column in the middle of the window.
    auto *column = new QWidget(this);
    // About 60 average characters wide, but never a minimum above 440 px; with a 7 px average
    // character the minimum is 420 px.
    column->setMinimumWidth(std::min(440, fontMetrics().averageCharWidth() * 60));
    column->setMaximumWidth(560);
    auto *layout = new QVBoxLayout(column);
    layout->setSpacing(8);

    layout->addWidget(heading(QStringLiteral("Helvora"), 2.0, column));
    layout->addWidget(note(tr("Measures the periodic growth movements of plant shoot tips from "
                              "time-lapse video."),
                           column));
    layout->addSpacing(16);

    m_demo = new QPushButton(tr("Open the demo project"), column);
    m_demo->setObjectName(QStringLiteral("btnDemo"));
    m_demo->setDefault(true);
    layout->addWidget(m_demo);
    layout->addWidget(note(tr("A made-up time-lapse of one plant with its samples, cycles and time "
                              "stamps, to look around in. It is written once into your data folder."),
                           column));
    layout->addSpacing(8);

    m_new = new QPushButton(tr("New project..."), column);
    m_new->setObjectName(QStringLiteral("btnNewProject"));
    layout->addWidget(m_new);
    layout->addWidget(note(tr("Starts a project on a video or a folder of photos."), column));
    layout->addSpacing(8);

    m_open = new QPushButton(tr("Open project..."), column);
    m_open->setObjectName(QStringLiteral("btnOpenProject"));
    layout->addWidget(m_open);
    layout->addSpacing(16);

    layout->addWidget(heading(tr("Recently opened"), 1.0, column));
    m_recent = new QListWidget(column);
    m_recent->setObjectName(QStringLiteral("recentList"));
    m_recent->setSelectionMode(QAbstractItemView::SingleSelection);
    m_recent->setUniformItemSizes(true);
    layout->addWidget(m_recent, 1);
    m_noRecent = note(tr("No project opened yet."), column);
    m_noRecent->setObjectName(QStringLiteral("noRecent"));
    layout->addWidget(m_noRecent);

    m_note = note(QString(), column);
    m_note->setObjectName(QStringLiteral("startNote"));
    m_note->hide();
    layout->addWidget(m_note);

    // The column sits in the middle cell of a three by three grid whose outer rows and columns
    // take all the stretch, which keeps it centred at any window size.
    auto *outer = new QGridLayout(this);
    outer->addWidget(column, 1, 1);
    outer->setRowStretch(0, 1);
    outer->setRowStretch(2, 1);
    outer->setColumnStretch(0, 1);
    outer->setColumnStretch(2, 1);

    connect(m_demo, &QPushButton::clicked, this, &StartPage::demoRequested);
    connect(m_new, &QPushButton::clicked, this, &StartPage::newProjectRequested);
    connect(m_open, &QPushButton::clicked, this, &StartPage::openProjectRequested);
    // One click opens, as a menu entry does; Enter on the keyboard too (and
    // a click, where the style activates items on one click).
    if (!style()->styleHint(QStyle::SH_ItemView_ActivateItemOnSingleClick, nullptr, m_recent))
        connect(m_recent, &QListWidget::itemClicked, this, &StartPage::chooseRecent);
    connect(m_recent, &QListWidget::itemActivated, this, &StartPage::chooseRecent);

    // Starts in the empty state: the list is hidden and "No project opened yet." is shown.
    setRecent({});
}

void StartPage::setRecent(const QStringList &paths)
{
    m_recent->clear();
    for (const QString &path : paths) {
        // Empty paths make no entry, so they never count towards the rows or the empty state.
        if (path.isEmpty())
            continue;
        const QFileInfo info(path);
        // Anything that is not a regular file, a folder included, counts as missing; this is
        // decided here and not checked again when the entry is chosen.
        const bool missing = !info.isFile();
        const QString name = info.fileName();
        auto *item = new QListWidgetItem(m_recent);
        item->setText(missing ? tr("%1 (missing)").arg(name) : name);
        item->setData(PathRole, path);
        item->setData(MissingRole, missing);
        item->setToolTip(missing ? tr("%1 no longer exists").arg(QDir::toNativeSeparators(path))
                                 : QDir::toNativeSeparators(path));
        if (missing)
            item->setForeground(palette().brush(QPalette::Disabled, QPalette::Text));
    }
    // As many rows as there are, up to ten, without scrolling.
    const int rows = std::min(10, m_recent->count());
    // Every row is taken to be as high as the first, since item sizes are uniform; three 20 px
    // rows with a 1 px frame give 62 px, and fifteen give 202 px with the rest scrolled.
    const int rowHeight = m_recent->count() ? m_recent->sizeHintForRow(0) : 0;
    m_recent->setFixedHeight(rows * rowHeight + 2 * m_recent->frameWidth());
    m_recent->setVisible(m_recent->count() > 0);
    m_noRecent->setVisible(m_recent->count() == 0);
}

void StartPage::setBusy(bool busy, const QString &text)
{
    m_demo->setEnabled(!busy);
    m_new->setEnabled(!busy);
    m_open->setEnabled(!busy);
    m_recent->setEnabled(!busy);
    m_note->setText(text);
    // The note shows only while busy and with text; setBusy(false) hides it whatever text it is
    // given.
    m_note->setVisible(busy && !text.isEmpty());
}

void StartPage::chooseRecent(QListWidgetItem *item)
{
    if (!item)
        return;
    const QString path = item->data(PathRole).toString();
    // Missing entries are not opened from here; the owner learns of them through their own signal.
    if (item->data(MissingRole).toBool())
        Q_EMIT missingRecentChosen(path);
    else
        Q_EMIT recentRequested(path);
}
