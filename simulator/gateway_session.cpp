/*
 * Answers the requests of a media gateway's client and keeps the channels of its session.
 * answer_requests() cuts complete messages out of the session's input, and answer() picks the
 * function for the code, which takes the fields through a reader and gives a reply with a body or
 * a refusal. Functions that take fields read them all first, then check was_read_exactly(), and
 * change channels only after that. Numbers are little-endian, but addresses and ports are in
 * network order.
 */
#include "simulator/gateway_session.h"

#include <algorithm>
#include <cstring>

#include "platform/text.h"

namespace phonesim {
namespace {

// A success is answered with the request's code plus one.
enum request_code : uint8_t {
    MG_GET_INFO = 1,
    MG_OPEN_CHANNEL = 3,
    MG_SET_CHANNEL_INFO = 5,
    MG_SET_CHANNEL_ENABLE = 7,
    MG_CLOSE_CHANNEL = 9,
    MG_SEND_EVENT = 13,
    MG_SET_SESSION_ATTR = 15,
};

constexpr uint8_t failure_code = 0;
constexpr uint8_t MG_DEV_AUDIO = 1;
constexpr uint8_t MG_EVENT_DTMF = 6;

constexpr size_t length_size = 2;
constexpr size_t name_size = 32;
constexpr size_t endpoint_size = 6;
// The sum of what g711_format() writes: 32 + 1 + 4 + 1 + 4 + 2 + 2 + 2 + 2 + 1.
constexpr size_t format_size = 51;
constexpr size_t max_packet_ms = 120;

// Takes the fields of a message in their order. Those past its end read as zeros.
class reader {
public:
    // Keeps a view, so the bytes must outlive the reader and stay in place.
    explicit reader(std::string_view bytes) : rest_(bytes) {}

    std::string bytes(size_t size) {
        std::string field = platform::cut(rest_, size);
        // Checked before the field is filled up with zeros. Once set it stays set, so one check
        // after the last field covers them all.
        is_short_ |= field.size() < size;
        rest_ = platform::tail(rest_, size);
        field.resize(size);
        return field;
    }

    uint32_t number(size_t size) {
        const std::string field = bytes(size);
        uint32_t value = 0;
        // Goes from the last byte to the first: 34 12 gives 0x12, then 0x1234.
        while (size-- > 0)
            value = value << 8 | static_cast<uint8_t>(field[size]);
        return value;
    }

