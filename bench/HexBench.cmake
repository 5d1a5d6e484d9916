# In-process speed of the Intel HEX reader, beside a byte-sum floor (scripts/bench-hex).
add_executable(hex_reader_bench HexReaderBench.cpp)
target_link_libraries(hex_reader_bench PRIVATE fwu_core benchmark::benchmark)
fwu_warnings(hex_reader_bench)
