// Proposed cycles: one per revolution of the tip around its moving centre,
// each as long as the true period, in the right sense on both sides of a
// reversal, contiguous from the first sample to the last.
#include "geometry/cycleproposals.h"
#include "trajectories.h"

#include <QTest>

#include <cmath>

using trajectories::Ellipse;

// Both types are declared as metatypes so that QTest::addColumn and QFETCH can carry them as row
// data.
Q_DECLARE_METATYPE(trajectories::Ellipse)
Q_DECLARE_METATYPE(proposals::Track)

namespace {

// The braces fill Track's fields by position, in the order frames, minutes, x, y.
proposals::Track trackOf(const trajectories::Path &p)
{
    return {p.frames, p.minutes, p.x, p.y};
}

// startSample and endSample are indices into the path's samples, not frame numbers; with a fifth
// of the frames dropped, the two differ.
double duration(const trajectories::Path &p, const proposals::Cycle &c)
{
    return p.minutes[c.endSample] - p.minutes[c.startSample];
}

// Builds the failure text for the QVERIFY2 checks: each cycle as its start and end frames, its
// length in minutes and its direction.
QString listed(const trajectories::Path &p, const proposals::Result &r)
{
    QStringList lines;
    for (const proposals::Cycle &c : r.cycles)
        lines.append(QStringLiteral("%1-%2 %3 min %4")
                         .arg(c.startFrame)
                         .arg(c.endFrame)
                         .arg(duration(p, c))
                         .arg(directionText(c.direction)));
    return lines.join(QStringLiteral("; "));
}

// The cycles tile the samples: each ends where the next begins.
void checkContiguous(const trajectories::Path &p, const proposals::Result &r)
{
    // A failed check here returns from this helper only; the calling test goes on, but QtTest
    // still records the failure.
    QVERIFY(!r.cycles.isEmpty());
    // The tiling covers the whole track: the first cycle starts at the first kept frame and the
    // last ends at the last.
    QCOMPARE(r.cycles.first().startFrame, p.frames.first());
    QCOMPARE(r.cycles.last().endFrame, p.frames.last());
    for (qsizetype i = 0; i < r.cycles.size(); ++i) {
        const proposals::Cycle &c = r.cycles[i];
        QVERIFY(c.startFrame < c.endFrame);
        // Each cycle's sample indices must point at the frames it names.
        QCOMPARE(p.frames[c.startSample], c.startFrame);
        QCOMPARE(p.frames[c.endSample], c.endFrame);
        if (i + 1 < r.cycles.size())
            QCOMPARE(r.cycles[i + 1].startFrame, c.endFrame);
    }
}

} // namespace

class TestCycleProposals : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void oneCyclePerRevolution_data();
    void oneCyclePerRevolution();
    void reversalIsOneTurnWithoutDirection_data();
    void reversalIsOneTurnWithoutDirection();
    void gapIsACycleWithoutDirection();
    void singleRevolution();
    void newEllipseEachRevolution_data();
    void newEllipseEachRevolution();
    void boundariesDoNotDrift();
    void boundariesFollowAWanderingPace();
    void nothingToPropose_data();
    void nothingToPropose();
};

void TestCycleProposals::oneCyclePerRevolution_data()
{
    QTest::addColumn<Ellipse>("path");
    // Each row changes the previous Ellipse and puts back what the row before changed, so every
    // row differs from the defaults by one setting plus its seed.
    Ellipse e;
    QTest::newRow("counter-clockwise, 24 h of 2-min samples, 20% missing") << e;
    e.clockwise = true;
    e.seed = 2;
    QTest::newRow("clockwise") << e;
    e.clockwise = false;
    e.b = 4;
    e.seed = 3;
    QTest::newRow("a narrow ellipse") << e;
    e.b = 12;
    e.driftX = 0.3;
    e.seed = 4;
    QTest::newRow("growing fast sideways") << e;
    e.driftX = 0.02;
    // With 24 h = 1440 min, a gap from 720 to 1440 drops everything after the first 12 hours.
    e.firstGap = 720;
    e.gapEnd = 1440;
    e.seed = 5;
    QTest::newRow("every sample missing in the second half") << e;
}

