# Header-only libraries from Debian (CLI11, fmt, nlohmann-json). A cross build must not see the
# host's /usr/include, so their folders are staged alone into the build tree.
set(FWU_THIRD_PARTY_INCLUDE ${CMAKE_BINARY_DIR}/third_party/include)
file(MAKE_DIRECTORY ${FWU_THIRD_PARTY_INCLUDE})
foreach(dir CLI fmt nlohmann)
    if(NOT EXISTS /usr/include/${dir})
        message(FATAL_ERROR "/usr/include/${dir} is missing: run scripts/install-deps")
    endif()
    file(CREATE_LINK /usr/include/${dir} ${FWU_THIRD_PARTY_INCLUDE}/${dir} SYMBOLIC)
endforeach()

add_library(fwu_third_party INTERFACE)
target_include_directories(fwu_third_party SYSTEM INTERFACE ${FWU_THIRD_PARTY_INCLUDE})
target_compile_definitions(fwu_third_party INTERFACE FMT_HEADER_ONLY=1)
