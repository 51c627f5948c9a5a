#pragma once

#include <QFrame>

class QSqlTableModel;
class QTableView;

// Pop-up frame of the Samples tab: camera height, zoom changes, and the
// bulk correction of sample positions into millimetres.
class PerspectiveCorr : public QFrame
{
    Q_OBJECT

public:
    explicit PerspectiveCorr(QWidget *parent = nullptr);
    ~PerspectiveCorr() override;

    // The zooms model the Samples tab creates at project open (null at close).
    void setZoomsModel(QSqlTableModel *model);
    // The video's size in pixels (0 and 0 when no decoder is open).
    void setVideoSize(int width, int height);
    // The camera height shown in the frame, in millimetres.
    int cameraHeight() const;
    void setCameraHeight(int millimetres);

public Q_SLOTS:
    void currentFrameChanged(int frame);
    void maxFrameChanged(int frame);

Q_SIGNALS:
    void visibilityChanged(bool visible);
    void syncDb();
};