void TestCycleProposals::oneCyclePerRevolution()
{
    QFETCH(Ellipse, path);
    const trajectories::Path p = trajectories::ellipse(path);
    const proposals::Result r = proposals::proposeCycles(trackOf(p), {path.period, 1});
    const QString all = listed(p, r);
    checkContiguous(p, r);
    const RotationDirection sense = path.clockwise ? RotationDirection::CW : RotationDirection::CCW;
    // With the defaults, the last frame is at most minute 1438, so whole = floor(1438 / 118) = 12
    // and 12 or 11 revolutions pass; in the gap row it is about floor(718 / 118) = 6.
    const int whole = int(std::floor((p.minutes.last() - p.minutes.first()) / path.period));
    QVERIFY2(r.revolutions() == whole || r.revolutions() == whole - 1, qPrintable(all));
    for (qsizetype i = 0; i < r.cycles.size(); ++i) {
        const proposals::Cycle &c = r.cycles[i];
        // Only the final cycle may lack a direction.
        if (i + 1 == r.cycles.size() && c.direction == RotationDirection::Unknown)
            continue; // the part of a revolution the recording ends in
        QVERIFY2(c.direction == sense, qPrintable(all));
        // Within 10% of the period, which is 11.8 min for 118.
        QVERIFY2(std::abs(duration(p, c) - path.period) <= 0.1 * path.period, qPrintable(all));
    }
}

void TestCycleProposals::reversalIsOneTurnWithoutDirection_data()
{
    QTest::addColumn<Ellipse>("path");
    Ellipse e;
    // Over the default 24 h, a turn at 720 min gives 12 h each way; the last two rows move it off
    // the midpoint.
    e.reverseAt = 720;
    for (quint64 seed = 1; seed <= 4; ++seed) {
        e.seed = seed;
        QTest::newRow(qPrintable(QStringLiteral("12 h counter-clockwise then clockwise, seed %1").arg(seed)))
            << e;
    }
    e.reverseAt = 700;
    e.seed = 5;
    QTest::newRow("turning round at 700 min") << e;
    e.reverseAt = 760;
    e.seed = 6;
    QTest::newRow("turning round at 760 min") << e;
}

void TestCycleProposals::reversalIsOneTurnWithoutDirection()
{
    QFETCH(Ellipse, path);
    const trajectories::Path p = trajectories::ellipse(path);
    const proposals::Result r = proposals::proposeCycles(trackOf(p), {path.period, 1});
    const QString all = listed(p, r);
    checkContiguous(p, r);
    // Before the turn every cycle is a counter-clockwise revolution, after
    // it a clockwise one; the turn itself is one cycle without a direction.
    int turns = 0;
    for (qsizetype i = 0; i < r.cycles.size(); ++i) {
        const proposals::Cycle &c = r.cycles[i];
        const bool last = i + 1 == r.cycles.size();
        if (c.direction == RotationDirection::Unknown) {
            if (last)
                continue;
            ++turns;
            // The one direction-less cycle that is not last must contain the turning minute.
            QVERIFY2(p.minutes[c.startSample] <= path.reverseAt && p.minutes[c.endSample] >= path.reverseAt,
                     qPrintable(all));
            continue;
        }
        // A cycle ending at or before the turn counts as before it and must be counter-clockwise;
        // any later one must be clockwise.
        const bool before = p.minutes[c.endSample] <= path.reverseAt;
        QVERIFY2(c.direction == (before ? RotationDirection::CCW : RotationDirection::CW), qPrintable(all));
        QVERIFY2(std::abs(duration(p, c) - path.period) <= 0.1 * path.period, qPrintable(all));
    }
    QVERIFY2(turns == 1, qPrintable(all));
    // Every whole revolution on either side is there.
    const double after = p.minutes.last() - path.reverseAt;
    // For a turn at 720 min and a last sample near 1438, floor(720 / 118) + floor(718 / 118) = 6 +
    // 6 = 12; at 700 it is 5 + 6 = 11. One either way is allowed.
    const int expected = int(std::floor(path.reverseAt / path.period)) + int(std::floor(after / path.period));
    QVERIFY2(std::abs(r.revolutions() - expected) <= 1, qPrintable(all));
}

void TestCycleProposals::gapIsACycleWithoutDirection()
{
    Ellipse e;
    // Samples from minute 600 up to 800 are removed, a 200-minute hole longer than the 118-minute
    // period.
    e.firstGap = 600;
    e.gapEnd = 800;
    const trajectories::Path p = trajectories::ellipse(e);
    const proposals::Result r = proposals::proposeCycles(trackOf(p), {e.period, 1});
    const QString all = listed(p, r);
    checkContiguous(p, r);
    int overGap = 0;
    for (const proposals::Cycle &c : r.cycles) {
        // A cycle spans the gap when it starts before 600 and ends at or after 800; exactly one
        // must, and it must be Unknown, while other Unknown cycles pass unchecked.
        const bool spansGap = p.minutes[c.startSample] < e.firstGap && p.minutes[c.endSample] >= e.gapEnd;
        if (spansGap) {
            ++overGap;
            QCOMPARE(c.direction, RotationDirection::Unknown);
        } else if (c.direction != RotationDirection::Unknown) {
            QCOMPARE(c.direction, RotationDirection::CCW);
            QVERIFY2(std::abs(duration(p, c) - e.period) <= 0.1 * e.period, qPrintable(all));
        }
    }
    QVERIFY2(overGap == 1, qPrintable(all));
}

