#pragma once
// A file system without hard links (FAT, exFAT) in a test process: while
// g_refuseHardLinks is set, link() fails with EPERM as it does there. The
// suite that uses it links NoHardLinks.cpp, whose link() stands in for the C
// library's in that process only.

#include <atomic>

namespace testsupport {

extern std::atomic<bool> g_refuseHardLinks;

// Refuses hard links for the lifetime of the object.
struct NoHardLinks {
    NoHardLinks() { g_refuseHardLinks = true; }
    ~NoHardLinks() { g_refuseHardLinks = false; }
    NoHardLinks(const NoHardLinks&) = delete;
    NoHardLinks& operator=(const NoHardLinks&) = delete;
};

}  // namespace testsupport
