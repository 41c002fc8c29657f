#pragma once

namespace qb::freedMemory {

/// Hands the pages the heap has free back to the system, on a queue of its own, once the thread
/// that calls it has gone back to its events (so that what it is freeing is free by then). After a
/// large history goes, the heap keeps its pages for reuse: without this the process stays as large
/// as the history was.
void giveBack();

} // namespace qb::freedMemory
