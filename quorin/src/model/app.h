// The application object, at the top of every chain of owners.
#pragma once

#include "core/ksock.h"
#include "model/phone.h"
#include "net/resolver.h"

namespace quorin {

struct app : obj_head {
    static constexpr const char* type = "app";
    app() : obj_head(type, nullptr) {}

    ktimer timers; // first, so that it outlives the records that timers are armed for
    ksock_registry sockets;
    quorin::resolver resolver{this, sockets};
    quorin::phone phone{*this};
};

inline app& app_of(obj_head& record) { return obj_parent<app>(record); }
inline ktimer& timers_of(obj_head& record) { return app_of(record).timers; }

} // namespace quorin
