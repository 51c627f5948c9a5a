#include "cyclestab.h"

// Placeholder until the plots and cycle tables land.
CyclesTab::CyclesTab(QWidget *parent) : QWidget(parent) {}
CyclesTab::~CyclesTab() = default;
void CyclesTab::closeProject() {}
bool CyclesTab::openProject() { return false; }
void CyclesTab::updateWidgets(bool) {}
void CyclesTab::changeModels(SamplesModel *, QSqlTableModel *) {}
void CyclesTab::cancelCurrentAction() {}
