# libFuzzer target for the Intel HEX reader; its seeds are in corpus/hex.
add_executable(fuzz_hex HexReaderFuzz.cpp)
target_link_libraries(fuzz_hex PRIVATE fwu_core)
target_link_options(fuzz_hex PRIVATE -fsanitize=fuzzer)
fwu_warnings(fuzz_hex)
