# Cross-compiling on Debian with its cross compiler and multiarch libraries, for the GNU triplet in
# CAR_GAME_CROSS (s390x-linux-gnu, aarch64-linux-gnu, arm-linux-gnueabihf, ...):
#
#   cmake -S . -B build-s390x -DCMAKE_TOOLCHAIN_FILE=cmake/debian-cross.cmake -DCAR_GAME_CROSS=s390x-linux-gnu
#
# The compilers are CAR_GAME_CROSS-gcc and -g++ (g++-s390x-linux-gnu); CMake learns the library
# architecture from them and finds SDL2 and SDL2_ttf of that architecture (libsdl2-dev:s390x,
# libsdl2-ttf-dev:s390x) under /usr/lib/CAR_GAME_CROSS. The drawing tools are built for the build
# machine with its own g++, SDL2 and libpng (CMakeLists.txt).
if(NOT CAR_GAME_CROSS)
  message(FATAL_ERROR "debian-cross.cmake: set CAR_GAME_CROSS to the target's triplet, e.g. -DCAR_GAME_CROSS=s390x-linux-gnu")
endif()
# The compiler checks run in projects of their own, which need the triplet too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES CAR_GAME_CROSS)
set(CMAKE_SYSTEM_NAME Linux)
string(REGEX MATCH "^[^-]+" CMAKE_SYSTEM_PROCESSOR ${CAR_GAME_CROSS})
set(CMAKE_C_COMPILER ${CAR_GAME_CROSS}-gcc)
set(CMAKE_CXX_COMPILER ${CAR_GAME_CROSS}-g++)
