# Tests of the device side: framings, CHidDevice and the download engine over simulated devices.
add_library(fwu_engine_test_support STATIC ${CMAKE_CURRENT_LIST_DIR}/EngineTestSupport.cpp)
target_include_directories(fwu_engine_test_support PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(fwu_engine_test_support PUBLIC fwu_core GTest::gtest)
fwu_warnings(fwu_engine_test_support)

fwu_add_test(report_framing_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/ReportFramingTest.cpp
             LIBS fwu_engine_test_support fwu_device_model)
fwu_add_test(hid_device_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/HidDeviceTest.cpp
             LIBS fwu_core fwu_transport_sim)
fwu_add_test(downloader_download_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/DownloaderDownloadTest.cpp
             LIBS fwu_engine_test_support fwu_transport_sim)
fwu_add_test(download_flow_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/DownloadFlowTest.cpp
             ${CMAKE_CURRENT_LIST_DIR}/ImageTestFiles.cpp
             LIBS fwu_engine_test_support fwu_transport_sim)
fwu_add_test(device_identity_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/DeviceIdentityTest.cpp
             LIBS fwu_core)
fwu_add_test(device_choice_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/DeviceChoiceTest.cpp
             LIBS fwu_core)
fwu_add_test(outcomes_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/OutcomesTest.cpp LIBS fwu_core)
fwu_add_test(golden_reports_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/GoldenReportsTest.cpp
             LIBS fwu_engine_test_support fwu_transport_sim)
# Most telling in the ThreadSanitizer build (the "tsan" preset).
fwu_add_test(downloader_thread_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/DownloaderThreadTest.cpp
             LIBS fwu_engine_test_support fwu_transport_sim)
# The trust step, with keys and signatures that minisign makes at test time.
if(TARGET fwu_minisign_tool)
    fwu_add_test(trust_flow_test
        SOURCES ${CMAKE_CURRENT_LIST_DIR}/TrustFlowTest.cpp ${CMAKE_CURRENT_LIST_DIR}/ImageTestFiles.cpp
        LIBS fwu_core fwu_transport_sim fwu_minisign_tool)
    fwu_add_test(trust_sources_test
        SOURCES ${CMAKE_CURRENT_LIST_DIR}/TrustSourcesTest.cpp ${CMAKE_CURRENT_LIST_DIR}/ImageTestFiles.cpp
        LIBS fwu_core fwu_minisign_tool)
endif()
