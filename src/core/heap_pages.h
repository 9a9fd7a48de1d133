#pragma once

#include <cstddef>

// Offers the part of the main heap grown since the last call to the system
// for huge pages. Opening a survey fills hundreds of megabytes of small
// station arrays; on 4 KB pages that costs a page fault (and, in a virtual
// machine, a host fault) per 4 KB, on 2 MB pages one per 2 MB. The first
// call also has the heap grow in steps of some tens of megabytes, so that a
// grown part is still untouched when a later call offers it: the loops that
// make station records call this once per station (it costs a comparison
// while the heap has not grown). Only a hint, which the system may ignore.
void OfferHeapForHugePages();

// Offers the whole 2 MB pages inside a large block about to be filled (a
// file's text, say) for huge pages; a hint, like the one above.
void OfferBlockForHugePages(void* data, std::size_t bytes);
