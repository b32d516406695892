# Third-party code, from the sources that scripts/setup puts in place.
set(deps "${PROJECT_SOURCE_DIR}/build/deps")
if(NOT EXISTS "${deps}/tinyxml2")
    message(FATAL_ERROR "The dependencies are missing: run scripts/setup.")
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
