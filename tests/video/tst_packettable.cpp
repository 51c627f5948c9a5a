/*
 * Builds PacketTable values from packets written as short words and checks what the table derives
 * from them: the frame number of each packet, the anchor packets that decoding starts from, which
 * anchor serves each frame, lookups by pts, and finding a packet read back after a seek. Tables
 * are made either at once with PacketTable::complete() or slice by slice with add() and finish().
 * A sliced table must end equal to the one made at once. In the shown calls, add() returns true
 * only when it renumbers frames.
 */
#include "video/packettable.h"

#include <QStringList>
#include <QTest>

#include <vector>

// The frame table of a video as a value: made-up packets in decode order,
// and the frames, anchors and lookups that follow from them.
class TestPacketTable : public QObject
{
    Q_OBJECT

private:
    using Packet = PacketTable::Packet;

    // Packets written as words in decode order: "[K]pts[/dts][@pos]"; K
    // marks a key packet, "-" a missing pts; without "/dts" the packet has
    // no decode time, without "@pos" it lies at byte 1000 + 100 * its number.
    static std::vector<Packet> packets(const QString &text)
    {
        std::vector<Packet> out;
        const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        for (qsizetype i = 0; i < words.size(); ++i) {
            QString w = words[i];
            // Every field starts absent except pos, so a word without "@" lies at 1000 + 100 * its
            // index: the third word, index 2, is at byte 1200.
            Packet p{1000 + 100 * int64_t(i), PacketTable::NoTimestamp, PacketTable::NoTimestamp, false};
            if (w.startsWith(QLatin1Char('K'))) {
                p.key = true;
                w.remove(0, 1);
            }
            // The "@pos" tail is cut before "/dts" is read, so that in "K0/0@40" the decode time
            // is parsed from "0" and not from "0@40".
            if (const qsizetype at = w.indexOf(QLatin1Char('@')); at >= 0) {
                p.pos = w.mid(at + 1).toLongLong();
                w.truncate(at);
            }
            if (const qsizetype slash = w.indexOf(QLatin1Char('/')); slash >= 0) {
                p.dts = w.mid(slash + 1).toLongLong();
                w.truncate(slash);
            }
            // Only a bare "-" leaves the pts absent; whatever else remains is the pts, so "K0/-1"
            // ends as a key packet with pts 0 and dts -1.
            if (w != QLatin1String("-"))
                p.pts = w.toLongLong();
            out.push_back(p);
        }
        return out;
    }

    // Gives frameOfPacket() for every packet in decode order, the form the data rows use for
    // "frames".
    static QList<int> framesOfPackets(const PacketTable &t)
    {
        QList<int> frames;
        for (int i = 0; i < t.packetCount(); ++i)
            frames.append(t.frameOfPacket(i));
        return frames;
    }

    static QList<int> anchors(const PacketTable &t)
    {
        QList<int> out;
        for (int s = 0; s < t.anchorCount(); ++s)
            out.append(t.anchorPacket(s));
        return out;
    }

private Q_SLOTS:
    // With every pts present and distinct, a packet's frame is the rank of its pts and not the pts
    // itself: in "K0/-512 1536/0 512/512 1024/1024" pts 1536 is the largest of four and becomes
    // frame 3. With a pts missing or repeated, byPts is false and frames follow decode order.
    void framesAndAnchorsOfACompleteTable_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<bool>("byPts");
        QTest::addColumn<QList<int>>("frames");    // frame of each packet
        QTest::addColumn<QList<int>>("anchors");   // anchor packets
        QTest::addColumn<QList<int>>("anchorFor"); // anchor packet for each frame
        QTest::addColumn<int>("keys");

