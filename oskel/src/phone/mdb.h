// The client of the table database daemon. Each request is one connection, and waits for its reply.
//
// Tables, fields, index names and search values are single words of a request: one that holds a blank or a
// line end fails the request before anything is sent.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace oskel {

extern bool mdb_enable;

// Sets `mdb_enable` from the settings, and returns it.
bool mdb_is_enable();

bool mdb_create(std::string_view table, std::string_view description);
bool mdb_add(std::string_view table, std::string_view data);
bool mdb_delete(std::string_view table, int index);
bool mdb_update(std::string_view table, int index, std::string_view data);

// The index of a record whose field has the value.
std::optional<int> mdb_search(std::string_view table, std::string_view field, std::string_view value);

// The number of records.
std::optional<int> mdb_getRecordNo(std::string_view table);
std::optional<int> mdb_getRecordNoByIndex(std::string_view table, std::string_view index_name, int n);

std::optional<std::string> mdb_getRecord(std::string_view table, int index);
std::optional<std::string> mdb_getRecordByIndex(std::string_view table, std::string_view index_name, int n);

} // namespace oskel
