# fuzz_descriptor: the report descriptor reader under libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer. Seed corpus: corpus/descriptor/.
add_executable(fuzz_descriptor ${CMAKE_CURRENT_LIST_DIR}/DescriptorFuzz.cpp)
target_link_libraries(fuzz_descriptor PRIVATE fwu_report_descriptor)
target_link_options(fuzz_descriptor PRIVATE -fsanitize=fuzzer)
fwu_warnings(fuzz_descriptor)
