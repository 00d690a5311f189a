/*
 * Loads options from a command line, configuration files and the settings store, and checks the
 * values, the warnings and the failures. Each test calls load, which runs the parser on a table of
 * option types and keeps what it printed to stderr, and then asks for values by name. The command
 * line comes first, then the files in their order, then the store. A source that is lower in rank
 * fills in just those options that are still without a value.
 */
#include "runtime/options.h"

#include <gmock/gmock.h>

#include "fixture/loop.h"
#include "runtime/framework.h"

namespace oskel {
namespace {

using fixture::texts;
using namespace testing;

// A zero in place of the letter means that the option has a long form alone. The row with an empty
// name collects the arguments that belong to no option.
constexpr app_option table[] = {
    {"quiet", 'q', "", option_switch},           {"verbose", 'v', "", option_list},
    {"port", 'p', "PORT", option_integer},       {"name", 'n', "NAME", option_text},
    {"realm", 0, "REALM", option_text},          {"proxy", 0, "PROXY", option_text},
    {"hosts", 0, "", option_list + option_text}, {"lines", 0, "", option_list + option_integer},
    {"config", 'c', "", option_config_files},    {"", 0, "", option_list + option_text},
};

// Asks for index 0, 1 and so on until there is no value, so a plain option gives at most one.
texts values_of(std::string_view name) {
    texts values;
    while (const auto value = app_getopt(name, values.size()))
        values.push_back(*value);
    return values;
}

struct options : Test, fixture::world {
    // The personal file is looked up below HOME, so HOME has to point into the scratch root before
    // anything is loaded.
    options() { setenv("HOME", root.path("/home").c_str(), 1); }

    bool load(std::vector<const char*> arguments, option_table rows = table) {
        // Parsing starts after the program's name, so one is put in front.
        arguments.insert(arguments.begin(), "probe");
        internal::CaptureStderr();
        const bool loaded = app_load_options(arguments, rows, "probe");
        complaints = internal::GetCapturedStderr();
        return loaded;
    }

