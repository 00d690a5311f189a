#include "net/stun.h"

#include "core/address.h"
#include "core/log.h"
#include "net/bytes.h"
#include "platform/random.h"
#include "platform/text.h"

namespace quorin {
namespace {

constexpr size_t header_size = 20;
constexpr size_t word_size = 4;
constexpr size_t address_size = 8;
constexpr size_t integrity_size = 20;
constexpr size_t max_error_size = 263;
constexpr size_t max_unknown_attributes = 8;
constexpr uint16_t first_optional_type = 0x8000;
constexpr uint8_t family_ipv4 = 0x01;
constexpr uint8_t family_ipv6 = 0x02;
constexpr uint32_t change_ip_flag = 0x04;
constexpr uint32_t change_port_flag = 0x02;

static_assert(stun_integrity_placeholder.size() == integrity_size);

// The value of each kind of attribute: read, with its checks, and written.

bool parse_value(std::string_view bytes, stun_address& value) {
    if (bytes.size() != address_size) {
        trace("hdrlen wrong for Address\n");
        return false;
    }
    byte_reader in(bytes.substr(1));
    const uint8_t family = in.u8();
    if (family == family_ipv6)
        trace("ipv6 not supported\n");
    else if (family != family_ipv4)
        trace("bad address family: %x\n", family);
    value = {.port = in.u16(), .address = in.u32()};
    return family == family_ipv4;
}

void put_value(std::string& out, const stun_address& value) {
    put_u16(out, family_ipv4);
    put_u16(out, value.port);
    put_u32(out, value.address);
}

bool parse_value(std::string_view bytes, uint32_t& flags) {
    if (bytes.size() != sizeof flags) {
        trace("hdr length = %d expecting %d\n", static_cast<int>(bytes.size()),
              static_cast<int>(sizeof flags));
        trace("Incorrect size for ChangRequest\n");
        return false;
    }
    flags = byte_reader(bytes).u32();
    return true;
}

void put_value(std::string& out, uint32_t flags) { put_u32(out, flags); }

bool parse_value(std::string_view bytes, std::string& text) {
    if (bytes.size() >= STUN_MAX_STRING) {
        trace("String is too large\n");
        return false;
    }
    if (bytes.size() % word_size != 0) {
        trace("Bad length string %d\n", static_cast<int>(bytes.size()));
        return false;
    }
    text = bytes;
    return true;
}

// Filled up to whole words with NULs.
void put_value(std::string& out, const std::string& text) {
    out.append(text).append((word_size - text.size() % word_size) % word_size, '\0');
}

bool parse_value(std::string_view bytes, stun_error& error) {
    if (bytes.size() > max_error_size) {
        trace("head on Error too large\n");
        return false;
    }
    byte_reader in(bytes);
    error = {in.u16(), in.u8(), in.u8(), platform::cut(in.rest(), STUN_MAX_STRING)};
    return in.ok();
}

void put_value(std::string& out, const stun_error& error) {
    put_u16(out, error.leading_bits);
    put_u8(out, error.error_class);
    put_u8(out, error.number);
    out += error.reason;
}

bool parse_value(std::string_view bytes, std::vector<uint16_t>& types) {
    if (bytes.size() % word_size != 0 || bytes.size() > max_unknown_attributes * sizeof(uint16_t))
        return false;
    for (byte_reader in(bytes); !in.rest().empty();)
        types.push_back(in.u16());
    return true;
}

void put_value(std::string& out, const std::vector<uint16_t>& types) {
    for (const uint16_t type : types)
        put_u16(out, type);
}

struct attribute {
    uint16_t type;
    const char* name;
    bool (*parse)(std::string_view bytes, stun_message&);
    std::optional<std::string> (*encode)(const stun_message&); // nothing when the message lacks it
};

template <auto Member>
constexpr attribute attribute_in(uint16_t type, const char* name) {
    return {type, name,
            [](std::string_view bytes, stun_message& message) {
                return parse_value(bytes, (message.*Member).emplace());
            },
            [](const stun_message& message) {
                std::optional<std::string> bytes;
                if (message.*Member)
                    put_value(bytes.emplace(), *(message.*Member));
                return bytes;
            }};
}

bool parse_integrity(std::string_view bytes, stun_message& message) {
    if (bytes.size() != integrity_size) {
        trace("MessageIntegrity must be 20 bytes\n");
        return false;
    }
    message.message_integrity = bytes;
    return true;
}

// In the order in which they are written.
constexpr attribute attributes[] = {
    attribute_in<&stun_message::mapped_address>(0x0001, "MappedAaddress"),
    attribute_in<&stun_message::response_address>(0x0002, "ResponseAddress"),
    attribute_in<&stun_message::change_request>(0x0003, "ChangeRequest"),
    attribute_in<&stun_message::source_address>(0x0004, "SourceAddress"),
    attribute_in<&stun_message::changed_address>(0x0005, "ChangedAddress"),
    attribute_in<&stun_message::username>(0x0006, "Username"),
    attribute_in<&stun_message::password>(0x0007, "Password"),
    attribute_in<&stun_message::error_code>(0x0009, "ErrorCode"),
    attribute_in<&stun_message::unknown_attributes>(0x000A, "UnknownAttributes"),
    attribute_in<&stun_message::reflected_from>(0x000B, "ReflectedFrom"),
    {0x0008, "MessageIntegrity", parse_integrity,
     [](const stun_message& message) { return message.message_integrity; }},
};

bool parse_attribute(uint16_t type, std::string_view bytes, stun_message& message, bool verbose) {
    for (const attribute& known : attributes) {
        if (known.type != type)
            continue;
        const bool parsed = known.parse(bytes, message);
        if (!parsed)
            trace("problem parsing %s\n", known.name);
        return parsed;
    }
    if (verbose)
        trace("Unknown attribute: %x\n", type);
    return type >= first_optional_type;
}

bool parse_attributes(byte_reader& in, stun_message& message, bool verbose) {
    while (!in.rest().empty()) {
        const uint16_t type = in.u16();
        const std::string_view bytes = in.take(in.u16());
        if (!in.ok()) {
            trace("claims attribute is larger than size of message (attribute type=%x)\n", type);
            return false;
        }
        if (!parse_attribute(type, bytes, message, verbose))
            return false;
    }
    return true;
}

std::string encode_attributes(const stun_message& message, bool verbose) {
    std::string out;
    for (const attribute& known : attributes) {
        const auto bytes = known.encode(message);
        if (!bytes)
            continue;
        if (verbose)
            trace("Encoding %s\n", known.name);
        put_u16(out, known.type);
        put_u16(out, bytes->size());
        out += *bytes;
    }
    return out;
}

} // namespace

std::optional<stun_message> stunParseMessage(std::string_view datagram, bool verbose) {
    const auto size = static_cast<int>(datagram.size());
    if (verbose)
        trace("Received stun message: %d bytes\n", size);
    if (datagram.size() < header_size) {
        trace("Bad message\n");
        return std::nullopt;
    }

    byte_reader in(datagram);
    stun_message message;
    message.header = {.type = in.u16(), .length = in.u16()};
    for (uint8_t& byte : message.header.id)
        byte = in.u8();
    if (message.header.length != in.rest().size()) {
        trace("Message header length doesn't match message size: %d - %d\n", message.header.length, size);
        return std::nullopt;
    }

    if (!parse_attributes(in, message, verbose))
        return std::nullopt;
    if (verbose && message.mapped_address)
        printStunAddress4(*message.mapped_address);
    return message;
}

std::string stunEncodeMessage(const stun_message& message, std::string_view password, bool verbose) {
    if (verbose)
        trace("Encoding stun message: \n");
    stun_message outgoing = message;
    outgoing.message_integrity.reset();
    if (!password.empty())
        outgoing.message_integrity = stun_integrity_placeholder;
    const std::string body = encode_attributes(outgoing, verbose);

    std::string datagram;
    put_u16(datagram, message.header.type);
    put_u16(datagram, body.size());
    return datagram.append(platform::text_of(message.header.id)).append(body);
}

stun_message stunBuildReqSimple(std::string_view username, bool change_port, bool change_ip, unsigned id) {
    stun_message request;
    request.header.type = stun_binding_request;
    platform::random_bytes(request.header.id);
    if (id != 0)
        request.header.id[0] = static_cast<uint8_t>(id);
    request.change_request = (change_ip ? change_ip_flag : 0) | (change_port ? change_port_flag : 0);
    if (!username.empty())
        request.username = username;
    return request;
}

uint32_t stunRand() { return platform::random_u32(); }

void printStunAddress4(stun_address address) {
    trace("%s:%d\n", dotted({htonl(address.address)}).c_str(), address.port);
}

} // namespace quorin
