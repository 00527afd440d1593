#pragma once

namespace quillora::test {

// Start-up opens the process's one shared store in the home of the moment, and the
// services it makes keep that store for the life of the process; but a case's home
// goes when the case ends, and the store's writes fail from then on. So a case that
// starts the application calls this first: the store is opened in a folder that lasts
// the whole process, when it is not open yet, and whatever earlier cases stored in it
// is replaced by an empty store.
void useEmptySharedStore();

} // namespace quillora::test
