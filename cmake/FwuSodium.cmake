# libsodium, the one cryptography library (Ed25519 and BLAKE2b for minisign signatures), as
# the target fwu::sodium. Native builds take Debian's libsodium-dev (its static library for
# static programs). Cross builds (mingw, Emscripten) build a static one from Debian's source
# package of the same version, once per build tree, while the rest compiles
# (scripts/build-libsodium), from the tarball FWU_SODIUM_SOURCE: by default the one that
# scripts/fetch-sources put into build/sources/. No build reaches the network.
if(TARGET fwu_sodium)
    return()
endif()
add_library(fwu_sodium INTERFACE)
add_library(fwu::sodium ALIAS fwu_sodium)

if(CMAKE_CROSSCOMPILING)
    if(EMSCRIPTEN)
        set(FWU_SODIUM_TARGET wasm)
    elseif(WIN32 AND CMAKE_SIZEOF_VOID_P EQUAL 4)
        set(FWU_SODIUM_TARGET i686-w64-mingw32)
    elseif(WIN32)
        set(FWU_SODIUM_TARGET x86_64-w64-mingw32)
    else()
        message(FATAL_ERROR "no libsodium recipe for ${CMAKE_SYSTEM_NAME}")
    endif()
    set(FWU_SODIUM_PREFIX ${CMAKE_BINARY_DIR}/libsodium-${FWU_SODIUM_TARGET})
    set(FWU_SODIUM_LIBRARY ${FWU_SODIUM_PREFIX}/lib/libsodium.a)
    if(NOT FWU_SODIUM_SOURCE)
        file(GLOB FWU_SODIUM_FOUND ${CMAKE_SOURCE_DIR}/build/sources/libsodium_*.orig.tar.*)
        list(SORT FWU_SODIUM_FOUND)
        list(POP_BACK FWU_SODIUM_FOUND FWU_SODIUM_NEWEST)
        set(FWU_SODIUM_SOURCE "${FWU_SODIUM_NEWEST}" CACHE FILEPATH
            "libsodium's source tarball for the cross builds" FORCE)
    endif()
    if(NOT EXISTS "${FWU_SODIUM_SOURCE}" AND NOT EXISTS ${FWU_SODIUM_LIBRARY})
        unset(FWU_SODIUM_SOURCE CACHE)
        message(FATAL_ERROR "libsodium's source is missing: run scripts/fetch-sources (which "
                            "puts Debian's source package into build/sources/; scripts/install-deps "
                            "--release runs it), or give -DFWU_SODIUM_SOURCE=TARBALL")
    endif()
    file(MAKE_DIRECTORY ${FWU_SODIUM_PREFIX}/include)
    add_custom_command(OUTPUT ${FWU_SODIUM_LIBRARY}
        COMMAND ${CMAKE_SOURCE_DIR}/scripts/build-libsodium ${FWU_SODIUM_TARGET} ${FWU_SODIUM_PREFIX}
                ${FWU_SODIUM_SOURCE}
        DEPENDS ${CMAKE_SOURCE_DIR}/scripts/build-libsodium
        COMMENT "libsodium for ${FWU_SODIUM_TARGET} from Debian's source package (once per build tree)"
        USES_TERMINAL VERBATIM)
    add_custom_target(fwu_sodium_build DEPENDS ${FWU_SODIUM_LIBRARY})
    add_dependencies(fwu_sodium fwu_sodium_build)
    target_include_directories(fwu_sodium SYSTEM INTERFACE ${FWU_SODIUM_PREFIX}/include)
    target_link_libraries(fwu_sodium INTERFACE ${FWU_SODIUM_LIBRARY})
    target_compile_definitions(fwu_sodium INTERFACE SODIUM_STATIC=1)
else()
    if(FWU_STATIC OR FWU_STATIC_CLI)
        set(FWU_SODIUM_NAMES libsodium.a sodium)
    else()
        set(FWU_SODIUM_NAMES sodium)
    endif()
    find_path(FWU_SODIUM_INCLUDE sodium.h)
    find_library(FWU_SODIUM_LIBRARY NAMES ${FWU_SODIUM_NAMES})
    if(NOT FWU_SODIUM_INCLUDE OR NOT FWU_SODIUM_LIBRARY)
        message(FATAL_ERROR "libsodium is missing: run scripts/install-deps")
    endif()
    target_include_directories(fwu_sodium SYSTEM INTERFACE ${FWU_SODIUM_INCLUDE})
    target_link_libraries(fwu_sodium INTERFACE ${FWU_SODIUM_LIBRARY})
endif()
