// The local web server, on a free port of 127.0.0.1. A file under /www comes before the built-in page of its
// name.
#pragma once

#include <microhttpd.h>

#include <map>

#include "simulator/loop.h"
#include "simulator/pages.h"
#include "simulator/panel.h"

namespace phonesim {

class web_server {
public:
    explicit web_server(panel& out);

    uint16_t port() const;
    void serve(wait_list& next);

private:
    struct request {
        std::string target; // as sent, with its query
        std::string body = {};
        bool has_begun = false;
    };

    static void* on_target(void* server, const char* target, MHD_Connection* client);
    static MHD_Result on_data(void* server, MHD_Connection* client, const char* path, const char* method,
                              const char* version, const char* data, size_t* size, void** state);
    static void on_end(void* server, MHD_Connection* client, void** state, MHD_RequestTerminationCode reason);

    MHD_Result answer(MHD_Connection* client, const std::string& method, const std::string& path);

    panel& panel_;
    pages pages_;
    std::map<MHD_Connection*, request> requests_;
    platform::c_owner<MHD_Daemon, MHD_stop_daemon> daemon_;
};

} // namespace phonesim
