// For a global that other globals still use while the process destroys them at its end.
#pragma once

namespace oskel {

template <typename T>
union immortal {
    constexpr immortal() : value() {}
    ~immortal() {}

    T value;
};

} // namespace oskel
