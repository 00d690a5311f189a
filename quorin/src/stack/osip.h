// libosip2, and owners for what it allocates. Nothing else includes the library's headers.
#pragma once

// The library's headers rely on these two without including them.
#include <cstdlib>
#include <sys/time.h>

#include <osip2/osip.h>
#include <osip2/osip_dialog.h>
#include <osipparser2/sdp_message.h>

#include <string>

#include "platform/owners.h"

namespace quorin {

using platform::c_owner;

// The library's osip_free is a macro, and no single statement.
inline void osip_free_memory(void* memory) { osip_free(memory); }

using osip_text = c_owner<char, osip_free_memory>;
using sip_message = c_owner<osip_message_t, osip_message_free>;
using sip_address = c_owner<osip_from_t, osip_from_free>; // From, To, Contact and Route alike
using sip_uri = c_owner<osip_uri_t, osip_uri_free>;
using sip_dialog = c_owner<osip_dialog_t, osip_dialog_free>;
using sip_challenge = c_owner<osip_www_authenticate_t, osip_www_authenticate_free>; // of a 401 or a 407
using sip_credentials = c_owner<osip_authorization_t, osip_authorization_free>;     // that answer either
using sdp_message = c_owner<sdp_message_t, sdp_message_free>;

// A copy for a setter of the library, which takes it over.
inline char* osip_copy(std::string_view text) { return osip_strdup(std::string(text).c_str()); }

// The result of one of the library's `..._clone` functions; null when it fails.
template <typename Owner, typename T>
Owner clone_with(int (*clone_function)(const T*, T**), const T& original) {
    T* copy = nullptr;
    return Owner(clone_function(&original, &copy) == 0 ? copy : nullptr);
}

// The result of one of its `..._to_str` functions; empty when it fails.
template <typename T>
std::string text_with(int (*to_str)(const T*, char**), const T& part) {
    char* text = nullptr;
    return to_str(&part, &text) == 0 && text ? osip_text(text).get() : "";
}

// Lets a range-for walk one of the library's untyped lists: `for (auto& via : items<osip_via_t>(m.vias))`.
template <typename T>
class items {
public:
    struct iterator {
        const __node_t* node;
        T& operator*() const { return *static_cast<T*>(node->element); }
        void operator++() { node = node->next; }
        bool operator==(const iterator&) const = default;
    };

    explicit items(const osip_list_t& list) : first_(list.nb_elt > 0 ? list.node : nullptr) {}
    iterator begin() const { return {first_}; }
    iterator end() const { return {nullptr}; }

private:
    const __node_t* first_;
};

// Null when the list is shorter.
template <typename T>
T* item_at(const osip_list_t& list, int position = 0) {
    return static_cast<T*>(osip_list_get(&list, position));
}

} // namespace quorin
