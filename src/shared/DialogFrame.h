#pragma once

class QDialog;

// Our dialogs (alerts, the what's-new sheet) carry no window-manager title bar: some window
// managers (openbox among them) put minimise and maximise buttons on every titled window,
// whatever its hints say, and a dialog has nothing to minimise or maximise. The dialog draws a
// thin edge of its own and moves when dragged by its background. Keeps the dialog's other
// flags (modality, staying on top).
void frameAsDialog(QDialog* dialog);
