#include "browser/modules.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace oskel {
namespace {

constexpr size_t max_modules = 16;

std::array<const ext_module*, max_modules> ext_modules;

// Puts `module` into the first slot that holds `old`.
bool replace_module(const ext_module* old, const ext_module* module, const char* complaint) {
    const auto slot = std::ranges::find(ext_modules, old);
    if (slot == ext_modules.end()) {
        fputs(complaint, stderr);
        return false;
    }
    *slot = module;
    return true;
}

} // namespace

void browser_init_exts() { ext_modules.fill(nullptr); }

bool browser_register_ext(browser& b, const ext_module& module) {
    if (!replace_module(nullptr, &module, "Too Many Modules\n"))
        return false;
    if (!module.methods.empty())
        module.methods.front().function(b, nullptr);
    return true;
}

bool browser_unregister_ext(const ext_module& module) {
    return replace_module(&module, nullptr, "No Such Module\n");
}

void browser_register_exts() {}

bool ext_call_method(browser& b, std::string_view module, std::string_view method, mxml_node_t& element) {
    const auto slot = std::ranges::find_if(
        ext_modules, [&](const ext_module* known) { return known && known->name == module; });
    if (slot == ext_modules.end()) {
        fprintf(stderr, "No Module: \"%s\"\n", std::string(module).c_str());
        return false;
    }
    for (const ext_method& known : (*slot)->methods) {
        if (known.name == method)
            return known.function(b, &element);
    }
    fprintf(stderr, "No Method \"%s\" in Module \"%s\"\n", std::string(method).c_str(),
            std::string(module).c_str());
    return false;
}

} // namespace oskel
