# Time to check a signature of a 16 KB file (scripts/bench-signing).
add_executable(signature_bench SignatureBench.cpp)
target_link_libraries(signature_bench PRIVATE fwu_core benchmark::benchmark)
target_include_directories(signature_bench PRIVATE ${PROJECT_SOURCE_DIR}/core)
fwu_warnings(signature_bench)