void TestCycleProposals::singleRevolution()
{
    Ellipse e;
    // 2 h at 2-minute steps is 60 frames, minutes 0 to 118, none dropped: exactly one period from
    // the first sample to the last.
    e.hours = 2;
    e.period = 118;
    e.missing = 0;
    const trajectories::Path p = trajectories::ellipse(e);
    const proposals::Result r = proposals::proposeCycles(trackOf(p), {e.period, 1});
    const QString all = listed(p, r);
    QVERIFY2(r.revolutions() == 1, qPrintable(all));
    checkContiguous(p, r);
    QCOMPARE(r.cycles.first().direction, RotationDirection::CCW);
    QVERIFY2(std::abs(duration(p, r.cycles.first()) - e.period) <= 0.1 * e.period, qPrintable(all));
}

void TestCycleProposals::newEllipseEachRevolution_data()
{
    QTest::addColumn<double>("period");
    // 100 frames of 5 minutes make the true revolution 500 min; 456 is 8.8% short of it.
    QTest::newRow("at the true period") << 500.0;
    QTest::newRow("at a period 9% short") << 456.0;
    QTest::newRow("at a period 10% long") << 550.0;
}

// Three revolutions of 100 frames along three ellipses that share their
// starting point, the sense reversing there each time: each revolution is
// one cycle in its own sense, though every centre moves at once and every
// boundary is a reversal.
void TestCycleProposals::newEllipseEachRevolution()
{
    QFETCH(double, period);
    struct Shape
    {
        double a, b, degrees;
        bool ccw;
    };
    const Shape shapes[] = {{40, 20, 30, true}, {36, 24, -20, false}, {44, 16, 75, true}};
    trajectories::Path p;
    trajectories::Normal normal(7);
    for (int f = 0; f <= 300; ++f) {
        // min keeps frame 300 on the third ellipse, where its phase reaches a full turn and closes
        // it.
        const int k = std::min(f / 100, 2);
        const Shape &e = shapes[k];
        const double phase = 2 * trajectories::kPi * (f - 100 * k) / 100.0;
        const double th = e.degrees * trajectories::kPi / 180;
        // Subtracting 1 from the cosine puts every ellipse through the origin at phase 0, so all
        // three start at one point while their centres, at (-a, 0) turned by the tilt, differ; the
        // sign of v sets the sense. At f = 150 the phase is pi and u = 36 * (-2) = -72, the far
        // side of the second ellipse.
        const double u = e.a * (std::cos(phase) - 1), v = (e.ccw ? 1 : -1) * e.b * std::sin(phase);
        p.frames.append(f);
        p.minutes.append(5.0 * f);
        p.x.append(u * std::cos(th) - v * std::sin(th) + 0.2 * normal());
        p.y.append(u * std::sin(th) + v * std::cos(th) + 0.2 * normal());
    }
    const proposals::Result r = proposals::proposeCycles(trackOf(p), {period, 1});
    const QString all = listed(p, r);
    checkContiguous(p, r);
    QVERIFY2(r.cycles.size() == 3, qPrintable(all));
    const RotationDirection senses[] = {RotationDirection::CCW, RotationDirection::CW,
                                        RotationDirection::CCW};
    for (int k = 0; k < 3; ++k) {
        // Boundaries may sit up to five frames, 25 minutes, off each multiple of 100.
        QVERIFY2(std::abs(r.cycles[k].startFrame - 100 * k) <= 5, qPrintable(all));
        QVERIFY2(r.cycles[k].direction == senses[k], qPrintable(all));
    }
}

