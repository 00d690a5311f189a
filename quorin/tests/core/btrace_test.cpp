/*
 * Checks that return addresses are turned into function names, in this process and in separate
 * probe programs, and that damaged ELF images yield no symbols. The first test looks at the names
 * both before and after btrace_init, so nothing in the process may have called that earlier. The
 * last test passes images straight to btrace_load_symbols and needs no such start.
 */
#include <gmock/gmock.h>
#include <link.h>

#include "core/btrace.h"
#include "platform/files.h"
#include "support/child.h"
#include "support/scratch.h"

using names = std::vector<const char*>;

// Each does something after its call, so that the call keeps its frame.
extern "C" {
// The additions cancel out: for four slots btrace_symbols returns 4, chain_inner 5, chain_middle 6
// and chain_outer 4 again.
[[gnu::noinline]] size_t chain_inner(names& found) { return quorin::btrace_symbols(found) + 1; }
[[gnu::noinline]] size_t chain_middle(names& found) { return chain_inner(found) + 1; }
[[gnu::noinline]] size_t chain_outer(names& found) { return chain_middle(found) - 2; }
}

namespace quorin {
namespace {

using testing::Each;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::StrEq;

// Copies the bytes because they need not be aligned for Header. The image must hold a whole Header
// at the offset.
template <typename Header>
Header entry_of(std::string_view image, size_t offset = 0) {
    Header header;
    memcpy(&header, image.substr(offset, sizeof header).data(), sizeof header);
    return header;
}

TEST(btrace, names_the_functions_of_a_real_call_chain) {
    names none;
    EXPECT_EQ(chain_outer(none), 0U);

    // The slots are filled even without symbols, each with a placeholder.
    names found(4);
    EXPECT_EQ(chain_outer(found), 4U);
    EXPECT_THAT(found, Each(StrEq("????")));

    ASSERT_TRUE(btrace_init());
    EXPECT_EQ(chain_outer(found), 4U);
    // The innermost call comes first. TestBody is a C++ member with a mangled name, hence the
    // looser match.
    EXPECT_THAT(found, ElementsAre(StrEq("chain_inner"), StrEq("chain_middle"), StrEq("chain_outer"),
                                   HasSubstr("TestBody")));
    // A variable on the stack lies in no function.
    EXPECT_EQ(addr_to_name(reinterpret_cast<uintptr_t>(&found)), nullptr);
}

// BTRACE_PROBE names another build of the probe, which is how CTest tries the telephone's processor too.
TEST(btrace, names_the_calls_of_a_program_of_each_kind) {
    std::vector<std::pair<std::string, int>> probes; // and the kind of its file
    if (const char* other = getenv("BTRACE_PROBE"))
        probes = {{other, ET_NONE}};
    else
        probes = {{support::program_path("btrace_probe"), ET_DYN},
                  {support::program_path("btrace_probe_fixed"), ET_EXEC}};
    for (const auto& [probe, kind] : probes) {
        // ET_NONE marks a probe whose kind is not checked. The others are, since a toolchain's
        // defaults could build both alike, and then only one way of loading would be tried: ET_DYN
        // at an address chosen at run time, ET_EXEC at a fixed one.
        if (kind != ET_NONE) {
            EXPECT_EQ(entry_of<ElfW(Ehdr)>(platform::read_file(probe).value()).e_type, kind) << probe;
        }
        support::child child({probe});
        EXPECT_EQ(child.wait(), 0) << probe;
        EXPECT_EQ(child.output(), "probe_inner\nprobe_middle\nprobe_outer\n") << probe;
    }
}

TEST(btrace, reads_no_symbols_from_a_foreign_stripped_or_damaged_file) {
    const std::string image = platform::read_file("/proc/self/exe").value();
    ElfW(Ehdr) file;
    memcpy(&file, image.data(), sizeof file);
    // Steps through the section headers to that of the symbol table, which this test program must
    // therefore have.
    size_t symtab = file.e_shoff;
    while (image[symtab + offsetof(ElfW(Shdr), sh_type)] != SHT_SYMTAB)
        symtab += sizeof(ElfW(Shdr));

    // Each row overwrites a few bytes in a fresh copy. The bytes f0 ff ff ff, least significant
    // first, make an offset of 4294967280, far beyond the end of the file.
    const struct {
        size_t offset;
        std::string bytes;
        const char* complaint;
    } cases[] = {
        {1, "e", "not a valid ELF file\n"},
        {EI_CLASS, "\7", "file class not supported\n"},
        {offsetof(ElfW(Ehdr), e_type), "\1", "not an executable ELF file\n"},
        {offsetof(ElfW(Ehdr), e_shoff), "\xf0\xff\xff\xff", "no symbols were associated to this file\n"},
        {symtab + offsetof(ElfW(Shdr), sh_type), "\1", "no symbols were associated to this file\n"},
        {symtab + offsetof(ElfW(Shdr), sh_link), "\xff\xff",
         "the associated string table for the symbol table is not valid!\n"},
        {symtab + offsetof(ElfW(Shdr), sh_offset), "\xf0\xff\xff\xff",
         "there were no symbols in the symbol table!\n"},
    };
    for (const auto& damage : cases) {
        testing::internal::CaptureStderr();
        EXPECT_TRUE(btrace_load_symbols(
                        std::string(image).replace(damage.offset, damage.bytes.size(), damage.bytes), 0)
                        .empty());
        EXPECT_EQ(testing::internal::GetCapturedStderr(), damage.complaint);
    }
    for (const size_t size : {size_t{0}, sizeof file - 1, symtab + 1}) {
        // A copy of its own ends exactly at the cut, so a read beyond it would leave the buffer
        // instead of finding the rest of the image.
        const std::vector<char> cut(image.data(), image.data() + size);
        EXPECT_TRUE(btrace_load_symbols({cut.data(), cut.size()}, 0).empty());
    }
}

} // namespace
} // namespace quorin
