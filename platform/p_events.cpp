/*
 * Keeps a list of distinct handler functions and calls them for an event in the order they were
 * added.
 */
#include "platform/p_events.h"
#include <vector>

namespace { std::vector<PEventHandler>& Handlers() { static std::vector<PEventHandler> v; return v; } }

void PEvent_AddHandler(PEventHandler fn) {
    for (PEventHandler h : Handlers())
        if (h == fn) return;
    Handlers().push_back(fn);
}

void PEvent_Dispatch(const SDL_Event* e) {
    for (PEventHandler h : Handlers()) h(e);
}
