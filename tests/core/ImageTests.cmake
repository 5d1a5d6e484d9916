# Tests of the image side of the core: HEX reader, raw files, checksum, CDownloader's loads.
fwu_add_test(core_hex_reader_test
    SOURCES HexReaderTest.cpp HexReaderFileTest.cpp ImageTestFiles.cpp
    LIBS fwu_core)
fwu_add_test(core_raw_image_file_test
    SOURCES RawImageFileTest.cpp ImageTestFiles.cpp
    LIBS fwu_core)
fwu_add_test(core_trusted_comment_test
    SOURCES TrustedCommentTest.cpp
    LIBS fwu_core)
fwu_add_test(core_regular_files_test
    SOURCES RegularFilesTest.cpp ImageTestFiles.cpp
    LIBS fwu_core)
fwu_add_test(core_read_whole_test
    SOURCES ReadWholeTest.cpp ImageTestFiles.cpp
    LIBS fwu_core)
fwu_add_test(core_downloader_image_test
    SOURCES DownloaderImageTest.cpp ImageTestFiles.cpp
    LIBS fwu_core)

# The cross-check runs srec_cat on the host; a cross build has none to run.
if(CMAKE_CROSSCOMPILING)
    set(FWU_SREC_CAT_PATH "")
else()
    find_program(FWU_SREC_CAT_PATH srec_cat)
    if(NOT FWU_SREC_CAT_PATH)
        set(FWU_SREC_CAT_PATH "")
    endif()
endif()
fwu_add_test(core_hex_cross_check_test
    SOURCES HexCrossCheckTest.cpp ImageTestFiles.cpp
    LIBS fwu_core)
target_compile_definitions(core_hex_cross_check_test PRIVATE FWU_SREC_CAT="${FWU_SREC_CAT_PATH}")

# Signatures: keys and signatures made at test time by minisign, which a cross build lacks.
if(NOT CMAKE_CROSSCOMPILING)
    add_library(fwu_minisign_tool STATIC ${CMAKE_CURRENT_LIST_DIR}/MinisignTool.cpp)
    target_include_directories(fwu_minisign_tool PUBLIC ${CMAKE_CURRENT_LIST_DIR})
    fwu_warnings(fwu_minisign_tool)
    fwu_add_test(core_signature_test
        SOURCES SignatureTest.cpp MinisignCompatTest.cpp ImageTestFiles.cpp
        LIBS fwu_core fwu_minisign_tool)
endif()
