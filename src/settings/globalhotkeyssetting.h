#pragma once

namespace quillora {

// The stored switch "globalHotkeysEnabled", read at start to decide whether the
// global hot keys are registered, and written by the settings window.

// Only a stored false turns the hot keys off. The settings file keeps no types, so
// a false written earlier reads back as the text "false", which counts as false
// too; a missing value or one that is no Boolean counts as on.
bool globalHotkeysEnabled();
// Stores the switch as a Boolean. Nothing is registered or released here: the
// change takes effect at the next start.
void saveGlobalHotkeysEnabled(bool enabled);

} // namespace quillora