// Sixty revolutions at a steady pace: every boundary stays near a multiple
// of the period, however many cycles came before it.
void TestCycleProposals::boundariesDoNotDrift()
{
    Ellipse e;
    // Sixty periods of 118 min, converted to hours: 60 * 118 / 60 = 118 h, which is 7080 minutes.
    e.hours = 60 * e.period / 60;
    e.seed = 3;
    const trajectories::Path p = trajectories::ellipse(e);
    const proposals::Result r = proposals::proposeCycles(trackOf(p), {e.period, 1});
    const QString all = listed(p, r);
    // At least 58 of the 60 revolutions must be found.
    QVERIFY2(r.revolutions() >= 58, qPrintable(all));
    for (const proposals::Cycle &c : r.cycles) {
        const double start = p.minutes[c.startSample];
        // The phase is 0 at minute 0, so each start must lie within 8% of the nearest multiple of
        // the period, 9.44 min for 118.
        QVERIFY2(std::abs(start - e.period * std::round(start / e.period)) <= 0.08 * e.period,
                 qPrintable(all));
    }
}

// The pace wanders by a quarter either way: the boundaries follow the tip's
// revolutions, not multiples of the period (which match few of them).
void TestCycleProposals::boundariesFollowAWanderingPace()
{
    int matched = 0, revolutions = 0;
    for (std::uint64_t seed = 1; seed <= 6; ++seed) {
        Ellipse e;
        e.seed = seed;
        e.wander = 0.25;
        e.hours = 36;
        // Odd seeds turn counter-clockwise, even ones clockwise.
        e.clockwise = seed % 2 == 0;
        const trajectories::Path p = trajectories::ellipse(e);
        const proposals::Result r = proposals::proposeCycles(trackOf(p), {e.period, 1});
        QVector<QPair<double, double>> cycles;
        for (const proposals::Cycle &c : r.cycles) {
            // Never the wrong sense.
            if (c.direction != RotationDirection::Unknown)
                QCOMPARE(c.direction, e.clockwise ? RotationDirection::CW : RotationDirection::CCW);
            // Cycle ends as minutes, the form that matchedRevolutions compares against.
            cycles.append({p.minutes[c.startSample], p.minutes[c.endSample]});
        }
        // The true starts come from bisecting the wandering phase; n starts bound n - 1
        // revolutions.
        const QVector<double> starts = trajectories::revolutionStarts(e);
        revolutions += int(starts.size()) - 1;
        matched += trajectories::matchedRevolutions(starts, cycles, 0.1);
    }
    // Cycles of one period each match about a fifth.
    QVERIFY2(matched >= revolutions * 2 / 5,
             qPrintable(QStringLiteral("%1 of %2").arg(matched).arg(revolutions)));
}

void TestCycleProposals::nothingToPropose_data()
{
    QTest::addColumn<proposals::Track>("track");
    QTest::addColumn<double>("period");
    // Every row is the default 24-hour ellipse with seed 1, or a cut-down or altered copy of it.
    const trajectories::Path p = trajectories::ellipse(Ellipse{});
    const proposals::Track full{p.frames, p.minutes, p.x, p.y};
    QTest::newRow("no period to go by") << full << 0.0;
    // mid(0, 5) keeps the first five entries of every array, so the four stay the same length.
    proposals::Track few{p.frames.mid(0, 5), p.minutes.mid(0, 5), p.x.mid(0, 5), p.y.mid(0, 5)};
    QTest::newRow("five samples") << few << 118.0;
    proposals::Track still = full;
    still.x.fill(10);
    still.y.fill(-3);
    QTest::newRow("a tip that never moves") << still << 118.0;
    const qsizetype n = 40; // 80 minutes, less than a period
    proposals::Track brief{p.frames.mid(0, n), p.minutes.mid(0, n), p.x.mid(0, n), p.y.mid(0, n)};
    QTest::newRow("less than one period of samples") << brief << 118.0;
    proposals::Track backwards = full;
    // Swapping two neighbouring minutes makes time run backwards once, between samples 10 and 11,
    // and leaves the rest in order.
    std::swap(backwards.minutes[10], backwards.minutes[11]);
    QTest::newRow("dates that go back") << backwards << 118.0;
    proposals::Track undated = full;
    // Every minute is 0, so no time passes at all.
    undated.minutes.fill(0);
    QTest::newRow("every sample at the same date") << undated << 118.0;
}

void TestCycleProposals::nothingToPropose()
{
    QFETCH(proposals::Track, track);
    QFETCH(double, period);
    // Every degenerate input must give no cycles, no revolutions and a message saying why.
    const proposals::Result r = proposals::proposeCycles(track, {period, 1});
    QVERIFY(r.cycles.isEmpty());
    QCOMPARE(r.revolutions(), 0);
    QVERIFY(!r.reason.isEmpty());
}

// APPLESS runs the slots without creating a QCoreApplication.
QTEST_APPLESS_MAIN(TestCycleProposals)
#include "tst_cycleproposals.moc"
