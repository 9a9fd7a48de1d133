/*
 * Defines the one program-wide AresFilter; its tables start out empty.
 */
#include "core/ares_filter.h"

aresfilter AresFilter;
