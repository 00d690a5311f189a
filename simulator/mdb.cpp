/*
 * Answers searches and reads of the phonebook files, one request to a connection. The table's file
 * is read anew for each request, so an edit shows at once. A search gives an index counted from 0,
 * which a read then takes; it stays right only while the file is unchanged.
 */
#include "simulator/mdb.h"

#include <sys/socket.h>

#include <algorithm>

#include "platform/files.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace phonesim {
namespace {

constexpr const char* refusal = "-1";

// The length goes first in two bytes, the low one first: 4 characters give 4 and 0, 300 give 44
// and 1.
std::string record_field(const std::string& text) {
    return std::string{static_cast<char>(text.size()), static_cast<char>(text.size() >> 8)} + text;
}

// "<table> s number <number>" or "<table> r <index>"
std::string answer(std::string_view request) {
    const auto words = platform::split(request, ' ');
    const auto entries = read_phonebook(words[0]);
    if (words.size() == 4 && words[1] == "s" && words[2] == "number") {
        const auto found = std::ranges::find(entries, words[3], &phonebook_entry::number);
        return found == entries.end() ? refusal : std::to_string(found - entries.begin());
    }
    if (words.size() == 3 && words[1] == "r") {
        // A negative index becomes a huge size_t and so fails the range check.
        const auto index = static_cast<size_t>(platform::to_int(words[2]));
        if (index >= entries.size())
            return "";
        return record_field(entries[index].name) + record_field(entries[index].number) + '\n';
    }
    return refusal;
}

} // namespace

std::vector<phonebook_entry> read_phonebook(std::string_view table) {
    std::vector<phonebook_entry> entries;
    // The name comes from the client. Refusing a slash keeps the path inside /etc.
    if (!table.starts_with("phonebook") || table.find('/') != std::string_view::npos)
        return entries;
    const std::string content = platform::read_file(platform::phone_path("/etc/").append(table)).value_or("");
    for (const auto line : platform::split(content, '\n')) {
        // Empty lines take no index, so the newline at the end of the file adds no entry.
        if (!line.empty())
            entries.push_back(
                {std::string(platform::after(line, ' ')), std::string(platform::before(line, ' '))});
    }
    return entries;
}

mdb::mdb() : listener_(listen_at("/tmp/mdb.str", SOCK_STREAM)) {}

// One request on a connection; closing it ends the reply.
void mdb::serve(wait_list& next) {
    serve_clients(listener_, clients_, next, [](connection& client) {
        const auto requests = take_lines(client.input);
        if (!requests.empty())
            client.send(answer(requests.front()));
        // Keeps the client until a whole line has come. Lines after the first are not answered.
        return requests.empty();
    });
}

} // namespace phonesim
