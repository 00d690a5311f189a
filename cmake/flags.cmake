set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)

find_program(CCACHE ccache)
if(CCACHE)
    set(CMAKE_CXX_COMPILER_LAUNCHER ${CCACHE})
endif()

# Assertions guard our own mistakes, so they stay on in a release. Optimised across units, -O2 takes a tenth
# less time a call than -Os, and the programs stay about as small.
set(CMAKE_CXX_FLAGS_RELEASE "-O2 -D_FORTIFY_SOURCE=2 -fstack-protector-strong -ffunction-sections -fdata-sections")
set(CMAKE_INTERPROCEDURAL_OPTIMIZATION_RELEASE ON)
set(CMAKE_EXE_LINKER_FLAGS_RELEASE "-Wl,--gc-sections,--as-needed,-z,relro,-z,now")
set(CMAKE_CXX_FLAGS_DEBUG "-g1 -D_GLIBCXX_ASSERTIONS")

# Back traces walk frame pointers, or on ARM the unwind tables. The log names source files from the project's root.
set(warnings -Wall -Wextra -Wshadow -Wformat=2 -Werror)
add_compile_options(${warnings} -fno-omit-frame-pointer -funwind-tables -fmacro-prefix-map=${PROJECT_SOURCE_DIR}/=)
# Optimised across units, the code is compiled once more when it is linked, and the warnings that need the
# optimiser come from there.
add_link_options(${warnings})

if(PHONE_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-sanitize=vptr -fno-sanitize-recover=all)
    add_link_options(-fsanitize=address,undefined)
endif()
