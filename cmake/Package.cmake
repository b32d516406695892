# What build/dist/ holds: the DLL, its import library, the public headers and the CMake package.
include(CMakePackageConfigHelpers)

install(TARGETS fennick EXPORT fennick RUNTIME DESTINATION bin ARCHIVE DESTINATION lib)
install(DIRECTORY include/fennick DESTINATION include)
install(EXPORT fennick NAMESPACE fennick:: FILE fennickConfig.cmake DESTINATION lib/cmake/fennick)

write_basic_package_version_file(fennickConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES "${PROJECT_BINARY_DIR}/fennickConfigVersion.cmake" DESTINATION lib/cmake/fennick)
