# Third-party code, from the sources that scripts/setup puts in place.
set(deps "${PROJECT_SOURCE_DIR}/build/deps")
if(NOT EXISTS "${deps}/tinyxml2")
    message(FATAL_ERROR "The dependencies are missing: run scripts/setup.")
endif()

# The regex guard follows the steps of one Boost's regex compiler, its frame sizes and limits included
# (src/language/RegexMachine.cpp and RegexCost.cpp); another Boost may refuse what the guard accepts, or take
# longer than it estimates. docs/architecture.md says how to move to another.
set(FENNICK_BOOST_VERSION 108100)
set(boost_version_header "${deps}/boost/boost/version.hpp")
if(NOT EXISTS "${boost_version_header}")
    message(FATAL_ERROR "Boost is missing (no ${boost_version_header}): run scripts/setup.")
endif()
file(STRINGS "${boost_version_header}" boost_version_line REGEX "^#define BOOST_VERSION [0-9]+")
string(REGEX MATCH "[0-9]+$" boost_version "${boost_version_line}")
if(NOT boost_version STREQUAL FENNICK_BOOST_VERSION)
    math(EXPR found_major "${boost_version} / 100000")
    math(EXPR found_minor "${boost_version} / 100 % 1000")
    math(EXPR found_patch "${boost_version} % 100")
    math(EXPR wanted_major "${FENNICK_BOOST_VERSION} / 100000")
    math(EXPR wanted_minor "${FENNICK_BOOST_VERSION} / 100 % 1000")
    math(EXPR wanted_patch "${FENNICK_BOOST_VERSION} % 100")
    string(CONCAT boost_mismatch
        "Boost ${found_major}.${found_minor}.${found_patch} was found (${boost_version_header}), but the regex guard "
        "follows Boost ${wanted_major}.${wanted_minor}.${wanted_patch}, whose compiler it imitates step by step. "
        "Install Boost ${wanted_major}.${wanted_minor} (scripts/setup links it). To move to this Boost instead: "
        "configure with -DFENNICK_TRY_BOOST=${boost_version}, run scripts/calibrate-regex with each Boost and "
        "compare the rows, adapt src/language/RegexMachine.cpp and RegexCost.cpp until they agree, then set "
        "FENNICK_BOOST_VERSION in cmake/Dependencies.cmake to ${boost_version} (docs/architecture.md, "
        "\"Regular expressions\").")
    if(FENNICK_TRY_BOOST STREQUAL boost_version)
        message(WARNING "${boost_mismatch}")
    else()
        message(FATAL_ERROR "${boost_mismatch}")
    endif()
endif()

add_library(boost INTERFACE)
target_include_directories(boost SYSTEM INTERFACE "${deps}/boost")

add_library(tinyxml2 STATIC "${deps}/tinyxml2/tinyxml2.cpp")
target_include_directories(tinyxml2 SYSTEM PUBLIC "${deps}/tinyxml2")

if(FENNICK_TESTS)
    set(INSTALL_GTEST OFF)
    add_subdirectory(/usr/src/googletest googletest EXCLUDE_FROM_ALL SYSTEM)
    include(GoogleTest)
endif()

if(FENNICK_BENCH)
    file(GLOB benchmark_sources "${deps}/benchmark/src/*.cc")
    list(FILTER benchmark_sources EXCLUDE REGEX "benchmark_main")
    add_library(benchmark STATIC EXCLUDE_FROM_ALL ${benchmark_sources})
    target_include_directories(benchmark SYSTEM PUBLIC "${deps}/benchmark/include")
    target_compile_definitions(benchmark PUBLIC BENCHMARK_STATIC_DEFINE PRIVATE HAVE_STD_REGEX HAVE_STEADY_CLOCK)
    target_link_libraries(benchmark PRIVATE shlwapi)
endif()
