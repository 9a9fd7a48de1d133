/*
 * Gives each thread its own input record, initialised to the struct's defaults.
 */
#include "inversion/view_inputs.h"

thread_local WindowInputRecord WindowInputs;
