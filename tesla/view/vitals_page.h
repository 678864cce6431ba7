#pragma once

namespace twk {

// Window thread: refills the VITALS list; with save, also writes the snapshot files.
void refreshVitalsSnapshot(bool save);

}  // namespace twk
