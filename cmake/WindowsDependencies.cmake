# The Windows build's dependencies, all from Debian: fmt's headers (header-only), stb's headers,
# Dear ImGui's sources from its source package, ENet's from the copy inside the love source package,
# GLFW's from its source package, GoogleTest's sources from the googletest package.
# scripts/stages/windows fetches the source packages and passes their folders as IMGUI_SOURCE_DIR,
# ENET_SOURCE_DIR and GLFW_SOURCE_DIR.

set(IMGUI_SOURCE_DIR "" CACHE PATH "Dear ImGui's sources, unpacked from Debian's imgui source package")
set(GOOGLETEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest's sources from Debian's googletest package")
set(ENET_SOURCE_DIR "" CACHE PATH "The unpacked love source package, whose src/libraries/enet/libenet is ENet")
set(GLFW_SOURCE_DIR "" CACHE PATH "GLFW's sources, unpacked from Debian's glfw3 source package")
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

# Dear ImGui's MIT licence goes with every program built from it.
file(COPY ${IMGUI_SOURCE_DIR}/LICENSE.txt DESTINATION ${CMAKE_BINARY_DIR}/licences/imgui)

add_library(imgui_static STATIC
  ${IMGUI_SOURCE_DIR}/imgui.cpp ${IMGUI_SOURCE_DIR}/imgui_draw.cpp
  ${IMGUI_SOURCE_DIR}/imgui_tables.cpp ${IMGUI_SOURCE_DIR}/imgui_widgets.cpp)
target_include_directories(imgui_static SYSTEM PUBLIC ${IMGUI_SOURCE_DIR})
target_compile_options(imgui_static PRIVATE -w)

# Fails the configuration unless the version that HEADER's PREFIX_MAJOR, PREFIX_MINOR and PREFIX_LAST
# defines spell starts with SERIES (e.g. 1.3), the series that USER (what needs it) was written for.
function(require_header_version name header prefix last series user)
  file(STRINGS ${header} lines REGEX "#define ${prefix}_(MAJOR|MINOR|${last}) ")
  string(REGEX REPLACE ".*MAJOR +([0-9]+).*MINOR +([0-9]+).*${last} +([0-9]+).*" "\\1.\\2.\\3" version "${lines}")
  string(REPLACE "." "\\." series_pattern "${series}")
  if(NOT version MATCHES "^${series_pattern}\\.[0-9.]+$")
    message(FATAL_ERROR "${name} ${version} in ${header}: ${user} needs ${name} ${series}.x")
  endif()
  message(STATUS "${name} ${version} from ${header}")
endfunction()

# ENet, built as the Linux package builds it. The link speaks ENet 1.3's protocol: a copy of another
# series would not talk to the Linux build's peers.
set(ENET_LIBRARY_DIR ${ENET_SOURCE_DIR}/src/libraries/enet/libenet)
if(NOT EXISTS ${ENET_LIBRARY_DIR}/include/enet/enet.h)
  message(FATAL_ERROR "ENET_SOURCE_DIR must name the unpacked love source package (apt-get source love)")
endif()
require_header_version(ENet ${ENET_LIBRARY_DIR}/include/enet/enet.h ENET_VERSION PATCH 1.3 "the link")
add_library(enet_static STATIC
  ${ENET_LIBRARY_DIR}/callbacks.c ${ENET_LIBRARY_DIR}/compress.c ${ENET_LIBRARY_DIR}/host.c
  ${ENET_LIBRARY_DIR}/list.c ${ENET_LIBRARY_DIR}/packet.c ${ENET_LIBRARY_DIR}/peer.c
  ${ENET_LIBRARY_DIR}/protocol.c ${ENET_LIBRARY_DIR}/win32.c)
target_include_directories(enet_static SYSTEM PUBLIC ${ENET_LIBRARY_DIR}/include)
target_compile_options(enet_static PRIVATE -w)
target_link_libraries(enet_static PUBLIC ws2_32 winmm)
# ENet's licence goes with the programs built from it: the love package's copyright file names it
# (MIT, Lee Salzman) and carries the licence's text.
file(COPY ${ENET_SOURCE_DIR}/debian/copyright DESTINATION ${CMAKE_BINARY_DIR}/licences/enet)

# GLFW for the live window: its Win32 window and WGL context sources, as its own build picks them
# for Windows, without the generated configuration header. The window asks GLFW 3's interface.
if(NOT EXISTS ${GLFW_SOURCE_DIR}/include/GLFW/glfw3.h)
  message(FATAL_ERROR "GLFW_SOURCE_DIR must name the unpacked glfw3 source package (apt-get source glfw3)")
endif()
require_header_version(GLFW ${GLFW_SOURCE_DIR}/include/GLFW/glfw3.h GLFW_VERSION REVISION 3 "the window")
set(GLFW_LIBRARY_DIR ${GLFW_SOURCE_DIR}/src)
add_library(glfw STATIC
  ${GLFW_LIBRARY_DIR}/context.c ${GLFW_LIBRARY_DIR}/init.c ${GLFW_LIBRARY_DIR}/input.c
  ${GLFW_LIBRARY_DIR}/monitor.c ${GLFW_LIBRARY_DIR}/vulkan.c ${GLFW_LIBRARY_DIR}/window.c
  ${GLFW_LIBRARY_DIR}/win32_init.c ${GLFW_LIBRARY_DIR}/win32_joystick.c ${GLFW_LIBRARY_DIR}/win32_monitor.c
  ${GLFW_LIBRARY_DIR}/win32_time.c ${GLFW_LIBRARY_DIR}/win32_thread.c ${GLFW_LIBRARY_DIR}/win32_window.c
  ${GLFW_LIBRARY_DIR}/wgl_context.c ${GLFW_LIBRARY_DIR}/egl_context.c ${GLFW_LIBRARY_DIR}/osmesa_context.c)
target_include_directories(glfw SYSTEM PUBLIC ${GLFW_SOURCE_DIR}/include)
target_compile_definitions(glfw PRIVATE _GLFW_WIN32 UNICODE _UNICODE)
target_compile_options(glfw PRIVATE -w)
target_link_libraries(glfw PUBLIC gdi32)
file(COPY ${GLFW_SOURCE_DIR}/LICENSE.md DESTINATION ${CMAKE_BINARY_DIR}/licences/glfw)
add_library(OpenGL::GL INTERFACE IMPORTED)
set_target_properties(OpenGL::GL PROPERTIES INTERFACE_LINK_LIBRARIES opengl32)

# Dear ImGui's backends for GLFW and OpenGL 3 (with its own OpenGL loader), part of the library as
# in Debian's libimgui.a: only the window's objects pull them in.
target_sources(imgui_static PRIVATE
  ${IMGUI_SOURCE_DIR}/backends/imgui_impl_glfw.cpp ${IMGUI_SOURCE_DIR}/backends/imgui_impl_opengl3.cpp)
target_link_libraries(imgui_static PRIVATE glfw OpenGL::GL)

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
# The runtime DLLs' terms, as Debian's MinGW-w64 packages state them (winpthreads' notice among them).
foreach(package gcc-mingw-w64-base mingw-w64-x86-64-dev)
  if(EXISTS /usr/share/doc/${package}/copyright)
    file(COPY /usr/share/doc/${package}/copyright DESTINATION ${CMAKE_BINARY_DIR}/licences/${package})
  endif()
endforeach()
file(COPY ${MINGW_RUNTIME_DIR}/libstdc++-6.dll ${MINGW_RUNTIME_DIR}/libgcc_s_seh-1.dll ${MINGW_WINPTHREAD}
     DESTINATION ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
