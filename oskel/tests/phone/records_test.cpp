/*
 * Checks the phone's call records, phonebook, speed dial and volume settings against a scripted
 * record server, a web server and a small shell script in place of the registry tool. The servers
 * hand back what they received, so the tests compare the exact requests as well as the results.
 */
#include <sys/stat.h>

#include <csignal>

#include <gmock/gmock.h>

#include "fixture/mdb_server.h"
#include "fixture/web_server.h"
#include "phone/call_records.h"
#include "phone/mdb.h"
#include "phone/phonebook.h"
#include "phone/record_opt.h"
#include "platform/text.h"
#include "support/network.h"

namespace oskel {
namespace {

using fixture::mdb_record;
using fixture::mdb_server;
using testing::ElementsAre;

std::string repeated(std::string_view text, int count) {
    std::string result;
    while (count-- > 0)
        result += text;
    return result;
}

TEST(call_record, the_name_gives_way_to_the_time_the_duration_and_the_type) {
    const std::string rest = "time=1700000000&duration=65&type=call_in";
    const auto form = [](const std::string& number, const std::string& name) {
        return call_record_form({.number = number, .name = name, .start = 1'700'000'000, .duration = 65},
                                "call_in");
    };
    // The form may have 127 characters. "number=555&name=" takes 16 and the rest with its & takes
    // 41, which leaves 70 for the name.
    EXPECT_EQ(form("555", repeated("a", 200)), "number=555&name=" + repeated("a", 70) + "&" + rest);
    // Each character encodes to 9, so seven take 63 of the 70 and an eighth would not fit. It is
    // left out whole, not cut within an escape.
    EXPECT_EQ(form("555", repeated("\xe4\xb8\xad", 20)),
              "number=555&name=" + repeated("%E4%B8%AD", 7) + "&" + rest);
    // With 100 digits the number alone breaks the limit, so it is dropped and the name stays.
    EXPECT_EQ(form(repeated("5", 100), "Bob"), "name=Bob&" + rest);
}

struct database : testing::Test, fixture::world {
    mdb_server mdb;
};

TEST_F(database, requests_are_single_lines) {
    // One reply for each request, in order. "0" means success for the first two; "1" and an empty
    // reply both count as failure.
    mdb.will_reply({"0", "0", "1", "", "12\n", "3", "record"});
    EXPECT_TRUE(mdb_create("book", "name number"));
    EXPECT_TRUE(mdb_add("book", "\x01\x02 x"));
    EXPECT_FALSE(mdb_delete("book", 4));
    EXPECT_FALSE(mdb_update("book", 4, "y"));
    EXPECT_EQ(mdb_getRecordNo("book"), 12);
    EXPECT_EQ(mdb_getRecordNoByIndex("book", "name", 2), 3);
    EXPECT_EQ(mdb_getRecordByIndex("book", "name", 2), "record");
    EXPECT_THAT(mdb.take(), ElementsAre("book c name number\n", "book a \x01\x02 x\n", "book d 4\n",
                                        "book u 4 y\n", "book n \n", "book c name 2\n", "book g name 2\n"));
}

TEST_F(database, a_reply_without_a_number_is_not_record_0) {
    for (const char* reply : {"", "\n", "error", "-1"}) {
        // The second reply is bait: if a reply without a number were read as 0, the lookup would
        // go on to fetch this record and return a stranger's name.
        mdb.will_reply({reply, mdb_record({"Somebody else", "1"})});
        EXPECT_EQ(phonebook_get_name_by_num(0, "555"), std::nullopt) << reply;
    }
}

TEST_F(database, a_number_cannot_add_to_a_request) {
    // Blanks separate the parts of a request and a newline ends it, so such a number could add a
    // second command. It is refused before anything is sent.
    for (const char* number : {"555 x", "555\nphonebook d 0", "555\r", "555\t"})
        EXPECT_EQ(phonebook_get_name_by_num(0, number), std::nullopt);
    EXPECT_THAT(mdb.take(), testing::IsEmpty());
}

TEST_F(database, a_record_is_taken_as_far_as_it_came_and_fits) {
    const std::string record = mdb_record({"Robert", "555"});
    // Three bytes stand before the name, so 6 bytes of the record give "Rob". A name of 300 is cut
    // to 63, and the number behind it must still be found.
    const std::pair<std::string, std::string> cases[] = {
        {record, "Robert/555"},
        {record.substr(0, 6), "Rob/"},
        {record.substr(0, 10), "Robert/"},
        {mdb_record({repeated("n", 300), "555"}), repeated("n", 63) + "/555"},
        {"", "none"},
    };
    for (const auto& [reply, expected] : cases) {
        mdb.will_reply({reply});
        const auto entry = phonebook_get_record_by_index(0, 1);
        EXPECT_EQ(entry ? entry->name + "/" + entry->number : "none", expected);
    }
}

TEST(phonebook, the_web_server_knows_names_too) {
    const support::private_network network;
    fixture::web_server web;
    web.answer("/name.xml", "HTTP/1.0 200 OK\n\nRobert   \nrest");
    // Only the first line of the body is the name, and one of its three trailing blanks is kept.
    EXPECT_EQ(phonebook_get_name_by_number("/name.xml", "*5"), "Robert ");
    EXPECT_THAT(web.take(), ElementsAre("POST /name.xml number=%2A5\r\n\r\n"));
    EXPECT_EQ(phonebook_get_name_by_number("/missing.xml", "6"), std::nullopt);
}

struct registry : testing::Test, fixture::world {
    // The tool notes its arguments, and writes the file that they end with.
    registry() {
        // The kernel then reaps children by itself and waiting for one reports ECHILD, so success
        // cannot depend on an exit status.
        signal(SIGCHLD, SIG_IGN); // as in the program
        root.write("/sbin/registry", "#!/bin/sh\necho \"$@\" >>\"$PHONE_ROOT/runs\"\nfor file; do :; done\n"
                                     "printf '# m2=1\\n m1 = 200 # desk\\nm22\\t3 00\\n' >\"$file\"\n");
        chmod(root.path("/sbin/registry").c_str(), 0700);
    }

    // The scratch root differs from run to run, so it is taken out of the noted paths.
    std::string runs() const { return platform::replace_all(root.read("/runs"), root.path(), ""); }
};

TEST_F(registry, files_are_fetched_when_missing_and_call_lists_written_every_third_time) {
    // The first call fetches the file and the second finds it there, so only one read is noted.
    EXPECT_TRUE(get_phone_record() && get_phone_record() && write_phone_record());
    // Of four outgoing records the first and the fourth run the tool. Incoming ones are counted
    // apart, so their first is written at once.
    for (int record = 0; record < 4; ++record)
        EXPECT_TRUE(write_call_record(call_record_type::call_out));
    EXPECT_TRUE(write_call_record(call_record_type::call_in));
    EXPECT_EQ(runs(),
              "-f -r phonebook /tmp/phonebook\n-f -w phonebook /tmp/phonebook\n"
              "-f -w call_out /tmp/call_out\n-f -w call_out /tmp/call_out\n-f -w call_in /tmp/call_in\n");

    unlink(root.path("/sbin/registry").c_str());
    EXPECT_FALSE(write_phone_record());
}

TEST_F(registry, a_memory_key_is_found_by_its_whole_name) {
    EXPECT_EQ(get_memdial_number("m1"), "200");
    EXPECT_EQ(get_memdial_number("m22"), "3 00");
    // Neither the commented m2 nor the longer m22 may answer for m2.
    EXPECT_EQ(get_memdial_number("m2"), std::nullopt);
    // Three lookups but one run: the fetched file is used again.
    EXPECT_EQ(runs(), "fastdial /tmp/record\n");
}

TEST_F(registry, the_volumes_are_saved_under_their_old_names) {
    // Five different values, so two that changed places would show.
    EXPECT_TRUE(save_volume_and_gray(1, 2, 3, 4, 5));
    EXPECT_EQ(root.read("/etc/syscfg"), "speaker=1\nhandset=2\nring=3\ngray=4\nHEADSET_VOL=5\n");
}

} // namespace
} // namespace oskel
