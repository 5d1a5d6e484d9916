# libFuzzer target for the minisign key and signature readers; seeds in corpus/minisign.
add_executable(fuzz_minisign MinisignFuzz.cpp)
target_link_libraries(fuzz_minisign PRIVATE fwu_core)
target_link_options(fuzz_minisign PRIVATE -fsanitize=fuzzer)
fwu_warnings(fuzz_minisign)
