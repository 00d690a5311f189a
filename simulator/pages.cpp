/*
 * Builds the XML pages for the menus, the phonebook and the call lists, choosing one by the
 * request's path. Links lead from page to page, and dialling ends in a page that makes the browser
 * write a command line to /etc/ipin. Calls are posted to the same answer() and kept in memory as
 * finished menu items, so a list only has to join them. Text from outside passes through
 * as_page_text before it is shown, and a number through is_dialable before it enters a link or a
 * command.
 */
#include "simulator/pages.h"

#include <algorithm>
#include <cctype>
#include <ctime>

#include "platform/syscfg.h"
#include "platform/text.h"
#include "simulator/mdb.h"

namespace phonesim {
namespace {

using platform::format;

constexpr size_t calls_per_list = 30;
constexpr size_t max_menu_items = 100;

// Names and numbers come from strangers. Besides the markup, the browser gives a meaning to "\" and "@(".
std::string as_page_text(std::string_view text) {
    std::string safe;
    // Splits "@(" with a blank so that the browser no longer sees the pair. Below, "<" becomes
    // "&#60;" and "&" becomes "&#38;", while backslashes and control characters turn into blanks.
    for (const char c : platform::replace_all(text, "@(", "@ (")) {
        if (c == '<' || c == '&')
            safe += format("&#%d;", c);
        else
            safe += c == '\\' || iscntrl(static_cast<unsigned char>(c)) ? ' ' : c;
    }
    return safe;
}

// The accepted set leaves out quotes, "<", "&", "%", blanks and backslashes. dial_item and dial()
// rely on this, since they put the number into an attribute and into a command without escaping
// it. Check both before adding a character.
bool is_dialable(std::string_view number) {
    return !number.empty() && std::ranges::all_of(number, [](unsigned char c) {
        return isalnum(c) ||
               std::string_view("*#+-._@:").find(static_cast<char>(c)) != std::string_view::npos;
    });
}

std::string document(const std::string& elements) { return "<?xml version=\"1.0\"?>\n" + elements + "\n"; }

// Lifting the handset leaves the menus.
std::string page(const char* element, const std::string& content, const char* attributes = "") {
    return document(format(R"(<%s timeout="30" OnHookFlashUp="/pages/oskel/close.xml" %s>%s</%s>)", element,
                           attributes, content.c_str(), element));
}

// Only the text is escaped. The link goes into the attribute as it is, so callers must pass fixed
// text or a checked number.
std::string item(std::string_view text, const std::string& link) {
    return format(R"(<item href="/pages/oskel/%s">%s</item>)", link.c_str(), as_page_text(text).c_str());
}

std::string dial_item(std::string_view text, const std::string& number) {
    // In a query a bare "#" would start the fragment and "+" would be read as a blank, so
    // "#1+4930" is sent as "%231%2B4930". A number that can't be dialled leaves the query empty,
    // and choosing the item then shows "No number".
    const std::string in_query = platform::replace_all(platform::replace_all(number, "#", "%23"), "+", "%2B");
    return item(text, "dial.xml?number=" + (is_dialable(number) ? in_query : ""));
}

std::string command(const std::string& line) {
    // In a raw string \n stays a backslash and an n; it is the browser that makes a line end of
    // it.
    return R"(<write path="/etc/ipin">)" + line + R"(\n</write>)";
}

std::string main_menu() {
    return page("menu",
                item("Missed calls", "unanswered-calls.xml") + item("Received calls", "received-calls.xml") +
                    item("Dialled calls", "outgoing-calls.xml") + item("Phonebook", "phonebook2.xml") +
                    item("Voice mail", "voice-mail-dial-operation.xml") +
                    item("Do not disturb", "donot-disturb.xml"));
}

std::string dial(const std::string& number) {
    // Checks the number again, because a request for this page need not come from one of the links
    // made here.
    return is_dialable(number) ? document(command("D" + number) + "<close/>") : page("display", "No number");
}

std::string voice_mail() {
    const std::string number = platform::getsyscfg("VOICE_MAIL_NUMBER").value_or("");
    return number.empty() ? page("display", "Voice mail not set") : dial(number);
}

// An entry of a line's own phonebook is called on that line.
std::string phonebook() {
    std::string items;
    size_t count = 0;
    for (const std::string line : {"", "1", "2"}) {
        for (const phonebook_entry& entry : read_phonebook("phonebook" + line)) {
            // The limit counts the entries of all three tables together. An entry 5551 in
            // phonebook2 gets the number "#25551", and one in the table without a digit stays
            // "5551".
            if (++count <= max_menu_items)
                items += dial_item(entry.name + ' ' + entry.number,
                                   (line.empty() ? "" : '#' + line) + entry.number);
        }
    }
    return items.empty() ? page("display", "No entries") : page("menu", items, R"(style="pbook")");
}

std::string do_not_disturb(const std::string& choice) {
    if (choice.empty())
        return page("menu",
                    item("DND on", "donot-disturb.xml?dnd=1") + item("DND off", "donot-disturb.xml?dnd=0"));
    // Any choice but "1" switches it off; an empty one has already been answered with the menu,
    // whose links lead back here.
    const bool on = choice == "1";
    // The setting is saved before the command is given, so a failed save leaves the telephone's
    // state alone.
    if (!platform::setsyscfg("DND", on ? "1" : "0") || !platform::syscfg_save())
        return page("display", "Not saved");
    return document(command(on ? "dnd on" : "dnd off") + "<close/>");
}

std::string time_of_day(time_t time) {
    tm local{};
    localtime_r(&time, &local);
    return format("%02d:%02d", local.tm_hour, local.tm_min);
}

} // namespace

// With two lines the type ends in the line's digit, and the call is returned on that line.
void pages::add_call(form& record) {
    // For example, type "missed_call2" with number 5551 is filed under "missed_call", shown as
    // "09:05 L2 5551" and the name, and dialled as "#25551".
    std::string type = record["type"];
    std::string line;
    if (type.ends_with('1') || type.ends_with('2')) {
        line = {'#', type.back()};
        type.pop_back();
    }
    const std::string text = time_of_day(strtol(record["time"].c_str(), nullptr, 10)) +
                             (line.empty() ? " " : format(" L%c ", line.back())) + record["number"] + ' ' +
                             record["name"];
    auto& items = call_items_[type];
    // Without a number the line's prefix is left out too, or "#2" alone would pass as dialable.
    items.push_front(dial_item(text, record["number"].empty() ? "" : line + record["number"]));
    // Taking the smaller size means that this only ever drops the oldest item and never adds empty
    // ones.
    items.resize(std::min(items.size(), calls_per_list));
}

std::string pages::call_list(const std::string& type, const std::string& actions) {
    std::string items;
    for (const std::string& entry : call_items_[type])
        items += entry;
    // The actions go into the page in both cases, so opening an empty list still carries them out.
    return items.empty() ? page("display", actions + "<text>No calls</text>")
                         : page("menu", actions + items, R"(style="record")");
}

std::optional<std::string> pages::answer(std::string_view path, form fields) {
    if (path == "/oskel/calllist_add.xml") {
        // An empty answer tells the caller that the call was taken; std::nullopt at the end means
        // an unknown path.
        add_call(fields);
        return "";
    }
    if (path == "/pages/oskel/main.xml")
        return main_menu();
    if (path == "/pages/oskel/unanswered-calls.xml")
        return call_list("missed_call", command("READ1") + command("READ2"));
    if (path == "/pages/oskel/received-calls.xml")
        return call_list("call_in");
    if (path == "/pages/oskel/outgoing-calls.xml")
        return call_list("call_out");
    if (path == "/pages/oskel/phonebook2.xml" || path == "/pages/phonebook/phonebook.xml")
        return phonebook();
    if (path == "/pages/oskel/voice-mail-dial-operation.xml")
        return voice_mail();
    if (path == "/pages/oskel/donot-disturb.xml")
        return do_not_disturb(fields["dnd"]);
    if (path == "/pages/oskel/dial.xml")
        return dial(fields["number"]);
    if (path == "/pages/oskel/close.xml")
        return document("<close/>");
    return std::nullopt;
}

} // namespace phonesim
