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
//
// The camera height is stored when it changes (on Enter, leaving the field
// or a step of its arrows), and so is a zoom cell being edited when the
// pop-up closes or "Correct all samples" runs: a correction never uses a
// value the project does not hold. Escape or a click outside closes the
// pop-up, as its button does.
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
    // Clicks on this button (the one that opens the pop-up) are not clicks
    // outside. A button whose toggled signal shows the pop-up is taken as
    // its opener by itself.
    void setOpener(QWidget *button) { m_opener = button; }

    // Writes what the pop-up holds and the project does not yet: a zoom
    // cell being edited, and the camera height when it differs from the
    // stored one (not while a stored text that is not a number is shown).
    void storeEdits();

public Q_SLOTS:
    void setVisible(bool visible) override;
    void currentFrameChanged(int frame);
    void maxFrameChanged(int frame);

Q_SIGNALS:
    void visibilityChanged(bool visible);
    void syncDb();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private Q_SLOTS:
    void addNewZoom();
    void zoomsTableCtxMenu(QPoint pos);
    void correctAll();
    void clearAll();

private:
    void storeCameraHeight();
    // Makes room for every column of the zooms table.
    void fitToContents();
    bool holds(QObject *object) const;
    // The editor of a zoom cell being edited, or null.
    QWidget *openEditor() const;

    std::unique_ptr<Ui::PerspectiveCorr> ui;
    QPointer<QWidget> m_opener;
    bool m_showingStored = false;    // the height shown is the project's
    QPointer<StoreTableModel> zooms; // owned by the Samples tab
    int currentFrame = 0;
    int maxFrame = 0;
    int videoWidth = 0;
    int videoHeight = 0;
    QString m_cameraText;  // the stored text that is not a number
    QString m_cameraFault; // the reason, as the correction gives it
};
