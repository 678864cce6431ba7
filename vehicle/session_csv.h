#pragma once
// Saving the session store as a CAN frame CSV file in the Sessions folder.

namespace twk {

// Window thread. userAsked: the user pressed a save button (messages on
// success and on an empty store). A save never overwrites an earlier file.
void saveFramesCSV(bool userAsked);

}  // namespace twk
