// Qt wants a private runtime folder (XDG_RUNTIME_DIR) and warns on stderr when there is none,
// as in a plain terminal session, under cron or in CI.
#pragma once

namespace lp {

// Sets XDG_RUNTIME_DIR to a fresh 0700 folder below the temp folder when it is not set.
// Call before creating the Qt application object.
void ensureRuntimeDir();

}  // namespace lp
