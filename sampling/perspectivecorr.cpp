#include "perspectivecorr.h"

// Placeholder until the correction lands.
PerspectiveCorr::PerspectiveCorr(QWidget *parent) : QFrame(parent) {}
PerspectiveCorr::~PerspectiveCorr() = default;
void PerspectiveCorr::setZoomsModel(QSqlTableModel *) {}
void PerspectiveCorr::setVideoSize(int, int) {}
int PerspectiveCorr::cameraHeight() const { return 0; }
void PerspectiveCorr::setCameraHeight(int) {}
void PerspectiveCorr::currentFrameChanged(int) {}
void PerspectiveCorr::maxFrameChanged(int) {}
