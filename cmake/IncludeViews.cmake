# Include views: a target sees exactly the folders and files it may use, through a folder of links
# made for it, instead of the repository root. An include of anything else does not compile.
#
#   include_view(TARGET SCOPE ENTRY...)
#     ENTRY is a path under the source tree ("host/console"), or NAME=PATH to show PATH under another
#     name ("sim=sdk/sim"). The view is added to TARGET's include folders with SCOPE (PUBLIC,
#     PRIVATE or INTERFACE).
function(include_view target scope)
  set(view ${CMAKE_BINARY_DIR}/include/view-${target})
  foreach(entry ${ARGN})
    if(entry MATCHES "^([^=]+)=(.+)$")
      set(name ${CMAKE_MATCH_1})
      set(source ${CMAKE_MATCH_2})
    else()
      set(name ${entry})
      set(source ${entry})
    endif()
    get_filename_component(parent ${view}/${name} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    if(IS_SYMLINK ${view}/${name})
      file(REMOVE ${view}/${name})  # an earlier configure's link may name an old place
    endif()
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${source} ${view}/${name} SYMBOLIC)
  endforeach()
  target_include_directories(${target} ${scope} ${view})
endfunction()
