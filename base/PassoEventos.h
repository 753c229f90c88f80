#pragma once

// The event step of the polling cycle and of what runs inside it (storing a
// fueling, the log writers' waits): timers, posted calls, socket notifiers
// and repaints run, so the window stays alive; a person's clicks and keys
// stay in the window system's queue until control is back in an event loop
// outside the cycle. So no operator's handler ever runs nested in a cycle,
// where its box would hold the cycle until someone answered it.
void PassoEventosDoCiclo();
