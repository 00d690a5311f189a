/*
 * Keeps the list of watched descriptors, hands it to poll and calls the callback of each entry
 * that reports something. A turn of poll_socks squeezes out the entries freed since the last turn,
 * polls, and then walks the list by position. Callbacks may change the list during that walk: a
 * new entry goes to the end and a freed one stays as a hole, so no position shifts under it.
 */
#include "runtime/registry.h"

#include <vector>

#include "runtime/call_stack.h"
#include "runtime/immortal.h"
#include "runtime/log.h"
#include "runtime/scheduler.h"

namespace oskel {
namespace {

// Two parallel arrays, because poll takes the first as it is. A freed entry keeps its place until the next
// poll, so positions hold while callbacks run.
struct sock_registry {
    std::vector<pollfd> polled;
    std::vector<sock_callback> callbacks;
    bool pfd_defrag = false;
};

immortal<sock_registry> the_registry;
sock_registry& registry = the_registry.value;

// poll skips an entry with a negative descriptor. Clearing revents also keeps the current walk
// from calling a callback that an earlier one has just unregistered.
void free_entry(size_t position) {
    registry.polled[position] = {.fd = -1, .events = 0, .revents = 0};
    registry.pfd_defrag = true;
}

// Moves both arrays in step and keeps their order: descriptors 5, -1, 7 become 5, 7. `kept` never
// passes `position`, so no entry is overwritten before it has been read.
void pfd_defragment() {
    size_t kept = 0;
    for (size_t position = 0; position < registry.polled.size(); ++position) {
        if (registry.polled[position].fd >= 0) {
            registry.polled[kept] = registry.polled[position];
            registry.callbacks[kept++] = registry.callbacks[position];
        }
    }
    registry.polled.resize(kept);
    registry.callbacks.resize(kept);
    registry.pfd_defrag = false;
}

int event_mask(const pollfd& entry, const void* function) {
    constexpr std::pair<short, const char*> failures[] = {
        {POLLERR, "Error"}, {POLLNVAL, "Invalid"}, {POLLHUP, "Hang up"}};

    int mask = (entry.revents & (POLLIN | POLLPRI) ? sock_readable : 0) |
               (entry.revents & POLLOUT ? sock_writable : 0);
    // The three failures share one bit, which may stand beside the others: POLLIN with POLLHUP
    // gives 1 | 8 = 9.
    for (const auto& [event, text] : failures) {
        if (entry.revents & event) {
            dlog(0, "%s: %d callback=%s:[%p]", text, entry.fd, logged_name(function), function);
            mask |= sock_failed;
        }
    }
    return mask;
}

void dispatch_entry(size_t position) {
    // Copies, not references: the callback may register a descriptor, and the growing vectors
    // would then move their elements.
    const pollfd entry = registry.polled[position];
    const sock_callback function = registry.callbacks[position];
    const int mask = event_mask(entry, function.address());
    registry.polled[position].revents = 0;
    // Freed before the call, so a callback that registers the same descriptor again gets a new
    // entry that stays.
    if (entry.revents & (POLLHUP | POLLNVAL) && !(mask & sock_readable))
        free_entry(position);
    if (mask != 0)
        call_logged(function, mask, entry.fd);
}

void dispatch_sock_events(int ready) {
    // After a timeout or an error `ready` is 0 or -1 and nothing is visited. The size is read anew
    // at each step, but an entry added meanwhile has no revents and is passed over.
    for (size_t position = 0; ready > 0 && position < registry.polled.size(); ++position) {
        if (registry.polled[position].revents != 0) {
            dispatch_entry(position);
            --ready;
        }
    }
}

} // namespace

std::optional<size_t> find_registered_sock(int fd, sock_callback function) {
    // Holes have descriptor -1 and still hold their old callback, so a negative descriptor must
    // not be looked up.
    for (size_t position = 0; fd >= 0 && position < registry.polled.size(); ++position) {
        if (registry.polled[position].fd == fd && registry.callbacks[position] == function)
            return position;
    }
    return std::nullopt;
}

size_t register_sock(int fd, short events, sock_callback function) {
    if (const auto position = find_registered_sock(fd, function)) {
        registry.polled[*position].events = events;
        return *position;
    }
    registry.polled.push_back({.fd = fd, .events = events, .revents = 0});
    registry.callbacks.push_back(function);
    return registry.polled.size() - 1;
}

std::optional<size_t> unregister_sock(int fd, sock_callback function) {
    const auto position = find_registered_sock(fd, function);
    if (position)
        free_entry(*position);
    return position;
}

void unregister_object(const void* user) {
    for (size_t position = 0; position < registry.callbacks.size(); ++position) {
        if (registry.callbacks[position].user() == user)
            free_entry(position);
    }
    cancel_all_task(user);
}

sock_watch& sock_watch::operator=(sock_watch&& other) noexcept {
    // A descriptor that was closed and opened again may have its old number: then both are one registration.
    if (fd_ != other.fd_ || function_ != other.function_)
        reset();
    // The other watch is left with -1, so its destructor unregisters nothing. Assigning a watch to
    // itself keeps the registration.
    function_ = other.function_;
    fd_ = std::exchange(other.fd_, -1);
    return *this;
}

int poll_socks(int timeout) {
    if (registry.pfd_defrag)
        pfd_defragment();
    const int ready = poll(registry.polled.data(), registry.polled.size(), timeout);
    dispatch_sock_events(ready);
    return ready;
}

} // namespace oskel
