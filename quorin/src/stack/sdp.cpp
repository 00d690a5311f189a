/*
 * Turns SDP text into the library's model and back, and reads and edits that model. The body of a
 * message passes a size check in get_sdp and then goes to sdp_parse, which rewrites the line ends
 * before the library sees them. Readers of texts and media lines hand out views and pointers into
 * the model, not copies, so an edit can leave them dangling. The editing functions give the model
 * fresh heap copies, which it then owns, and replace_text frees the text that a copy displaces.
 * Building starts with sdp_create, and a media line must exist before payloads and attributes can
 * be added to it.
 */
#include "stack/sdp.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "platform/text.h"
#include "stack/message.h"

namespace quorin {
namespace {

using platform::equals_nocase;
using platform::or_empty;

constexpr unsigned max_rtp_payload = 127;
constexpr int list_end = -1;
constexpr int session_level = -1;

// In the order of sdp_direction.
constexpr std::array<std::string_view, 4> direction_names = {"sendrecv", "sendonly", "recvonly", "inactive"};

// The library reads past the end of a text whose last line ends in anything but CRLF, and it stops at a NUL.
std::string with_crlf_line_ends(std::string_view text) {
    // A CRLF counts as two line ends with an empty line between them, and empty lines are dropped:
    // "v=0\r\ns=-" yields "v=0", an empty line at the LF, then "s=-", and comes out as
    // "v=0\r\ns=-\r\n". A text of nothing but line ends comes out empty.
    std::string result;
    for (text = platform::before(text, '\0'); !text.empty();) {
        const std::string_view line = text.substr(0, text.find_first_of("\r\n"));
        if (!line.empty())
            result.append(line).append("\r\n");
        text = platform::tail(text, line.size() + 1);
    }
    return result;
}

// The library walks a whole list for each line or payload type that it appends. A browser's offer, the
// longest there is, has some hundreds.
bool has_endless_lists(std::string_view text) {
    constexpr int max_items = 2048;
    // A line has its "=" and a payload type follows a blank, so the sum is an upper bound that
    // needs no parsing: "m=audio 4000 RTP/AVP 0 8" counts 1 + 4 = 5 for one line and two payload
    // types.
    return std::ranges::count(text, '=') + std::ranges::count(text, ' ') > max_items;
}

// Digits and nothing else.
std::optional<int> parse_number(std::string_view text, unsigned limit) {
    unsigned value = 0;
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    // from_chars reports no error when it stops early, as at the "/" of "49170/2", so the end must
    // be checked too. An empty text or a sign is an error by itself. The limits in use, 127 and
    // 65535, fit an int.
    if (result.ec != std::errc{} || result.ptr != end || value > limit)
        return std::nullopt;
    return static_cast<int>(value);
}

std::optional<sdp_direction> direction_of(const sdp_attribute_t& attribute) {
    for (size_t i = 0; i < direction_names.size(); ++i) {
        if (equals_nocase(or_empty(attribute.a_att_field), direction_names[i]))
            return static_cast<sdp_direction>(i);
    }
    return std::nullopt;
}

// The first direction in the list counts, and later ones are ignored.
std::optional<sdp_direction> find_direction(const osip_list_t& attributes) {
    for (const auto& attribute : items<sdp_attribute_t>(attributes)) {
        if (const auto direction = direction_of(attribute))
            return direction;
    }
    return std::nullopt;
}

// The library's setters would leak the old text.
void replace_text(char*& field, std::string_view text) {
    // The copy is made before the old text is freed at the end of the scope, so `text` may be a
    // view of the very field it replaces. A null field is filled in the same way.
    const osip_text old(std::exchange(field, osip_copy(text)));
}

template <typename T>
void remove_items(osip_list_t& list, void (*free_item)(T*), auto matches) {
    osip_list_iterator_t place;
    for (void* item = osip_list_get_first(&list, &place); item;) {
        T* element = static_cast<T*>(item);
        const bool remove = matches(*element);
        // Both calls step to the next element, and removing unlinks the node without freeing what
        // it held. The element is therefore freed only after the walk has left it.
        item = remove ? osip_list_iterator_remove(&place) : osip_list_get_next(&place);
        if (remove)
            free_item(element);
    }
}

sdp_message empty_sdp() {
    sdp_message_t* sdp = nullptr;
    sdp_message_init(&sdp);
    return sdp_message(sdp);
}

} // namespace

sdp_message sdp_parse(std::string_view text) {
    const std::string lines = with_crlf_line_ends(text);
    sdp_message sdp = empty_sdp();
    // When the library gives up midway, the owner frees the partly filled model on return.
    if (lines.empty() || sdp_message_parse(sdp.get(), lines.c_str()) != 0)
        return nullptr;
    return sdp;
}

std::string sdp_to_text(const sdp_message_t& sdp) {
    char* text = nullptr;
    if (sdp_message_to_str(const_cast<sdp_message_t*>(&sdp), &text) != 0)
        return {};
    return osip_text(text).get();
}

// Goes through text, so the copy shares no memory with the original. A failed conversion gives an
// empty text, which sdp_parse turns into null.
sdp_message sdp_clone(const sdp_message_t& sdp) { return sdp_parse(sdp_to_text(sdp)); }

sdp_body get_sdp(const osip_message_t& message) {
    const auto body = body_of_type(message, "application/sdp");
    if (!body)
        return {};
    sdp_message sdp = has_endless_lists(*body) ? nullptr : sdp_parse(*body);
    // Taken before the move, which empties `sdp`. A body with too many items counts as malformed
    // as well, and the library never sees it.
    const bool malformed = !sdp;
    return {std::move(sdp), malformed};
}

std::string_view sdp_session_address(const sdp_message_t& sdp) {
    return sdp.c_connection ? or_empty(sdp.c_connection->c_addr) : "";
}

std::string_view sdp_key_type(const sdp_message_t& sdp) {
    const auto* line = item_at<sdp_media_t>(sdp.m_medias);
    return line && line->k_key ? or_empty(line->k_key->k_keytype) : "";
}

std::vector<const sdp_media_t*> sdp_media_lines(const sdp_message_t& sdp, std::string_view media) {
    std::vector<const sdp_media_t*> lines;
    for (const auto& line : items<sdp_media_t>(sdp.m_medias)) {
        if (sdp_media_is(line, media))
            lines.push_back(&line);
    }
    return lines;
}

bool sdp_media_is(const sdp_media_t& line, std::string_view media) {
    return equals_nocase(or_empty(line.m_media), media);
}

std::string_view sdp_media_address(const sdp_message_t& sdp, const sdp_media_t& line) {
    const auto* own = item_at<sdp_connection_t>(line.c_connections);
    return own ? or_empty(own->c_addr) : sdp_session_address(sdp);
}

// A port with a count, such as "49170/2", gives nothing, and so does "65536". "0" is a valid
// result and differs from an absent one.
std::optional<uint16_t> sdp_media_port(const sdp_media_t& line) {
    return parse_number(or_empty(line.m_port), UINT16_MAX);
}

std::vector<int> sdp_payload_numbers(const sdp_media_t& line) {
    std::vector<int> numbers;
    // Each element is a whole NUL-terminated text, and the reference is to its first character, so
    // `&payload` is that text. The payloads "0 8 0 128 101" give 0, 8 and 101: the second 0 is a
    // duplicate and 128 is above the limit.
    for (const char& payload : items<char>(line.m_payloads)) {
        const auto number = parse_number(&payload, max_rtp_payload);
        if (number && std::ranges::count(numbers, *number) == 0)
            numbers.push_back(*number);
    }
    return numbers;
}

std::vector<std::string_view> sdp_attributes(const sdp_media_t& line, std::string_view name) {
    std::vector<std::string_view> values;
    for (const auto& attribute : items<sdp_attribute_t>(line.a_attributes)) {
        if (equals_nocase(or_empty(attribute.a_att_field), name))
            values.push_back(platform::trim(or_empty(attribute.a_att_value)));
    }
    return values;
}

std::vector<sdp_rtpmap> sdp_rtpmaps(const sdp_media_t& line) {
    std::vector<sdp_rtpmap> maps;
    for (const std::string_view value : sdp_attributes(line, "rtpmap")) {
        // "18 G729/8000" gives the payload 18 and the encoding "G729/8000". The views point into
        // the attribute's own text.
        if (const auto payload = parse_number(platform::before(value, ' '), max_rtp_payload))
            maps.push_back({*payload, platform::trim(platform::after(value, ' ')), value});
    }
    return maps;
}

sdp_direction sdp_media_direction(const sdp_message_t& sdp, const sdp_media_t& line) {
    return find_direction(line.a_attributes)
        .value_or(find_direction(sdp.a_attributes).value_or(sdp_direction::sendrecv));
}

sdp_message sdp_create() {
    sdp_message sdp = empty_sdp();
    replace_text(sdp->v_version, "0");
    sdp_message_t_time_descr_add(sdp.get(), osip_copy("0"), osip_copy("0"));
    return sdp;
}

// The clock matters for the first SDP only. Later versions count up from the previous one, so they
// grow even if the clock is set back.
sdp_origin sdp_next_origin(const std::optional<sdp_origin>& previous, int64_t second) {
    if (!previous)
        return {second, second};
    return {previous->session_id, previous->version + 1};
}

void sdp_set_origin(sdp_message_t& sdp, std::string_view user, sdp_origin origin, std::string_view address) {
    replace_text(sdp.o_username, platform::replace_all(user, " ", "_")); // blanks separate the line's fields
    replace_text(sdp.o_sess_id, std::to_string(origin.session_id));
    sdp_set_version(sdp, origin.version);
    replace_text(sdp.o_nettype, "IN");
    replace_text(sdp.o_addrtype, "IP4");
    replace_text(sdp.o_addr, address);
}

void sdp_set_session_name(sdp_message_t& sdp, std::string_view name) { replace_text(sdp.s_name, name); }

void sdp_set_session_address(sdp_message_t& sdp, std::string_view address) {
    // The field is null while the old connection is gone and the new one not yet made. `address`
    // must not be a view into this SDP's old connection, which is freed before the copy is made.
    sdp_connection_free(std::exchange(sdp.c_connection, nullptr));
    sdp_message_c_connection_add(&sdp, session_level, osip_copy("IN"), osip_copy("IP4"), osip_copy(address),
                                 nullptr, nullptr);
}

void sdp_set_version(sdp_message_t& sdp, int64_t version) {
    replace_text(sdp.o_sess_version, std::to_string(version));
}

void sdp_set_key_type(sdp_media_t& line, std::string_view key_type) {
    // The whole key is replaced, so key data that stood beside the old type goes too. `key_type`
    // must not be a view of this line's own key, which is freed first.
    sdp_key_free(line.k_key);
    sdp_key_init(&line.k_key);
    replace_text(line.k_key->k_keytype, key_type);
}

void sdp_set_key_type(sdp_message_t& sdp, std::string_view key_type) {
    if (auto* line = item_at<sdp_media_t>(sdp.m_medias))
        sdp_set_key_type(*line, key_type);
}

sdp_media_t& sdp_add_media(sdp_message_t& sdp, std::string_view media, uint16_t port,
                           std::string_view protocol) {
    sdp_media_t* line = nullptr;
    sdp_media_init(&line);
    // From here the SDP owns the line, and the returned reference is good for as long as the SDP
    // keeps it.
    osip_list_add(&sdp.m_medias, line, list_end);
    replace_text(line->m_media, media);
    replace_text(line->m_proto, protocol);
    sdp_set_port(*line, port);
    return *line;
}

void sdp_set_port(sdp_media_t& line, uint16_t port) { replace_text(line.m_port, std::to_string(port)); }

void sdp_add_payload(sdp_media_t& line, std::string_view payload) {
    osip_list_add(&line.m_payloads, osip_copy(payload), list_end);
}

void sdp_add_attribute(sdp_media_t& line, std::string_view name, std::string_view value) {
    sdp_attribute_t* attribute = nullptr;
    sdp_attribute_init(&attribute);
    osip_list_add(&line.a_attributes, attribute, list_end);
    replace_text(attribute->a_att_field, name);
    if (!value.empty()) // the library cannot read "a=name:" back
        replace_text(attribute->a_att_value, value);
}

void sdp_set_direction(sdp_media_t& line, sdp_direction direction) {
    // Every direction goes, not just the first, so that no leftover can take precedence over the
    // one added below.
    remove_items(line.a_attributes, sdp_attribute_free,
                 [](const sdp_attribute_t& attribute) { return direction_of(attribute).has_value(); });
    if (direction != sdp_direction::sendrecv)
        sdp_add_attribute(line, direction_names[static_cast<size_t>(direction)]);
}

} // namespace quorin
