// Digest credentials (RFC 2617) for a request that is sent again after a 401 or a 407.
#pragma once

#include "model/call.h"

namespace quorin {

// What goes into the two hashes. Without a qop, the cnonce and the count are empty too.
struct digest_input {
    std::string algorithm;
    std::string login;
    std::string realm;
    std::string password;
    std::string nonce;
    std::string cnonce;
    std::string nonce_count;
    std::string qop;
    std::string method;
    std::string uri;
    std::string body;
};

// Each gives 32 hexadecimal digits.
std::string DigestCalcHA1(const digest_input& input);
std::string DigestCalcResponse(const std::string& ha1, const digest_input& input);

// For a request that is complete, body included. The digest URI is its Request-URI as it goes out.
sip_credentials create_auth(const osip_www_authenticate_t& challenge, const osip_message_t& request,
                            contact& binding);

// Each adds the credentials as the first Authorization or Proxy-Authorization; false without a challenge. A
// call that is given keeps a copy.
bool add_www_auth(osip_message_t& request, contact& binding, const osip_www_authenticate_t* challenge,
                  call* c);
bool add_proxy_auth(osip_message_t& request, contact& binding, const osip_www_authenticate_t* challenge,
                    call* c);
bool add_www_auth2(osip_message_t& request, contact& binding, const osip_www_authenticate_t* challenge);
bool add_proxy_auth2(osip_message_t& request, contact& binding, const osip_www_authenticate_t* challenge);

} // namespace quorin
