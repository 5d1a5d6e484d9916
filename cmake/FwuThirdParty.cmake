# Header-only libraries from Debian (CLI11, fmt, nlohmann-json) as the target
# fwu_third_party. Native builds find them with their own CMake packages. A cross build
# (mingw, Emscripten) must not see the host's /usr/include, where those packages point, so
# their folders are staged alone into the build tree for it.
add_library(fwu_third_party INTERFACE)
if(NOT CMAKE_CROSSCOMPILING)
    find_package(fmt 9 REQUIRED)
    find_package(CLI11 2 REQUIRED)
    find_package(nlohmann_json 3 REQUIRED)
    target_link_libraries(fwu_third_party INTERFACE fmt::fmt-header-only CLI11::CLI11
                                                    nlohmann_json::nlohmann_json)
    return()
endif()

set(FWU_THIRD_PARTY_INCLUDE ${CMAKE_BINARY_DIR}/third_party/include)
file(MAKE_DIRECTORY ${FWU_THIRD_PARTY_INCLUDE})
foreach(dir CLI fmt nlohmann)
    if(NOT EXISTS /usr/include/${dir})
        message(FATAL_ERROR "/usr/include/${dir} is missing: run scripts/install-deps")
    endif()
    file(CREATE_LINK /usr/include/${dir} ${FWU_THIRD_PARTY_INCLUDE}/${dir} SYMBOLIC)
endforeach()
target_include_directories(fwu_third_party SYSTEM INTERFACE ${FWU_THIRD_PARTY_INCLUDE})
target_compile_definitions(fwu_third_party INTERFACE FMT_HEADER_ONLY=1)
