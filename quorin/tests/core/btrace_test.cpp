#include <gmock/gmock.h>
#include <link.h>

#include "core/btrace.h"
#include "platform/files.h"

using names = std::vector<const char*>;

// Each does something after its call, so that the call keeps its frame.
extern "C" {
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

TEST(btrace, names_the_functions_of_a_real_call_chain) {
    names none;
    EXPECT_EQ(chain_outer(none), 0U);

    names found(4);
    EXPECT_EQ(chain_outer(found), 4U);
    EXPECT_THAT(found, Each(StrEq("????")));

    ASSERT_TRUE(btrace_init());
    EXPECT_EQ(chain_outer(found), 4U);
    EXPECT_THAT(found, ElementsAre(StrEq("chain_inner"), StrEq("chain_middle"), StrEq("chain_outer"),
                                   HasSubstr("TestBody")));
    EXPECT_EQ(addr_to_name(reinterpret_cast<uintptr_t>(&found)), nullptr);
}

TEST(btrace, reads_no_symbols_from_a_foreign_stripped_or_damaged_file) {
    const std::string image = platform::read_file("/proc/self/exe").value();
    ElfW(Ehdr) file;
    memcpy(&file, image.data(), sizeof file);
    size_t symtab = file.e_shoff;
    while (image[symtab + offsetof(ElfW(Shdr), sh_type)] != SHT_SYMTAB)
        symtab += sizeof(ElfW(Shdr));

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
        const std::vector<char> cut(image.data(), image.data() + size);
        EXPECT_TRUE(btrace_load_symbols({cut.data(), cut.size()}, 0).empty());
    }
}

} // namespace
} // namespace quorin
