#pragma once
// "bindings.json" beside profiles.json: read without blocking, written atomically like the
// other owned files, changed under its own lock.
#include "model/bindings.h"
#include "model/storage.h"

namespace velmora {

[[nodiscard]] fs::path bindings_file(const StorageRoots& roots);
// Missing -> empty; anything unusable is an error naming the file.
[[nodiscard]] Result<Bindings> load_bindings(const fs::path& file);
[[nodiscard]] Status save_bindings(const fs::path& file, const Bindings& b);

}  // namespace velmora
