# The telephone's processor, with Debian's cross compiler. scripts/build unpacks the libraries.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_CXX_COMPILER arm-linux-gnueabihf-g++)

get_filename_component(libraries ${CMAKE_CURRENT_LIST_DIR}/../build/arm-sysroot ABSOLUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR
    qemu-arm -L /usr/arm-linux-gnueabihf -E LD_LIBRARY_PATH=${libraries}/usr/lib/arm-linux-gnueabihf)
# -Wno-psabi: the notes are about code compiled before GCC 7, and we link none.
set(CMAKE_CXX_FLAGS_INIT "-isystem ${libraries}/usr/include -Wno-psabi")
set(CMAKE_EXE_LINKER_FLAGS_INIT
    "-L${libraries}/usr/lib/arm-linux-gnueabihf -Wl,-rpath-link,${libraries}/usr/lib/arm-linux-gnueabihf")