    bool at_end() const { return rest_.empty(); }
    bool was_read_exactly() const { return at_end() && !is_short_; }

private:
    std::string_view rest_;
    bool is_short_ = false;
};

std::string little_endian(uint32_t value, size_t size) {
    std::string bytes;
    for (; bytes.size() < size; value >>= 8)
        bytes += static_cast<char>(value);
    return bytes;
}

std::string padded_name(std::string name) {
    name.resize(name_size);
    return name;
}

std::string name_in(std::string_view format_record) {
    return std::string(platform::before(format_record.substr(0, name_size), '\0'));
}

// The bytes are copied as they come, since a sockaddr_in holds address and port in network order.
sockaddr_in read_endpoint(reader& in) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    memcpy(&address.sin_addr, in.bytes(4).data(), 4);
    memcpy(&address.sin_port, in.bytes(2).data(), 2);
    return address;
}

// RTP, and RTCP on the next port.
std::string endpoint_pair(const sockaddr_in& rtp) {
    const uint16_t port = ntohs(rtp.sin_port);
    const std::string host(reinterpret_cast<const char*>(&rtp.sin_addr), sizeof rtp.sin_addr);
    // On a little-endian machine htons() and little_endian() together put the high byte first:
    // port 5004, 0x138c, goes out as 13 8c.
    const auto endpoint = [&](int number) { return host + little_endian(htons(number), 2); };
    return port == 0 ? std::string(2 * endpoint_size, '\0') : endpoint(port) + endpoint(port + 1);
}

// The fields must keep the order and sizes in which read_voice_format() takes them.
std::string g711_format(const char* name, uint8_t payload_type) {
    return padded_name(name) + little_endian(payload_type, 1) + little_endian(8 * sample_rate, 4) + '\0' +
           little_endian(sample_rate, 4) + little_endian(samples_per_ms, 2) +
           little_endian(samples_per_ms, 2) + little_endian(frame_time.count(), 2) + little_endian(1, 2) +
           '\0';
}

std::string gateway_info() {
    const std::string no_tag(2, '\0');
    return padded_name("phonesim") + no_tag + little_endian(1, 1) + little_endian(MG_DEV_AUDIO, 1) +
           padded_name("handset") + little_endian(2, 1) + g711_format("ulaw", 0) + g711_format("alaw", 8);
}

struct channel_info {
    uint32_t id;
    sockaddr_in local_rtp;
    sockaddr_in remote_rtp;
    sockaddr_in remote_rtcp;
    std::string format_record;
};

channel_info read_channel_info(reader& in) {
    const uint32_t id = in.number(4);
    in.bytes(4 + 1); // the class and the flags, which change nothing here
    const sockaddr_in local_rtp = read_endpoint(in);
    in.bytes(endpoint_size); // RTCP is always on the next port
    const sockaddr_in remote_rtp = read_endpoint(in);
    const sockaddr_in remote_rtcp = read_endpoint(in);
    // The format may be absent: at_end() then keeps the read from marking the message as short. A
    // format cut off midway does mark it.
    return {id, local_rtp, remote_rtp, remote_rtcp, in.at_end() ? "" : in.bytes(format_size)};
}

// Laid out as read_channel_info() reads it, with the format missing until the channel has one.
std::string describe(uint32_t id, const channel& held) {
    constexpr uint32_t channel_class = 1;
    constexpr uint32_t channel_flags = 3;
    return little_endian(id, 4) + little_endian(channel_class, 4) + little_endian(channel_flags, 1) +
           endpoint_pair(held.stream.local) + endpoint_pair(held.stream.remote) + held.format_record;
}

voice_format read_voice_format(const std::string& record) {
    reader in(record);
    const codec law = name_in(in.bytes(name_size)) == "ulaw" ? codec::ulaw : codec::alaw;
    const auto payload_type = static_cast<uint8_t>(in.number(1));
    in.bytes(4 + 1 + 4 + 2 + 2); // what G.711 fixes: the rates and the size of a frame
    const size_t frames_per_packet = in.number(2);
    // The product of the last two numbers is the length of a packet in ms: 20 * 1 is 20, while 30
    // * 10 is cut to 120. A product of 0 gives one frame.
    const size_t packet_ms = std::min(frames_per_packet * in.number(2), max_packet_ms);
    return {law, payload_type, packet_ms > 0 ? packet_ms * samples_per_ms : frame_size};
}

// What the description leaves out stays as it was. "rfc2833" is no format of the channel: it only names the
// payload type of the events, which comes again with each of them.
bool configure(channel& held, const channel_info& info) {
    const std::string name = name_in(info.format_record);
    const bool is_voice = name == "ulaw" || name == "alaw";
    if (is_voice || name == "t38fax") {
        held.format_record = info.format_record;
        // A fax has no voice format, so the stream's is cleared.
        held.stream.format = is_voice ? std::optional(read_voice_format(info.format_record)) : std::nullopt;
    } else if (!info.format_record.empty() && name != "rfc2833") {
        // Nothing has been changed yet, so a refused format leaves an open channel as it was.
        return false;
    }
    // An endpoint of zeros means that none was given.
    if (info.remote_rtp.sin_port != 0 || info.remote_rtp.sin_addr.s_addr != INADDR_ANY)
        held.stream.remote = info.remote_rtp;
    return true;
}

// A null refusal is what marks success; the body may be empty then.
struct reply {
    std::string body = {};
    const char* refusal = nullptr;
};

const reply malformed{.refusal = "malformed request"};
const reply no_such_channel{.refusal = "no such channel"};
const reply no_such_codec{.refusal = "no such codec"};

channel* find_channel(gateway_session& session, uint32_t id) {
    const auto found = session.channels.find(id);
    return found == session.channels.end() ? nullptr : &found->second;
}

// The client names its SIP server as `remote_rtcp`, which tells on which interface the call will be. A local
// endpoint that an opening names is taken when it is free; without one, the gateway chooses the port.
reply open_channel(gateway_session& session, reader& in) {
    const channel_info info = read_channel_info(in);
    if (!in.was_read_exactly())
        return malformed;
    // Opened before the id is checked; if that is taken, the new stream goes away on return.
    auto stream = rtp_stream::open(info.remote_rtcp, info.local_rtp);
    if (!stream || find_channel(session, info.id))
        return {.refusal = "channel not free"};
    channel opened{std::move(*stream)};
    // Configured before it joins the map, so a refused codec leaves no channel behind. The reply
    // describes the stored channel, with the port that the stream got.
    if (!configure(opened, info))
        return no_such_codec;
    return {describe(info.id, session.channels.emplace(info.id, std::move(opened)).first->second)};
}

reply set_channel_info(gateway_session& session, reader& in) {
    // The id comes twice, alone and at the head of the description. The first one chooses the
    // channel, and the second is read but not used.
    const uint32_t id = in.number(4);
    const channel_info info = read_channel_info(in);
    channel* held = find_channel(session, id);
    if (!in.was_read_exactly())
        return malformed;
    if (!held)
        return no_such_channel;
    return configure(*held, info) ? reply{little_endian(id, 4) + describe(id, *held)} : no_such_codec;
}

reply set_channel_enable(gateway_session& session, reader& in) {
    channel* held = find_channel(session, in.number(4));
    const auto mode = static_cast<channel_mode>(in.number(1));
    // Modes above conference are refused here, as summary_of() uses the mode as an index.
    if (!in.was_read_exactly() || mode > channel_mode::conference)
        return malformed;
    if (!held)
        return no_such_channel;
    held->mode = mode;
    return {};
}

reply close_channel(gateway_session& session, reader& in) {
    const uint32_t id = in.number(4);
    if (!in.was_read_exactly())
        return malformed;
    return session.channels.erase(id) > 0 ? reply{} : no_such_channel;
}

reply send_event(gateway_session& session, reader& in) {
    const uint32_t type = in.number(1);
    channel* held = find_channel(session, in.number(4));
    const std::string data = in.bytes(in.number(2));
    if (!in.was_read_exactly())
        return malformed;
    if (!held)
        return no_such_channel;
    if (type != MG_EVENT_DTMF || data.size() != 2 || !held->stream.queue_digit(data[0], data[1]))
        return {.refusal = "no such event"};
    return {};
}

// The attributes choose a cipher for the voice, and this gateway has none.
reply set_session_attr(reader& in, panel& out) {
    const std::string name = in.bytes(in.number(1));
    const std::string value = in.bytes(in.number(1));
    if (!in.was_read_exactly())
        return malformed;
    out.report("attribute", name + '=' + value);
    return {};
}

reply answer(gateway_session& session, uint32_t code, reader& in, panel& out) {
    switch (code) {
    case MG_GET_INFO: out.report("gateway", "connected"); return {gateway_info()};
    case MG_OPEN_CHANNEL: return open_channel(session, in);
    case MG_SET_CHANNEL_INFO: return set_channel_info(session, in);
    case MG_SET_CHANNEL_ENABLE: return set_channel_enable(session, in);
    case MG_CLOSE_CHANNEL: return close_channel(session, in);
    case MG_SEND_EVENT: return send_event(session, in);
    case MG_SET_SESSION_ATTR: return set_session_attr(in, out);
    default: return {.refusal = "no such request"};
    }
}

} // namespace

std::string channel::format_name() const { return format_record.empty() ? "none" : name_in(format_record); }

void answer_requests(gateway_session& session, panel& out) {
    for (;;) {
        // The length itself may be incomplete; the next test catches that as well, since one byte
        // is less than length_size. Incomplete input waits for the next call.
        const size_t length = reader(session.input).number(length_size);
        if (session.input.size() < length_size + length)
            return;
        // The view ends with this message, so a wrong length inside it cannot reach the next one.
        // It points into the input, which is why that is erased only after the answer.
        reader in(std::string_view(session.input).substr(length_size, length));
        const uint32_t code = in.number(1);
        const reply result = answer(session, code, in, out);
        session.input.erase(0, length_size + length);

        if (result.refusal)
            out.report("refused", platform::format("%u %s", code, result.refusal));
        // A close that succeeds is the one byte 9 + 1, so 01 00 0a goes out. A refusal is a 0, the
        // text and a NUL.
        const std::string payload = result.refusal ? little_endian(failure_code, 1) + result.refusal + '\0'
                                                   : little_endian(code + 1, 1) + result.body;
        session.send(little_endian(payload.size(), length_size) + payload);
    }
}

} // namespace phonesim
