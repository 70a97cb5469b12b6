#pragma once

// What the app puts on the clipboard lives in the app: it outlives the process only once the
// session's clipboard manager (the owner of CLIPBOARD_MANAGER) has fetched it, which it does
// when asked to (SAVE_TARGETS). Qt asks from the application object's destructor, with the
// event loop over, and gives the manager 5 s from the request: a large picture, fetched in
// every form the manager keeps, on a busy machine, may take longer, and is then lost. So the
// app asks the manager itself while its event loop runs, answering the manager's reads as it
// answers any paste (large ones in pieces), and waits for the manager's answer as long as a
// loaded machine needs. Once the manager has kept it, the app lets the clipboard go, so that
// Qt does not ask for it a second time.
//
// Main thread only, with the event loop running.
namespace ClipboardHandover {

// Starts the handover when the app owns the clipboard and a clipboard manager runs, and
// returns true; the handover then holds a Quit::Work until the manager has answered or has let
// its time pass. False, with nothing held, when there is nothing to hand over or nobody to
// take it.
bool start();

} // namespace ClipboardHandover
