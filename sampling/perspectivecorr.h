#pragma once

#include <QFrame>
#include <QPointer>

#include <memory>

#include "session/correction.h"

class QSqlTableModel;
class StoreTableModel;
class QTableView;

namespace Ui {
class PerspectiveCorr;
}

// Pop-up frame of the Samples tab: camera height, zoom changes, and the
// bulk correction of sample positions into millimetres.
class PerspectiveCorr : public QFrame
{
    Q_OBJECT

public:
    explicit PerspectiveCorr(QWidget *parent = nullptr);
    ~PerspectiveCorr() override;

    // The zooms model the Samples tab creates at project open (null at close).
    // Rows the correction cannot use yet are marked in it.
    void setZoomsModel(StoreTableModel *model);
    // The video's size in pixels (0 and 0 when no decoder is open).
    void setVideoSize(int width, int height);
    // The camera height shown in the frame, in millimetres.
    int cameraHeight() const;
    void setCameraHeight(int millimetres);
    // Shows the camera height the project stores (the "camHeight" text). A
    // text that is not a number shows as 0 and is told when correcting,
    // until another height is entered (see storedHeightUnread).
    void showStoredCameraHeight(const QString &stored);
    // The stored camera height could not be read and no other was entered
    // since: the frame has no height of its own to store.
    bool storedHeightUnread() const { return !m_cameraFault.isEmpty(); }

    // What a correction started now would use besides the zoom rows.
    correction::Setup setup() const;

public Q_SLOTS:
    void currentFrameChanged(int frame);
    void maxFrameChanged(int frame);

Q_SIGNALS:
    void visibilityChanged(bool visible);
    void syncDb();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private Q_SLOTS:
    void addNewZoom();
    void zoomsTableCtxMenu(QPoint pos);
    void correctAll();
    void clearAll();

private:
    std::unique_ptr<Ui::PerspectiveCorr> ui;
    QPointer<StoreTableModel> zooms; // owned by the Samples tab
    int currentFrame = 0;
    int maxFrame = 0;
    int videoWidth = 0;
    int videoHeight = 0;
    QString m_cameraText;  // the stored text that is not a number
    QString m_cameraFault; // the reason, as the correction gives it
};
