// Why a write failed on Windows, told as the program tells it everywhere. The codes are the
// documented numbers of GetLastError(), so that the table holds without Windows.
#include "platform/file_replacement.h"

#include <gtest/gtest.h>

namespace dormelo {
namespace {

// Pins the mapping from number to failure row by row. Several codes share one failure: 32, 33 and
// 1224 all mean that the file is in use, while 0 means that nothing failed. The last two rows,
// 1117 and 80, show real errors that fall under none of the specific failures and become "other".
TEST(FileReplacement, WindowsErrorCodesBecomeTheFailuresThePhysicianCanActOn) {
    // The name describes the situation behind a code and serves only as the message of a failed
    // check.
    const struct {
        const char* name;
        std::uint32_t code;
        FileWriteFailure failure;
    } cases[] = {
        {"written", 0, FileWriteFailure::none},
        {"Excel shows the file (sharing violation)", 32, FileWriteFailure::inUse},
        {"a range of it is locked", 33, FileWriteFailure::inUse},
        {"another program maps it", 1224, FileWriteFailure::inUse},
        {"access denied", 5, FileWriteFailure::accessDenied},
        {"write-protected medium", 19, FileWriteFailure::accessDenied},
        {"the share refuses", 65, FileWriteFailure::accessDenied},
        {"file not found", 2, FileWriteFailure::folderMissing},
        {"folder not found", 3, FileWriteFailure::folderMissing},
        {"no such drive", 15, FileWriteFailure::folderMissing},
        {"network path gone", 53, FileWriteFailure::folderMissing},
        {"network share gone", 67, FileWriteFailure::folderMissing},
        {"a part of the path is a file", 267, FileWriteFailure::folderMissing},
        {"disk full", 112, FileWriteFailure::diskFull},
        {"disk full while writing", 39, FileWriteFailure::diskFull},
        {"quota used up", 1295, FileWriteFailure::diskFull},
        {"a device error", 1117, FileWriteFailure::other},
        {"the file exists", 80, FileWriteFailure::other},
    };
    for (const auto& c : cases) {
        // EXPECT rather than ASSERT, so one wrong row does not hide the results of those after it.
        EXPECT_EQ(failureOfWindowsError(c.code), c.failure) << c.name;
    }
}

// The unprotected retry of an owner-only write is for media that cannot hold an access list; any
// other refusal would refuse the unprotected file too, or must not be passed over.
TEST(FileReplacement, OnlyAMediumWithoutAccessListsGetsTheFileWithoutOne) {
    const struct {
        const char* name;
        std::uint32_t code;
        bool refusesAccessLists;
    } cases[] = {
        {"not supported by the redirector", 50, true},
        {"an unknown device request", 1, true},
        {"a share that rejects the descriptor", 87, true},
        {"a descriptor the medium cannot store", 1338, true},
        {"an object without security", 1350, true},
        {"access denied", 5, false},
        {"folder not found", 3, false},
        {"disk full", 112, false},
        {"sharing violation", 32, false},
        {"the share refuses", 65, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(refusesAccessLists(c.code), c.refusesAccessLists) << c.name;
    }
}

} // namespace
} // namespace dormelo
