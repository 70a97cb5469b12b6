#pragma once

class ModelContainer;

// Puts the background picker, the preset row and the aspect-ratio button into every palette's
// inspector from now on, with the presets of the given store. Called once at start-up.
void installPaletteControls(ModelContainer* container);
