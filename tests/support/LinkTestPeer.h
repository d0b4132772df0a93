// A connection to a match host from outside, speaking (or not) the link's language, for tests that
// play a peer themselves.
#pragma once
#include <enet/enet.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "host/link/LinkConnection.h"
#include "host/link/LinkMessage.h"

namespace testing_support {

using travenor::host::link::Loopback;

inline void SendPacket(ENetPeer* peer, const std::string& bytes) {
    // Queues a reliable packet on channel 0; it leaves when the host is flushed or serviced.
    enet_peer_send(peer, 0, enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE));
}

// One connection from outside, speaking (or not) the link's language.
struct TestPeer {
    // A client host with no bound address, room for one peer and one channel, and no bandwidth
    // limits.
    ENetHost* host = enet_host_create(nullptr, 1, 1, 0, 0);
    ENetPeer* peer = nullptr;
    bool connected = false, disconnected = false;
    std::vector<std::string> received;

    explicit TestPeer(std::uint16_t port) {
        const ENetAddress address = Loopback(port);
        // This only starts the connection. connected turns true in a later pump, once the
        // handshake completes.
        peer = enet_host_connect(host, &address, 1, 0);
    }
    ~TestPeer() { enet_host_destroy(host); }  // no goodbye: the peer vanishes

    void pump() {
        ENetEvent event;
        // A timeout of 0 handles only events already pending and returns at once, so tests call it
        // repeatedly.
        while (enet_host_service(host, &event, 0) > 0) {
            if (event.type == ENET_EVENT_TYPE_CONNECT) connected = true;
            if (event.type == ENET_EVENT_TYPE_DISCONNECT) disconnected = true;
            if (event.type == ENET_EVENT_TYPE_RECEIVE) {
                // Each packet's bytes are copied into a string before ENet's packet is freed.
                received.emplace_back(reinterpret_cast<char*>(event.packet->data), event.packet->dataLength);
                enet_packet_destroy(event.packet);
            }
        }
    }
    void send(const std::string& bytes) {
        SendPacket(peer, bytes);
        enet_host_flush(host);
    }
    void leave() {
        enet_peer_disconnect(peer, 0);
        enet_host_flush(host);
    }
    std::size_t count(const std::string& kind) const {
        // Counts the messages that begin with kind, matched as a prefix.
        return std::count_if(received.begin(), received.end(), [&](auto& m) { return m.rfind(kind, 0) == 0; });
    }
    std::uint32_t welcomedAs() const {
        // Takes the id from the first received message that parses as a Welcome, and returns 0
        // when none has.
        for (auto& m : received)
            if (auto parsed = travenor::host::link::ParseToClient(m); parsed.ok())
                if (auto* welcome = std::get_if<travenor::host::link::Welcome>(&parsed.message())) return welcome->yourId;
        return 0;
    }
};

}  // namespace testing_support
