#include "inversion/view_inputs.h"

thread_local ChartViewInputs ChartInputs;
