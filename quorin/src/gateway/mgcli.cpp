#include "gateway/mgcli.h"

#include "core/log.h"
#include "gateway/connection.h"
#include "gateway/wire.h"
#include "platform/text.h"

namespace quorin {
namespace {

constexpr size_t request_room = 256;
constexpr size_t reply_room = 256;
constexpr size_t info_reply_room = 1024;

// Sends the code and what `write_body` adds to it, and gives the body of the success reply. A request that
// does not fit is not sent.
std::optional<std::vector<uint8_t>> exchange(const platform::unique_fd& connection, mg_code code,
                                             mg_code success, auto write_body) {
    std::array<uint8_t, request_room> request{};
    wire_writer writer(request);
    writer.put<uint8_t>(code);
    write_body(writer);
    const auto length = writer.position();
    if (!length)
        return std::nullopt;
    if (!mgcli_send_packet(connection.get(), std::span(request).first(*length))) {
        LOG("\t\tsock=%d\n", connection.get());
        return std::nullopt;
    }
    const auto reply =
        mgcli_recv_packet(connection.get(), code == MG_GET_INFO ? info_reply_room : reply_room);
    if (!reply)
        return std::nullopt;
    const auto body = mgcli_reply_body(*reply, success);
    if (!body)
        return std::nullopt;
    return std::vector(body->begin(), body->end());
}

void log_description(const media_gateway_info& gateway) {
    LOG("\n\t%s: %zu devices\n", gateway.name.c_str(), gateway.devices.size());
    for (const device_info& device : gateway.devices) {
        std::string names;
        for (const media_fmt& format : device.formats)
            names += " " + format.name;
        LOG("\n\t%s:%s\n", device.name.c_str(), names.c_str());
    }
}

bool mgcli_init(mgcli& client, std::string_view address) {
    client.address = address;
    LOG("\n\tmg_addr: %s\n", client.address.c_str());
    client.info_connection = mgcli_connect(address);
    if (!client.info_connection)
        return false;
    const auto reply = exchange(client.info_connection, MG_GET_INFO, MG_GET_INFO_OK, [](wire_writer&) {});
    if (!reply || !decode_media_gateway_info(*reply, client.description))
        return false;
    log_description(client.description);
    return true;
}

mgcli_session* mgcli_get_session(mgcli& client, int slot) {
    const auto index = static_cast<size_t>(slot);
    if (index >= client.sessions.size() || !client.sessions[index]) {
        LOG_FAILED();
        return nullptr;
    }
    mgcli_session& session = *client.sessions[index];
    LOG("\n\tsession: %d channels: %zu\n", slot, session.info.channels.size());
    return &session;
}

channel_info* find_channel(mgcli_session* session, uint32_t id) {
    if (!session)
        return nullptr;
    const auto found = std::ranges::find(session->info.channels, id, &channel_info::channel_id);
    return found != session->info.channels.end() ? &*found : nullptr;
}

// The channel in a reply. Kept under another id than the one asked for, it could never be found again.
std::optional<channel_info> replied_channel(std::span<const uint8_t> bytes, uint32_t id) {
    channel_info channel;
    if (decode_channel_info(bytes, channel) && channel.channel_id == id)
        return channel;
    LOG_FAILED();
    return std::nullopt;
}

void mgcli_release(mgcli& client) {
    for (auto& session : client.sessions)
        session.reset();
    client.description = {};
    client.info_connection.reset();
}

bool mgcli_getopt(mgcli&) { return false; }
bool mgcli_setopt(mgcli&) { return false; }
bool mgcli_query(mgcli&) { return true; }
const media_gateway_info* mgcli_getinfo(mgcli& client) { return &client.description; }

std::optional<int> mgcli_create_session(mgcli& client) {
    const auto vacant = std::ranges::find_if(client.sessions, [](const auto& session) { return !session; });
    if (vacant == client.sessions.end())
        return std::nullopt;
    platform::unique_fd connection = mgcli_connect(client.address);
    if (!connection)
        return std::nullopt;
    const auto slot = static_cast<int>(vacant - client.sessions.begin());
    *vacant = mgcli_session{std::move(connection), {slot, {}}};
    LOG("\n\tses_id=%d\n", slot);
    return slot;
}

bool mgcli_close_session(mgcli& client, int slot) {
    if (!mgcli_get_session(client, slot))
        return false;
    client.sessions[slot].reset();
    return true;
}

const mgcli_session_info* mgcli_get_session_info(mgcli& client, int slot) {
    const mgcli_session* session = mgcli_get_session(client, slot);
    return session ? &session->info : nullptr;
}

std::optional<uint32_t> mgcli_open_channel(mgcli& client, int slot, const channel_info& wanted) {
    mgcli_session* session = mgcli_get_session(client, slot);
    if (!session || session->info.channels.size() >= mgcli_max_channels)
        return std::nullopt;
    const auto reply =
        exchange(session->connection, MG_OPEN_CHANNEL, MG_OPEN_CHANNEL_OK,
                 [&](wire_writer& body) { body.advance(encode_channel_info(wanted, body.rest())); });
    const auto opened = reply ? replied_channel(*reply, wanted.channel_id) : std::nullopt;
    if (!opened)
        return std::nullopt;
    session->info.channels.push_back(*opened);
    LOG("\n\tchannels in session(%d): %zu\n", slot, session->info.channels.size());
    return opened->channel_id;
}

bool mgcli_close_channel(mgcli& client, int slot, uint32_t id) {
    mgcli_session* session = mgcli_get_session(client, slot);
    const channel_info* kept = find_channel(session, id);
    if (!kept || !exchange(session->connection, MG_CLOSE_CHANNEL, MG_CLOSE_CHANNEL_OK,
                           [&](wire_writer& body) { body.put(id); }))
        return false;
    LOG("\n\tchannel_id: %u\n", id);
    std::vector<channel_info>& channels = session->info.channels;
    channels.erase(channels.begin() + (kept - channels.data()));
    return true;
}

const channel_info* mgcli_get_channel_info(mgcli& client, int slot, uint32_t id) {
    return find_channel(mgcli_get_session(client, slot), id);
}

bool mgcli_set_channel_info(mgcli& client, int slot, uint32_t id, const channel_info& wanted) {
    mgcli_session* session = mgcli_get_session(client, slot);
    channel_info* kept = find_channel(session, id);
    if (!kept)
        return false;
    const auto reply =
        exchange(session->connection, MG_SET_CHANNEL_INFO, MG_SET_CHANNEL_INFO_OK, [&](wire_writer& body) {
            body.put(id);
            body.advance(encode_channel_info(wanted, body.rest()));
        });
    if (!reply || reply->size() < sizeof id)
        return false;
    const auto configured = replied_channel(std::span(*reply).subspan(sizeof id), id);
    if (configured)
        *kept = *configured;
    return configured.has_value();
}

bool mgcli_set_channel_enable(mgcli& client, int slot, uint32_t id, mg_channel_mode mode) {
    const mgcli_session* session = mgcli_get_session(client, slot);
    return session && exchange(session->connection, MG_SET_CHANNEL_ENABLE, MG_SET_CHANNEL_ENABLE_OK,
                               [&](wire_writer& body) {
                                   body.put(id);
                                   body.put<uint8_t>(mode);
                               });
}

bool mgcli_send_event(mgcli& client, const mg_event& event) {
    const mgcli_session* session = mgcli_get_session(client, event.slot);
    return session && exchange(session->connection, MG_SEND_EVENT, MG_SEND_EVENT_OK, [&](wire_writer& body) {
               body.put(event.event_type);
               body.put(event.channel_id);
               body.put(static_cast<uint16_t>(event.data.size()));
               body.put(event.data);
           });
}

bool mgcli_set_session_attr(mgcli& client, int slot, std::string_view name, std::string_view value) {
    LOG("\n\tname=%s value=%s\n", std::string(name).c_str(), std::string(value).c_str());
    const mgcli_session* session = mgcli_get_session(client, slot);
    return session &&
           exchange(session->connection, MG_SET_SESSION_ATTR, MG_SET_SESSION_ATTR_OK, [&](wire_writer& body) {
               for (const std::string_view text : {name, value}) {
                   body.put(static_cast<uint8_t>(text.size()));
                   body.put(platform::bytes_of(text));
               }
           });
}

} // namespace

const mgcli_operations mgcli_ops = {
    .release = mgcli_release,
    .getopt = mgcli_getopt,
    .setopt = mgcli_setopt,
    .query = mgcli_query,
    .getinfo = mgcli_getinfo,
    .create_session = mgcli_create_session,
    .close_session = mgcli_close_session,
    .get_session_info = mgcli_get_session_info,
    .open_channel = mgcli_open_channel,
    .close_channel = mgcli_close_channel,
    .get_channel_info = mgcli_get_channel_info,
    .set_channel_info = mgcli_set_channel_info,
    .set_channel_enable = mgcli_set_channel_enable,
    .send_event = mgcli_send_event,
    .set_session_attr = mgcli_set_session_attr,
};

std::unique_ptr<mgcli> create_mgcli(std::string_view address) {
    auto client = std::make_unique<mgcli>();
    if (mgcli_init(*client, address))
        return client;
    LOG_FAILED();
    return nullptr;
}

std::optional<std::span<const uint8_t>> mgcli_reply_body(std::span<const uint8_t> reply, mg_code success) {
    wire_reader reader(reply);
    if (reader.get<uint8_t>() == success)
        return reader.rest();
    LOG("\t\t%s\n", std::string(platform::text_of(reader.rest())).c_str());
    return std::nullopt;
}

} // namespace quorin
