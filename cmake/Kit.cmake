# ---- The kit: what `cmake --install` puts into a prefix, and the packages CPack makes of it.
#   bin/travenor-host, bin/travenor-validate   the host and the validator
#   bin/travenor/                              their default host folder: plugins/ holds Korvane and the
#                                              companion stand-in, packages/166/ the companion again
#   lib/libtravenor_sdk.so                     the SDK stand-in (bin/travenor_sdk.dll on Windows)
#   include/travenor/, lib/cmake/TravenorSDK/  the plugin-facing interface and the CMake package
#                                              TravenorSDK (Linux: the Windows kit only runs plugins)
# Everything is found relative to where it lies, so the prefix can move.
include(CMakePackageConfigHelpers)

# The Windows kit unpacks into one folder: the host program at its top, the DLLs it loads beside it.
if(WIN32)
  set(KIT_BIN_FOLDER .)
else()
  set(KIT_BIN_FOLDER ${CMAKE_INSTALL_BINDIR})
endif()
set(KIT_HOST_FOLDER ${KIT_BIN_FOLDER}/travenor)
set(KIT_PACKAGE_FOLDER ${CMAKE_INSTALL_LIBDIR}/cmake/TravenorSDK)

# One version for the whole kit, shown by both programs' --version.
set_property(SOURCE host/main.cpp validator/main.cpp APPEND PROPERTY
  COMPILE_DEFINITIONS TRAVENOR_KIT_VERSION="${PROJECT_VERSION}")

set(kit_programs travenor-host)
if(TARGET travenor-validate)
  list(APPEND kit_programs travenor-validate)
endif()
set_target_properties(${kit_programs} PROPERTIES INSTALL_RPATH "\$ORIGIN/../${CMAKE_INSTALL_LIBDIR}")
set_target_properties(imgui_static PROPERTIES EXPORT_NAME imgui)

# (Windows' import library is for building plugins, which the Windows kit leaves out.)
install(TARGETS travenor_sdk EXPORT TravenorSDKTargets
  RUNTIME DESTINATION ${KIT_BIN_FOLDER}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} EXCLUDE_FROM_ALL)
install(TARGETS ${kit_programs} EXPORT TravenorSDKTargets RUNTIME DESTINATION ${KIT_BIN_FOLDER})
install(TARGETS Korvane NetcodePlugin LIBRARY DESTINATION ${KIT_HOST_FOLDER}/plugins)
install(TARGETS NetcodePlugin LIBRARY DESTINATION ${KIT_HOST_FOLDER}/packages/166)

if(WIN32)
  # The compiler's runtime that the programs and modules import, beside the host program.
  install(FILES ${MINGW_RUNTIME_DIR}/libstdc++-6.dll ${MINGW_RUNTIME_DIR}/libgcc_s_seh-1.dll ${MINGW_WINPTHREAD}
    DESTINATION ${KIT_BIN_FOLDER})
  install(FILES cmake/WindowsKitReadme.txt DESTINATION . RENAME README.txt)
  # The licences of what the programs carry inside them or beside them: ENet, GLFW, Dear ImGui, and
  # the compiler's runtime.
  install(DIRECTORY ${CMAKE_BINARY_DIR}/licences/ DESTINATION licences)
else()
  install(DIRECTORY sdk/include/travenor DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
  install(TARGETS travenor_plugin_abi travenor_plugin_base imgui_static EXPORT TravenorSDKTargets
    OBJECTS DESTINATION ${CMAKE_INSTALL_LIBDIR}/travenor-sdk)
  install(EXPORT TravenorSDKTargets NAMESPACE TravenorSDK:: DESTINATION ${KIT_PACKAGE_FOLDER})
  configure_package_config_file(cmake/TravenorSDKConfig.cmake.in
    ${CMAKE_BINARY_DIR}/generated/TravenorSDKConfig.cmake INSTALL_DESTINATION ${KIT_PACKAGE_FOLDER})
  write_basic_package_version_file(${CMAKE_BINARY_DIR}/generated/TravenorSDKConfigVersion.cmake
    COMPATIBILITY SameMajorVersion)
  install(FILES ${CMAKE_BINARY_DIR}/generated/TravenorSDKConfig.cmake
    ${CMAKE_BINARY_DIR}/generated/TravenorSDKConfigVersion.cmake cmake/TravenorPlugin.cmake
    DESTINATION ${KIT_PACKAGE_FOLDER})
endif()

# ---- Packages: `cpack` in a build folder. Linux: a Debian package of the kit under /opt/travenor
# (the host folder lies beside the programs, which does not suit /usr); Windows: a zip to unpack
# anywhere.
set(CPACK_PACKAGE_NAME travenor-kit)
set(CPACK_PACKAGE_VENDOR Korvane)
set(CPACK_PACKAGE_CONTACT "Korvane developers <korvane@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "Travenor host stand-in, plugin validator and SDK stand-in for building and testing plugins")
set(CPACK_STRIP_FILES ON)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME ${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-windows-x64)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /opt/travenor)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION devel)
  # The runtime packages the programs and libraries need, as dpkg-shlibdeps finds them; the SDK
  # library is the package's own.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/lib)
  # What building a plugin against the CMake package takes.
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "cmake (>= 3.25), g++, libimgui-dev")
endif()
include(CPack)
