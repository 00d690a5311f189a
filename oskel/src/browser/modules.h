// Extension modules: named tables of methods that the elements of a page call.
#pragma once

#include <span>
#include <string_view>

#include "browser/browser.h"

namespace oskel {

struct ext_method {
    std::string_view name;
    bool (*function)(browser& b, mxml_node_t* element);
};

// The first method is the initialiser, and the only one that is ever called without an element.
struct ext_module {
    std::string_view name;
    std::span<const ext_method> methods;
};

// Empties the registry, which the whole process shares.
void browser_init_exts();

// The module must outlive its registration.
bool browser_register_ext(browser& b, const ext_module& module);
bool browser_unregister_ext(const ext_module& module);

// Registers the modules other than "command", of which this telephone has none.
void browser_register_exts();

bool ext_call_method(browser& b, std::string_view module, std::string_view method, mxml_node_t& element);

} // namespace oskel
