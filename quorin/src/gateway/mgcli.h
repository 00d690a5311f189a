// The client of one media gateway. A session is a connection of its own, with the channels opened on it.
// Every request blocks until its reply has come; one that fails leaves the client as it was.
#pragma once

#include <array>
#include <memory>

#include "core/object.h"
#include "gateway/mgproto.h"
#include "platform/owners.h"

namespace quorin {

constexpr size_t mgcli_max_sessions = 16;
constexpr size_t mgcli_max_channels = 16; // in one session

struct mgcli_session_info {
    int session_id = 0;                 // its slot
    std::vector<channel_info> channels; // as the gateway last described them
};

struct mgcli_session {
    platform::unique_fd connection;
    mgcli_session_info info;
};

struct mg_event {
    uint8_t event_type;
    int slot;
    uint32_t channel_id;
    std::span<const uint8_t> data;
};

struct mgcli;

// Records that an operation gives by pointer are null on failure, and last until the next request.
struct mgcli_operations {
    void (*release)(mgcli&); // ends every session and the client's own connection
    bool (*getopt)(mgcli&);  // the client has no options: these two always fail
    bool (*setopt)(mgcli&);
    bool (*query)(mgcli&);
    const media_gateway_info* (*getinfo)(mgcli&);
    std::optional<int> (*create_session)(mgcli&); // gives the slot
    bool (*close_session)(mgcli&, int slot);
    const mgcli_session_info* (*get_session_info)(mgcli&, int slot);
    std::optional<uint32_t> (*open_channel)(mgcli&, int slot, const channel_info&); // gives the channel's id
    bool (*close_channel)(mgcli&, int slot, uint32_t id);
    const channel_info* (*get_channel_info)(mgcli&, int slot, uint32_t id);
    bool (*set_channel_info)(mgcli&, int slot, uint32_t id, const channel_info&);
    bool (*set_channel_enable)(mgcli&, int slot, uint32_t id, mg_channel_mode);
    bool (*send_event)(mgcli&, const mg_event&);
    bool (*set_session_attr)(mgcli&, int slot, std::string_view name, std::string_view value);
};

extern const mgcli_operations mgcli_ops;

// Owned by a line, and replaced when the gateway restarts.
struct mgcli : obj_head {
    static constexpr const char* type = "mgcli";
    mgcli() : obj_head(type, nullptr) {}
    ~mgcli() { ops->release(*this); }

    const mgcli_operations* ops = &mgcli_ops;
    std::string address;
    platform::unique_fd info_connection;
    media_gateway_info description;
    std::array<std::optional<mgcli_session>, mgcli_max_sessions> sessions;
};

// Connects and asks the gateway to describe itself. Null on failure.
std::unique_ptr<mgcli> create_mgcli(std::string_view address);

// What a reply holds after its code. Nothing, with the gateway's reason in the log, for any other code.
std::optional<std::span<const uint8_t>> mgcli_reply_body(std::span<const uint8_t> reply, mg_code success);

} // namespace quorin
