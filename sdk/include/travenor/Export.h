#pragma once

// Two export macros, each the usual pair: the side that defines a symbol exports it, every other
// side imports it. On Windows a module lists what it exports; elsewhere default visibility keeps
// the symbol reachable from modules built with hidden visibility.
//
//   TRAVENOR_API         the host's SDK library (defined while building it: TRAVENOR_SDK_BUILD)
//   TRAVENOR_PLUGIN_API  what every plugin module defines for the host's loader: the descriptor,
//                        the factory functions and the plugin base class (TRAVENOR_PLUGIN_BUILD)
//   TRAVENOR_INTERFACE   an interface whose type information every module carries for itself, so
//                        that a cast across modules finds it by name
#if defined(_WIN32)
#  if defined(TRAVENOR_SDK_BUILD)
#    define TRAVENOR_API __declspec(dllexport)
#  else
#    define TRAVENOR_API __declspec(dllimport)
#  endif
#  if defined(TRAVENOR_PLUGIN_BUILD)
#    define TRAVENOR_PLUGIN_API __declspec(dllexport)
#  else
#    define TRAVENOR_PLUGIN_API __declspec(dllimport)
#  endif
#  define TRAVENOR_INTERFACE
#else
#  define TRAVENOR_API __attribute__((visibility("default")))
#  define TRAVENOR_PLUGIN_API __attribute__((visibility("default")))
#  define TRAVENOR_INTERFACE __attribute__((visibility("default")))
#endif
