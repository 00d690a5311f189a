#include "sip/digest.h"

#include "core/md5.h"
#include "platform/text.h"
#include "sip/sipmsg.h"

namespace quorin {
namespace {

using platform::equals_nocase;

std::string md5_hex(std::string_view text) { return CvtHex(MD5(text)); }

std::string unq(const char* parameter) {
    const std::string_view text = platform::or_empty(parameter);
    const bool has_quote = text.find('"') != std::string_view::npos;
    return std::string(has_quote ? platform::before(platform::after(text, '"'), '"') : text);
}

// The server's first choice. One that we do not know is answered in the older form, without a qop.
std::string choose_qop(std::string_view options) {
    for (const char* qop : {"auth-int", "auth"}) {
        if (platform::starts_with_nocase(options, qop))
            return qop;
    }
    return {};
}

digest_input gather(const osip_www_authenticate_t& challenge, const osip_message_t& request,
                    contact& binding) {
    const std::string qop = choose_qop(unq(challenge.qop_options));
    return {
        .algorithm = unq(challenge.algorithm),
        .login = binding.login,
        .realm = unq(challenge.realm),
        .password = binding.password,
        .nonce = unq(challenge.nonce),
        .cnonce = qop.empty() ? "" : platform::format("%08x", static_cast<unsigned>(platform::wall_time())),
        .nonce_count = qop.empty() ? "" : "00000001",
        .qop = qop,
        .method = std::string(method_of(request)),
        .uri = to_text(*request.req_uri), // RFC 2617, section 3.2.2.5
        .body = std::string(body_of(request).value_or("")),
    };
}

char* in_quotes(std::string_view text) { return osip_copy('"' + one_line(text) + '"'); }

bool add_auth(osip_list_t& headers, const osip_message_t& request, contact& binding,
              const osip_www_authenticate_t* challenge, sip_credentials* kept) {
    if (!challenge) {
        LOG("\t\tcreate auth error!\n");
        return false;
    }
    sip_credentials credentials = create_auth(*challenge, request, binding);
    if (kept)
        *kept = clone(*credentials);
    osip_list_add(&headers, credentials.release(), 0);
    return true;
}

} // namespace

std::string DigestCalcHA1(const digest_input& input) {
    std::string ha1 = md5_hex(input.login + ":" + input.realm + ":" + input.password);
    if (equals_nocase(input.algorithm, "md5-sess"))
        return md5_hex(ha1 + ":" + input.nonce + ":" + input.cnonce);
    return ha1;
}

std::string DigestCalcResponse(const std::string& ha1, const digest_input& input) {
    const std::string entity = equals_nocase(input.qop, "auth-int") ? ":" + md5_hex(input.body) : "";
    const std::string ha2 = md5_hex(input.method + ":" + input.uri + entity);
    const std::string protection =
        input.qop.empty() ? "" : input.nonce_count + ":" + input.cnonce + ":" + input.qop + ":";
    return md5_hex(ha1 + ":" + input.nonce + ":" + protection + ha2);
}

sip_credentials create_auth(const osip_www_authenticate_t& challenge, const osip_message_t& request,
                            contact& binding) {
    const digest_input input = gather(challenge, request, binding);
    LOG("\n\tresponse = %s\n", "***");

    osip_authorization_t* auth = nullptr;
    osip_authorization_init(&auth);
    auth->auth_type = osip_copy("Digest");
    auth->username = in_quotes(input.login);
    auth->realm = in_quotes(input.realm);
    auth->nonce = in_quotes(input.nonce);
    auth->uri = in_quotes(input.uri);
    auth->response = in_quotes(DigestCalcResponse(DigestCalcHA1(input), input));
    if (!input.algorithm.empty())
        auth->algorithm = osip_copy(input.algorithm);
    if (!input.qop.empty()) {
        auth->message_qop = osip_copy(input.qop);
        auth->cnonce = in_quotes(input.cnonce);
        auth->nonce_count = osip_copy(input.nonce_count);
    }
    if (const std::string opaque = unq(challenge.opaque); !opaque.empty())
        auth->opaque = in_quotes(opaque);
    return sip_credentials(auth);
}

bool add_www_auth(osip_message_t& request, contact& binding, const osip_www_authenticate_t* challenge,
                  call* c) {
    return add_auth(request.authorizations, request, binding, challenge, c ? &c->authorization : nullptr);
}

bool add_proxy_auth(osip_message_t& request, contact& binding, const osip_www_authenticate_t* challenge,
                    call* c) {
    if (!add_auth(request.proxy_authorizations, request, binding, challenge,
                  c ? &c->proxy_authorization : nullptr))
        return false;
    LOG_CHECKPOINT();
    return true;
}

bool add_www_auth2(osip_message_t& request, contact& binding, const osip_www_authenticate_t* challenge) {
    return add_auth(request.authorizations, request, binding, challenge, nullptr);
}

bool add_proxy_auth2(osip_message_t& request, contact& binding, const osip_www_authenticate_t* challenge) {
    return add_auth(request.proxy_authorizations, request, binding, challenge, nullptr);
}

} // namespace quorin