        QTest::newRow("key frames only are frames in decode order")
            << "K0 K1 K2 K3" << true << QList<int>{0, 1, 2, 3} << QList<int>{0, 1, 2, 3}
            << QList<int>{0, 1, 2, 3} << 4;
        QTest::newRow("B-frames are put in presentation order")
            << "K0/-1 3/0 1/1 2/2 K4/3 7/4 5/5 6/6" << true << QList<int>{0, 3, 1, 2, 4, 7, 5, 6}
            << QList<int>{0, 4} << QList<int>{0, 0, 0, 0, 4, 4, 4, 4} << 2;
        // After the second key come B-frames shown before it, which refer to
        // the group before: frames 4 and 5 are decoded from the first key.
        QTest::newRow("an open group's leading B-frames belong to the anchor before")
            << "K0 3 1 2 K6 4 5 9 7 8" << true << QList<int>{0, 3, 1, 2, 6, 4, 5, 9, 7, 8} << QList<int>{0, 4}
            << QList<int>{0, 0, 0, 0, 0, 0, 4, 4, 4, 4} << 2;
        // keys counts three key packets, but only packets 0 and 1 are anchors: the key with pts 3
        // is shown before the earlier key with pts 5, so its frame 3 is served by packet 0 and
        // only frame 5 by packet 1.
        QTest::newRow("a key shown before an earlier key is no anchor")
            << "K0 K5 1 2 K3 4" << true << QList<int>{0, 5, 1, 2, 3, 4} << QList<int>{0, 1}
            << QList<int>{0, 0, 0, 0, 0, 1} << 3;
        // The first packet is slot 0 even without the key flag, so frames 0 and 1 still have an
        // anchor while keys stays 1.
        QTest::newRow("a first packet that is no key is still an anchor")
            << "0 1 K2 3" << true << QList<int>{0, 1, 2, 3} << QList<int>{0, 2} << QList<int>{0, 0, 2, 2}
            << 1;
        QTest::newRow("a missing pts makes pictures counted in decode order")
            << "K0 3 - 2 K4 5" << false << QList<int>{0, 1, 2, 3, 4, 5} << QList<int>{0, 4}
            << QList<int>{0, 0, 0, 0, 4, 4} << 2;
        // The second key repeats pts 1, which puts the whole table in decode order although no pts
        // is missing; both keys stay anchors.
        QTest::newRow("a repeated pts makes pictures counted in decode order")
            << "K0 1 K1 3" << false << QList<int>{0, 1, 2, 3} << QList<int>{0, 2} << QList<int>{0, 0, 2, 2}
            << 2;
        QTest::newRow("timestamps in steps of a time base")
            << "K0/-512 1536/0 512/512 1024/1024" << true << QList<int>{0, 3, 1, 2} << QList<int>{0}
            << QList<int>{0, 0, 0, 0} << 1;
    }

    // For each known frame the anchor slot must exist and start at or before that frame; then
    // anchorSlot() must invert anchorPacket() for every slot.
    void framesAndAnchorsOfACompleteTable()
    {
        QFETCH(QString, table);
        QFETCH(bool, byPts);
        QFETCH(QList<int>, frames);
        QFETCH(QList<int>, anchors);
        QFETCH(QList<int>, anchorFor);
        QFETCH(int, keys);
        const PacketTable t = PacketTable::complete(packets(table));
        QVERIFY(t.isComplete());
        QCOMPARE(t.byPresentationTime(), byPts);
        QCOMPARE(t.knownFrames(), frames.size());
        QCOMPARE(t.keyCount(), keys);
        QCOMPARE(framesOfPackets(t), frames);
        QCOMPARE(TestPacketTable::anchors(t), anchors);
        QList<int> got;
        for (int n = 0; n < t.knownFrames(); ++n) {
            const int slot = t.anchorFor(n);
            QVERIFY(slot >= 0);
            QVERIFY(t.anchorFrame(slot) <= n);
            got.append(t.anchorPacket(slot));
        }
        QCOMPARE(got, anchorFor);
        for (int s = 0; s < t.anchorCount(); ++s) {
            QVERIFY(t.isAnchor(t.anchorPacket(s)));
            QCOMPARE(t.anchorSlot(t.anchorPacket(s)), s);
        }
    }

    // The seven pts 0, 300, 100, 200, 600, 400, 500 rank to frames 0 to 6. framesBefore() counts
    // the frames with a lower pts, so 250 gives 3 (pts 0, 100, 200), -40 gives 0 and 900 gives all
    // 7.
    void timestampLookups_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<qint64>("pts");
        QTest::addColumn<int>("frame"); // -1: no frame has this pts
        QTest::addColumn<int>("before");
        const QString table = "K0/-200 300/-100 100/0 200/100 K600/200 400/300 500/400";
        QTest::newRow("a pts in the table names its frame") << table << qint64(300) << 3 << 3;
        QTest::newRow("a B-frame's pts names its frame") << table << qint64(400) << 4 << 4;
        QTest::newRow("a pts between two frames names none") << table << qint64(250) << -1 << 3;
        QTest::newRow("a pts before the first frame names none") << table << qint64(-40) << -1 << 0;
        QTest::newRow("a pts after the last frame names none") << table << qint64(900) << -1 << 7;
        QTest::newRow("the last frame's pts names it") << table << qint64(600) << 6 << 6;
    }

    void timestampLookups()
    {
        QFETCH(QString, table);
        QFETCH(qint64, pts);
        QFETCH(int, frame);
        QFETCH(int, before);
        const PacketTable t = PacketTable::complete(packets(table));
        QCOMPARE(t.frameOfTimestamp(pts), frame);
        QCOMPARE(t.framesBefore(pts), before);
        // A complete table knows every pts, even 250 or 900, which name no frame.
        QVERIFY(t.frameIsKnown(pts));
    }

    // packetAt() takes the read packet's position and decode time and an expected index, -1 for
    // none. The expected packet is returned only when it matches; otherwise the table is searched,
    // so position 230 with packet 1 expected finds packet 3.
    void packetsReadBackAfterASeek_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<qint64>("pos");
        QTest::addColumn<qint64>("dts");
        QTest::addColumn<int>("expected");
        QTest::addColumn<int>("packet");
        const qint64 none = PacketTable::NoTimestamp;
        const QString placed = "K0/0@40 1/1@90 2/2@150 K3/3@230";
        QTest::newRow("a packet is found by its byte position") << placed << qint64(150) << none << -1 << 2;
        QTest::newRow("the packet expected is taken when it matches")
            << placed << qint64(90) << none << 1 << 1;
        QTest::newRow("a packet expected that does not match is looked up")
            << placed << qint64(230) << qint64(3) << 1 << 3;
        QTest::newRow("a position between packets is none of them")
            << placed << qint64(100) << none << -1 << -1;
        QTest::newRow("with positions, a matching decode time does not count")
            << placed << qint64(100) << qint64(2) << -1 << -1;
        // Position -1 marks both the table's packets and the read packet as having no byte
        // position, which leaves the decode time as the only key.
        const QString unplaced = "K0/0@-1 1/1@-1 2/2@-1 K3/3@-1";
        QTest::newRow("without positions, a packet is found by its decode time")
            << unplaced << qint64(-1) << qint64(2) << -1 << 2;
        QTest::newRow("without positions, a decode time not in the table is none")
            << unplaced << qint64(-1) << qint64(7) << -1 << -1;
        QTest::newRow("a read packet without position or decode time is none")
            << unplaced << qint64(-1) << none << -1 << -1;
        // Positions that repeat cannot tell packets apart: decode times do.
        const QString repeated = "K0/0@500 1/1@500 2/2@500";
        QTest::newRow("repeated positions: a packet is found by its decode time")
            << repeated << qint64(500) << qint64(1) << -1 << 1;
    }

    void packetsReadBackAfterASeek()
    {
        QFETCH(QString, table);
        QFETCH(qint64, pos);
        QFETCH(qint64, dts);
        QFETCH(int, expected);
        QFETCH(int, packet);
        const PacketTable t = PacketTable::complete(packets(table));
        QCOMPARE(t.packetAt(pos, dts, expected), packet);
    }

    // The table read in slices, as while a file is indexed: frames become
    // known as no packet to come can sort before them, and once finished the
    // table is the one made at once.
    void framesBecomeKnownAsSlicesArrive_data()
    {
        // known has one entry per slice and one after finish(). In the row without decode times,
        // after the second slice of ten the last 16 packets hold pts 3 to 19, so the lowest, 3,
        // leaves frames 0, 1 and 2 known; after the first slice pts 0 is still among them and
        // nothing is known.
        QTest::addColumn<QString>("table");
        QTest::addColumn<int>("slice");
        QTest::addColumn<QList<int>>("known"); // after each slice, then after finish()
        QTest::addColumn<int>("renumberedAt"); // slice after which frames are counted; -1: never

        // Here the counts match the frames whose pts lies below the latest decode time read: after
        // the third slice of two that time is 3, so pts 0, 1 and 2 are known.
        QTest::newRow("B-frames: a frame is known once a decode time passes it")
            << "K0/-2 3/-1 1/0 2/1 K6/2 4/3 5/4 9/5 7/6 8/7" << 2 << QList<int>{0, 1, 3, 5, 7, 10} << -1;
        QTest::newRow("key frames only: each frame is known when the next one comes")
            << "K0/0 K1/1 K2/2" << 1 << QList<int>{0, 1, 2, 3} << -1;
        // Without decode times, the lowest pts of the last 16 packets bounds
        // what is still to come.
        QTest::newRow("without decode times the last packets bound the frames known")
            << "K0 2 1 4 3 6 5 8 7 10 9 12 11 14 13 16 15 18 17 19" << 10 << QList<int>{0, 3, 20} << -1;
        // The missing pts comes in the first slice, so each packet read is already a known frame
        // (2, 4, 6) and add() reports no renumbering.
        QTest::newRow("counted pictures are known as their packets come")
            << "K0 - 3 2 K4 5" << 2 << QList<int>{2, 4, 6, 6} << -1;
        // The missing pts arrives in the slice with index 2, after two frames were known by pts;
        // add() returns true there and all six packets become known frames.
        QTest::newRow("a pts missing in a later slice renumbers the frames")
            << "K0/-1 2/0 1/1 K3/2 - 4/4" << 2 << QList<int>{0, 2, 6, 6} << 2;
        // The first slice knows pts 0 and 1, below decode time 2; the repeated pts 2 in slice 1
        // switches to decode order with all four known.
        QTest::newRow("a pts repeated in a later slice renumbers the frames")
            << "K0/0 K1/1 K2/2 K2/3" << 3 << QList<int>{2, 4, 4} << 1;
    }

    void framesBecomeKnownAsSlicesArrive()
    {
        QFETCH(QString, table);
        QFETCH(int, slice);
        QFETCH(QList<int>, known);
        QFETCH(int, renumberedAt);
        const std::vector<Packet> all = packets(table);
        PacketTable t;
        QList<int> got;
        int renumbered = -1;
        // std::min cuts the last slice at the end of the list, so it may hold fewer than slice
        // packets.
        for (size_t from = 0; from < all.size(); from += size_t(slice)) {
            const auto end = all.begin() + std::min(all.size(), from + size_t(slice));
            // A renumbering may be reported at most once; its slice index is from / slice, e.g. 4
            // / 2 = 2.
            if (t.add(std::vector<Packet>(all.begin() + from, end))) {
                QCOMPARE(renumbered, -1);
                renumbered = int(from) / slice;
            }
            QVERIFY(!t.isComplete());
            // No anchor is taken before its frame number is final.
            for (int s = 0; s < t.anchorCount(); ++s)
                QVERIFY(s == 0 || t.anchorFrame(s) < t.knownFrames());
            got.append(t.knownFrames());
        }
        // finish() makes the remaining frames known; the sliced table must then match the one
        // built at once in every derived value and in its packets.
        t.finish();
        got.append(t.knownFrames());
        QCOMPARE(got, known);
        QCOMPARE(renumbered, renumberedAt);

        const PacketTable whole = PacketTable::complete(all);
        QCOMPARE(t.byPresentationTime(), whole.byPresentationTime());
        QCOMPARE(t.keyCount(), whole.keyCount());
        QCOMPARE(framesOfPackets(t), framesOfPackets(whole));
        QCOMPARE(anchors(t), anchors(whole));
        QCOMPARE(t.packets(), whole.packets());
    }

    // An empty table: adding nothing reports no renumbering, finish() completes it with no frames
    // or anchors, lookups give -1, and clear() makes it incomplete again.
    void anEmptyTableHasNoFrames()
    {
        PacketTable t;
        QVERIFY(!t.add({}));
        QVERIFY(t.isEmpty());
        QCOMPARE(t.knownFrames(), 0);
        t.finish();
        QVERIFY(t.isComplete());
        QCOMPARE(t.knownFrames(), 0);
        QCOMPARE(t.anchorCount(), 0);
        QCOMPARE(t.anchorFor(0), -1);
        QCOMPARE(t.packetAt(1000, 0), -1);
        t.clear();
        QVERIFY(!t.isComplete());
    }
};

QTEST_GUILESS_MAIN(TestPacketTable)
#include "tst_packettable.moc"
