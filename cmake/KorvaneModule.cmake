# Korvane's module, Korvane.dll, and the libraries it is made of, built against the TravenorSDK
# targets: by this repository's build, and by cmake/korvane-out-of-tree against an installed kit.
#   KORVANE_ROOT           the repository (Korvane's sources)
#   KORVANE_PLUGIN_FOLDER  where Korvane.dll goes: a host folder's plugins/
# Needs the target fmt::fmt-header-only besides the SDK's.

# Korvane's sources see the plugin-facing interface and their own folders, through a folder of links
# to them: never the repository root.
set(KORVANE_PLUGIN_INCLUDE ${CMAKE_BINARY_DIR}/include/plugin-view)
file(MAKE_DIRECTORY ${KORVANE_PLUGIN_INCLUDE})
foreach(folder plugin mode netcode overlay)
  if(IS_SYMLINK ${KORVANE_PLUGIN_INCLUDE}/${folder})
    file(REMOVE ${KORVANE_PLUGIN_INCLUDE}/${folder})  # an earlier configure's link may name an old place
  endif()
  file(CREATE_LINK ${KORVANE_ROOT}/${folder} ${KORVANE_PLUGIN_INCLUDE}/${folder} SYMBOLIC)
endforeach()

# Pure parts shared by the module, the tests, the benchmarks and the fuzzers.
add_library(korvane_core STATIC
  ${KORVANE_ROOT}/netcode/NetcodeManager.cpp ${KORVANE_ROOT}/netcode/NetcodeMessage.cpp
  ${KORVANE_ROOT}/overlay/Frustum.cpp ${KORVANE_ROOT}/overlay/SphereOutline.cpp
  ${KORVANE_ROOT}/mode/LocationReply.cpp)
target_include_directories(korvane_core PUBLIC ${KORVANE_PLUGIN_INCLUDE})
target_link_libraries(korvane_core PUBLIC TravenorSDK::travenor_plugin_abi fmt::fmt-header-only)

# The plugin's own code, as one archive: the module takes all of it, and the tests drive the same
# code directly.
add_library(korvane_plugin STATIC
  ${KORVANE_ROOT}/plugin/Korvane.cpp ${KORVANE_ROOT}/plugin/SettingsWindow.cpp
  ${KORVANE_ROOT}/mode/BallPairTracking.cpp ${KORVANE_ROOT}/mode/OwnGoalGuard.cpp
  ${KORVANE_ROOT}/mode/BallAssignmentExchange.cpp ${KORVANE_ROOT}/overlay/RenderOverlay.cpp)
target_link_libraries(korvane_plugin PUBLIC korvane_core TravenorSDK::imgui)

foreach(library korvane_core korvane_plugin)
  set_target_properties(${library} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  travenor_exact_floating_point(${library})
endforeach()

# The module's exports; programs that drive the plugin code directly compile them in as well.
set(KORVANE_EXPORTS_SOURCE ${KORVANE_ROOT}/plugin/Exports.cpp)
set_source_files_properties(${KORVANE_EXPORTS_SOURCE} PROPERTIES
  COMPILE_DEFINITIONS KORVANE_MAIN_SOURCE="${KORVANE_ROOT}/plugin/Korvane.cpp")
travenor_add_plugin(Korvane SOURCES ${KORVANE_EXPORTS_SOURCE} OUTPUT_DIRECTORY ${KORVANE_PLUGIN_FOLDER})
target_link_libraries(Korvane PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,korvane_plugin>")
