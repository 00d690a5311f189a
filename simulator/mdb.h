// The table database at /tmp/mdb.str, as far as the telephone uses it: it searches and reads the phonebooks.
//
// A table is the file of its name in /etc ("phonebook", or "phonebook1" and "phonebook2" with two lines).
// Each line of it is a number, a blank and a name.
#pragma once

#include "simulator/loop.h"

namespace phonesim {

struct phonebook_entry {
    std::string name;
    std::string number;
};

std::vector<phonebook_entry> read_phonebook(std::string_view table);

class mdb {
public:
    mdb();
    void serve(wait_list& next);

private:
    unique_fd listener_;
    std::list<connection> clients_;
};

} // namespace phonesim
