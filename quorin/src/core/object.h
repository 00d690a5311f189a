// What every record of the agent begins with: its type and its owner. Through it, whatever points at a record
// (references, timers) learns when the record dies.
#pragma once

#include <cassert>
#include <memory>

namespace quorin {

struct ktimer;

// Records stay where they were made, because others point at them.
struct obj_head {
    obj_head(const char* type, obj_head* owned_by) : type_name(type), owner(owned_by) {}
    obj_head(const obj_head&) = delete;
    obj_head& operator=(const obj_head&) = delete;

    const char* type_name;
    obj_head* owner;

    ktimer* timer_list = nullptr;    // set once a timer has been armed for the record
    std::shared_ptr<obj_head*> self; // shared with every obj_ref to the record

protected:
    ~obj_head();
};

// Empties every reference to the record and cancels its timers, as its death would.
void obj_forget(obj_head& record);

// The record itself or the nearest of its owners with that type name, whatever its case.
obj_head* obj_find_parent(obj_head* record, const char* type_name);

// The same, for an owner that the record always has. A record type names itself in `type`.
template <typename T>
T& obj_parent(obj_head& record) {
    obj_head* parent = obj_find_parent(&record, T::type);
    assert(parent);
    return static_cast<T&>(*parent);
}

// Points at a record that somebody else owns, and becomes empty when that record dies.
template <typename T>
class obj_ref {
public:
    obj_ref() = default;
    obj_ref(T* record) {
        if (!record)
            return;
        if (!record->self)
            record->self = std::make_shared<obj_head*>(record);
        cell_ = record->self;
    }

    T* get() const { return cell_ ? static_cast<T*>(*cell_) : nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const T* record) const { return get() == record; }

private:
    std::shared_ptr<obj_head*> cell_;
};

} // namespace quorin
