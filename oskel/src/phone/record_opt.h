// Records that the platform's registry tool keeps, and copies to and from files under /tmp.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace oskel {

enum class call_record_type { call_in = 1, call_out = 3 };

// Each of these waits for the tool, and is false when it could not be started.
bool get_phone_record();
bool write_phone_record();

// Runs the tool for only every third record of a type, beginning with the first.
bool write_call_record(call_record_type type);

std::optional<std::string> get_memdial_number(std::string_view name);

std::optional<std::string> get_memorydial_record(std::string_view key);
bool write_memorydial_record(std::string_view key, std::string_view value);

bool save_volume_and_gray(int speaker, int handset, int ring, int gray, int headset);

} // namespace oskel
