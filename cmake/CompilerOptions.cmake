# Options for everything built here, dependencies included.
set(CMAKE_CXX_USE_RESPONSE_FILE_FOR_INCLUDES OFF) # Keeps the compilation database readable for clang-tidy.
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)

set(CMAKE_CXX_FLAGS_RELEASE "-O2 -DNDEBUG")
set(CMAKE_CXX_FLAGS_CHECKED "-O1 -g1 -D_GLIBCXX_ASSERTIONS")

add_compile_options(
    "$<$<COMPILE_LANGUAGE:CXX>:-fstack-protector-strong;-ffile-prefix-map=${PROJECT_SOURCE_DIR}/=>")
add_link_options(-fstack-protector-strong LINKER:--dynamicbase,--high-entropy-va,--nxcompat,--gc-sections)

# Any undefined behaviour ends the process, and so fails the test that caused it.
add_library(fennick_traps INTERFACE)
target_compile_options(fennick_traps INTERFACE
    "$<$<AND:$<CONFIG:Checked>,$<COMPILE_LANGUAGE:CXX>>:-fsanitize=undefined;-fsanitize-undefined-trap-on-error>")

# Options for our own code.
add_library(fennick_options INTERFACE)
target_compile_definitions(fennick_options INTERFACE UNICODE _UNICODE NOMINMAX= _WIN32_WINNT=0x0A00)
target_compile_options(fennick_options INTERFACE
    "$<$<COMPILE_LANGUAGE:CXX>:-Werror;-Wall;-Wextra;-Wpedantic;-Wshadow;-Wconversion;-Wsign-conversion>")

# For code that spends its time waiting for the system, where size is all that optimising can gain.
add_library(fennick_small INTERFACE)
target_compile_options(fennick_small INTERFACE "$<$<AND:$<CONFIG:Release>,$<COMPILE_LANGUAGE:CXX>>:-Os>")
# The same for some files of a folder whose other files do not wait.
function(fennick_small_sources)
    set_property(SOURCE ${ARGN} APPEND PROPERTY COMPILE_OPTIONS "$<$<AND:$<CONFIG:Release>,$<COMPILE_LANGUAGE:CXX>>:-Os>")
endfunction()

# For a program whose entry point is wmain.
add_library(fennick_wmain INTERFACE)
target_link_options(fennick_wmain INTERFACE -municode)

# Lets src/StaticRuntime.cpp see what the runtime takes from the system and gives back.
add_library(fennick_runtime_tracking INTERFACE)
foreach(function TlsAlloc TlsFree CreateEventA CreateSemaphoreA DuplicateHandle CloseHandle)
    target_link_options(fennick_runtime_tracking INTERFACE LINKER:--wrap=__imp_${function})
endforeach()
