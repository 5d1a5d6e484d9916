#include "ReportDescriptor.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "OutputReportBits.h"

namespace fwu {
namespace {

// Item prefix layout: bits 0-1 data size code, bits 2-3 type, bits 4-7 tag.
constexpr std::uint8_t kLongItemPrefix = 0xFE;
constexpr int kTypeMain = 0;
constexpr int kTypeGlobal = 1;
constexpr int kMainOutput = 0x9;
constexpr int kGlobalReportSize = 0x7;
constexpr int kGlobalReportId = 0x8;
constexpr int kGlobalReportCount = 0x9;
constexpr int kGlobalPush = 0xA;
constexpr int kGlobalPop = 0xB;

struct GlobalState {
    std::uint32_t reportSize = 0;
    std::uint32_t reportCount = 0;
    std::uint32_t reportId = 0;
};

struct Item {
    int type = 0;
    int tag = 0;
    std::uint32_t value = 0;  // short item data, little-endian, zero-extended
};

struct Parser {
    GlobalState state;
    std::vector<GlobalState> stack;
    OutputReportBits outputBits;

    void OnGlobal(const Item& item) {
        switch (item.tag) {
        case kGlobalReportSize: state.reportSize = item.value; break;
        case kGlobalReportId: state.reportId = item.value; break;
        case kGlobalReportCount: state.reportCount = item.value; break;
        case kGlobalPush: stack.push_back(state); break;
        case kGlobalPop:
            if (!stack.empty()) {
                state = stack.back();
                stack.pop_back();
            }
            break;
        default: break;
        }
    }

    void OnOutput() {
        // Both factors are 32-bit, so the product cannot overflow 64 bits.
        outputBits.Add(state.reportId, std::uint64_t{state.reportSize} * state.reportCount);
    }

    void OnItem(const Item& item) {
        if (item.type == kTypeGlobal) {
            OnGlobal(item);
        } else if (item.type == kTypeMain && item.tag == kMainOutput) {
            OnOutput();
        }
    }
};

std::size_t DataSize(std::uint8_t prefix) {
    constexpr std::size_t kSizes[4] = {0, 1, 2, 4};
    return kSizes[prefix & 0x3];
}

std::uint32_t LittleEndian(std::span<const std::uint8_t> bytes) {
    std::uint32_t value = 0;
    for (std::size_t i = bytes.size(); i-- > 0;) {
        value = (value << 8) | bytes[i];
    }
    return value;
}

// Walks the items in order; false at an item cut off by the end of the descriptor.
bool ReadItems(std::span<const std::uint8_t> descriptor, Parser& parser) {
    std::size_t pos = 0;
    while (pos < descriptor.size()) {
        const std::uint8_t prefix = descriptor[pos];
        const std::size_t remaining = descriptor.size() - pos - 1;
        if (prefix == kLongItemPrefix) {
            // A data size byte, a tag byte, then the data. No defined long item carries
            // report layout, so it is skipped whole.
            if (remaining < 2 || remaining - 2 < descriptor[pos + 1]) return false;
            pos += 3 + std::size_t{descriptor[pos + 1]};
            continue;
        }
        const std::size_t size = DataSize(prefix);
        if (remaining < size) return false;
        parser.OnItem(Item{(prefix >> 2) & 0x3, prefix >> 4,
                           LittleEndian(descriptor.subspan(pos + 1, size))});
        pos += 1 + size;
    }
    return true;
}

}  // namespace

std::uint16_t OutputReportByteLength(std::span<const std::uint8_t> descriptor) {
    Parser parser;
    ReadItems(descriptor, parser);
    return parser.outputBits.ByteLength();
}

}  // namespace fwu
