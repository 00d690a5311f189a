#include "platform/syscfg.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>

#include "platform/files.h"
#include "platform/owners.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace platform {
namespace {

constexpr std::string_view saved_file = "/etc/syscfg";
constexpr std::string_view unsaved_file = "/tmp/syscfg.unsaved";
constexpr std::string_view lock_file = "/tmp/syscfg.lock";
constexpr size_t max_key_length = 255;

// A missing file is an empty store. One that cannot be read is not: writing it back would lose its values.
std::optional<std::string> load(std::string_view file) {
    auto content = read_file(phone_path(file));
    return !content && errno == ENOENT ? "" : content;
}

// The value within `content`. Of several lines for one key the last holds.
std::optional<std::string_view> find_value(std::string_view content, std::string_view key) {
    std::optional<std::string_view> value;
    for (; !content.empty(); content = after(content, '\n')) {
        if (content.starts_with(key) && tail(content, key.size()).starts_with('='))
            value = before(before(tail(content, key.size() + 1), '\n'), '\r');
    }
    return value;
}

// Changes the key's line where it stands, so that the order and the comments of the file survive.
void put_value(std::string& content, std::string_view key, std::string_view value) {
    if (const auto old = find_value(content, key)) {
        content.replace(static_cast<size_t>(old->data() - content.data()), old->size(), value);
        return;
    }
    if (!content.empty() && !content.ends_with('\n'))
        content += '\n';
    content.append(key).append("=").append(value).append("\n");
}

bool fits_one_line(std::string_view key, std::string_view value) {
    return !key.empty() && key.size() <= max_key_length &&
           key.find_first_of("=\r\n") == std::string_view::npos &&
           value.find_first_of("\r\n") == std::string_view::npos;
}

// Writers take turns for as long as they keep the result. Readers need no lock: files are replaced whole.
unique_fd lock_store() {
    unique_fd fd(open(phone_path(lock_file).c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (fd && TEMP_FAILURE_RETRY(flock(fd.get(), LOCK_EX)) != 0)
        fd.reset();
    return fd;
}

} // namespace

std::optional<std::string> getsyscfg(std::string_view key) {
    for (const auto file : {unsaved_file, saved_file}) {
        const std::string content = load(file).value_or("");
        if (const auto value = find_value(content, key))
            return std::string(*value);
    }
    return std::nullopt;
}

bool setsyscfg(std::string_view key, std::string_view value) {
    const unique_fd lock = lock_store();
    auto unsaved = load(unsaved_file);
    if (!lock || !unsaved || !fits_one_line(key, value))
        return false;
    put_value(*unsaved, key, value);
    return replace_file(phone_path(unsaved_file), *unsaved, durability::until_power_off);
}

bool syscfg_save() {
    const unique_fd lock = lock_store();
    const auto unsaved = load(unsaved_file);
    auto saved = load(saved_file);
    if (!lock || !unsaved || !saved)
        return false;

    for (const auto line : split(*unsaved, '\n')) {
        if (!line.empty())
            put_value(*saved, before(line, '='), after(line, '='));
    }
    if (!replace_file(phone_path(saved_file), *saved, durability::permanent))
        return false;
    unlink(phone_path(unsaved_file).c_str());
    return true;
}

} // namespace platform
