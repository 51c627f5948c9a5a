#pragma once

#include "video/videoindexcache.h"

#include <cstdint>
#include <deque>
#include <limits>
#include <unordered_map>
#include <vector>

// The video packets of a file in decode order, and what frame numbers
// follow from them; a value that knows nothing of files or decoders.
//
// Frame n is the n-th picture a plain decode from the start of the file
// puts out. Where every packet carries a distinct presentation timestamp
// (pts), frames are the packets sorted by pts ("by presentation time");
// otherwise (AVI with B-frames, a packet without pts) pictures are counted
// in the decoder's output order, and a packet's number is only a lower
// bound of its picture's frame number ("counted").
//
// Anchors are the packets decoding may start at: packet 0 and the key
// packets whose picture comes after every earlier anchor's.
//
// The table may be filled in slices while the file is read: a packet still
// to come is decoded after the last one added, so its pts is at least that
// packet's dts. Frames whose number no packet to come can change are
// "known"; all are once finish() says that no packet follows.
class PacketTable
{
public:
    using Packet = videoindex::Packet;
    // A missing timestamp, as FFmpeg writes it (AV_NOPTS_VALUE).
    static constexpr int64_t NoTimestamp = std::numeric_limits<int64_t>::min();

    PacketTable() = default;
    // A complete table of these packets.
    static PacketTable complete(std::vector<Packet> packets);

    // Adds the next packets in decode order. Returns true when frames were
    // numbered by presentation time before and are counted from now on (a
    // packet without pts, or one repeating a pts): frame numbers given out
    // before no longer hold.
    bool add(const std::vector<Packet> &slice);
    // No packet follows: every frame is known.
    void finish();
    void clear() { *this = PacketTable(); }

    bool isComplete() const { return m_complete; }
    bool isEmpty() const { return m_packets.empty(); }
    int packetCount() const { return int(m_packets.size()); }
    const Packet &packet(int i) const { return m_packets[size_t(i)]; }
    const std::vector<Packet> &packets() const { return m_packets; }
    int keyCount() const { return m_keyCount; }
    bool byPresentationTime() const { return m_byPts; }

    // Frames whose numbers are certain, numbered 0 to knownFrames() - 1.
    int knownFrames() const { return m_known; }

    // The frame number of a packet's picture; counted, a lower bound (a
    // picture never comes out before its packet).
    int frameOfPacket(int packet) const;
    // By presentation time: the frame whose packet has this pts, -1 when
    // none has; not final while frameIsKnown(pts) is false.
    int frameOfTimestamp(int64_t pts) const;
    // By presentation time: how many packets added so far have a pts below
    // this one.
    int framesBefore(int64_t pts) const;
    // By presentation time: whether no packet still to come can sort
    // before a picture of this pts.
    bool frameIsKnown(int64_t pts) const;

    int anchorCount() const { return int(m_anchors.size()); }
    int anchorPacket(int slot) const { return m_anchors[size_t(slot)]; }
    int anchorFrame(int slot) const { return m_anchorFrames[size_t(slot)]; }
    // The slot of the last anchor whose picture is at or before frame n;
    // -1 when there is none.
    int anchorFor(int n) const;
    // The slot of the anchor `packet`, or of the first anchor after it.
    int anchorSlot(int packet) const;
    bool isAnchor(int64_t packet) const;

    // The packet a demuxer read back: by byte position, else by decode
    // time; `expected` is tried first. -1 when it is none of the table's.
    int packetAt(int64_t pos, int64_t dts, int expected = -1) const;

private:
    void addAnchor(int packet);
    void updateKnown();

    std::vector<Packet> m_packets;
    std::vector<int> m_anchors;       // packets
    std::vector<int> m_anchorFrames;  // frame number of each anchor's own picture (lower bound)
    std::vector<int64_t> m_sortedPts; // by presentation time: every packet's pts, sorted
    std::unordered_map<int64_t, int> m_byPos;
    std::unordered_map<int64_t, int> m_byDts;
    std::deque<int> m_pendingKeys; // key packets whose frame number is not yet certain
    bool m_byPts = false;
    bool m_posUnique = true;
    bool m_complete = false;
    int m_keyCount = 0;
    int m_known = 0;
};
