#pragma once

#include "ui/videoplayer.h"

#include <QTest>

// Frames decode in the player's worker thread: waits (running the event
// loop) until the frame asked for last is shown. False on a time-out.
inline bool settle(VideoPlayer *player, int timeoutMs = 60000)
{
    return QTest::qWaitFor([player] { return player->isSettled(); }, timeoutMs);
}
