#include "gateway/session.h"

namespace quorin {
namespace {

// Without a client it gives the operation's failure: false, null or nothing.
template <typename Result, typename... Parameters>
Result on_session(const mg_session_handle& session,
                  Result (*mgcli_operations::*operation)(mgcli&, int, Parameters...),
                  const auto&... arguments) {
    mgcli* client = session.client();
    return client ? (client->ops->*operation)(*client, session.slot(), arguments...) : Result{};
}

} // namespace

const media_gateway_info* mg_getinfo(mgcli* client) {
    return client ? client->ops->getinfo(*client) : nullptr;
}

bool mg_create_session(mgcli* client, mg_session_handle& session) {
    mg_close_session(session);
    const auto slot = client ? client->ops->create_session(*client) : std::nullopt;
    if (!slot)
        return false;
    session.client_ = client;
    session.slot_ = *slot;
    return true;
}

bool mg_close_session(mg_session_handle& session) {
    const bool closed = on_session(session, &mgcli_operations::close_session);
    session.client_ = nullptr;
    session.slot_ = -1;
    return closed;
}

bool mg_open_channel(const mg_session_handle& session, const channel_info& channel) {
    return on_session(session, &mgcli_operations::open_channel, channel).has_value();
}

bool mg_close_channel(const mg_session_handle& session, uint32_t id) {
    return on_session(session, &mgcli_operations::close_channel, id);
}

const channel_info* mg_get_channel_info(const mg_session_handle& session, uint32_t id) {
    return on_session(session, &mgcli_operations::get_channel_info, id);
}

bool mg_set_channel_info(const mg_session_handle& session, uint32_t id, const channel_info& channel) {
    return on_session(session, &mgcli_operations::set_channel_info, id, channel);
}

bool mg_set_channel_enable(const mg_session_handle& session, uint32_t id, mg_channel_mode mode) {
    return on_session(session, &mgcli_operations::set_channel_enable, id, mode);
}

bool mg_send_event(const mg_session_handle& session, uint32_t id, uint8_t type,
                   std::span<const uint8_t> data) {
    mgcli* client = session.client();
    return client && client->ops->send_event(*client, {type, session.slot(), id, data});
}

bool mg_set_session_attr(const mg_session_handle& session, std::string_view name, std::string_view value) {
    return on_session(session, &mgcli_operations::set_session_attr, name, value);
}

} // namespace quorin