    std::string complaints;
};

TEST_F(options, of_every_type_come_from_the_command_line) {
    // The cluster counts v twice, and its last letter p takes the next argument. A later --name
    // replaces the earlier one, while --hosts adds to its list. "--" covers one argument:
    // "--realm" is a plain text, but "--proxy=TRUE" is an option again.
    ASSERT_TRUE(load({"-vqvp", "0x10", "one", "--name=a=b", "--name", "-", "--hosts", "a,b", "--hosts=c",
                      "--lines= 1, 010 ,-3", "-", "--", "--realm", "--proxy=TRUE"}));
    EXPECT_EQ(complaints, "");
    EXPECT_EQ(app_getopt("quiet"), "");
    EXPECT_THAT(app_getoptv("verbose"), Optional(ElementsAre(2)));
    EXPECT_EQ(app_getopt("port"), "0x10");
    EXPECT_THAT(app_getoptv("port"), Optional(ElementsAre(1, 16)));
    EXPECT_THAT(values_of("name"), ElementsAre("-"));
    EXPECT_THAT(values_of("hosts"), ElementsAre("a", "b", "c"));
    // Integer lists start with their length. Spaces are ignored and a leading 0 means octal, so
    // 010 is 8.
    EXPECT_THAT(app_getoptv("lines"), Optional(ElementsAre(3, 1, 8, -3)));
    EXPECT_THAT(values_of(""), ElementsAre("one", "-", "--realm"));
    // A text has no integer form, so there is nothing to return.
    EXPECT_EQ(app_getoptv("name"), std::nullopt);
    EXPECT_TRUE(app_opt_isset("port") && app_opt_isset("proxy"));
    // Being set means having a true value, not being present: name is "-" and counts as false.
    EXPECT_FALSE(app_opt_isset("name") || app_opt_isset("realm"));
}

TEST_F(options, the_command_line_wins_over_the_files_in_their_order_and_those_over_the_store) {
    root.write("/home/.proberc", "# mine\n  name = home \nhosts=c\nport = 2\n\nquiet\nno such = 1\n");
    root.write("/etc/probe.conf", "name=etc\r\nrealm=etc\r\n=\n");
    for (const char* key : {"NAME", "REALM", "PROXY", "PORT"})
        set(key, "9");

    ASSERT_TRUE(load({"--hosts=a,b", "-p", "1"}));
    EXPECT_EQ(complaints, "invalid line 7\ninvalid line 3\n");
    // Lists are not merged across sources: the c of the file is ignored because the command line
    // has given hosts.
    EXPECT_THAT(values_of("hosts"), ElementsAre("a", "b"));
    EXPECT_EQ(app_getopt("port"), "1");
    EXPECT_EQ(app_getopt("name"), "home");
    EXPECT_EQ(app_getopt("quiet"), "");
    EXPECT_EQ(app_getopt("realm"), "etc");
    EXPECT_EQ(app_getopt("proxy"), "9");
}

TEST_F(options, named_files_take_the_place_of_the_usual_ones) {
    root.write("/etc/probe.conf", "proxy=usual");
    // The comment is 1023 characters long before "realm", so a reader that takes long lines in
    // pieces must not mistake the tail for a setting. The bad port is passed over, which leaves it
    // to the next file.
    root.write("/a", "name=a\nport=bad\n#" + std::string(1022, 'x') + "realm=tail of a comment\n");
    root.write("/b", "name=b\nport=2");
    set("PROXY", "");
    ASSERT_TRUE(load({"-c", root.path("/a").c_str(), "-c", "/missing", "--config", root.path("/b").c_str()}));
    EXPECT_EQ(app_getopt("name"), "a");
    EXPECT_EQ(app_getopt("port"), "2");
    EXPECT_EQ(app_getopt("realm"), std::nullopt);
    // The usual file is not read when others are named, and an empty text in the store counts as
    // no value.
    EXPECT_EQ(app_getopt("proxy"), std::nullopt);
}

TEST_F(options, errors_of_the_command_line) {
    // A word that starts with a dash is not taken as an argument, and -n can take one only at the
    // end of its cluster. Integers must be complete, present and within 32 bits, since 4294967296
    // is 2 to the 32nd; a very long row of digits is refused even if its value is 1.
    const std::pair<std::vector<const char*>, const char*> cases[] = {
        {{"--name"}, "option \"--name\" require an argument\n"},
        {{"--name", "-q"}, "option \"--name\" require an argument\n"},
        {{"-n"}, "option \"-n\" require an argument\n"},
        {{"-nq", "x"}, "option \"-n\" require an argument\n"},
        {{"--port=3x"}, "FAILED"},
        {{"--port="}, "FAILED"},
        {{"--port=4294967296"}, "FAILED"},
        {{"--lines=1,,2"}, "FAILED"},
        {{"--lines=00000000000000000001"}, "FAILED"},
    };
    for (const auto& [arguments, complaint] : cases) {
        EXPECT_FALSE(load(arguments)) << arguments[0];
        EXPECT_THAT(complaints, HasSubstr(complaint));
    }
    const char* const arguments[] = {"probe", "--port"};
    EXPECT_EXIT(app_init(2, arguments, table, "probe"), ExitedWithCode(255), "require an argument");
}

TEST_F(options, what_is_not_expected_warns_or_ends_the_parsing) {
    // With a switch as the nameless row, stray words are not kept but warned about.
    constexpr app_option without_arguments[] = {table[0], table[3], {"", 0, "", option_switch}};
    for (const char* unknown : {"--other", "-x", "--=x"}) {
        ASSERT_TRUE(load({"--quiet=1", "stray", unknown, "--name=late"}, without_arguments));
        EXPECT_EQ(complaints,
                  "Warning: option \"--quiet\" should not have an argument\nWarning: no argument needed!\n");
        EXPECT_EQ(app_getopt("quiet"), "");
        // Parsing stops at the unknown option without failing, so what came before it holds and
        // --name=late is never seen.
        EXPECT_EQ(app_getopt("name"), std::nullopt);
    }
}

} // namespace
} // namespace oskel
