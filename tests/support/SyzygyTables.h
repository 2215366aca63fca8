#pragma once

// Where the tests find the Syzygy test tables (../shared/data/syzygy beside the clone, or the folder
// VARNOLT_SYZYGY_PATH names), and what a test does without them or without the probing library: on
// a developer's machine it is skipped with its reason; where VARNOLT_REQUIRE_SYZYGY is set, as CI
// sets it, it fails, since a test that skips there proves nothing.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/Tablebases.h"

inline std::string syzygyTablePath() {
    if (const char* env = std::getenv("VARNOLT_SYZYGY_PATH"); env != nullptr && *env != '\0') return env;
    return (std::filesystem::path(VARNOLT_SOURCE_DIR) / ".." / "shared" / "data" / "syzygy").lexically_normal().string();
}

inline bool syzygyRequired() {
    const char* env = std::getenv("VARNOLT_REQUIRE_SYZYGY");
    return env != nullptr && *env != '\0' && std::string(env) != "0";
}

inline bool syzygyTablesPresent() { return std::filesystem::exists(std::filesystem::path(syzygyTablePath()) / "KQvK.rtbw"); }

// Skips (or fails, where the tables are required) a test that needs something missing.
#define VARNOLT_SYZYGY_MISSING(reason)                                      \
    do {                                                                    \
        if (syzygyRequired()) GTEST_FAIL() << reason << " (VARNOLT_REQUIRE_SYZYGY is set)"; \
        GTEST_SKIP() << reason;                                             \
    } while (0)

// The probing library built in.
#define REQUIRE_SYZYGY_LIBRARY()                                                                          \
    do {                                                                                                  \
        if (!Tablebases::builtIn()) VARNOLT_SYZYGY_MISSING("built without Syzygy tablebases (libfathom-dev)"); \
    } while (0)

// The test tables on disk, whether or not the library is built in.
#define REQUIRE_SYZYGY_FILES()                                                                            \
    do {                                                                                                  \
        if (!syzygyTablesPresent())                                                                       \
            VARNOLT_SYZYGY_MISSING("no Syzygy test tables at " + syzygyTablePath() + " (set VARNOLT_SYZYGY_PATH)"); \
    } while (0)

// Both: the library and the tables.
#define REQUIRE_SYZYGY_TABLES() \
    do {                        \
        REQUIRE_SYZYGY_LIBRARY(); \
        REQUIRE_SYZYGY_FILES();   \
    } while (0)
