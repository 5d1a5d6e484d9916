// Fuzzes the report descriptor reader: any bytes, no read outside them, no undefined
// behaviour. Output totals only grow as items are read, so a descriptor's first half can
// never declare a longer output report than the whole.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "ReportDescriptor.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> descriptor(data, size);
    const std::uint16_t whole = fwu::OutputReportByteLength(descriptor);
    const std::uint16_t half = fwu::OutputReportByteLength(descriptor.first(size / 2));
    if (half > whole) std::abort();
    return 0;
}
