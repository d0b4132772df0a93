# travenor_add_plugin: builds a plugin module the way the Travenor host loads it. Shipped in the
# TravenorSDK package, and used by this repository's own build for every module it makes.
#
#   travenor_add_plugin(NAME SOURCES source... [OUTPUT_DIRECTORY dir])
#
# The module is NAME.dll on every platform (the host's name for a module), placed in OUTPUT_DIRECTORY
# (default: travenor/plugins/ in the build folder, a host folder to pass to travenor-host --folder).
# Add the plugin's own include folders and libraries to the target as usual; they stay private to it.
include_guard(GLOBAL)

# travenor_exact_floating_point(TARGET): TARGET's single-precision maths rounds where its source says
# and nowhere else, with any compiler: a fused multiply-add rounds once where the source rounds
# twice, so no multiply and add may be contracted, and no fast maths may reorder. (MSVC's
# /fp:precise does not contract unless /fp:contract is asked for.) Every plugin module gets it; a
# plugin's own static libraries should too.
function(travenor_exact_floating_point target)
  target_compile_options(${target} PRIVATE
    $<$<CXX_COMPILER_ID:MSVC>:/fp:precise>
    $<$<NOT:$<CXX_COMPILER_ID:MSVC>>:-ffp-contract=off>
    $<$<NOT:$<CXX_COMPILER_ID:MSVC>>:-fno-fast-math>)
endfunction()

function(travenor_add_plugin name)
  cmake_parse_arguments(PARSE_ARGV 1 PLUGIN "" "OUTPUT_DIRECTORY" "SOURCES")
  if(PLUGIN_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "travenor_add_plugin(${name}): unknown arguments ${PLUGIN_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT PLUGIN_SOURCES)
    message(FATAL_ERROR "travenor_add_plugin(${name}): no SOURCES")
  endif()
  if(NOT PLUGIN_OUTPUT_DIRECTORY)
    set(PLUGIN_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/travenor/plugins)
  endif()

  add_library(${name} MODULE ${PLUGIN_SOURCES})
  # The plugin base's members are compiled into the module and exported from it, with the descriptor
  # and the factory functions. Its include path is the plugin-facing interface alone: the SDK's
  # inner workings are not there to include.
  target_link_libraries(${name} PRIVATE TravenorSDK::travenor_plugin_base)
  target_compile_features(${name} PRIVATE cxx_std_20)
  set_target_properties(${name} PROPERTIES
    PREFIX "" SUFFIX ".dll"
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
    LIBRARY_OUTPUT_DIRECTORY ${PLUGIN_OUTPUT_DIRECTORY})
  travenor_exact_floating_point(${name})
  # GNU unique symbols pin a module in memory: "plugin unload" would not really unload it.
  target_compile_options(${name} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-fno-gnu-unique>)
  if(NOT MSVC)
    # Static libraries stay private to the module (each plugin keeps its own Dear ImGui context
    # pointer), every symbol must be resolved when the module is linked, and its own references bind
    # to its own definitions, whatever else the process holds.
    target_link_options(${name} PRIVATE -Wl,--exclude-libs,ALL -Wl,--no-undefined
      $<$<NOT:$<PLATFORM_ID:Windows>>:-Wl,-Bsymbolic>)
  endif()
endfunction()
