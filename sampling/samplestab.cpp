#include "samplestab.h"

#include "videoplayer.h"

#include <QCheckBox>
#include <QVBoxLayout>

// Placeholder until the capture tools land: the video and the panel toggle.
SamplesTab::SamplesTab(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    auto *movie = new VideoPlayer(this);
    movie->setObjectName(QStringLiteral("movieWidget"));
    layout->addWidget(movie, 1);
    auto *panelToggle = new QCheckBox(tr("samples panel"), this);
    panelToggle->setObjectName(QStringLiteral("cbSamplesPanel"));
    layout->addWidget(panelToggle);
}

SamplesTab::~SamplesTab() { closeProject(); }
bool SamplesTab::openProject(const QString &) { return false; }
void SamplesTab::closeProject() {}
void SamplesTab::removeSelectedSamples(QModelIndexList) {}
void SamplesTab::fixTimestampForSelectedSamples(QModelIndexList) {}
void SamplesTab::removeSelectedPlants(QModelIndexList) {}
void SamplesTab::submitSampleModel() {}
void SamplesTab::updateWidgets(bool) { updateWidgets(); }
void SamplesTab::updateWidgets() {}
void SamplesTab::highlightSample(float, float, int) {}
void SamplesTab::plantAdd() {}
void SamplesTab::plantSelectionChanged(QModelIndex) {}
