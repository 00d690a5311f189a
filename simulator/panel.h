// Everything about the telephone that its user could see or hear, by name. The units write here; the terminal
// draws the values and the pipe prints each change. pipe.h lists the names.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace phonesim {

class panel {
public:
    struct change {
        std::string name;
        std::string value;
    };

    // A state. Every state starts out empty.
    void show(const std::string& name, const std::string& value) {
        if (std::exchange(values_[name], value) != value)
            report(name, value);
    }

    // An event.
    void report(const std::string& name, const std::string& value) { changes_.push_back({name, value}); }

    const std::string& value(const std::string& name) { return values_[name]; }

    std::vector<change> take_changes() { return std::exchange(changes_, {}); }

private:
    std::map<std::string, std::string> values_;
    std::vector<change> changes_;
};

} // namespace phonesim
