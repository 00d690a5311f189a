// How the rest of the agent reaches a gateway: through a client that may be missing and a session that may be
// closed. Either makes an operation fail.
#pragma once

#include "gateway/mgcli.h"

namespace quorin {

class mg_session_handle;
bool mg_close_session(mg_session_handle& session);

// Owns one session slot of a client. The session ends with the handle, and the handle closes with the client,
// so that a slot number from before a restart of the gateway can never reach another call's session.
class mg_session_handle {
public:
    mg_session_handle() = default;
    mg_session_handle(const mg_session_handle&) = delete;
    mg_session_handle& operator=(const mg_session_handle&) = delete;
    ~mg_session_handle() { mg_close_session(*this); }

    explicit operator bool() const { return client() != nullptr; }
    mgcli* client() const { return client_.get(); }
    int slot() const { return slot_; }

private:
    friend bool mg_create_session(mgcli* client, mg_session_handle& session);
    friend bool mg_close_session(mg_session_handle& session);

    obj_ref<mgcli> client_;
    int slot_ = -1;
};

const media_gateway_info* mg_getinfo(mgcli* client);

// First closes the session that the handle had.
bool mg_create_session(mgcli* client, mg_session_handle& session);

bool mg_open_channel(const mg_session_handle& session, const channel_info& channel);
bool mg_close_channel(const mg_session_handle& session, uint32_t id);
const channel_info* mg_get_channel_info(const mg_session_handle& session, uint32_t id);
bool mg_set_channel_info(const mg_session_handle& session, uint32_t id, const channel_info& channel);
bool mg_set_channel_enable(const mg_session_handle& session, uint32_t id, mg_channel_mode mode);
bool mg_send_event(const mg_session_handle& session, uint32_t id, uint8_t type,
                   std::span<const uint8_t> data);
bool mg_set_session_attr(const mg_session_handle& session, std::string_view name, std::string_view value);

} // namespace quorin
