// A function and the record that it works on, as the loop, the timers and the task queue keep them.
#pragma once

#include <type_traits>

namespace oskel {

// Made from `{record, function}` or from a function alone. The function's result is ignored. Two callbacks
// are equal when they have the same record and the same function.
template <typename... Arguments>
class callback {
public:
    callback() = default;

    template <typename Result>
    callback(Result (*function)(Arguments...))
        : function_(reinterpret_cast<any_function>(function)),
          call_([](any_function erased, void*, Arguments... arguments) {
              reinterpret_cast<decltype(function)>(erased)(arguments...);
          }) {}

    template <typename Result, typename User>
    callback(std::type_identity_t<User>& user, Result (*function)(User&, Arguments...))
        : user_(&user), function_(reinterpret_cast<any_function>(function)),
          call_([](any_function erased, void* record, Arguments... arguments) {
              reinterpret_cast<decltype(function)>(erased)(*static_cast<User*>(record), arguments...);
          }) {}

    // The function may destroy its record, and this object with it.
    void operator()(Arguments... arguments) const { call_(function_, user_, arguments...); }

    explicit operator bool() const { return function_; }
    bool operator==(const callback& other) const {
        return user_ == other.user_ && function_ == other.function_;
    }

    const void* user() const { return user_; }
    const void* address() const { return reinterpret_cast<const void*>(function_); }

private:
    using any_function = void (*)();

    void* user_ = nullptr;
    any_function function_ = nullptr;
    void (*call_)(any_function, void*, Arguments...) = nullptr;
};

} // namespace oskel
