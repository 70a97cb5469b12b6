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
// A manager may take the clipboard while it is still fetching it (one of the desktop's does so
// as soon as it has asked for every form, and answers once the last piece is in): the
// clipboard owned by the client that was asked is the handover under way, not another
// program's copy, and the wait goes on until that manager answers. Qt goes on sending what a
// reader began to fetch after the clipboard has gone to someone else, as long as the event
// loop runs; so the process stays until the answer, and the pieces under way reach the manager.
//
// Once the manager has kept the clipboard, and whenever the handover is given up (nothing left
// to hand over, the manager's time passed, or the event loop ended under the wait, as a
// termination signal ends it), the app lets go of what it still owns on the clipboard and the
// selection, as the X server sees it, so that Qt does not ask the manager a second time: that
// request would hold the process up to 5 s more for a manager that has not answered. What the
// server already gave to another client is left to it: letting go of it in Qt's name would
// take it from that client, so the process waits (half a second at most) until Qt has heard of
// the new owner. Only a manager that answers it could not keep everything is left Qt's request
// for the clipboard as one more chance.
//
// Main thread only, with the event loop running.
namespace ClipboardHandover {

// Starts the handover when the app owns the clipboard and a clipboard manager runs. Otherwise
// the app lets go of the selection, which no manager keeps, and of the clipboard when nobody is
// there to take it; but when the handover cannot have an X connection of its own, the clipboard
// is left to Qt's request as the application object goes, the copy's one chance then. Returns
// true while a Quit::Work holds the process: the handover's until it is over, or, having let
// go, until Qt has heard that the X server gave a selection to another client.
bool start();

} // namespace ClipboardHandover
