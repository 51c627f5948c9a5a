#include "samplespanel.h"

#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

// Placeholder until the panel lands: the add-plant button and plants table.
SamplesPanel::SamplesPanel(QWidget *parent) : QDockWidget(parent)
{
    auto *contents = new QWidget(this);
    auto *layout = new QVBoxLayout(contents);
    auto *add = new QToolButton(contents);
    add->setObjectName(QStringLiteral("tbAddPlant"));
    layout->addWidget(add);
    auto *plants = new QTableView(contents);
    plants->setObjectName(QStringLiteral("plantsTable"));
    layout->addWidget(plants);
    setWidget(contents);
}

SamplesPanel::~SamplesPanel() = default;
void SamplesPanel::changeModels(SamplesModel *, QSqlTableModel *) {}
void SamplesPanel::selectSamplesTableRowFromFrame(int) {}
void SamplesPanel::scrollSamplesTableTop() {}
void SamplesPanel::scrollSamplesTableBottom() {}
void SamplesPanel::scrollSamplesTableTo(QModelIndex) {}
