#include "host/link/LinkConnection.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>

#include "host/Limits.h"
#include "sim/Game.h"

namespace travenor::host::link {

using namespace limits;

bool EnetReady() {
    static const bool ready = [] {
        if (enet_initialize() != 0) return false;
        std::atexit(enet_deinitialize);
        return true;
    }();
    return ready;
}

ENetAddress Loopback(std::uint16_t port) {
    ENetAddress address{};
    // 127.0.0.1, in network byte order: ENet 1.3.13 (the Windows build's) has no call that reads an
    // address's text without the name resolver.
    address.host = ENET_HOST_TO_NET_32(0x7F000001u);
    address.port = port;
    return address;
}

void SendReliable(ENetPeer* to, const std::string& packet) {
    ENetPacket* made = enet_packet_create(packet.data(), packet.size(), ENET_PACKET_FLAG_RELIABLE);
    if (made && enet_peer_send(to, 0, made) < 0 && made->referenceCount == 0) enet_packet_destroy(made);
}

std::size_t FreeSlots(const ENetHost& host) {
    return static_cast<std::size_t>(std::count_if(host.peers, host.peers + host.peerCount, [](const ENetPeer& peer) {
        return peer.state == ENET_PEER_STATE_DISCONNECTED;
    }));
}

bool FitsLink(const std::string& text) {
    if (text.size() <= kMaxLinkTextBytes) return true;
    Say("link: a companion text too long for the link was not sent");
    return false;
}

namespace {

// The network library's hook for raw datagrams carries no context of ours: each endpoint that
// watches for crowding is found here (the game thread is the only one that services a link).
std::map<const ENetHost*, LinkConnection*>& Watched() {
    static std::map<const ENetHost*, LinkConnection*> watched;
    return watched;
}

// Whether the datagram just received asks for a new connection, rather than repeating the request
// of one that already has a slot. A request is addressed to no peer and carries its connection's id.
bool AsksForNewConnection(const ENetHost& host) {
    const enet_uint8* data = host.receivedData;
    const std::size_t length = host.receivedDataLength;
    if (length < 2) return false;
    const unsigned flags = (unsigned(data[0]) << 8) | data[1];
    if (flags & ENET_PROTOCOL_HEADER_FLAG_COMPRESSED) return false;
    if ((flags & ~unsigned(ENET_PROTOCOL_HEADER_FLAG_MASK | ENET_PROTOCOL_HEADER_SESSION_MASK)) !=
        ENET_PROTOCOL_MAXIMUM_PEER_ID)
        return false;
    const std::size_t header = (flags & ENET_PROTOCOL_HEADER_FLAG_SENT_TIME) ? 4 : 2;
    ENetProtocolConnect request;
    if (length < header + sizeof request) return false;
    std::memcpy(&request, data + header, sizeof request);
    if ((request.header.command & ENET_PROTOCOL_COMMAND_MASK) != ENET_PROTOCOL_COMMAND_CONNECT) return false;
    for (std::size_t i = 0; i < host.peerCount; ++i) {
        const ENetPeer& peer = host.peers[i];
        if (peer.state != ENET_PEER_STATE_DISCONNECTED && peer.connectID == request.connectID &&
            peer.address.host == host.receivedAddress.host && peer.address.port == host.receivedAddress.port)
            return false;
    }
    return true;
}

int ENET_CALLBACK BeforeEachDatagram(ENetHost* host, ENetEvent*) {
    if (FreeSlots(*host) <= kLinkAnswerSlots && AsksForNewConnection(*host))
        if (auto watched = Watched().find(host); watched != Watched().end()) watched->second->crowded();
    return 0;  // the library reads the datagram as usual
}

}  // namespace

LinkConnection::~LinkConnection() {
    if (!endpoint_) return;
    Watched().erase(endpoint_);
    enet_host_flush(endpoint_);
    enet_host_destroy(endpoint_);
}

bool LinkConnection::open(const ENetAddress* address, std::size_t peers) {
    endpoint_ = enet_host_create(address, peers, 1, 0, 0);
    if (!endpoint_) return false;
    endpoint_->maximumPacketSize = kMaxLinkPacketBytes;
    endpoint_->maximumWaitingData = kMaxLinkWaitingBytes;
    return true;
}

void LinkConnection::flush() { enet_host_flush(endpoint_); }

void LinkConnection::whenCrowded(std::function<void()> makeRoom) {
    makeRoom_ = std::move(makeRoom);
    if (makeRoom_) {
        Watched()[endpoint_] = this;
        endpoint_->intercept = BeforeEachDatagram;
    } else {
        Watched().erase(endpoint_);
        endpoint_->intercept = nullptr;
    }
}

void LinkConnection::crowded() {
    if (makeRoom_) makeRoom_();
}

void LinkConnection::service(int timeoutMs, const std::function<bool(const LinkEvent&)>& handle) {
    if (!endpoint_) return;
    ENetEvent event;
    int waited = std::max(timeoutMs, 0);
    for (int events = 0;
         events < kLinkEventsPerService && enet_host_service(endpoint_, &event, static_cast<enet_uint32>(waited)) > 0;
         ++events) {
        waited = 0;  // after the first event, take only what is already there
        LinkEvent seen{LinkEvent::Kind::Connected, event.peer, {}};
        switch (event.type) {
            case ENET_EVENT_TYPE_CONNECT:
                break;
            case ENET_EVENT_TYPE_RECEIVE:
                seen.kind = LinkEvent::Kind::Received;
                seen.packet.assign(reinterpret_cast<const char*>(event.packet->data), event.packet->dataLength);
                enet_packet_destroy(event.packet);
                break;
            case ENET_EVENT_TYPE_DISCONNECT:
                seen.kind = LinkEvent::Kind::Disconnected;
                seen.farewell = static_cast<Farewell>(event.data);
                break;
            default:
                continue;
        }
        if (!handle(seen)) break;
    }
}

void LinkConnection::addPlayer(const LinkPlayer& player) {
    auto& game = TheGame();
    for (auto& known : game.players)
        if (known->id == static_cast<int>(player.id)) return;
    game.addPlayer(player.name, static_cast<int>(player.id));
}

void LinkConnection::removePlayer(std::uint32_t id) {
    auto gone = std::find_if(players.begin(), players.end(), [id](auto& p) { return p.id == id; });
    if (gone == players.end()) return;
    Say("Player " + gone->name + " left");
    players.erase(gone);
    TheGame().removePlayer(static_cast<int>(id));
}

void LinkConnection::deliver(std::uint32_t senderId, const std::string& text) {
    auto& game = TheGame();
    std::uintptr_t sender = 0;
    for (auto& player : game.players)
        if (player->id == static_cast<int>(senderId)) sender = player->address();
    const bool taken = game.events.deliverText(sender, text);
    // A peer decides how many texts arrive: one line for a run of them, not one each.
    if (!taken && !undelivered_) Say("link: no companion plugin takes texts from other players here; dropping them");
    undelivered_ = !taken;
}

}  // namespace travenor::host::link
