// The handle owners release exactly what they hold, including on move-assignment.
#include <gtest/gtest.h>

#include <utility>

#include "WinHandles.h"

namespace fwu::win {
namespace {

// GetHandleInformation succeeds only on a handle still open in this process, so its result tells
// whether an owner closed the handle.
bool IsOpen(HANDLE handle) {
    DWORD flags = 0;
    return ::GetHandleInformation(handle, &flags) != FALSE;
}

// An unnamed, manual-reset, unsignalled event, used as a cheap real handle to own and close.
HANDLE NewEvent() { return ::CreateEventW(nullptr, TRUE, FALSE, nullptr); }

TEST(UniqueHandle, ClosesOnDestructionAndReset) {
    HANDLE raw = NewEvent();
    {
        UniqueHandle owner(raw);
        EXPECT_TRUE(owner.Valid());
        EXPECT_TRUE(IsOpen(raw));
    }
    EXPECT_FALSE(IsOpen(raw));

    UniqueHandle owner(NewEvent());
    HANDLE first = owner.Get();
    // Reset must close the first handle and then hold the new one.
    owner.Reset(NewEvent());
    EXPECT_FALSE(IsOpen(first));
    EXPECT_TRUE(IsOpen(owner.Get()));
}

TEST(UniqueHandle, MoveAssignmentClosesTheOldHandleAndEmptiesTheSource) {
    UniqueHandle source(NewEvent());
    UniqueHandle target(NewEvent());
    HANDLE moved = source.Get();
    HANDLE replaced = target.Get();
    // The assignment must close the target's old handle, take the source's handle without closing
    // it, and leave the source empty.
    target = std::move(source);
    EXPECT_FALSE(IsOpen(replaced));
    EXPECT_EQ(target.Get(), moved);
    EXPECT_TRUE(IsOpen(moved));
    EXPECT_FALSE(source.Valid());  // NOLINT(bugprone-use-after-move): that is the point
}

TEST(UniqueHandle, ReleaseGivesUpOwnership) {
    HANDLE raw = nullptr;
    {
        UniqueHandle owner(NewEvent());
        // Release hands back the raw handle and empties the owner. The scope's end then closes
        // nothing, so the test closes the handle itself.
        raw = owner.Release();
        EXPECT_FALSE(owner.Valid());
    }
    EXPECT_TRUE(IsOpen(raw));
    ::CloseHandle(raw);
}

// System calls signal failure with either null or INVALID_HANDLE_VALUE, and each owner must treat
// both as empty.
TEST(UniqueHandle, BothFailureValuesOfTheSystemMeanEmpty) {
    EXPECT_FALSE(UniqueHandle(nullptr).Valid());
    EXPECT_FALSE(UniqueHandle(INVALID_HANDLE_VALUE).Valid());
    EXPECT_FALSE(UniqueDevInfoList(INVALID_HANDLE_VALUE).Valid());
    EXPECT_FALSE(UniquePreparsedData(nullptr).Valid());
}

}  // namespace
}  // namespace fwu::win
