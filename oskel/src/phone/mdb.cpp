#include "phone/mdb.h"

#include <algorithm>
#include <cctype>

#include "phone/exchange.h"
#include "phone/settings.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "platform/unix_socket.h"
#include "runtime/log.h"

namespace oskel {
namespace {

using std::to_string;
using words = std::initializer_list<std::string_view>;

constexpr std::string_view mdb_socket = "/tmp/mdb.str";
constexpr size_t max_reply_size = 512;

bool is_word(std::string_view text) {
    return std::ranges::none_of(text, [](unsigned char c) { return c <= ' '; });
}

platform::unique_fd mdb_connect() {
    auto fd = platform::unix_connect(platform::phone_path(mdb_socket), SOCK_STREAM);
    if (!fd)
        logsyserr(0);
    return fd;
}

// The request is the words and, where it has any, its data: all with blanks between them, as one line.
// Returns the connection for the reply, which is empty when the request did not go out.
platform::unique_fd send_request(words head, std::optional<std::string_view> data = std::nullopt) {
    if (!std::ranges::all_of(head, is_word)) {
        logfail(0);
        return {};
    }
    std::string request;
    for (const auto word : head)
        request.append(word).append(" ");
    if (data)
        request.append(*data).append(" ");
    request.back() = '\n';

    platform::unique_fd fd = mdb_connect();
    if (fd && !send_whole(fd.get(), request)) {
        logsyserr(0);
        fd.reset();
    }
    return fd;
}

bool receive_ack(const platform::unique_fd& fd) {
    const bool acknowledged = fd && receive_data(fd.get(), 1) == "0";
    if (!acknowledged)
        logfail(0);
    return acknowledged;
}

std::optional<std::string> ask_for_data(words head) {
    const platform::unique_fd fd = send_request(head);
    return fd ? receive_data(fd.get(), max_reply_size) : std::nullopt;
}

// A negative number is the daemon's "none", and so is a reply that is no number at all.
std::optional<int> ask_for_number(words head) {
    const std::string reply = ask_for_data(head).value_or("");
    const std::string_view number = platform::trim(reply);
    if (number.empty() || !isdigit(static_cast<unsigned char>(number.front())))
        return std::nullopt;
    return platform::to_int(number);
}

} // namespace

bool mdb_enable = false;

bool mdb_is_enable() {
    mdb_enable = setting_is("MDB_ENABLE", "1");
    return mdb_enable;
}

bool mdb_create(std::string_view table, std::string_view description) {
    return description.find('\n') == std::string_view::npos &&
           receive_ack(send_request({table, "c"}, description));
}

bool mdb_add(std::string_view table, std::string_view data) {
    return receive_ack(send_request({table, "a"}, data));
}

bool mdb_delete(std::string_view table, int index) {
    return receive_ack(send_request({table, "d", to_string(index)}));
}

bool mdb_update(std::string_view table, int index, std::string_view data) {
    return receive_ack(send_request({table, "u", to_string(index)}, data));
}

std::optional<int> mdb_search(std::string_view table, std::string_view field, std::string_view value) {
    return ask_for_number({table, "s", field, value});
}

std::optional<int> mdb_getRecordNo(std::string_view table) { return ask_for_number({table, "n", ""}); }

std::optional<int> mdb_getRecordNoByIndex(std::string_view table, std::string_view index_name, int n) {
    return ask_for_number({table, "c", index_name, to_string(n)});
}

std::optional<std::string> mdb_getRecord(std::string_view table, int index) {
    return ask_for_data({table, "r", to_string(index)});
}

std::optional<std::string> mdb_getRecordByIndex(std::string_view table, std::string_view index_name, int n) {
    return ask_for_data({table, "g", index_name, to_string(n)});
}

} // namespace oskel
