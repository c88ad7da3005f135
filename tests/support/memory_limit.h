// Memory bounds in tests: a function run in a forked child whose address space is limited with
// setrlimit(RLIMIT_AS), so a test shows that work stays below a bound without the test machine
// ever allocating that much.
#pragma once

#include <functional>

namespace lp::test {

// True in a build with AddressSanitizer, whose shadow memory does not fit any useful limit.
bool underAddressSanitizer();

// Runs `body` in a child limited to `bytes` of address space and returns its exit code (the
// value body returns), or -1 when the child died of a signal (an abort on a failed allocation).
int inChildWithAddressSpace(long long bytes, const std::function<int()>& body);
// The same without a limit, for a body that sets limits of its own.
int inChild(const std::function<int()>& body);

}  // namespace lp::test
