#include "video/packettable.h"

#include <algorithm>

namespace {

bool validTs(int64_t t)
{
    return t != PacketTable::NoTimestamp;
}

} // namespace

PacketTable PacketTable::complete(std::vector<Packet> packets)
{
    PacketTable table;
    table.add(packets);
    table.finish();
    return table;
}

// Pictures are put in order by presentation timestamp while every packet
// has a distinct one; from the first that has none or repeats one, they
// are counted in decode order. Positions identify packets read back after
// a seek; decode times do so where the container gives no positions.
bool PacketTable::add(const std::vector<Packet> &slice)
{
    if (slice.empty())
        return false;
    const bool wasByPts = m_byPts && !m_packets.empty();
    if (m_packets.empty()) {
        m_byPts = true;
        m_anchors.assign(1, 0);
        m_anchorFrames.assign(1, 0);
    }
    m_packets.reserve(m_packets.size() + slice.size());
    for (const Packet &pk : slice) {
        const size_t i = m_packets.size();
        m_packets.push_back(pk);
        if (pk.key)
            ++m_keyCount;
        if (m_posUnique && pk.pos >= 0 && !m_byPos.emplace(pk.pos, int(i)).second) {
            m_posUnique = false;
            m_byPos.clear();
        }
        if (validTs(pk.dts))
            m_byDts.emplace(pk.dts, int(i));
        if (m_byPts) {
            const auto at = validTs(pk.pts) ? std::lower_bound(m_sortedPts.begin(), m_sortedPts.end(), pk.pts)
                                            : m_sortedPts.end();
            if (!validTs(pk.pts) || (at != m_sortedPts.end() && *at == pk.pts)) {
                // Counted in decode order after all: the anchors are those
                // of every key packet so far.
                m_byPts = false;
                m_sortedPts.clear();
                m_sortedPts.shrink_to_fit();
                m_pendingKeys.clear();
                m_anchors.assign(1, 0);
                m_anchorFrames.assign(1, 0);
                for (size_t k = 1; k < i; ++k)
                    if (m_packets[k].key)
                        addAnchor(int(k));
            } else {
                m_sortedPts.insert(at, pk.pts);
            }
        }
        if (i > 0 && pk.key) {
            if (m_byPts)
                m_pendingKeys.push_back(int(i));
            else
                addAnchor(int(i));
        }
    }
    updateKnown();
    return wasByPts && !m_byPts;
}

void PacketTable::finish()
{
    m_complete = true;
    updateKnown();
}

void PacketTable::addAnchor(int packet)
{
    const int frame = frameOfPacket(packet);
    // An anchor whose picture is shown before an earlier anchor's is of no
    // use for seeking.
    if (frame <= m_anchorFrames.back())
        return;
    m_anchors.push_back(packet);
    m_anchorFrames.push_back(frame);
}

// A packet still to come is decoded after the last one added, so its pts is
// at least that packet's dts; where decode times are missing, the pts of
// the last few packets bound it.
void PacketTable::updateKnown()
{
    if (m_complete || !m_byPts) {
        m_known = int(m_packets.size());
    } else if (!m_packets.empty()) {
        int64_t bound = m_packets.back().dts;
        if (!validTs(bound)) {
            // As many packets as a decoder may reorder.
            constexpr size_t window = 16;
            bound = INT64_MAX;
            for (size_t i = m_packets.size() > window ? m_packets.size() - window : 0; i < m_packets.size();
                 ++i)
                bound = std::min(bound, m_packets[i].pts);
        }
        m_known = framesBefore(bound);
    }
    while (!m_pendingKeys.empty()) {
        const int packet = m_pendingKeys.front();
        if (!m_complete && frameOfPacket(packet) >= m_known)
            break;
        m_pendingKeys.pop_front();
        addAnchor(packet);
    }
}

int PacketTable::frameOfPacket(int packet) const
{
    if (!m_byPts)
        return packet;
    return framesBefore(m_packets[size_t(packet)].pts);
}

int PacketTable::framesBefore(int64_t pts) const
{
    return int(std::lower_bound(m_sortedPts.begin(), m_sortedPts.end(), pts) - m_sortedPts.begin());
}

int PacketTable::frameOfTimestamp(int64_t pts) const
{
    const auto it = std::lower_bound(m_sortedPts.begin(), m_sortedPts.end(), pts);
    return it != m_sortedPts.end() && *it == pts ? int(it - m_sortedPts.begin()) : -1;
}

bool PacketTable::frameIsKnown(int64_t pts) const
{
    return m_complete || framesBefore(pts) < m_known;
}

int PacketTable::anchorFor(int n) const
{
    const auto it = std::upper_bound(m_anchorFrames.begin(), m_anchorFrames.end(), n);
    return int(it - m_anchorFrames.begin()) - 1;
}

int PacketTable::anchorSlot(int packet) const
{
    return int(std::lower_bound(m_anchors.begin(), m_anchors.end(), packet) - m_anchors.begin());
}

bool PacketTable::isAnchor(int64_t packet) const
{
    return std::binary_search(m_anchors.begin(), m_anchors.end(), packet);
}

int PacketTable::packetAt(int64_t pos, int64_t dts, int expected) const
{
    auto matches = [&](int i) {
        if (i < 0 || i >= int(m_packets.size()))
            return false;
        const Packet &pk = m_packets[size_t(i)];
        if (pk.pos >= 0 && pos >= 0)
            return pk.pos == pos;
        if (validTs(pk.dts) && validTs(dts))
            return pk.dts == dts;
        return false;
    };
    if (matches(expected))
        return expected;
    if (pos >= 0 && !m_byPos.empty()) {
        const auto it = m_byPos.find(pos);
        return it == m_byPos.end() ? -1 : it->second;
    }
    if (validTs(dts)) {
        const auto it = m_byDts.find(dts);
        return it == m_byDts.end() ? -1 : it->second;
    }
    return -1;
}
