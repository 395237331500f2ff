# Build settings compiled into one generated header (qm/build_settings.hpp).
set(QM_VERSION_STRING "0.1.0" CACHE STRING "Launcher version carried in the user agent")
configure_file(${CMAKE_CURRENT_LIST_DIR}/build_settings.hpp.in
               ${CMAKE_BINARY_DIR}/generated/qm/build_settings.hpp @ONLY)
add_library(qm_build_settings INTERFACE)
target_include_directories(qm_build_settings INTERFACE ${CMAKE_BINARY_DIR}/generated)
