# The Windows build's dependencies, all from Debian: fmt's headers (header-only), stb's headers,
# Dear ImGui's sources from its source package, GoogleTest's sources from the googletest package.
# scripts/stages/windows fetches the Dear ImGui sources and passes their folder as IMGUI_SOURCE_DIR.

set(IMGUI_SOURCE_DIR "" CACHE PATH "Dear ImGui's sources, unpacked from Debian's imgui source package")
set(GOOGLETEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest's sources from Debian's googletest package")
if(NOT EXISTS ${IMGUI_SOURCE_DIR}/imgui.cpp)
  message(FATAL_ERROR "IMGUI_SOURCE_DIR must name the unpacked imgui source package (apt-get source imgui)")
endif()

# The host system's headers must not mix with the Windows ones, so the header-only libraries
# are copied into a folder of their own.
set(WINDOWS_DEPS_INCLUDE ${CMAKE_BINARY_DIR}/deps/include)
file(COPY /usr/include/fmt DESTINATION ${WINDOWS_DEPS_INCLUDE})
file(COPY /usr/include/stb/stb_image_write.h /usr/include/stb/stb_image.h DESTINATION ${WINDOWS_DEPS_INCLUDE}/stb)

add_library(fmt_header_only INTERFACE)
target_include_directories(fmt_header_only SYSTEM INTERFACE ${WINDOWS_DEPS_INCLUDE})
target_compile_definitions(fmt_header_only INTERFACE FMT_HEADER_ONLY)
add_library(fmt::fmt-header-only ALIAS fmt_header_only)

add_library(stb_headers INTERFACE)
target_include_directories(stb_headers SYSTEM INTERFACE ${WINDOWS_DEPS_INCLUDE}/stb)

add_library(imgui_static STATIC
  ${IMGUI_SOURCE_DIR}/imgui.cpp ${IMGUI_SOURCE_DIR}/imgui_draw.cpp
  ${IMGUI_SOURCE_DIR}/imgui_tables.cpp ${IMGUI_SOURCE_DIR}/imgui_widgets.cpp)
target_include_directories(imgui_static SYSTEM PUBLIC ${IMGUI_SOURCE_DIR})
target_compile_options(imgui_static PRIVATE -w)

if(KORVANE_TESTS)
  set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  # Its own build names the targets GTest::gtest, GTest::gtest_main and GTest::gmock.
  add_subdirectory(${GOOGLETEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
endif()

# Programs and DLLs land in the build folder itself, as on Linux, so that each finds travenor_sdk.dll
# and the compiler's runtime beside it, and the host program its host folder. One shared runtime for all of them: the host and its plugins hand each other
# standard library objects and exceptions.
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libstdc++-6.dll
                OUTPUT_VARIABLE MINGW_LIBSTDCXX OUTPUT_STRIP_TRAILING_WHITESPACE)
get_filename_component(MINGW_RUNTIME_DIR ${MINGW_LIBSTDCXX} DIRECTORY)
find_file(MINGW_WINPTHREAD libwinpthread-1.dll PATHS /usr/${MINGW_TRIPLET}/lib NO_CMAKE_FIND_ROOT_PATH REQUIRED)
file(COPY ${MINGW_RUNTIME_DIR}/libstdc++-6.dll ${MINGW_RUNTIME_DIR}/libgcc_s_seh-1.dll ${MINGW_WINPTHREAD}
     DESTINATION ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
