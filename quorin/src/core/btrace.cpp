#include "core/btrace.h"

#include <fcntl.h>
#include <link.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <optional>

#include "core/log.h"
#include "platform/owners.h"
#include "platform/text.h"

namespace quorin {
namespace {

using file_header = ElfW(Ehdr);
using section_header = ElfW(Shdr);
using symbol = ElfW(Sym);

constexpr unsigned char own_class = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;
constexpr size_t max_path_length = 255;

// The lowest bit of an ARM function's value only says that it is Thumb code.
#if defined(__arm__)
constexpr uintptr_t address_mask = ~uintptr_t{1};
#else
constexpr uintptr_t address_mask = ~uintptr_t{0};
#endif

// All zeros beyond the end of the table, which no check takes for a header or a function.
template <typename Entry>
Entry entry_at(std::string_view table, size_t index) {
    Entry entry{};
    if (index < table.size() / sizeof entry)
        memcpy(&entry, &table[index * sizeof entry], sizeof entry);
    return entry;
}

std::string_view content_of(std::string_view image, const section_header& section) {
    return platform::tail(image, section.sh_offset).substr(0, section.sh_size);
}

// False, having said so, when the condition does not hold.
bool require(bool condition, const char* complaint) {
    if (!condition)
        log_plain("%s\n", complaint);
    return condition;
}

bool btrace_check_elf(const file_header& file) {
    return require(memcmp(file.e_ident, ELFMAG, SELFMAG) == 0, "not a valid ELF file") &&
           require(file.e_ident[EI_CLASS] == own_class, "file class not supported") &&
           require(file.e_ident[EI_DATA] != ELFDATANONE, "invalid data encoding") &&
           require(file.e_ident[EI_VERSION] != EV_NONE, "invalid ELF file version") &&
           require(file.e_type == ET_EXEC || file.e_type == ET_DYN, "not an executable ELF file") &&
           require(file.e_version != EV_NONE, "wrong version number in ELF file") &&
           require(file.e_phoff != 0, "program header not found") &&
           require(file.e_shoff != 0, "section header not found");
}

std::optional<section_header> btrace_find_symtab(std::string_view sections) {
    for (size_t index = 1; index < sections.size() / sizeof(section_header); ++index) {
        if (const auto section = entry_at<section_header>(sections, index); section.sh_type == SHT_SYMTAB)
            return section;
    }
    log_plain("no symbols were associated to this file\n");
    return std::nullopt;
}

std::optional<section_header> btrace_section_link(std::string_view sections, const section_header& symtab) {
    const auto strings = entry_at<section_header>(sections, symtab.sh_link);
    if (require(symtab.sh_link != 0, "the symbol table didn't have an associated string table, wtf??") &&
        require(strings.sh_type == SHT_STRTAB,
                "the associated string table for the symbol table is not valid!"))
        return strings;
    return std::nullopt;
}

size_t btrace_symbol_count(std::string_view symbols) { return symbols.size() / sizeof(symbol); }

std::vector<btrace_symbol> btrace_build_table(std::string_view symbols, std::string_view strings,
                                              uintptr_t bias) {
    std::vector<btrace_symbol> table;
    require(btrace_symbol_count(symbols) > 0, "there were no symbols in the symbol table!");
    for (size_t index = 1; index < btrace_symbol_count(symbols); ++index) {
        const auto entry = entry_at<symbol>(symbols, index);
        if (ELF32_ST_TYPE(entry.st_info) != STT_FUNC || entry.st_shndx == SHN_UNDEF)
            continue;
        const uintptr_t start = bias + (entry.st_value & address_mask);
        const std::string_view name = platform::before(platform::tail(strings, entry.st_name), '\0');
        table.push_back({std::string(name), start, start + entry.st_size});
    }
    return table;
}

std::optional<std::string> btrace_exe_path() {
    const std::string link = platform::format("/proc/%u/exe", static_cast<unsigned>(getpid()));
    std::array<char, max_path_length> path;
    const ssize_t length = readlink(link.c_str(), path.data(), path.size());
    if (length < 0) {
        perror("readlink");
        return std::nullopt;
    }
    return std::string(path.data(), static_cast<size_t>(length));
}

// The whole file, read-only, for as long as the record lives.
class mapped_file {
public:
    explicit mapped_file(std::string_view image) : image_(image) {}
    mapped_file(const mapped_file&) = delete;
    mapped_file& operator=(const mapped_file&) = delete;
    ~mapped_file() {
        if (munmap(const_cast<char*>(image_.data()), image_.size()) != 0)
            perror("munmap");
    }

    std::string_view image() const { return image_; }

private:
    std::string_view image_;
};

std::optional<mapped_file> btrace_map(int fd) {
    struct stat status {};
    if (fstat(fd, &status) != 0) {
        perror("fstat");
        return std::nullopt;
    }
    const auto size = static_cast<size_t>(status.st_size);
    void* start = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (start == MAP_FAILED) {
        perror("mmap");
        return std::nullopt;
    }
    return std::optional<mapped_file>(std::in_place, std::string_view(static_cast<const char*>(start), size));
}

// Not 0 for a position-independent program. The loader lists the program first.
uintptr_t load_bias() {
    uintptr_t bias = 0;
    dl_iterate_phdr(
        [](dl_phdr_info* object, size_t, void* result) {
            *static_cast<uintptr_t*>(result) = object->dlpi_addr;
            return 1;
        },
        &bias);
    return bias;
}

} // namespace

bool btrace_init() {
    const auto path = btrace_exe_path();
    if (!path)
        return false;
    const platform::unique_fd file(open(path->c_str(), O_RDONLY | O_CLOEXEC));
    if (!file) {
        log_plain(" couldn't open \"%s\"\n", path->c_str());
        return false;
    }
    const auto mapped = btrace_map(file.get());
    btrace_st = mapped ? btrace_load_symbols(mapped->image(), load_bias()) : std::vector<btrace_symbol>();
    return true;
}

std::vector<btrace_symbol> btrace_load_symbols(std::string_view image, uintptr_t bias) {
    const auto file = entry_at<file_header>(image, 0);
    if (!btrace_check_elf(file))
        return {};
    const auto sections =
        platform::tail(image, file.e_shoff).substr(0, file.e_shnum * sizeof(section_header));
    const auto symtab = btrace_find_symtab(sections);
    const auto strings = symtab ? btrace_section_link(sections, *symtab) : std::nullopt;
    if (!strings)
        return {};
    return btrace_build_table(content_of(image, *symtab), content_of(image, *strings), bias);
}

const char* addr_to_name(uintptr_t address) {
    for (const btrace_symbol& function : btrace_st) {
        if (function.start <= address && address < function.end)
            return function.name.c_str();
    }
    return nullptr;
}

[[gnu::noinline]] size_t btrace_symbols(std::span<const char*> names) {
    std::vector<uintptr_t> addresses(names.size());
    const size_t count = __btrace(addresses);
    for (size_t i = 0; i < count; ++i) {
        // A call that never returns may end its function, and then the return address lies in the next one.
        const char* name = addr_to_name(addresses[i] - 1);
        names[i] = name ? name : "????";
    }
    return count;
}

} // namespace quorin
