#include "ui/ui_protocol.h"

#include <algorithm>

#include "platform/text.h"

namespace oskel {
namespace {

constexpr size_t header_size = 5;
constexpr size_t max_sent_payload = 8189;
constexpr size_t max_received_payload = 255;
constexpr unsigned char last_redefinable_key = 10;
constexpr std::string_view ignored_keys = "\xC1\xD2";

constexpr std::pair<char, std::string_view> key_events[] = {
    {'#', "OnPoundKeyPress"},     {'A', "OnEnterKeyUp"},      {'B', "OnESCKeyPress"},
    {'C', "OnCancelKeyPress"},    {'E', "OnMuteKeyPress"},    {'F', "OnForwardKeyPress"},
    {'H', "OnHeadSetKeyPress"},   {'M', "OnMenuKeyPress"},    {'P', "OnPhonebookKeyPress"},
    {'R', speaker_key_event},     {'S', "OnEnterKeyPress"},   {'c', "OnConfKeyPress"},
    {'d', "OnUpDownKeyPress"},    {'u', "OnUpDownKeyPress"},  {'f', "OnFlashKeyPress"},
    {'h', "OnHoldKeyPress"},      {'i', "OnRedialKeyPress"},  {'l', "OnLRKeyPress"},
    {'r', "OnLRKeyPress"},        {'s', "OnMessageKeyPress"}, {'t', "OnTransferKeyPress"},
    {'v', "OnVoiceMailKeyPress"},
};

std::optional<ui_event> key_event(const std::string& payload) {
    const char key = payload.front();
    if (static_cast<unsigned char>(key) <= last_redefinable_key)
        return ui_event{"OnRedefineKeyPress", std::to_string(key)};
    if (ignored_keys.find(key) != std::string_view::npos)
        return std::nullopt;
    for (const auto& [code, name] : key_events) {
        if (code == key)
            return ui_event{name, payload};
    }
    return ui_event{"OnKeyPress", payload};
}

std::optional<ui_event> focus_event(const std::string& payload) {
    switch (payload.front()) {
    case 'Y': return ui_event{"OnActiveConn", payload};
    case 'N': return ui_event{"OnNoActiveConn", payload};
    default: return std::nullopt;
    }
}

} // namespace

std::optional<std::string> ui_client_frame(char type, std::string_view payload) {
    payload = platform::before(payload, '\0');
    if (payload.size() > max_sent_payload)
        return std::nullopt;
    return platform::format("%c%04zu", type, payload.size()).append(payload);
}

size_t ui_frame_missing(std::string_view start) {
    if (start.size() < header_size)
        return header_size - start.size();
    const int length = std::max(platform::to_int(start.substr(1, header_size - 1)), 0);
    return header_size + static_cast<size_t>(length) - start.size();
}

std::optional<ui_event> ui_frame_event(std::string_view frame) {
    const std::string payload(platform::before(platform::tail(frame, header_size), '\0'));
    if (payload.empty() || frame.size() > header_size + max_received_payload)
        return std::nullopt;
    switch (frame.front()) {
    case '$': return ui_event{payload == "U" ? "OnHookFlashUp" : "OnHookFlashDown", {}};
    case 'B': return ui_event{"OnKeyInBmpShow", payload};
    case 'C': return ui_event{menu_choice_event, payload};
    case 'F': return focus_event(payload);
    case 'I': return ui_event{"OnInput", payload};
    case 'K': return key_event(payload);
    default: return std::nullopt;
    }
}

} // namespace oskel
