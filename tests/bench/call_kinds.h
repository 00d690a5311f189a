// Calls among three agents, made only through their user interfaces.
#pragma once

#include <span>

#include "agents.h"

namespace bench {

struct call_kind {
    const char* name;
    int calls; // that it sets up or tries to

    // Takes the three from idle to idle, and throws when one does not show what it should.
    void (*play)(quorin_agent& a, quorin_agent& b, quorin_agent& c);

    size_t once_in_rounds = 1;
};

std::span<const call_kind> call_kinds();

// Steps of them.
void dial(quorin_agent& caller, const std::string& number, const std::string& key = "hd");
void hang_up(quorin_agent& party);

} // namespace bench
