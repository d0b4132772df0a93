#pragma once

// Symbols of the host library and of the plugin ABI stay visible even when a module
// is built with hidden visibility.
#define TRAVENOR_API __attribute__((visibility("default")))
