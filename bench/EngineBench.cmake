# Host time per report through the engine and a simulated device, and downloads to a device
# paced at one report per millisecond.
add_executable(download_bench DownloadBench.cpp)
target_link_libraries(download_bench PRIVATE fwu_core fwu_transport_sim benchmark::benchmark)
fwu_warnings(download_bench)
