#pragma once

// What the app puts on the clipboard lives in the app: it outlives the process only once the
// session's clipboard manager (the owner of CLIPBOARD_MANAGER) has fetched it, which it does
// when asked to (SAVE_TARGETS). Qt asks from the application object's destructor, with the
// event loop over, and gives the manager 5 s from the request: a large picture, fetched in
// every form the manager keeps, on a busy machine, may take longer, and is then lost. So the
// app asks the manager itself while its event loop runs, answering the manager's reads as it
// answers any paste (large ones in pieces), and waits for the manager's answer as long as a
// loaded machine needs, but only while there is something to hand over: the wait ends as soon
// as another program takes the clipboard or no manager is left to take it.
//
// Once the manager has kept the clipboard, and whenever the handover is given up (nothing left
// to hand over, the manager's time passed, or the event loop ended under the wait, as a
// termination signal ends it), the app lets go of what it owns on the clipboard and the
// selection, so that Qt does not ask the manager a second time: that request would hold the
// process up to 5 s more for a manager that has not answered. Only a manager that answers it
// could not keep everything is left Qt's request as one more chance.
//
// Main thread only, with the event loop running.
namespace ClipboardHandover {

// Starts the handover when the app owns the clipboard and a clipboard manager runs, and
// returns true; the handover then holds a Quit::Work until it is over. False, with nothing
// held, when there is nothing to hand over or nobody to take it.
bool start();

} // namespace ClipboardHandover
